// Integer sets for the integer sub-solver, over isl.
//
// A small layer that gives the integer sub-solver exactly what it needs from
// a Presburger kit: one set of integer points of Z^n per check, built as a
// conjunction of affine inequalities (form >= 0), equalities (form = 0) and
// disequalities (form != 0, the set minus the hyperplane), an emptiness test
// and a sample point. Coefficients are exact big integers, so nothing is
// truncated on the way in or out. Any error that isl reports ends the
// process (see omega_isl_failed); an error is never read as an answer.
#pragma once

#include <gmpxx.h>

#include <vector>

struct isl_ctx;
struct isl_basic_set;

// An affine form: the sum of coefficient * x_var over `terms` plus
// `constant`. Variables are numbered from 1; a variable may occur at most
// once.
struct OmegaAffine {
    std::vector<std::pair<int, mpz_class>> terms;
    mpz_class constant;
};

enum OmegaRelation {
    OMEGA_GE,  // form >= 0
    OMEGA_EQ,  // form = 0
    OMEGA_NE   // form != 0
};

// The kit's context: every set of one sub-solver lives in one context.
struct OmegaContext {
    isl_ctx *ctx = nullptr;
};

// A set of points of Z^n, the universe until constraints are added.
// Invariant: `base` is the conjunction of the inequalities and equalities;
// `holes` are the hyperplanes that the disequalities remove from it.
struct OmegaSet {
    OmegaContext *context = nullptr;
    int dimension = 0;
    isl_basic_set *base = nullptr;      // owned
    std::vector<OmegaAffine> holes;
};

// A context whose isl errors end the process through omega_isl_failed.
// "Out of Memory" (status 1) when isl cannot allocate it.
OmegaContext *omega_context_create();

// How the run ends when an isl call on `context` failed (returned null or
// an error value): "Out of Memory" with status 1 when isl's last error on
// the context is an allocation failure, as for every allocation failure of
// the run; otherwise an internal error (status 5) with isl's message. Every
// isl failure of this layer goes through it.
[[noreturn]] void omega_isl_failed(OmegaContext *context);

// Frees the context; every set made in it must be destroyed first. Null is
// ignored.
void omega_context_destroy(OmegaContext *context);

// The universe of Z^n (n >= 0) in `context`.
OmegaSet *omega_set_create(OmegaContext *context, int n);
// Null is ignored.
void omega_set_destroy(OmegaSet *set);

// Intersects the set with { x : form REL 0 }. Every variable of the form
// must lie in 1..n (an internal error otherwise).
void omega_set_add(OmegaSet *set, OmegaRelation relation, const OmegaAffine &form);

// True when the set holds no integer point.
bool omega_set_is_empty(OmegaSet *set);

// An integer point of the set: values[i] is x_i for 1 <= i <= n (values
// resized to n + 1, entry 0 unused). False, with values unchanged, when the
// set is empty.
bool omega_set_sample(OmegaSet *set, std::vector<mpz_class> &values);
