// The integer sub-solver over integer sets (see omega_wrapper.h).
#include "arith/omega_wrapper.h"

#include <cstdio>
#include <utility>

#include "arith_core/constraint_store.h"
#include "arith/omega_set.h"
#include "util/msg.h"
#include "util/num.h"

// The context made here lives as long as the sub-solver; each check builds and frees its own set
// inside it, so no set outlives a check.
OmegaWrapper *oow_create(ConstraintStorage *store) {
    OmegaWrapper *w = new OmegaWrapper;
    w->store = store;
    w->context = omega_context_create();
    return w;
}

void oow_destroy(OmegaWrapper *w) {
    if (!w) return;
    omega_context_destroy(w->context);
    delete w;
}

void oow_push(OmegaWrapper *w, int row) {
    // Rows are checked when pushed, so a bad row number or a row that is not a linear integer row
    // is reported here rather than during a later check.
    if (row < 1 || row > msx_row_count(w->store))
        msg_internal("arith/omega_wrapper.cpp", __LINE__, "row c%i does not exist", row);
    if (!msx_is_integer(w->store, row))
        msg_internal("arith/omega_wrapper.cpp", __LINE__, "row c%i is not a linear integer row", row);
    w->rows.push_back(row);
    w->pushed++;
}

// Popping leaves the model of the last satisfiable check in place.
void oow_pop(OmegaWrapper *w) {
    if (w->rows.empty()) msg_internal("arith/omega_wrapper.cpp", __LINE__, "pop of an empty row list");
    w->rows.pop_back();
    w->popped++;
}

// The row scaled to integers: form = lcm * p, so that p REL 0 and
// form REL 0 have the same solutions.
static void oow_scaled_form(const ConstraintStorage *store, int row, OmegaAffine &form) {
    MsxIntegralRow scaled;
    msx_integral_row(scaled, store, row);
    form.terms = std::move(scaled.terms);
    form.constant = std::move(scaled.constant);
}

static void oow_negate(OmegaAffine &form) {
    for (auto &term : form.terms) term.second = -term.second;
    form.constant = -form.constant;
}

// Adds the row p REL 0 to the set, p read in its scaled form.
static void oow_add_row(OmegaSet *set, const ConstraintStorage *store, int row) {
    // Strict relations become non-strict by a step of 1, which holds because the scaled form takes
    // only integer values at integer points: for 3x - 2 < 0 the form is negated to -3x + 2 and
    // lowered to -3x + 1 >= 0, that is x <= 0, the same integer solutions as x < 2/3.
    const StoredConstraint &c = store->rows[row];
    OmegaAffine form;
    oow_scaled_form(store, row, form);
    switch (c.relation) {
    case MS_LT:  // p <= -1
        oow_negate(form);
        form.constant -= 1;
        omega_set_add(set, OMEGA_GE, form);
        break;
    case MS_EQ:
        omega_set_add(set, OMEGA_EQ, form);
        break;
    case MS_LE:  // -p >= 0
        oow_negate(form);
        omega_set_add(set, OMEGA_GE, form);
        break;
    case MS_GT:  // p >= 1
        form.constant -= 1;
        omega_set_add(set, OMEGA_GE, form);
        break;
    case MS_NE:
        omega_set_add(set, OMEGA_NE, form);
        break;
    case MS_GE:
        omega_set_add(set, OMEGA_GE, form);
        break;
    // A relation code not handled above ends the run before the set is queried.
    default:
        msg_begin_fatal();
        std::fputs("Unknown constraint type\n", msg_err);
        msg_exit(QN_EXIT_ABORT);
    }
}

int oow_is_satisfiable(OmegaWrapper *w) {
    // The set covers x1 .. xn for the store's current variable count, and the rows are added in
    // push order, so each check sees exactly the rows now on the list.
    int n = msx_variable_count(w->store);
    OmegaSet *set = omega_set_create(w->context, n);
    for (int r : w->rows) oow_add_row(set, w->store, r);
    int answer = 0;
    std::vector<mpz_class> values;
    // When the set is empty the model is left unchanged, so values still come from the last
    // satisfiable check.
    if (omega_set_sample(set, values)) {
        // Entries beyond n keep the values of earlier checks.
        if ((int)w->model.size() < n + 1) w->model.resize(n + 1);
        for (int i = 1; i <= n; i++) w->model[i] = values[i];
        answer = 1;
    }
    omega_set_destroy(set);
    if (answer)
        w->sat++;
    else
        w->unsat++;
    return answer;
}

double oow_value(const OmegaWrapper *w, int i) {
    // Index 0 is never a variable; with no satisfiable check yet the model is empty and every
    // index gives 0.0.
    if (i < 1 || i >= (int)w->model.size()) return 0.0;
    mpq_class v(w->model[i]);
    return qn_mpq_to_double(v.get_mpq_t());
}

void oow_value_exact(const OmegaWrapper *w, int i, mpq_class &out) {
    out = 0;
    if (i >= 1 && i < (int)w->model.size()) out = w->model[i];
}

void oow_statistics(const OmegaWrapper *w) {
    std::fprintf(msg_out, "OO: BEGIN OMEGA STATISTICS\n");
    std::fprintf(msg_out, "OO: Pushed constraints: %d\n", w->pushed);
    std::fprintf(msg_out, "OO: Popped constraints: %d\n", w->popped);
    std::fprintf(msg_out, "OO: Calls to is_satisfiable: %d (sat: %d, unsat: %d)\n", w->sat + w->unsat, w->sat,
                 w->unsat);
    std::fprintf(msg_out, "OO: END OMEGA STATISTICS\n");
}
