// The simplex sub-solver of the math solver (trace prefixes "CW:", "IH:" and
// "BB:"), reached through the cw_ functions below.
//
// It keeps a stack of rows of the constraint store, named by their row
// numbers, and decides whether the rows on the stack hold together. Each row
// becomes a required constraint of an exact incremental simplex solver;
// rows reach the simplex lazily, at the next check, and leave it when they
// are popped. Disequality rows are split into two strict halves and decided
// by a search over the halves; with the integer handler on, a bounded branch
// and bound looks for an integral point. Conflicts are row numbers.
//
// Every answer is exact: strict rows over the reals are shifted by a small
// positive epsilon, and a conflict that depends on the size of that shift is
// recognised and the check redone with a smaller one. Rows over integer
// variables only are scaled to integral coefficients and shifted by 1.
#pragma once

#include <cstddef>

#include "arith_core/constraint_store.h"

class CwSolver;
class ClConstraint;

// A sub-solver over the rows of `store` (not owned; it must outlive the
// sub-solver). Empty stack; explanations of infeasibility on; integer
// handler, random access and the fast disequality method off.
CwSolver *cw_create(ConstraintStorage *store);
// Deletes the sub-solver, its simplex solver, constraints and variables;
// null is ignored.
void cw_destroy(CwSolver *cw);

// Any non-zero flag is true.
// Fast disequality method: each violated disequality is tested alone.
void cw_set_fast_ne(CwSolver *cw, int flag);
// Records the caller's early-check number (only kept).
void cw_set_check_number(CwSolver *cw, int n);

// Pushes store row `row` (a linear row, 1 <= row <= the store's row count);
// any other row, or an unknown relation code, is an internal error.
void cw_push(CwSolver *cw, int row);
// Pops the top row; popping an empty stack is an internal error.
void cw_pop(CwSolver *cw);
// Pops n rows (0 <= n <= stack size), with the restart rule of
// cw_set_restart_percent.
void cw_pop_n(CwSolver *cw, int n);
// Pops rows until `row` is the top row (it stays); `row` must be on the stack.
void cw_pop_to(CwSolver *cw, int row);

// Complete check of the stacked rows: 1 satisfiable (a point is saved for
// cw_value), 0 unsatisfiable (see cw_conflict_set), 2 inconclusive (the
// integer handler reached its node or depth limit).
int cw_is_satisfiable(CwSolver *cw);
// Early check: 0 when the rows other than disequalities are infeasible over
// the rationals (ignoring integrality), else 1. Saves no point.
int cw_is_maybe_satisfiable(CwSolver *cw);

// The conflict set of the last answer 0: distinct stacked row numbers whose
// conjunction is unsatisfiable, written to rows[0..] and followed by a 0.
// An empty set (only the 0) means the whole stack. `capacity` is the number
// of ints `rows` holds; a set that does not fit is an internal error (the
// stack size plus one always fits). Returns the number of rows written,
// without the 0.
int cw_conflict_set(CwSolver *cw, int *rows, int capacity);

// The value of x_i at the point saved by the last answer 1, rounded to the
// nearest double; 0.0 for a variable the sub-solver did not know then (also
// i < 1). After an answer 2 the point is that of the relaxation: every
// stacked row other than a disequality holds there, but integrality and the
// disequalities may not.
double cw_value(CwSolver *cw, int i);
// The same value exactly (0 where cw_value gives 0.0).
void cw_value_exact(CwSolver *cw, int i, mpq_class &out);
// The same value formatted with "%g" into buf (size bytes, truncated as
// snprintf truncates); returns what snprintf returns.
int cw_value_text(CwSolver *cw, char *buf, std::size_t size, int i);

// The statistics block, the status dump and the model line on the output
// stream (msg_out).
void cw_print_statistics(CwSolver *cw);
void cw_print_status(CwSolver *cw);
void cw_print_model(CwSolver *cw);

// Trace level: every trace line needs a level above 0.
void cw_set_verbosity(CwSolver *cw, int level);
// Random-access moving of rows.
void cw_set_random_access(CwSolver *cw, int flag);
// Integer handler on or off. When flag is non-zero, the node limit := nodes
// (0 means 10) and the depth limit := depth (0 means 3); negative limits are
// an internal error. It stays off while a row that is not all-integer is on
// the stack, and a push of such a row turns it off.
void cw_set_integer_handler(CwSolver *cw, int flag, int nodes, int depth);
// Whether a complete check now would end in the integer handler: the
// handler is on and every stacked row is all-integer. Its answer 1 then
// holds with the integrality of every stacked row; otherwise an answer 1 is
// over the reals only.
int cw_handles_integers(const CwSolver *cw);
// Disequalities over integer rows are split at +-epsilon instead of +-1.
void cw_set_diseq_int(CwSolver *cw, int flag);
// The shift of strict rows over the reals for rows translated from now on;
// e must be positive and finite (otherwise an internal error).
void cw_set_epsilon(CwSolver *cw, double e);
// Restart rule of multi-row pops: restart when 100 * n < stack size * p.
void cw_set_restart_percent(CwSolver *cw, int p);
// The constraint of a key: row r for r > 0, the "p < 0" half of disequality
// row -key for key < 0 (null when that row is not a translated disequality).
// Owned by the sub-solver.
ClConstraint *cw_translate(CwSolver *cw, int key);
