// The procedural interface of the quantifier-elimination adapter.
#include "qe_solver_c.h"

#include <algorithm>
#include <cstdio>

#include "util/msg.h"

namespace {

const char *const kModule = "arith/qe_solver_c.cpp";

// Clamps r to at least 1, so a constant or the zero polynomial still reports one variable, keeping
// the r >= 1 rule of solverpol.
solverpol make(int r, QePoly p) { return solverpol{std::max(1, r), std::move(p)}; }

}  // namespace

void solvercls_init() { SolverCls::initialize(); }

void solvercls_exit() { SolverCls::finalize(); }

solvercls solvercls_new() { return new SolverCls(); }

void solvercls_delete(solvercls s) { delete s; }

int solvercls_add_constraint(solvercls s, const solverpol &lhs, solvercmp op, const solverpol &rhs) {
    // The range is checked here because SolverCls::add_constraint leaves the check to its caller;
    // a code outside 1..6 ends the run.
    if (op < SOLVERCMP_LT || op > SOLVERCMP_GE)
        msg_internal(kModule, __LINE__, "Invalid comparison operator %d", op);
    // The declared r of each side can exceed the highest variable left in lhs - rhs, which is all
    // add_constraint looks at: solverpol_variable(3) minus itself has r = 3, so x1..x3 are still
    // quantified in the script.
    s->set_number_of_variables(std::max(lhs.r, rhs.r));
    return s->add_constraint(op, lhs.P, rhs.P);
}

int solvercls_is_satisfiable(solvercls s) { return s->is_satisfiable() ? 1 : 0; }

int solvercls_push(solvercls s) { return s->push_level(); }

void solvercls_backtrack(solvercls s, int L) { s->backtrack(L); }

void solvercls_pop(solvercls s) { s->pop_level(); }

double solvercls_get_variable_value(solvercls s, int i) {
    // Raising the count first means any i >= 1 passes get_variable_value's range check; a
    // coordinate beyond the stored witness reads 0.0, and the larger count stays for the next
    // script.
    s->set_number_of_variables(i);
    return s->get_variable_value(i);
}

int solvercls_get_variable_value_exact(solvercls s, int i, mpq_class &out) {
    // As above, and an i beyond the exact witness gives 1 with out = 0.
    s->set_number_of_variables(i);
    return s->get_variable_value_exact(i, out) ? 1 : 0;
}

void solvercls_set_variable_name(solvercls s, int i, const char *name) {
    // For i >= 1 the raise makes set_variable_name always accept i; i = 0 is ignored there, and a
    // negative i is an internal error in set_number_of_variables.
    s->set_number_of_variables(i);
    s->set_variable_name(i, name);
}

void solvercls_print_constraints(solvercls s) { s->print_constraints(); }

void solvercls_print_model(solvercls s) { s->print_model(); }

void solvercls_conflict_set(solvercls s, int *out) {
    int n = s->constraint_count();
    // No smaller conflict is looked for: the set is every stored constraint, numbered from 1.
    for (int k = 0; k < n; ++k) out[k] = k + 1;
    out[n] = 0;
}

solverpol solverpol_zero() { return make(1, QePoly()); }

solverpol solverpol_constant(int a) { return make(1, qe_poly_integer(a)); }

solverpol solverpol_integer(const mpz_class &a) { return make(1, qe_poly_integer(a)); }

solverpol solverpol_variable(int i) { return solverpol_monomial(1, i, 1); }

solverpol solverpol_monomial(int a, int i, int d) {
    if (i < 1) msg_internal(kModule, __LINE__, "variable index %d below 1", i);
    if (d < 0) msg_internal(kModule, __LINE__, "negative exponent %d", d);
    // r is i even for d = 0, so monomial(5, 3, 0) is the constant 5 with r = 3.
    return make(i, qe_poly_monomial(a, i, d));
}

solverpol solverpol_sum(const solverpol &a, const solverpol &b) {
    return make(std::max(a.r, b.r), qe_poly_sum(a.P, b.P));
}

solverpol solverpol_difference(const solverpol &a, const solverpol &b) {
    return make(std::max(a.r, b.r), qe_poly_difference(a.P, b.P));
}

solverpol solverpol_product(const solverpol &a, const solverpol &b) {
    return make(std::max(a.r, b.r), qe_poly_product(a.P, b.P));
}

solverpol solverpol_power(const solverpol &p, int n) {
    if (n < 0) msg_internal(kModule, __LINE__, "negative power %d", n);
    // r stays p.r even for n = 0, where the result is the constant 1.
    return make(p.r, qe_poly_power(p.P, n));
}

solverpol solverpol_negate(const solverpol &p) { return make(p.r, qe_poly_negate(p.P)); }

void solverpol_print(const solverpol &p) { std::fputs(qe_poly_write(p.P).c_str(), msg_out); }

void solvercmp_print(solvercmp c) {
    static const char *const texts[] = {"?", "<", "=", "<=", ">", "!=", ">="};
    // Indexed by the SOLVERCMP code itself; any other code selects entry 0.
    std::fputs(texts[c >= 1 && c <= 6 ? c : 0], msg_out);
}

solvercmp solvercmp_mirror(solvercmp c) {
    // Entry 0 is unused; for example code 1 (<) maps to > because a < b holds exactly when b > a.
    static const solvercmp mirror[] = {0, SOLVERCMP_GT, SOLVERCMP_EQ, SOLVERCMP_GE,
                                       SOLVERCMP_LT, SOLVERCMP_NE, SOLVERCMP_LE};
    return c >= 1 && c <= 6 ? mirror[c] : 0;
}

solvercmp solvercmp_negate(solvercmp c) {
    // For example code 1 (<) maps to >=, and code 2 (=) to !=.
    static const solvercmp negation[] = {0, SOLVERCMP_GE, SOLVERCMP_NE, SOLVERCMP_GT,
                                         SOLVERCMP_LE, SOLVERCMP_EQ, SOLVERCMP_LT};
    return c >= 1 && c <= 6 ? negation[c] : 0;
}
