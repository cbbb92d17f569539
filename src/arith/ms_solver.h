// The math-solver front: the math solver as the theory layer sees it.
//
// A MathSolver turns each arithmetic literal (a signed literal +a or -a whose
// atom a is an arithmetic relation term of the bank) into a numbered row of
// its layered solver's constraint store, numbering the arithmetic variables
// x1, x2, ... in the order the translation first meets them, and pushes the
// row on the layered solver. It keeps the theory layer's backtrack points as
// stack heights, maps the rows of a conflict set back to literals, and
// answers model values. Every operation traces at output level 4 and above.
//
// Literals are the theory layer's signed literals (+n atom n true, -n atom n
// false); conflict sets are vecs whose items are literals stored as
// intptr_t.
//
// Each polarity of an atom gets its own row, made the first time that
// literal is added and reused afterwards:
//   atom    positive  negative
//   a = b   =         !=
//   a != b  !=        =
//   a <= b  <=        >
//   a >= b  >=        <
//   a < b   <         >=
//   a > b   >         <=
// The row is lhs - rhs REL 0 with lhs and rhs the polynomials of the atom's
// two arguments (theory variables, numerals, unary minus, and binary +, -, *
// and ^ with a non-negative integer numeral exponent). Any other term, or a
// polynomial too large to build, ends the run with a "mathsolver error".
#pragma once

#include "arith/ms_top.h"
#include "terms/terms.h"
#include "util/vec.h"

struct MathSolver {
    tb_bank *bank;      // not owned
    MsTopLevel *solver; // owned
    vec *heights;       // stack height at each open backtrack point (intptr_t items)
    int variable_count; // the last x number given
    ivec *variable_numbers;  // symbol number -> x number (0: not numbered)
    ivec *literal_rows;      // literal code (2|l|+1 positive, 2|l|+2 negative) -> row
    ivec *row_literals;      // row number -> the literal the row was made for
    // The literals added, bottom first (intptr_t items). It moves with the
    // layered solver's row stack: one entry per stacked row, cut together.
    vec *literals;
};

// A new math solver for the literals of `bank` (not owned) with the layered
// solver that `flags` configures (which may end the run with a configuration
// error). The settings of the command line in ms_globals.h reach the simplex
// sub-solver, when there is one: its integer handler with the node and depth
// limits, and disequalities over the reals.
MathSolver *ms_create(tb_bank *bank, MsFlags flags);
// Destroys the layered solver (printing its statistics when enabled) and
// frees the math solver; null is ignored.
void ms_destroy(MathSolver *ms);

// Asserts literal `lit` (non-zero, its atom an arithmetic relation of the
// bank): pushes its row on the layered solver.
void ms_add_constraint(MathSolver *ms, int lit);
// The row of literal `lit`, made on first use.
int ms_literal_constraint(MathSolver *ms, int lit);
// The x number of variable term `v`, given on first use (and the variable
// marked integer in the store when it is an integer variable).
int ms_variable_number(MathSolver *ms, tb_term *v);

// Opens a backtrack point; answers the number of open points (the new
// point's number, counting from 1).
int ms_push_backtrack_point(MathSolver *ms);
// Returns to the state at the most recent open point and closes it.
void ms_pop_backtrack_point(MathSolver *ms);
// Returns to the state just before point n (1 <= n <= open points) was
// opened; n - 1 points remain open.
void ms_backtrack(MathSolver *ms, int n);

// Complete check of the added literals: 0 inconsistent, 1 consistent, 2 not
// refuted but not established (an undecided sub-solver, or rows no enabled
// sub-solver can decide completely; see ms_top.h). Only 0 comes with a
// conflict set.
int ms_is_satisfiable(MathSolver *ms);
// Early check: 0 inconsistent, non-zero possibly consistent.
int ms_is_maybe_satisfiable(MathSolver *ms);
// After an answer 0: appends to `conflict` the literals of the rows of the
// inconsistency (each a literal added and not backtracked); answers how
// many were appended.
int ms_push_conflict_set(MathSolver *ms, vec *conflict);
// The math solver implies nothing: these only trace.
void ms_push_implied_literals(MathSolver *ms);
void ms_push_explanation(MathSolver *ms, int lit);

// The value of variable term `v` after a consistent complete check (a
// variable in no row gets its x number here); a numeral answers its own
// value. The exact value is rounded once: to the nearest single-precision
// number, or, where that would be infinite, to the nearest double, so that
// a finite value beyond the single-precision range keeps its magnitude. A
// coordinate that the nonlinear sub-solver knows only as a decimal
// approximation is rounded the same way from its double.
double ms_assigned_value(MathSolver *ms, tb_term *v);

// Verbosity of the layered solver: bit 1 traces, bit 2 statistics at
// destruction, bit 8 sub-solver traces; each keeps the other bits.
void ms_enable_trace(MathSolver *ms);
void ms_enable_statistics(MathSolver *ms);
void ms_enable_subsolver_trace(MathSolver *ms);

// The layered solver (for inspection).
MsTopLevel *ms_top(MathSolver *ms);
