// The nonlinear sub-solver of the layered math solver (trace prefix "QP:").
//
// It keeps a stack of the rows asserted in the layered solver (every row,
// linear or not) and decides their conjunction by quantifier elimination: a
// check hands each stacked row, translated once into an integral polynomial,
// to its quantifier-elimination adapter object (qe_solver_c.h) inside one
// adapter level, asks whether the existential closure is true, and removes
// the rows again, so the adapter object holds no rows between checks. Model
// values come from the witness of the last true check.
//
// A row's rational coefficients are scaled by the least common multiple of
// their denominators before they reach the adapter, so every row keeps its
// meaning exactly. The first translation of a row prints
//   "QP: Computing constraint c<r>: " and the row's polynomial, then
//   "QP: Computed constraint c<r>: " and the integral polynomial, its
//   relation and " 0."
// on the output stream whatever the verbosity and the output level; the
// other "QP:" lines need verbosity 1.
#pragma once

#include "arith_core/constraint_store.h"

struct QpWrapper;

// A new sub-solver over `store` (not owned): empty stack, verbosity 0. The
// first sub-solver of the process starts the adapter library.
QpWrapper *qpw_create(ConstraintStorage *store);
// Deletes the sub-solver; the last one stops the adapter library.
void qpw_destroy(QpWrapper *qp);
// "QP: Pushing constraint c<row>." (verbosity 1); pushes the row.
void qpw_push(QpWrapper *qp, int row);
// "QP: Popping constraint." (verbosity 1); pops one row (internal error on
// an empty stack).
void qpw_pop(QpWrapper *qp);
// 1 when some real point satisfies every stacked row, else 0.
int qpw_is_satisfiable(QpWrapper *qp);
// The value of x_i at the witness of the last true check.
double qpw_value(QpWrapper *qp, int i);
// The same value exactly: true with it in out, false when the witness gives
// x_i only as a decimal approximation (an algebraic number).
bool qpw_value_exact(QpWrapper *qp, int i, mpq_class &out);
// Verbosity := 1 when flag is non-zero, else 0.
void qpw_set_verbosity(QpWrapper *qp, int flag);
