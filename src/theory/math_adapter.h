// The math solver behind the theory-solver record, named "Math Solver".
//
// A thin adapter: each operation forwards to one ms_ operation of the
// MathSolver it owns, adds the theory layer's traces and converts results.
// The math solver implies nothing, so the layer never asks it for an
// explanation (asking is an internal error).
//
// The complete check passes the math solver's three answers through: 0
// inconsistent (with a conflict set), 1 consistent (the model values are
// then defined), 2 undecided (nothing refuted the literals but no
// sub-solver established a point for all of them, for instance when the
// integer search reached its limits; no conflict set). The approximate
// check refutes only on the math solver's exact 0.
#pragma once

#include "arith/ms_solver.h"
#include "theory/ts_solver.h"

struct MathAdapterState {
    MathSolver *solver;  // owned
    tb_bank *bank;       // the bank the solver was made for
};

// A new math solver over the bank's atoms with the sub-solvers that `flags`
// selects (ms_create, which may end the run with a configuration error),
// behind a record from the checked allocator. Above output level 4 the math
// solver and its sub-solvers trace; above 2 it keeps statistics, printed
// when it is destroyed. Released with ts_destroy.
ts_solver *ts_new_math_solver(tb_bank *bank, int flags);

// 1 when the record's name is the "Math Solver" entry of ts_solver_names
// (compared by address), else 0.
int ts_is_math_solver(ts_solver *ts);
