// The equality solver behind the theory-solver record, named "EQ Solver".
//
// Beside the EqSolver itself the adapter keeps what the record's contract
// needs: the backtrack level of every open point, the position of the next
// implied literal to report (saved at every point, so reports made after a
// point are forgotten with it), and whether the classes have been numbered
// for model values since the solver last changed.
#pragma once

#include "eq/eq_solver.h"
#include "theory/ts_solver.h"

struct EqAdapterState {
    EqSolver *solver;       // owned
    vec *levels;            // the eq_set_bt level of every open point, oldest first
    int cursor;             // index of the next implied literal to report
    vec *saved_cursors;     // the cursor at every open point
    int classes_numbered;   // 1 when eq_number_classes ran since the last change
    tb_bank *bank;          // the bank the solver was made for
};

// A new equality solver over the bank's atoms (eq_create, which prints its
// allocation line at output level 2) behind a record from the checked
// allocator. Released with ts_destroy.
ts_solver *ts_new_eq_solver(tb_bank *bank);

// 1 when the record's name is the "EQ Solver" entry of ts_solver_names
// (compared by address), else 0.
int ts_is_eq_solver(ts_solver *ts);

// Numbers the equality solver's classes for the model that follows, given
// the values that other solvers have already put into it
// (eq_number_classes_given); the next value queries use these numbers
// until the solver changes.
void ts_eq_number_classes_given(ts_solver *ts, int count, tb_term *const *terms, const ts_value *values);
