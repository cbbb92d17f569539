// The difference-logic sub-solver of the math solver (trace prefix "BF:").
//
// It receives the rows of the constraint store that are in difference or
// bound form (x - y + k, x + k or -y + k, relation not "!="), keeps them on a
// stack, and decides their consistency by building a graph with one edge
// per row (two for an equation) and searching it for a negative cycle.
// Variable x_v is node v + 2; node 2 stands for the missing variable of a
// bound row (the constant 0); node 0 is the source, with an edge of weight 0
// to every variable node; node 1 is made but unused. Row c owns edge 3c + 1
// and, for an equation, edge 3c + 2; edge 3v is the source edge of x_v.
//
// Strict rows are shifted: over the integers x - y < w becomes
// x - y <= ceil(w) - 1 (and every integer bound is rounded down to an
// integer, so the integer answer is exact); over the reals by 1/100000. A
// negative cycle found with the shifted real weights is checked again with
// the strict rows as symbolic bounds w - delta; when that cycle is not
// negative the whole check is redone with symbolic weights, so every
// unsatisfiable answer is exact.
//
// The graph is rebuilt from the whole stack at every full check; adding rows
// to an unsatisfiable stack, or removing rows from a satisfiable one, is
// answered from the last full check.
#pragma once

#include <vector>

#include "arith_core/constraint_store.h"

struct BfSolver;

// A sub-solver over the rows of `store` (not owned): empty stack, no check
// made yet.
BfSolver *bf_create(ConstraintStorage *store);
// Frees the sub-solver; null is ignored.
void bf_destroy(BfSolver *bf);

// Pushes row number `row` (>= 1, a row of the store in difference or bound
// form); computes its edge data the first time.
void bf_push(BfSolver *bf, int row);
// Pops the top row, or the top n rows (0 <= n <= number of stacked rows).
void bf_pop(BfSolver *bf);
void bf_pop_n(BfSolver *bf, int n);

// 1 when the stacked rows are satisfiable, 0 when they are not.
int bf_is_satisfiable(BfSolver *bf);

// The rows of the negative cycle of the last full check that answered 0, in
// cycle order, the row of the closing edge first (an equation whose two
// edges both lie on the cycle is listed twice). bf_conflict_size gives their
// number; bf_conflict_set writes them followed by a 0 into `rows`, which
// needs room for bf_conflict_size(bf) + 1 entries.
int bf_conflict_size(BfSolver *bf);
void bf_conflict_set(BfSolver *bf, int *rows);
void bf_conflict_set(BfSolver *bf, std::vector<int> &rows);

// After a check that answered 1: a value of x_v such that the values of all
// variables satisfy the rows of that check (integer variables get integer
// values when no stacked row mixes integer and real variables). 0.0 for a
// variable in no stacked row, and before any satisfiable check.
double bf_value(BfSolver *bf, int v);
// The exact rational value that bf_value rounds to the nearest double (a
// double cannot hold every value a model needs, such as 1/3).
void bf_value_exact(BfSolver *bf, int v, mpq_class &out);

// The statistics block on the output stream.
void bf_statistics(BfSolver *bf);
// Trace level: every trace line needs a level above 0.
void bf_set_verbosity(BfSolver *bf, int level);
