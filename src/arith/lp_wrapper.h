// The linear-programming sub-solver (trace prefix "LP:").
//
// Decides the linear rows that the layered math solver pushes to it with the
// lp_solve library, in floating point, as a mixed-integer feasibility
// problem: every variable x_i is model column i, free in sign; integer
// variables become integer columns; disequalities stay outside the library
// and are handled by testing the solution point and by branching on their
// two strict halves.
//
// Rows whose variables are all integer are scaled to integral coefficients,
// so their strict forms and disequality halves are exact: p < 0 becomes
// p <= -1. A strict row over a real variable is moved by a fixed 0.01 and a
// disequality half of such a row by epsilon; an infeasibility that such a
// moved row may have caused is not final, and the check answers 2
// (undecided) instead of 0. So is one that lp_solve's branch and bound only
// reached by running into its depth or node limit, and so is every solve
// that ends in a status other than optimal, suboptimal or infeasible
// (numerical failure, accuracy error, degeneracy, ...), except NOMEMORY:
// lp_solve running out of memory ends the run with "Out of Memory".
//
// Even an answer 0 is floating-point: the layered math solver takes it as
// advice and has it confirmed by an exact sub-solver before it counts.
//
// A feasible point of lp_solve is floating-point: the check answers 1 only
// when every stacked row holds exactly at the point with its integer
// columns rounded to integers (the real columns at their values or at the
// simplest rationals nearby), and that exact point gives the values;
// otherwise it answers 2.
//
// lp_solve keeps state between solves of one model that makes a later
// mixed-integer solve return a fractional point as optimal, so every solve
// runs on a fresh copy of the model; the model itself only collects rows.
#pragma once

#include <vector>

#include <gmpxx.h>

struct ConstraintStorage;
struct _lprec;  // lp_solve's model (lprec)

// Row types of the library.
enum { LPW_LE = 1, LPW_GE = 2, LPW_EQ = 3 };

// Limits of the branch and bound of one solve. A search that reaches either
// without an integral point proves nothing.
constexpr int LPW_BB_DEPTH_PER_INTEGER = 100;  // depth limit per integer column
constexpr long LPW_BB_MAX_NODES = 10000;       // nodes per solve

// Largest denominator of the rationals tried for the real columns of a
// point that does not hold exactly at its double values.
constexpr long LPW_SNAP_DENOMINATOR = 1000000;

// The fixed shift of a strict row over a real variable.
constexpr double LPW_STRICT_SHIFT = 0.01;

// The floating-point form of one row, made on its first push and never
// changed (rows never change): sum of values[k] * x_columns[k] TYPE rhs.
struct LpRowForm {
    bool translated = false;
    int relation = 0;           // the stored relation code
    int length = -1;            // the row's stored n
    std::vector<int> columns;   // variables with a non-zero coefficient, ascending
    std::vector<double> values; // their coefficients
    int type = 0;               // LPW_LE, LPW_GE or LPW_EQ ("!=" rows: LPW_EQ)
    double rhs = 0;             // after the shift of a strict row
    double exact_rhs = 0;       // before it: minus the (scaled) constant
    // Every variable of the row is integer: values and rhs are the row
    // scaled by the least common multiple of its denominators, and strict
    // forms and disequality halves move by exactly 1.
    bool integral = false;
    bool shifted = false;       // strict row over a real variable: rhs != exact_rhs
};

// Cache of the rows' floating-point forms over one constraint store.
struct LpTranslation {
    ConstraintStorage *store = nullptr;  // not owned
    int highest_variable = 1;            // largest row length translated, at least 1
    std::vector<LpRowForm> rows;         // indexed by row number, grown on demand
    double epsilon = 0.01;               // shift of real disequality halves; the
                                         // point test's tolerance is its square
};

// A row of the model whose right-hand side carries an inexact shift.
struct LpShiftedRow {
    int model_row;     // its row number in the model
    double exact_rhs;  // the right-hand side without the shift
};

struct LpWrapper {
    LpTranslation *translation = nullptr;  // owned
    _lprec *model = nullptr;               // owned; rebuilt after a pop
    bool model_stale = false;              // a pop happened: rebuild before use
    std::vector<int> stack;                // pushed row numbers, bottom first
    int in_model = 0;       // rows from the bottom of the stack already in the model
    int disequalities = 0;  // "!=" rows on the stack
    int integer_columns = 0;  // columns marked integer in the model
    // Column values of the last feasible solve (index i is x_i); after an
    // answer 1, the exact point that every stacked row holds at, and its
    // doubles.
    std::vector<double> solution;
    std::vector<mpq_class> exact_solution;
    // Model rows with an inexact shift, in ascending model row order.
    std::vector<LpShiftedRow> shifted;
    // Set during a check when an infeasible solve was not final.
    bool undecided = false;
    long pushed = 0, popped = 0, moved = 0;
    long diseq_rows_added = 0, diseq_rows_removed = 0;
    long sat = 0, unsat = 0;  // answers 1 and 0; undecided answers count in neither
    long stack_solves = 0, diseq_solves = 0;
    int verbosity = 0;        // "LP:" traces when above 0
};

// A new sub-solver over `store` (not owned): an empty stack, a model of one
// free column. Ends the process with "Out of Memory" (status 1) when the
// library cannot make a model.
LpWrapper *lpw_create(ConstraintStorage *store);
// Frees the model, the stack and the translation; null is ignored.
void lpw_destroy(LpWrapper *w);

// Pushes row `row` (a linear row of the store; anything else is an internal
// error) and translates it on its first push.
void lpw_push(LpWrapper *w, int row);
// Pops the top row; the model is thrown away and rebuilt from the remaining
// rows at the next check.
void lpw_pop(LpWrapper *w);

// Complete check of the stacked rows: 1 feasible with an exact solution, 0
// infeasible as far as lp_solve can tell, 2 not decided (see above). When
// the library cannot allocate (it makes or copies no model, cannot add a
// row or a column, or a solve ends with NOMEMORY) the process ends with
// "Out of Memory" and status 1; when it cannot delete a row it prints
// "Numerical failure in lpsolve. Aborting." and ends with status 255.
int lpw_is_satisfiable(LpWrapper *w);

// The value of x_i at the last feasible point; 0.0 for an unknown index.
double lpw_value(const LpWrapper *w, int i);

// The value of x_i at the exact point of the last answer 1; 0 for an
// unknown index.
void lpw_value_exact(const LpWrapper *w, int i, mpq_class &out);

// The statistics lines and the status dump, on the output stream.
void lpw_statistics(const LpWrapper *w);
void lpw_status(LpWrapper *w);

// The shift of real disequality halves and the base of the point test's
// tolerance (strict rows keep their fixed shift).
void lpw_set_epsilon(LpWrapper *w, double epsilon);
void lpw_set_verbosity(LpWrapper *w, int level);
