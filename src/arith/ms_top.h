// The layered math solver (trace prefix "MS").
//
// One MsTopLevel sits behind each math-solver front. It owns the constraint
// store and the arithmetic sub-solvers that the flags select, keeps the
// stack of asserted row numbers, hands every pushed row to the sub-solvers
// that can take it, and answers consistency checks by consulting them in a
// fixed order: difference logic (BF), simplex (CW), integer sets (OO),
// linear programming (LP), nonlinear (QP). The first inconsistent answer
// decides and its sub-solver supplies the conflict set; the values come
// from the sub-solver that answered "consistent" over the most rows.
//
// Answers of the complete check: 0 only when an exact sub-solver proved the
// stacked rows inconsistent (an "infeasible" of linear programming counts
// only when the simplex or the integer sets confirm it); 1 when a sub-solver found a point that satisfies every
// stacked row, integrality included; 2 when nothing refuted the rows but no
// sub-solver could establish a point for all of them (an inconclusive
// integer search, a floating-point check that could not decide, a
// relaxation over the reals of rows with integer variables, rows that no
// enabled sub-solver reads).
//
// Linear programming never ends the run on a solve that fails (numerical
// failure, accuracy error, ...): its answer is then undecided and the exact
// sub-solvers decide, and every configuration has them, enabled or kept as
// last resorts (a simplex over the linear rows, integer sets over the
// all-integer ones). No configuration keeps lp_solve's "Numerical failure"
// exit for a solve; only the library's failure to build a model at all (out
// of memory) still ends the run that way.
//
// Configuration errors print "mathsolver error: <message>" on the error
// stream and end the process with status 255.
#pragma once

#include <vector>

#include "arith_core/constraint_store.h"
#include "arith_core/result_cache.h"
#include "arith/ms_flags.h"

// Decider codes: which sub-solver gave the last answer. The sub-solver codes
// equal their flag bits. MS_OO_EXACT and MS_CW_EXACT are the integer-set
// and simplex sub-solvers kept as exact last resorts when their flags are
// off; MS_SPLIT is a point made of two: the integer variables from the
// integer sets, the real ones from a simplex (see MsTopLevel::split_real).
enum : int { MS_NONE = 0, MS_EMPTY = 16, MS_OO_EXACT = 0x10000, MS_CW_EXACT = 0x20000, MS_SPLIT = 0x40000 };

// Verbosity bits.
enum : int {
    MS_VERB_TRACE = 1,      // every push, pop and check
    MS_VERB_STATISTICS = 2, // statistics at destruction
    MS_VERB_SUBSOLVERS = 8  // traces of the sub-solvers
};

// Number of buckets of the result cache made for MS_HASH.
constexpr int MS_HASH_BUCKETS = 65537;

struct BfSolver;
struct LpWrapper;
struct OmegaWrapper;
struct QpWrapper;
class CwSolver;

struct MsTopLevel {
    ConstraintStorage *store = nullptr;  // owned
    // Sub-solvers, null when their flag is off (owned).
    BfSolver *bf = nullptr;
    LpWrapper *lp = nullptr;
    CwSolver *cw = nullptr;
    OmegaWrapper *oo = nullptr;
    QpWrapper *qp = nullptr;
    // Exact last resorts, silent (no traces or statistics of their own).
    // Without MS_OO, the integer-set sub-solver still holds the all-integer
    // linear rows; without MS_CW, a simplex sub-solver still holds every
    // linear row. They decide what the enabled sub-solvers left open (a
    // floating-point answer of linear programming, a branch and bound cut
    // off by its limits), and they confirm an "infeasible" of linear
    // programming, which is never taken as a proof by itself.
    OmegaWrapper *oo_exact = nullptr;
    CwSolver *cw_exact = nullptr;
    // With the decider MS_SPLIT: the simplex decider (MS_CW or MS_CW_EXACT)
    // whose point gives the real variables.
    int split_real = MS_NONE;

    // The stacked rows, bottom first. Every sub-solver holds exactly the
    // stacked rows routed to it, in stack order.
    std::vector<int> stack;
    // How often each row number is on the stack (indexed by row).
    std::vector<int> on_stack;
    // Scratch marks of the conflict-set filter: row r is marked when
    // seen[r] == seen_stamp.
    std::vector<unsigned> seen;
    unsigned seen_stamp = 0;

    // Counts over the stacked rows, kept by push and pop:
    int nonlinear_count = 0;  // rows that are not linear
    int bf_count = 0;         // rows that went to BF
    int linear_count = 0;     // linear rows whose relation is not "!="
    int integer_count = 0;    // rows of kind MSX_INTEGER (all variables integer)
    int mixed_count = 0;      // linear rows mixing integer and real variables
    int intvar_count = 0;     // rows with at least one integer variable
    // Per row number: 1 when the row has an integer variable with a non-zero
    // coefficient, 0 when not, -1 when not computed yet.
    std::vector<signed char> has_integer_variable;

    int sat_decider = MS_NONE;
    int unsat_decider = MS_NONE;

    ResultCache *cache = nullptr;  // present with MS_HASH
    MsBitSet stacked_rows;         // the stacked rows, with MS_HASH

    MsFlags flags = 0;
    int verbosity = 0;
    long complete_checks = 0, early_checks = 0, pushed = 0, popped = 0;
};

// A new layered solver: the store, the sub-solvers the flags select (MS_CW
// and MS_LP when no sub-solver bit is set) and an empty stack. Ends the run
// with a configuration error for -ms_all_int with -ms_all_real, and for
// -cw_ra or -cw_int without the simplex sub-solver.
MsTopLevel *ms_top_create(MsFlags flags);
// Statistics when verbosity bit 2 is set, then frees the sub-solvers, the
// store and the solver; null is ignored.
void ms_top_destroy(MsTopLevel *top);

// Pushes row `row` of the store and hands it to the sub-solvers that take
// it. A linear row mixing integer and real variables without the
// linear-programming sub-solver is a configuration error.
void ms_top_add(MsTopLevel *top, int row);
// Pops the top n rows (0 <= n <= ms_top_count), top first.
void ms_top_pop(MsTopLevel *top, int n);
// Number of stacked rows.
int ms_top_count(const MsTopLevel *top);
// The stacked rows, bottom first.
const std::vector<int> &ms_top_stack(const MsTopLevel *top);

// Complete check of the stacked rows: 0 inconsistent, 1 consistent, 2 not
// refuted but not established (see the header comment).
int ms_top_is_satisfiable(MsTopLevel *top);
// Early check: 0 inconsistent (proved), non-zero possibly consistent.
int ms_top_is_maybe_satisfiable(MsTopLevel *top);

// The rows of the last inconsistency, each once, every one a stacked row;
// the whole stack when the deciding sub-solver gave no smaller set. The
// vector form returns their number; the array form writes them followed by
// a 0 into `rows`, which needs room for ms_top_count(top) + 1 entries.
int ms_top_conflict_set(MsTopLevel *top, std::vector<int> &rows);
void ms_top_conflict_set(MsTopLevel *top, int *rows);

// The value of x_i from the sub-solver that answered the last check as
// consistent: 1.0 for every variable after a check of the empty stack, 0.0
// when no sub-solver found a point.
double ms_top_value(MsTopLevel *top, int i);

// The same value exactly: true with the value in out, false when there is
// none (no point was found, or the nonlinear sub-solver's witness gives x_i
// only as a decimal approximation of an algebraic number).
bool ms_top_value_exact(MsTopLevel *top, int i, mpq_class &out);

// Drops the result cache; n > 0 sets MS_HASH and makes a cache of n buckets
// (the stacked rows are recorded again), n = 0 clears MS_HASH.
void ms_top_set_hash(MsTopLevel *top, int n);
// Sets the verbosity bits; bit 8 switches the sub-solvers' traces on
// (level 1), its absence off.
void ms_top_set_verbosity(MsTopLevel *top, int bits);
// Marks x_n integer in the store (n >= 1).
void ms_top_mark_integer(MsTopLevel *top, int n);

// Switches the simplex sub-solver's integer handler on with node and depth
// limits (0 keeps its defaults); does nothing without the simplex
// sub-solver. Limits above the int range are clamped to it. The handler
// stays off while a stacked linear row is not all-integer, and the first
// such row pushed turns it off for good.
void ms_top_set_integer_handler(MsTopLevel *top, unsigned nodes, unsigned depth);
// The simplex sub-solver decides disequalities over the reals while solving
// over the integers; nothing without the simplex sub-solver.
void ms_top_set_diseq_int(MsTopLevel *top);
// The simplex sub-solver, or null.
CwSolver *ms_top_simplex(MsTopLevel *top);

// The statistics lines (without those of the sub-solvers), the status dump,
// and the solution text of the complete-check trace, on the output stream.
void ms_top_statistics(MsTopLevel *top);
void ms_top_status(MsTopLevel *top);
void ms_top_print_solution(MsTopLevel *top);

// Prints "mathsolver error: <message>" on the error stream and ends the
// process with status 255.
[[noreturn]] void ms_configuration_error(const char *message);
