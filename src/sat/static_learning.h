// Static learning: clauses that follow from the meaning of the atoms alone,
// added once per solve before the first search run.
//
// sl_learn finds, for every term t, the atoms that compare t with object
// constants or with numerals, and adds the clauses that relate them: two
// equalities of t with different constants exclude each other, a bound on t
// implies the next weaker bound, and incompatible bounds exclude each other.
// sl_learn_differences reads the atoms that compare a difference x - y with
// a numeral as edges of a difference graph and adds the clauses that relate
// two bounds on the same pair of terms (binary) and two bounds along a path
// to the bound on the direct edge (ternary).
//
// Numerals are compared by exact value, never by term: t = 1 and t = 1.0
// stand for one value, and t <= 1 is compatible with t >= 1.0. Clause order
// follows the variable order and the solver's deterministic sort only.
//
// Every clause goes through Solver::tl_add_theory_clause, permanent when the
// solver keeps theory conflicts and without activity bumps. With the
// validation option each clause is first checked by a fresh theory solver
// from the solver's maker (Solver::make_theory_solver): the assignment the
// clause forbids must be inconsistent in the theory, else the run ends with
// an internal error.
//
// Both functions run at the solver's root level (after the assumptions);
// they print their counts at output level above 1 and their atom sets and
// graph at higher levels on msg_out.
#pragma once

#include "sat/literal.h"
#include "sat/sat_vec.h"

class Solver;

// Static learning on equalities with object constants and on bounds of terms
// by numerals. False when a clause was false at the root level: the solve is
// then unsatisfiable under its assumptions, and learning stopped there.
bool sl_learn(Solver &s);

// Static learning on bounds of differences x - y by numerals (binary and
// ternary clauses). False as for sl_learn.
bool sl_learn_differences(Solver &s);

// Validation of a clause by a fresh equality solver / math solver: the
// negation of every literal is assigned and must be found inconsistent by
// the complete check. A consistent answer prints the set on msg_err and ends
// the run with exit code 5; a kind the solver's maker cannot make ends it
// the same way. The fresh solver is destroyed before returning.
void sl_validate_with_eq(Solver &s, const SatVec<Literal> &clause);
void sl_validate_with_math(Solver &s, const SatVec<Literal> &clause);
