// The cw_ functions: the math solver's procedural interface to the simplex
// sub-solver, with the status dump and the model line.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "simplex/cw_internal.h"
#include "simplex/cw_solver.h"
#include "util/msg.h"
#include "util/num.h"

namespace {

// Names this module in the internal-error reports below.
const char *const MODULE = "simplex/cw_api.cpp";

}  // namespace

// The caller owns the returned solver and frees it with cw_destroy.
CwSolver *cw_create(ConstraintStorage *store) { return new CwSolver(store); }

void cw_destroy(CwSolver *cw) { delete cw; }

void cw_set_fast_ne(CwSolver *cw, int flag) { cw->fast_ne = flag != 0; }

void cw_set_check_number(CwSolver *cw, int n) { cw->check_number = n; }

void cw_push(CwSolver *cw, int row) { cw->push(row); }

// Same as cw_pop_n with 1.
void cw_pop(CwSolver *cw) { cw->pop(1); }

void cw_pop_n(CwSolver *cw, int n) { cw->pop(n); }

void cw_pop_to(CwSolver *cw, int row) { cw->pop_to(row); }

int cw_is_satisfiable(CwSolver *cw) { return cw->is_satisfiable(); }

int cw_is_maybe_satisfiable(CwSolver *cw) { return cw->is_maybe_satisfiable(); }

int cw_conflict_set(CwSolver *cw, int *rows, int capacity) {
    // The buffer needs n + 1 entries: the rows in conflict order, then a terminating 0; the return
    // value is n.
    int n = static_cast<int>(cw->conflict.size());
    if (capacity < n + 1)
        msg_internal(MODULE, __LINE__, "conflict set of %d rows does not fit a buffer of %d", n, capacity);
    for (int i = 0; i < n; ++i) rows[i] = cw->conflict[static_cast<std::size_t>(i)];
    rows[n] = 0;
    return n;
}

double cw_value(CwSolver *cw, int i) {
    // Index 0 and indices past the saved point read as 0.0; values come from saved_point, not from
    // the live variables.
    if (i < 1 || static_cast<std::size_t>(i) >= cw->saved_point.size()) return 0.0;
    return qn_mpq_to_double(cw->saved_point[static_cast<std::size_t>(i)].get_mpq_t());
}

void cw_value_exact(CwSolver *cw, int i, mpq_class &out) {
    // Cleared first, so an out-of-range index leaves 0.
    out = 0;
    if (i < 1 || static_cast<std::size_t>(i) >= cw->saved_point.size()) return;
    out = cw->saved_point[static_cast<std::size_t>(i)];
}

int cw_value_text(CwSolver *cw, char *buf, std::size_t size, int i) {
    // Formats the double with %g, six significant digits, so exact rationals lose precision; the
    // result is snprintf's, the length the full text needs.
    return std::snprintf(buf, size, "%g", cw_value(cw, i));
}

void cw_print_statistics(CwSolver *cw) { cw->print_statistics(); }

void cw_print_status(CwSolver *cw) {
    std::FILE *o = msg_out;
    std::fputs("BEGIN CASSOWARY STATUS\n", o);
    for (std::size_t i = 0; i < cw->stack.size(); ++i) {
        int r = cw->stack[i];
        const CwRow &rw = cw->row(r);
        // Rows below index moved are marked "!" for a disequality and "*" otherwise; the rest get
        // a blank.
        const char *mark = i >= cw->moved ? " " : rw.relation == MS_NE ? "!" : "*";
        std::fprintf(o, "%s c%d: %s : %s\n", mark, r, msx_sprint_constraint(cw->store, r).c_str(),
                     cw->text(rw.constraint.get()).c_str());
    }
    std::fputc('\n', o);
    std::ostringstream os;
    os << *cw->solver;
    // The simplex solver's own dump follows the stack rows.
    std::fputs(os.str().c_str(), o);
    std::fputs("END CASSOWARY STATUS\n", o);
}

void cw_print_model(CwSolver *cw) {
    std::ostringstream os;
    // Reads each variable's live value, from x1 on, space-separated with no line end; cw_value
    // reads the saved point instead.
    for (std::size_t i = 1; i < cw->variables.size(); ++i) os << "x" << i << "=" << cw->variables[i]->Value() << " ";
    std::fputs(os.str().c_str(), msg_out);
}

void cw_set_verbosity(CwSolver *cw, int level) { cw->verbosity = level; }

void cw_set_random_access(CwSolver *cw, int flag) {
    bool on = flag != 0;
    // Traced before the no-change test, so every call is traced.
    if (cw->tracing()) cw->trace(std::string("CW: Setting random_access to ") + (on ? "1" : "0") + ".");
    if (on == cw->random_access) return;
    cw->random_access = on;
    // The bookkeeping of the two modes differs: start again from the stack.
    if (!cw->stack.empty()) cw->restart_solver();
}

void cw_set_integer_handler(CwSolver *cw, int flag, int nodes, int depth) {
    if (flag != 0 && (nodes < 0 || depth < 0))
        msg_internal(MODULE, __LINE__, "integer handler limits %d and %d out of range", nodes, depth);
    // A request to turn it on is turned off when any stacked row is not all-integer, yet the
    // limits below are still set.
    bool on = flag != 0;
    // Integer handling needs every stacked row to be all-integer.
    for (int r : cw->stack) on = on && cw->constraints[static_cast<std::size_t>(r)]->integer;
    cw->integer_handling = on;
    // Turning it off keeps the earlier limits.
    if (flag == 0) return;
    // A limit of 0 means the default: 10 nodes, depth 3.
    cw->ih_max_nodes = nodes == 0 ? 10 : nodes;
    cw->ih_max_depth = depth == 0 ? 3 : depth;
    if (cw->tracing())
        cw->trace("CW: Setting integer handler parameters (n/d) to " + std::to_string(cw->ih_max_nodes) + " " +
                  std::to_string(cw->ih_max_depth) + ".");
}

int cw_handles_integers(const CwSolver *cw) { return cw->integer_handling ? 1 : 0; }

void cw_set_diseq_int(CwSolver *cw, int flag) { cw->diseq_over_reals = flag != 0; }

void cw_set_epsilon(CwSolver *cw, double e) {
    if (!(e > 0.0) || !std::isfinite(e)) msg_internal(MODULE, __LINE__, "shift of strict rows %g out of range", e);
    // The double converts exactly, so 0.1 becomes its binary fraction rather than 1/10.
    cw->epsilon = mpq_class(e);
    cw->epsilon.canonicalize();
}

void cw_set_restart_percent(CwSolver *cw, int p) { cw->restart_percent = p; }

ClConstraint *cw_translate(CwSolver *cw, int key) { return cw->get_constraint(key); }
