// The linear-programming sub-solver over lp_solve (see lp_wrapper.h).
#include "arith/lp_wrapper.h"

#include <gmpxx.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "arith_core/constraint_store.h"
#include "util/msg.h"
#include "util/num.h"

// lp_lib.h defines short macros (LE, GE, EQ, TRUE, FULL, ...): it comes last.
#include <lpsolve/lp_lib.h>

static_assert(LPW_LE == LE && LPW_GE == GE && LPW_EQ == EQ, "row types follow lp_solve's codes");

// ---------------------------------------------------------------------------
// Output

static void lpw_trace(const LpWrapper *w, const char *fmt, ...) QN_PRINTF(2, 3);

static void lpw_trace(const LpWrapper *w, const char *fmt, ...) {
    if (w->verbosity <= 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(msg_out, fmt, ap);
    va_end(ap);
}

// lp_solve could not allocate: make_lp or copy_lp returned no model,
// add_constraintex or add_columnex could not grow the model (the only way
// they fail on the rows and columns made here), or a solve ended with
// NOMEMORY. The run ends with "Out of Memory" (status 1), as on every other
// allocation failure.
[[noreturn]] static void lpw_out_of_memory() { msg_fatal("Out of Memory", QN_EXIT_USAGE); }

// lp_solve failed in a way that is not an allocation failure: del_constraint
// could not remove a disequality half from the model. The run ends. A solve
// that ends without an answer for any reason but NOMEMORY (numerical
// failure, accuracy error, degeneracy, ...) is not such a failure; it makes
// the check undecided.
[[noreturn]] static void lpw_numerical_failure() {
    msg_begin_fatal();
    std::fputs("Numerical failure in lpsolve. Aborting.", msg_err);
    msg_exit(QN_EXIT_ABORT);
}

// lp_solve may crash where it cannot allocate (SIGSEGV under a memory
// limit), and a crash loses what stdio still buffers. So standard output is
// flushed before every call that makes, copies, changes, solves or frees a
// model (not before those that only read a count or set one field, which
// allocate nothing): what was printed reaches its file first,
// and a failed write is known to the crash report (msg_install_crash_report).
// On an empty buffer the flush costs next to nothing.
static void lpw_before_library_call() { msg_flush(msg_out); }

// ---------------------------------------------------------------------------
// Translation

static LpRowForm &lpw_form(LpTranslation *t, int row) {
    if (row >= (int)t->rows.size()) t->rows.resize(row + 1);
    return t->rows[row];
}

// Translates row `row` of the store once.
static void lpw_translate(LpTranslation *t, int row) {
    LpRowForm &f = lpw_form(t, row);
    if (f.translated) return;
    const ConstraintStorage *store = t->store;
    if (row < 1 || row > msx_row_count(store))
        msg_internal("arith/lp_wrapper.cpp", __LINE__, "row c%i does not exist", row);
    const StoredConstraint &c = store->rows[row];
    if (!(c.kind & MSX_LINEAR))
        msg_internal("arith/lp_wrapper.cpp", __LINE__, "non-linear row c%i pushed to the LP sub-solver", row);
    f.relation = c.relation;
    f.length = c.n;
    f.integral = (c.kind & MSX_INTEGER) != 0;
    f.columns.clear();
    f.values.clear();
    double constant;
    if (f.integral) {
        MsxIntegralRow scaled;
        msx_integral_row(scaled, store, row);
        mpq_class v;
        for (const auto &e : scaled.terms) {
            v = e.second;
            f.columns.push_back(e.first);
            f.values.push_back(qn_mpq_to_double(v.get_mpq_t()));
        }
        v = scaled.constant;
        constant = qn_mpq_to_double(v.get_mpq_t());
    } else {
        for (const MsxCoefficient &e : c.coefficients) {
            f.columns.push_back(e.var);
            f.values.push_back(qn_mpq_to_double(e.value.get_mpq_t()));
        }
        constant = qn_mpq_to_double(c.constant.get_mpq_t());
    }
    f.exact_rhs = 0.0 - constant;  // never -0.0
    f.rhs = f.exact_rhs;
    const double strict_shift = f.integral ? 1.0 : LPW_STRICT_SHIFT;
    switch (c.relation) {
    case MS_LT:
        f.type = LPW_LE;
        f.rhs -= strict_shift;
        f.shifted = !f.integral;
        break;
    case MS_LE:
        f.type = LPW_LE;
        break;
    case MS_GT:
        f.type = LPW_GE;
        f.rhs += strict_shift;
        f.shifted = !f.integral;
        break;
    case MS_GE:
        f.type = LPW_GE;
        break;
    case MS_EQ:
    case MS_NE:
        f.type = LPW_EQ;
        break;
    default:
        msg_internal("arith/lp_wrapper.cpp", __LINE__, "row c%i has the relation code %i", row, c.relation);
    }
    if (f.length > t->highest_variable) t->highest_variable = f.length;
    f.translated = true;
}

// ---------------------------------------------------------------------------
// The model

// lp_solve's messages (such as "alloc of N 'REAL' failed" when memory runs
// short) go to a model's output stream, which is standard output until it is
// set; standard output carries quennar's own output only. So every model gets
// the error stream as soon as it exists, and while make_lp or copy_lp builds
// one, `stdout` (an ordinary variable in glibc, read by the library when it
// gives a new model its stream) names the error stream, so that what the
// library prints during the call goes there too.
namespace {
class LibraryStdoutOnErrorStream {
  public:
    LibraryStdoutOnErrorStream() : saved_(stdout) { stdout = msg_err; }
    ~LibraryStdoutOnErrorStream() { stdout = saved_; }
    LibraryStdoutOnErrorStream(const LibraryStdoutOnErrorStream &) = delete;
    LibraryStdoutOnErrorStream &operator=(const LibraryStdoutOnErrorStream &) = delete;

  private:
    std::FILE *saved_;
};
}  // namespace

// Gives a model just made or copied its settings: messages on the error
// stream, at verbosity SEVERE.
static lprec *lpw_configure(lprec *lp) {
    if (!lp) lpw_out_of_memory();
    set_outputstream(lp, msg_err);
    set_verbose(lp, SEVERE);
    return lp;
}

static lprec *lpw_new_model(int columns) {
    lprec *lp;
    lpw_before_library_call();
    {
        LibraryStdoutOnErrorStream on_err;
        lp = make_lp(0, columns);
    }
    return lpw_configure(lp);
}

static lprec *lpw_copy_model(lprec *model) {
    lprec *lp;
    lpw_before_library_call();
    {
        LibraryStdoutOnErrorStream on_err;
        lp = copy_lp(model);
    }
    return lpw_configure(lp);
}

static void lpw_make_model(LpWrapper *w) {
    int columns = w->translation->highest_variable;
    w->model = lpw_new_model(columns);
    for (int i = 1; i <= columns; i++) set_unbounded(w->model, i);
    w->in_model = 0;
    w->integer_columns = 0;
    w->shifted.clear();
    w->model_stale = false;
}

static void lpw_rebuild_if_stale(LpWrapper *w) {
    if (!w->model_stale) return;
    lpw_before_library_call();
    delete_lp(w->model);
    lpw_make_model(w);
}

// Appends the row of `f` with the given type and right-hand side to the
// model; an `inexact` one is recorded with its exact right-hand side.
static void lpw_add_row(LpWrapper *w, const LpRowForm &f, int type, double rhs, bool inexact,
                        double exact_rhs) {
    static REAL no_value = 0;
    static int no_column = 1;
    REAL *values = f.values.empty() ? &no_value : const_cast<REAL *>(f.values.data());
    int *columns = f.columns.empty() ? &no_column : const_cast<int *>(f.columns.data());
    lpw_before_library_call();
    if (!add_constraintex(w->model, (int)f.columns.size(), values, columns, type, rhs)) lpw_out_of_memory();
    if (inexact) w->shifted.push_back(LpShiftedRow{get_Nrows(w->model), exact_rhs});
}

// Removes the model's last row, a disequality half.
static void lpw_delete_last_row(LpWrapper *w) {
    int last = get_Nrows(w->model);
    lpw_before_library_call();
    if (!del_constraint(w->model, last)) lpw_numerical_failure();
    if (!w->shifted.empty() && w->shifted.back().model_row == last) w->shifted.pop_back();
    w->diseq_rows_removed++;
}

// Adds the half "d > 0" (LPW_GE) or "d < 0" (LPW_LE) of disequality row d.
static void lpw_add_half(LpWrapper *w, int d, int type) {
    const LpRowForm &f = w->translation->rows[d];
    double shift = f.integral ? 1.0 : w->translation->epsilon;
    double rhs = type == LPW_GE ? f.rhs + shift : f.rhs - shift;
    lpw_add_row(w, f, type, rhs, !f.integral, f.rhs);
    w->diseq_rows_added++;
}

static void lpw_move_pending_rows(LpWrapper *w) {
    LpTranslation *t = w->translation;
    for (; w->in_model < (int)w->stack.size(); w->in_model++) {
        int r = w->stack[w->in_model];
        const LpRowForm &f = t->rows[r];
        while (f.length > get_Ncolumns(w->model)) {
            lpw_before_library_call();
            if (!add_columnex(w->model, 0, nullptr, nullptr)) lpw_out_of_memory();
            int column = get_Ncolumns(w->model);
            set_unbounded(w->model, column);
            lpw_trace(w, "LP: Adding a variable to lp; total %i%s.\n", column, "");
        }
        if (f.relation != MS_NE) {
            lpw_trace(w, "LP: Moving c%i into lp.\n", r);
            lpw_add_row(w, f, f.type, f.rhs, f.shifted, f.exact_rhs);
            w->moved++;
        } else {
            lpw_trace(w, "LP: Not moving disequality c%i into lp.\n", r);
        }
    }
}

static void lpw_mark_integer_columns(LpWrapper *w) {
    lpw_trace(w, "LP: Marking variables as integers.\n");
    int columns = get_Ncolumns(w->model);
    w->integer_columns = 0;
    for (int i = 1; i <= columns; i++) {
        if (!msx_is_integer_variable(w->translation->store, i)) continue;
        lpw_before_library_call();
        set_int(w->model, i, TRUE);
        w->integer_columns++;
        lpw_trace(w, "LP: Marking x%i as integer\n", i);
    }
}

// ---------------------------------------------------------------------------
// Solving

namespace {
struct NodeBudget {
    bool exhausted = false;
};
}  // namespace

static int __WINAPI lpw_node_budget(lprec *lp, void *handle) {
    NodeBudget *budget = static_cast<NodeBudget *>(handle);
    if (get_total_nodes(lp) > LPW_BB_MAX_NODES) budget->exhausted = true;
    return budget->exhausted;
}

// How one solve ended: feasible, infeasible, or without an answer (cut by
// our own search limits, or any other status of the library but NOMEMORY,
// which ends the run: numerical failure, accuracy error, degeneracy, ...).
enum SolveOutcome { SOLVE_INFEASIBLE, SOLVE_FEASIBLE, SOLVE_UNKNOWN };

// Solves a fresh copy of the model; with `relaxed`, the rows with an inexact
// shift get their exact right-hand sides back. A feasible point of an
// unrelaxed solve becomes the solution.
static SolveOutcome lpw_solve_copy(LpWrapper *w, bool relaxed) {
    lprec *lp = lpw_copy_model(w->model);
    if (relaxed)
        for (const LpShiftedRow &s : w->shifted) set_rh(lp, s.model_row, s.exact_rhs);
    int depth_limit = LPW_BB_DEPTH_PER_INTEGER * (w->integer_columns > 0 ? w->integer_columns : 1);
    set_bb_depthlimit(lp, depth_limit);
    set_break_at_first(lp, TRUE);
    NodeBudget budget;
    put_abortfunc(lp, lpw_node_budget, &budget);
    lpw_before_library_call();
    int status = solve(lp);
    if (status == NOMEMORY) lpw_out_of_memory();
    SolveOutcome outcome = SOLVE_UNKNOWN;
    if (status == OPTIMAL || status == SUBOPTIMAL) {
        REAL *values = nullptr;
        if (get_ptr_variables(lp, &values) && values) {
            outcome = SOLVE_FEASIBLE;
            if (!relaxed) {
                int columns = get_Ncolumns(lp);
                w->solution.assign(columns + 1, 0.0);
                for (int i = 1; i <= columns; i++) w->solution[i] = values[i - 1];
            }
        }
    } else if (status == INFEASIBLE) {
        // Branch and bound stopped by its depth limit reports infeasible.
        outcome = w->integer_columns > 0 && get_max_level(lp) > depth_limit ? SOLVE_UNKNOWN : SOLVE_INFEASIBLE;
    }
    if (outcome == SOLVE_UNKNOWN) lpw_trace(w, "LP: lp_solve ended with status %i: undecided.\n", status);
    lpw_before_library_call();
    delete_lp(lp);
    return outcome;
}

// One solve of the check: true when feasible (the point becomes the
// solution). An infeasible result counts only when it holds without the
// inexact shifts; a solve without an answer marks the check undecided.
static bool lpw_solve(LpWrapper *w, bool for_disequality) {
    long &calls = for_disequality ? w->diseq_solves : w->stack_solves;
    calls++;
    SolveOutcome outcome = lpw_solve_copy(w, false);
    if (outcome == SOLVE_FEASIBLE) return true;
    if (outcome == SOLVE_INFEASIBLE && !w->shifted.empty()) {
        // Every strict row and half is weakened to its non-strict form: when
        // that is still infeasible, so is the exact problem.
        calls++;
        outcome = lpw_solve_copy(w, true);
    }
    if (outcome != SOLVE_INFEASIBLE) w->undecided = true;
    return false;
}

// All disequalities of the stack hold at the solution.
static bool lpw_point_test(LpWrapper *w) {
    const LpTranslation *t = w->translation;
    const std::vector<double> &x = w->solution;
    if (w->verbosity > 0) {
        std::fputs("LP: Checking current solution (", msg_out);
        int columns = get_Ncolumns(w->model);
        for (int i = 1; i <= columns; i++)
            std::fprintf(msg_out, "x%i=%.3f%s", i, i < (int)x.size() ? x[i] : 0.0,
                         i < columns ? " " : "");
        std::fputs(") against disequalities. ", msg_out);
    }
    double tolerance = t->epsilon * t->epsilon;
    for (int r : w->stack) {
        const LpRowForm &f = t->rows[r];
        if (f.relation != MS_NE) continue;
        double v = -f.rhs;
        for (size_t k = 0; k < f.columns.size(); k++) {
            int i = f.columns[k];
            if (i < (int)x.size()) v += x[i] * f.values[k];
        }
        if (std::fabs(v) <= tolerance) {
            lpw_trace(w, "F:c%i\n", r);
            return false;
        }
        lpw_trace(w, "OK:c%i ", r);
    }
    lpw_trace(w, "\n");
    return true;
}

// Status of disequality d against the model: 4 a point satisfying every
// disequality was found; otherwise 1 when only the "<" half is feasible, 2
// when only ">" is, 3 both, 0 neither.
static int lpw_disequality_status(LpWrapper *w, int d) {
    lpw_add_half(w, d, LPW_GE);
    bool greater = lpw_solve(w, true);
    lpw_delete_last_row(w);
    if (greater && lpw_point_test(w)) return 4;
    lpw_add_half(w, d, LPW_LE);
    bool less = lpw_solve(w, true);
    lpw_delete_last_row(w);
    if (less && lpw_point_test(w)) return 4;
    return (less ? 1 : 0) + (greater ? 2 : 0);
}

// Depth-first search over the sides of the disequalities in `branch`, with
// an explicit stack: frame k holds the side of branch[k] being tried.
static bool lpw_branch(LpWrapper *w, const std::vector<int> &branch) {
    if (branch.empty()) return true;  // the last feasible point stands
    enum { TRY_GREATER, GREATER_IN_MODEL, TRY_LESS, LESS_IN_MODEL, EXHAUSTED };
    std::vector<int> phase;
    phase.push_back(TRY_GREATER);
    bool found = false;
    while (!phase.empty() && !found) {
        size_t k = phase.size() - 1;
        int d = branch[k];
        int &p = phase.back();
        switch (p) {
        case TRY_GREATER:
        case TRY_LESS: {
            bool greater = p == TRY_GREATER;
            if (greater)
                lpw_trace(w, "LP: Branching on disequality c%i with %i to go;%s", d,
                          (int)(branch.size() - k), " checking > branch.\n");
            else
                lpw_trace(w, "LP: > branch of disequality c%i failed;%s", d, " checking < branch.\n");
            lpw_add_half(w, d, greater ? LPW_GE : LPW_LE);
            p = greater ? GREATER_IN_MODEL : LESS_IN_MODEL;
            if (!lpw_solve(w, true)) {
                lpw_delete_last_row(w);
                p = greater ? TRY_LESS : EXHAUSTED;
            } else if (lpw_point_test(w) || k + 1 == branch.size()) {
                found = true;
            } else {
                phase.push_back(TRY_GREATER);
            }
            break;
        }
        case GREATER_IN_MODEL:  // every deeper choice failed
        case LESS_IN_MODEL:
            lpw_delete_last_row(w);
            p = p == GREATER_IN_MODEL ? TRY_LESS : EXHAUSTED;
            break;
        default:
            lpw_trace(w, "LP: Both branches of disequality c%i failed.\n", d);
            phase.pop_back();
            break;
        }
    }
    // On success every frame still has its half in the model.
    for (size_t k = phase.size(); k-- > 0;) lpw_delete_last_row(w);
    return found;
}

// ---------------------------------------------------------------------------
// Interface

LpWrapper *lpw_create(ConstraintStorage *store) {
    LpWrapper *w = new LpWrapper;
    w->translation = new LpTranslation;
    w->translation->store = store;
    lpw_make_model(w);
    return w;
}

void lpw_destroy(LpWrapper *w) {
    if (!w) return;
    if (w->model) {
        lpw_before_library_call();
        delete_lp(w->model);
    }
    delete w->translation;
    delete w;
}

void lpw_push(LpWrapper *w, int row) {
    lpw_trace(w, "LP: Pushing c%i\n", row);
    lpw_translate(w->translation, row);
    w->stack.push_back(row);
    if (w->translation->rows[row].relation == MS_NE) w->disequalities++;
    w->pushed++;
}

void lpw_pop(LpWrapper *w) {
    if (w->stack.empty()) msg_internal("arith/lp_wrapper.cpp", __LINE__, "pop of an empty LP stack");
    int r = w->stack.back();
    if (w->translation->rows[r].relation == MS_NE) w->disequalities--;
    lpw_trace(w, "LP: Popping c%i.\n", r);
    w->stack.pop_back();
    lpw_trace(w, "LP: Clearing lp.\n");
    w->model_stale = true;
    w->in_model = 0;
    w->popped++;
}

// The closest rational to `x` with a denominator of at most `bound`, from
// the continued fraction of the exact value of the double.
static mpq_class lpw_simple_rational(double x, long bound) {
    mpq_class exact(x);
    mpz_class num = exact.get_num(), den = exact.get_den();
    // Convergents h/k of the continued fraction of num/den.
    mpz_class h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    while (den != 0) {
        mpz_class a;
        mpz_fdiv_q(a.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
        mpz_class h2 = a * h1 + h0, k2 = a * k1 + k0;
        if (k2 > bound) break;
        h0 = h1;
        h1 = h2;
        k0 = k1;
        k1 = k2;
        mpz_class rest = num - a * den;
        num = den;
        den = rest;
    }
    mpq_class r(h1, k1);
    r.canonicalize();
    return r;
}

// Whether every stacked row holds exactly at `point` (index i is x_i).
static bool lpw_rows_hold_at(const LpWrapper *w, const std::vector<mpq_class> &point) {
    const ConstraintStorage *store = w->translation->store;
    mpq_class v;
    for (int r : w->stack) {
        const StoredConstraint &c = store->rows[r];
        v = c.constant;
        for (const MsxCoefficient &e : c.coefficients)
            if (e.var < (int)point.size()) v += e.value * point[(std::size_t)e.var];
        int sign = sgn(v);
        bool holds;
        switch (c.relation) {
        case MS_LT: holds = sign < 0; break;
        case MS_EQ: holds = sign == 0; break;
        case MS_LE: holds = sign <= 0; break;
        case MS_GT: holds = sign > 0; break;
        case MS_NE: holds = sign != 0; break;
        case MS_GE: holds = sign >= 0; break;
        default: holds = false; break;
        }
        if (!holds) {
            lpw_trace(w, "LP: c%i does not hold exactly at the point.\n", r);
            return false;
        }
    }
    return true;
}

// lp_solve's feasible points are floating-point: integer columns come
// rounded within its integer tolerance and every row holds within its
// feasibility tolerance, which large coefficients turn into whole units.
// The point is taken as a solution only when every stacked row holds at it
// exactly, with the integer columns rounded to integers and the other
// columns at their double values, or else at the simplest nearby
// rationals. The exact point then replaces the solution.
static bool lpw_exact_solution(LpWrapper *w) {
    std::vector<mpq_class> point(w->solution.size());
    bool has_real = false;
    for (std::size_t i = 1; i < w->solution.size(); i++) {
        double x = w->solution[i];
        if (!std::isfinite(x)) return false;
        if (msx_is_integer_variable(w->translation->store, (int)i)) {
            point[i] = std::nearbyint(x);
        } else {
            point[i] = x;
            has_real = true;
        }
    }
    bool holds = lpw_rows_hold_at(w, point);
    if (!holds && has_real) {
        for (std::size_t i = 1; i < w->solution.size(); i++)
            if (!msx_is_integer_variable(w->translation->store, (int)i))
                point[i] = lpw_simple_rational(w->solution[i], LPW_SNAP_DENOMINATOR);
        holds = lpw_rows_hold_at(w, point);
    }
    if (!holds) return false;
    for (std::size_t i = 1; i < w->solution.size(); i++) w->solution[i] = point[i].get_d();
    w->exact_solution = std::move(point);
    return true;
}

// A feasible answer: 1 when the point is an exact solution, else 2. An
// undecided answer is counted neither as sat nor as unsat, as the simplex
// sub-solver does with its inconclusive ones.
static int lpw_answer_sat(LpWrapper *w) {
    if (lpw_exact_solution(w)) {
        w->sat++;
        return 1;
    }
    lpw_trace(w, "LP: The point found is not an exact solution: undecided.\n");
    return 2;
}

static int lpw_answer_unsat(LpWrapper *w) {
    if (w->undecided) return 2;
    w->unsat++;
    return 0;
}

int lpw_is_satisfiable(LpWrapper *w) {
    lpw_trace(w, "LP: Checking satisfiability.\n");
    lpw_rebuild_if_stale(w);
    w->undecided = false;
    lpw_move_pending_rows(w);
    lpw_mark_integer_columns(w);
    if (!lpw_solve(w, false)) return lpw_answer_unsat(w);
    if (w->disequalities == 0 || lpw_point_test(w)) return lpw_answer_sat(w);
    lpw_trace(w, "LP: Have to handle %i disequalities.\n", w->disequalities);
    // Halves implied by the rows, kept in the model while the remaining
    // disequalities are examined.
    int implied = 0;
    std::vector<int> branch;
    for (int d : w->stack) {
        if (w->translation->rows[d].relation != MS_NE) continue;
        switch (lpw_disequality_status(w, d)) {
        case 0:
            lpw_trace(w, "LP: status of disequality c%i: unsatisfiable.\n", d);
            // An exact refutation leaves the implied halves in the model
            // (each follows from the stacked rows) until the next rebuild;
            // after an undecided one they may not follow and are removed.
            if (w->undecided)
                for (; implied > 0; implied--) lpw_delete_last_row(w);
            return lpw_answer_unsat(w);
        case 1:
            lpw_trace(w, "LP: status of disequality c%i: < is implied.\n", d);
            lpw_add_half(w, d, LPW_LE);
            implied++;
            break;
        case 2:
            lpw_trace(w, "LP: status of disequality c%i: > is implied.\n", d);
            lpw_add_half(w, d, LPW_GE);
            implied++;
            break;
        case 3:
            lpw_trace(w, "LP: status of disequality c%i: <, > both consistent.\n", d);
            branch.push_back(d);
            break;
        default:
            lpw_trace(w, "LP: status of disequality c%i: overall solution found.\n", d);
            for (; implied > 0; implied--) lpw_delete_last_row(w);
            return lpw_answer_sat(w);
        }
    }
    lpw_trace(w, "LP: Have to search %i disequalities.\n", (int)branch.size());
    bool found = lpw_branch(w, branch);
    for (; implied > 0; implied--) lpw_delete_last_row(w);
    if (found) return lpw_answer_sat(w);
    return lpw_answer_unsat(w);
}

double lpw_value(const LpWrapper *w, int i) {
    if (i < 1 || i >= (int)w->solution.size()) return 0.0;
    return w->solution[i];
}

void lpw_value_exact(const LpWrapper *w, int i, mpq_class &out) {
    out = 0;
    if (i >= 1 && i < (int)w->exact_solution.size()) out = w->exact_solution[(std::size_t)i];
}

void lpw_statistics(const LpWrapper *w) {
    std::fprintf(msg_out, "BEGIN LPSOLVE STATISTICS\n");
    std::fprintf(msg_out, "Pushed constraints: %li (%li into lp, of which %li for !='s)\n", w->pushed,
                 w->moved + w->diseq_rows_added, w->diseq_rows_added);
    std::fprintf(msg_out, "Popped constraints: %li (%li out of lp, of which %li for !='s)\n", w->popped,
                 w->diseq_rows_removed, w->diseq_rows_removed);
    std::fprintf(msg_out, "Calls to is_satisfiable: %li (sat: %li, unsat: %li)\n", w->sat + w->unsat,
                 w->sat, w->unsat);
    std::fprintf(msg_out, "Calls to solve: %li (including %li for !='s)\n",
                 w->stack_solves + w->diseq_solves, w->diseq_solves);
    std::fprintf(msg_out, "END LPSOLVE STATISTICS\n");
}

static void lpw_print_form(const LpTranslation *t, const LpRowForm &f) {
    // Dense print of x1 up to the highest variable.
    size_t k = 0;
    for (int i = 1; i <= t->highest_variable; i++) {
        double v = 0.0;
        if (k < f.columns.size() && f.columns[k] == i) v = f.values[k++];
        std::fprintf(msg_out, "%2.1f ", v);
    }
    std::fputs(f.type == LPW_LE ? "<= " : f.type == LPW_GE ? ">= " : "= ", msg_out);
    std::fprintf(msg_out, "%2.5f ", f.rhs);
}

void lpw_status(LpWrapper *w) {
    const LpTranslation *t = w->translation;
    const ConstraintStorage *store = t->store;
    lpw_rebuild_if_stale(w);
    std::fputs("BEGIN LPSOLVE STATUS\n", msg_out);
    std::fputs("Translation table:\n", msg_out);
    for (int r = 1; r <= msx_row_count(store); r++) {
        std::fprintf(msg_out, "c%i: ", r);
        if (!msx_is_linear(store, r))
            std::fputs("non-linear", msg_out);
        else if (r >= (int)t->rows.size() || !t->rows[r].translated)
            std::fputs("not yet translated", msg_out);
        else
            lpw_print_form(t, t->rows[r]);
        std::fputs("\n", msg_out);
    }
    std::fputs("\nStack:\n", msg_out);
    for (size_t k = 0; k < w->stack.size(); k++) {
        int r = w->stack[k];
        const char *mark = (int)k >= w->in_model ? " " : t->rows[r].relation == MS_NE ? "!" : "*";
        std::fprintf(msg_out, "%s c%i: ", mark, r);
        msx_print_constraint(store, r);
        std::fputs("\n", msg_out);
    }
    std::fputs("\nInternal LP state:\n", msg_out);
    msg_flush(msg_out);
    set_outputstream(w->model, msg_out);
    print_lp(w->model);
    msg_flush(msg_out);
    set_outputstream(w->model, msg_err);
    std::fputs("END LPSOLVE STATUS\n", msg_out);
}

void lpw_set_epsilon(LpWrapper *w, double epsilon) { w->translation->epsilon = epsilon; }

void lpw_set_verbosity(LpWrapper *w, int level) { w->verbosity = level; }
