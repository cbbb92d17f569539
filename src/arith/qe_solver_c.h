// The procedural interface of the quantifier-elimination adapter: handles
// of SolverCls objects (solvercls), integral polynomial values (solverpol)
// and comparison codes (solvercmp).
//
// The nonlinear sub-solver uses solvercls_init/exit, new/delete,
// add_constraint, is_satisfiable, push, backtrack, get_variable_value and the
// solverpol constructors and printers. Misuse (a comparison code outside
// 1..6, a negative exponent or power, a variable index below 1) is an
// internal error that ends the run.
#pragma once

#include <gmpxx.h>

#include "qe_poly.h"
#include "qe_solver.h"

typedef SolverCls *solvercls;

// A polynomial value: P in r variables x1 .. xr (r >= 1, at least the highest
// variable that occurs). Copies are independent. The zero polynomial is
// {1, 0}.
struct solverpol {
    int r;
    QePoly P;
};

void solvercls_init();
void solvercls_exit();
solvercls solvercls_new();
void solvercls_delete(solvercls s);  // a null handle is allowed

// Raises the object's variable count to lhs.r and rhs.r, stores lhs - rhs op 0
// and returns the number of stored constraints.
int solvercls_add_constraint(solvercls s, const solverpol &lhs, solvercmp op, const solverpol &rhs);
// 1 when the existential closure of the stored constraints is true, else 0.
int solvercls_is_satisfiable(solvercls s);
// Marks the constraint count; returns the number of marks (the level L).
int solvercls_push(solvercls s);
// Back to the state before the push that returned L.
void solvercls_backtrack(solvercls s, int L);
// Removes the last level and its constraints.
void solvercls_pop(solvercls s);
// Raises the variable count to i when larger, then the value of x_i at the
// witness of the last true check.
double solvercls_get_variable_value(solvercls s, int i);
// The same value exactly: 1 with it in out, 0 when the witness shows x_i
// only as a decimal approximation.
int solvercls_get_variable_value_exact(solvercls s, int i, mpq_class &out);
// Raises the variable count to i, then names x_i for printing.
void solvercls_set_variable_name(solvercls s, int i, const char *name);
void solvercls_print_constraints(solvercls s);
void solvercls_print_model(solvercls s);
// Writes 1, 2, ..., n (every stored constraint) and a terminating 0; `out`
// needs room for the constraint count plus one.
void solvercls_conflict_set(solvercls s, int *out);

solverpol solverpol_zero();
solverpol solverpol_constant(int a);
// An integer constant of any size.
solverpol solverpol_integer(const mpz_class &a);
// x_i in i variables.
solverpol solverpol_variable(int i);
// a * x_i^d in i variables (d = 0 gives the constant a).
solverpol solverpol_monomial(int a, int i, int d);
solverpol solverpol_sum(const solverpol &a, const solverpol &b);
solverpol solverpol_difference(const solverpol &a, const solverpol &b);
solverpol solverpol_product(const solverpol &a, const solverpol &b);
// p^n for n >= 0 (1 for n = 0).
solverpol solverpol_power(const solverpol &p, int n);
solverpol solverpol_negate(const solverpol &p);
// Writes P with the names x1 .. xr in the writer format on the output stream.
void solverpol_print(const solverpol &p);

// "<", "=", "<=", ">", "!=", ">=" for 1..6, "?" otherwise; no newline.
void solvercmp_print(solvercmp c);
// The comparison with its sides swapped: < and > exchange, <= and >=
// exchange, = and != stay; 0 for any other code.
solvercmp solvercmp_mirror(solvercmp c);
// The comparison that holds exactly when c fails: < and >=, = and !=, <= and
// > exchange; 0 for any other code.
solvercmp solvercmp_negate(solvercmp c);
