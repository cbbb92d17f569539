// Integer sets over isl (see omega_set.h).
#include "arith/omega_set.h"

#include <isl/constraint.h>
#include <isl/ctx.h>
#include <isl/local_space.h>
#include <isl/options.h>
#include <isl/point.h>
#include <isl/set.h>
#include <isl/space.h>
#include <isl/val.h>
#include <isl/val_gmp.h>

#include <utility>

#include "util/msg.h"

// Every isl failure of the integer sets ends here. isl records why it
// failed on the context: an allocation failure is the run running out of
// memory and ends it as every other allocation failure does; anything else
// is an internal error with isl's message.
void omega_isl_failed(OmegaContext *context) {
    isl_ctx *ctx = context ? context->ctx : nullptr;
    if (ctx && isl_ctx_last_error(ctx) == isl_error_alloc) msg_fatal("Out of Memory", QN_EXIT_USAGE);
    const char *message = ctx ? isl_ctx_last_error_msg(ctx) : nullptr;
    msg_internal("arith/omega_set.cpp", __LINE__, "isl failed: %s", message ? message : "unknown error");
}

template <class T>
static T *omega_check(OmegaContext *context, T *result) {
    if (!result) omega_isl_failed(context);
    return result;
}

OmegaContext *omega_context_create() {
    OmegaContext *context = new OmegaContext;
    context->ctx = isl_ctx_alloc();
    if (!context->ctx) msg_fatal("Out of Memory", QN_EXIT_USAGE);
    // Errors come back as null results, which omega_check hands to
    // omega_isl_failed; isl prints nothing itself.
    if (isl_options_set_on_error(context->ctx, ISL_ON_ERROR_CONTINUE) < 0) omega_isl_failed(context);
    return context;
}

void omega_context_destroy(OmegaContext *context) {
    if (!context) return;
    isl_ctx_free(context->ctx);
    delete context;
}

static isl_basic_set *omega_universe(OmegaContext *context, int n) {
    isl_space *space = omega_check(context, isl_space_set_alloc(context->ctx, 0, n));
    return omega_check(context, isl_basic_set_universe(space));
}

static isl_val *omega_val(OmegaContext *context, const mpz_class &z) {
    // isl reads the value without changing it.
    return omega_check(context, isl_val_int_from_gmp(context->ctx, const_cast<mpz_ptr>(z.get_mpz_t())));
}

// bset intersected with { form = 0 } or { form >= 0 }.
static isl_basic_set *omega_constrain(OmegaContext *context, int n, isl_basic_set *bset, bool equality,
                                      const OmegaAffine &form) {
    isl_space *space = omega_check(context, isl_basic_set_get_space(bset));
    isl_local_space *ls = omega_check(context, isl_local_space_from_space(space));
    isl_constraint *c = omega_check(context, equality ? isl_constraint_alloc_equality(ls)
                                                      : isl_constraint_alloc_inequality(ls));
    for (const auto &term : form.terms) {
        if (term.first < 1 || term.first > n)
            msg_internal("arith/omega_set.cpp", __LINE__, "variable x%i outside a set of dimension %i", term.first, n);
        c = omega_check(context, isl_constraint_set_coefficient_val(c, isl_dim_set, term.first - 1,
                                                                    omega_val(context, term.second)));
    }
    c = omega_check(context, isl_constraint_set_constant_val(c, omega_val(context, form.constant)));
    return omega_check(context, isl_basic_set_add_constraint(bset, c));
}

OmegaSet *omega_set_create(OmegaContext *context, int n) {
    OmegaSet *set = new OmegaSet;
    set->context = context;
    set->dimension = n;
    set->base = omega_universe(context, n);
    return set;
}

void omega_set_destroy(OmegaSet *set) {
    if (!set) return;
    isl_basic_set_free(set->base);
    delete set;
}

void omega_set_add(OmegaSet *set, OmegaRelation relation, const OmegaAffine &form) {
    if (relation == OMEGA_NE) {
        // Checked now so that a bad form is reported where it is added.
        for (const auto &term : form.terms)
            if (term.first < 1 || term.first > set->dimension)
                msg_internal("arith/omega_set.cpp", __LINE__, "variable x%i outside a set of dimension %i",
                             term.first, set->dimension);
        set->holes.push_back(form);
        return;
    }
    set->base = omega_constrain(set->context, set->dimension, set->base, relation == OMEGA_EQ, form);
}

// Reads the coordinates of `point` (consumed); false for a void point.
static bool omega_read_point(OmegaSet *set, isl_point *point, std::vector<mpz_class> &values) {
    OmegaContext *context = set->context;
    omega_check(context, point);
    isl_bool is_void = isl_point_is_void(point);
    if (is_void == isl_bool_error) omega_isl_failed(context);
    if (is_void == isl_bool_true) {
        isl_point_free(point);
        return false;
    }
    values.assign(set->dimension + 1, mpz_class(0));
    for (int i = 1; i <= set->dimension; i++) {
        isl_val *v = omega_check(context, isl_point_get_coordinate_val(point, isl_dim_set, i - 1));
        isl_bool integral = isl_val_is_int(v);
        if (integral == isl_bool_false)
            msg_internal("arith/omega_set.cpp", __LINE__, "isl sample point with a non-integral coordinate");
        if (integral == isl_bool_error || isl_val_get_num_gmp(v, values[i].get_mpz_t()) < 0)
            omega_isl_failed(context);
        isl_val_free(v);
    }
    isl_point_free(point);
    return true;
}

// Index of the first hole whose hyperplane holds `values`, -1 for none.
static int omega_hole_at(const OmegaSet *set, const std::vector<mpz_class> &values) {
    mpz_class v;
    for (size_t k = 0; k < set->holes.size(); k++) {
        const OmegaAffine &hole = set->holes[k];
        v = hole.constant;
        for (const auto &term : hole.terms) v += term.second * values[term.first];
        if (v == 0) return (int)k;
    }
    return -1;
}

// A point of the set, by a depth-first search over conjunctions: a sample
// of the current conjunction that lies on no hyperplane is a point of the
// set; otherwise the search goes on with the two sides (form <= -1 and
// form >= 1) of the first hyperplane it lies on. Each branch excludes the
// hyperplane it split on, so every path ends after at most one split per
// disequality. The stack holds the conjunctions still to try.
static bool omega_find_point(OmegaSet *set, std::vector<mpz_class> &values) {
    OmegaContext *context = set->context;
    std::vector<isl_basic_set *> pending;
    pending.push_back(omega_check(context, isl_basic_set_copy(set->base)));
    bool found = false;
    while (!pending.empty() && !found) {
        isl_basic_set *bset = pending.back();
        pending.pop_back();
        isl_basic_set *probe = omega_check(context, isl_basic_set_copy(bset));
        if (!omega_read_point(set, isl_basic_set_sample_point(probe), values)) {
            isl_basic_set_free(bset);
            continue;
        }
        int k = omega_hole_at(set, values);
        if (k < 0) {
            found = true;
            isl_basic_set_free(bset);
            break;
        }
        // form >= 1 and -form >= 1; the second is tried first.
        OmegaAffine side = set->holes[k];
        side.constant -= 1;
        isl_basic_set *above = omega_constrain(context, set->dimension,
                                               omega_check(context, isl_basic_set_copy(bset)), false, side);
        for (auto &term : side.terms) term.second = -term.second;
        side.constant = -set->holes[k].constant - 1;
        isl_basic_set *below = omega_constrain(context, set->dimension, bset, false, side);
        pending.push_back(above);
        pending.push_back(below);
    }
    for (isl_basic_set *bset : pending) isl_basic_set_free(bset);
    return found;
}

bool omega_set_is_empty(OmegaSet *set) {
    std::vector<mpz_class> values;
    return !omega_find_point(set, values);
}

bool omega_set_sample(OmegaSet *set, std::vector<mpz_class> &values) {
    std::vector<mpz_class> found;
    if (!omega_find_point(set, found)) return false;
    values = std::move(found);
    return true;
}
