// The options record of the solver and the printer of model values.
//
// The command line fills a solver_options record (made with its defaults by
// solver_options_new); the Solver copies it once when it is made. The record
// comes from the checked allocator and is released with free().
#pragma once

#include <cstdint>
#include <cstdio>

#include "util/solver_values.h"

struct solver_options {
    std::int32_t solver_mode;                 // 0 layered theory clusters, 1 Nelson-Oppen
    std::int32_t multiple_math_solvers;       // one math solver per arithmetic cluster
    std::int32_t early_pruning;               // approximate theory checks at each fixpoint
    std::int32_t forward_reasoning;           // implied literals after an approximate check
    std::int32_t triggering;                  // hand over only literals of unsatisfied clauses
    std::int32_t triggering2;                 // keep back literals whose reason is a theory clause
    std::int32_t keep_theory_conflicts;       // theory clauses are permanent
    std::int32_t validate_theory_conflicts;   // re-check conflict sets with a fresh solver
    std::int32_t ms_flags;                    // arithmetic sub-solver selection bits
    std::int32_t restarts;                    // restart schedule; 0: one unlimited search
    std::int32_t eq_layering;                 // arithmetic atoms also given to the equality solver (1-4)
    std::int32_t static_learning;             // clauses from the meaning of atoms before the search
    std::int32_t diff_trans_static_learning;  // the same over difference atoms
    std::int32_t bool_only;                   // theory checks taken as consistent, no model
};

// A new record from the checked allocator holding the defaults, in field
// order 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0. Release it with free().
solver_options *solver_options_new();

// Prints a model value: "?" for none, "true"/"false", the integer ("%lld"),
// the real ("%lf"), or the term in its readable form. Any other kind is an
// internal error (exit 5).
void solver_print_value(FILE *out, const ts_value *value);
