// The solver front: the procedural interface through which the driver, the
// translation into clauses and the theory layer drive the Boolean solver.
//
// Callers speak in solver_literal (+n atom n, -n its negation, n = the atom
// number of the atom's term); the front converts to the solver's internal
// literals and remembers when the problem has been proved unsatisfiable,
// after which clauses and solves answer 0 at once. Every function takes the
// handle first (except solver_print_value, in sat/options.h).
//
// Typical order: solver_options_new, solver_create, solver_term_bank; build
// terms and give clauses (solver_atom_literal, solver_add_clause);
// optionally the boosts; solver_solve; solver_print_statistics;
// solver_term_value per variable; solver_destroy.
#pragma once

#include <cstdio>

#include "sat/literal.h"
#include "sat/options.h"
#include "sat/sat_vec.h"
#include "util/solver_values.h"

class Solver;
struct tb_bank;
struct tb_term;

struct solver_handle {
    // Set once the problem is known to be unsatisfiable (1), or found so only
    // with the help of clauses that block assignments a theory solver could
    // not decide (2: no verdict); never cleared.
    unsigned char unsat;
    Solver *solver;
    // The converted literals of the clause being added, reused from clause
    // to clause (a translation adds millions of clauses).
    SatVec<Literal> clause_scratch;
};

// A solver over a new term bank (with a signature of predefined symbols),
// configured by a copy of `options` (which stays the caller's). The handle
// comes from the checked allocator; release it with solver_destroy.
solver_handle *solver_create(const solver_options *options);

// Destroys the solver (its clauses, models, term bank and signature) and
// releases the handle.
void solver_destroy(solver_handle *h);

// The bank owned by the solver: every term of the run is built in it.
tb_bank *solver_term_bank(solver_handle *h);

// Number of SAT variables (atoms).
int solver_num_atoms(solver_handle *h);

// Literals waiting in the propagation queue plus the problem constraints
// (the count of the DIMACS header).
int solver_num_clauses(solver_handle *h);

// The atom number of `term`, made on first use: the term gets TB_ATOM and a
// new SAT variable v, and atom number v + 1 in the bank. Returns the positive
// solver_literal of the atom.
int solver_atom_literal(solver_handle *h, tb_term *term);

// Adds the clause of `n` literals. Returns 1, or 0 when the problem is (now)
// unsatisfiable or without verdict: the clause had no literal left once the
// false ones were removed, or the problem was already marked so (the clause
// is ignored).
// A clause with a true literal, or with both polarities of an atom, is
// dropped and counts as success.
int solver_add_clause(solver_handle *h, int n, const solver_literal *lits);

// Decides the problem under `n` assumptions: 1 satisfiable, 0 not, 2 no
// verdict: no satisfying assignment was found, but a theory solver could not
// decide some assignment (for instance at the limits of the integer search),
// so unsatisfiability is not established. A conflict at the root marks the
// problem unsatisfiable for good; a failed solve under assumptions does not.
int solver_solve(solver_handle *h, int n, const solver_literal *assumptions);

// The statistics report, each line starting with `prefix`.
void solver_print_statistics(solver_handle *h, FILE *out, const char *prefix);

// Adds 10^n times the variable increment to the activity of the selected
// atoms, then rebuilds the decision order: every propositional atom; those
// whose symbol name does not begin with "$CNF_"; every atom that is not
// propositional.
void solver_boost_boolean_literals(solver_handle *h, int n);
void solver_boost_independent_literals(solver_handle *h, int n);
void solver_boost_theory_literals(solver_handle *h, int n);

// The "AC:" activity table.
void solver_print_activities(solver_handle *h, FILE *out);

// The model value of `term` after a satisfiable solve; kind 0 when the model
// has none (for instance a term made after the model).
void solver_term_value(solver_handle *h, tb_term *term, ts_value *out);

// The problem in DIMACS form (a fixed two-clause text once the problem is
// proved unsatisfiable; not when it is only without verdict).
void solver_print_cnf(solver_handle *h, FILE *out);
