// The simplex sub-solver: translation of rows into constraints, the stack
// with its lazily moved prefix and the random-access variant, the complete
// and early checks, conflicts from explanations, the saved point and the
// statistics.
#include <cstdio>
#include <sstream>

#include "simplex/cw_internal.h"
#include "util/msg.h"

namespace {

// Module name passed to every msg_internal call in this file, so internal errors name the file
// they come from.
const char *const MODULE = "simplex/cw_solver.cpp";

// The double 1e-5 as an exact rational.
mpq_class default_epsilon() {
    // The rational takes the binary value of the double, which is close to 1/100000 but not equal
    // to it; canonicalize leaves numerator and denominator coprime.
    mpq_class e(1e-5);
    e.canonicalize();
    return e;
}

}  // namespace

// The row's value v is compared with zero through its sign only, so for example MS_LT with v =
// -1/2 gives true and MS_GE with v = 0 gives true; an unknown relation code gives false rather
// than an error.
bool cw_holds(int relation, const mpq_class &v) {
    int s = sgn(v);
    switch (relation) {
    case MS_LT: return s < 0;
    case MS_EQ: return s == 0;
    case MS_LE: return s <= 0;
    case MS_GT: return s > 0;
    case MS_NE: return s != 0;
    case MS_GE: return s >= 0;
    default: return false;
    }
}

// ------------------------------------------------------------------ timer

void CwTimer::start() {
    running = true;
    // std::clock counts processor time used by the program, not wall time.
    start_ticks = std::clock();
}

void CwTimer::stop() {
    running = false;
    // Adds only the interval since the last start, so start/stop pairs accumulate across calls
    // until reset.
    accumulated += std::clock() - start_ticks;
}

void CwTimer::reset() {
    running = false;
    accumulated = 0;
}

// A running timer also counts its open interval, so seconds can be read mid-run: 3 seconds of
// accumulated ticks plus 1 second since start gives 4.0.
double CwTimer::seconds() const {
    std::clock_t ticks = accumulated;
    if (running) ticks += std::clock() - start_ticks;
    return static_cast<double>(ticks) / static_cast<double>(CLOCKS_PER_SEC);
}

// ------------------------------------------------------------ construction

CwSolver::CwSolver(ConstraintStorage *s) : store(s), solver(new ClSimplexSolver), epsilon(default_epsilon()) {
    // Explanations are needed: move_into_solver catches ExCLRequiredFailureWithExplanation and
    // turns its explanation into the conflict rows.
    solver->SetExplainFailures(true);
    // Slot 0 holds a nil variable so that variable k sits at index k, matching the store's
    // variable numbers that start at 1; the destructor skips it.
    variables.emplace_back(nullptr);
}

CwSolver::~CwSolver() {
    // The simplex solver goes first: it refers to the constraints and the
    // variables, which it does not own.
    delete solver;
    // The row constraints are released before the variables they were built over are deleted.
    constraints.clear();
    for (ClVariable v : variables)
        if (!v.IsNil()) v.Delete();
}

void CwSolver::trace(const std::string &line) const {
    std::fputs(line.c_str(), msg_out);
    std::fputc('\n', msg_out);
}

std::string CwSolver::text(const ClConstraint *c) const {
    std::ostringstream os;
    os << *c;
    return os.str();
}

ClVariable CwSolver::get_variable(int i) {
    // Creates every missing variable up to i, so the vector stays dense: on a fresh solver
    // get_variable(3) creates x1, x2 and x3, each with value 0.
    while (static_cast<int>(variables.size()) <= i) {
        int k = static_cast<int>(variables.size());
        ClVariable v("x" + std::to_string(k), mpq_class(0));
        // The variable's number, read back by constraint_variables.
        v->SetClientData(reinterpret_cast<void *>(static_cast<std::intptr_t>(k)));
        variables.push_back(v);
        if (tracing()) trace("CW: Creating variable x" + std::to_string(k) + ".");
    }
    return variables[static_cast<std::size_t>(i)];
}

// Variable numbers come from the client data that get_variable stored. The loop reads the stored
// expression when there is one; otherwise it reads a copy of Expression() held in `copy`, which
// lives until the loop ends. A std::set collapses repeated variables.
std::set<int> CwSolver::constraint_variables(const ClConstraint *c) const {
    std::set<int> vars;
    const ClLinearExpression *e = c->StoredExpression();
    ClLinearExpression copy;
    if (e == nullptr) {
        copy = c->Expression();
        e = &copy;
    }
    for (const auto &t : e->Terms())
        vars.insert(static_cast<int>(reinterpret_cast<std::intptr_t>(t.var->ClientData())));
    return vars;
}

// ------------------------------------------------------------- translation

CwRow &CwSolver::row(int r) {
    // Only row numbers with a record in `constraints` are accepted; the record is translated on
    // first access and the cached translation is returned afterwards.
    if (r < 1 || static_cast<std::size_t>(r) >= constraints.size() || !constraints[static_cast<std::size_t>(r)])
        msg_internal(MODULE, __LINE__, "row c%d is not known to the simplex sub-solver", r);
    CwRow &rw = *constraints[static_cast<std::size_t>(r)];
    if (!rw.made) translate(r, rw);
    return rw;
}

ClConstraint *CwSolver::get_constraint(int key) {
    // The sign of the key picks the half: key 7 gives row 7's main constraint, key -7 its lower
    // half.
    int r = key < 0 ? -key : key;
    if (r < 1 || r > msx_row_count(store))
        msg_internal(MODULE, __LINE__, "constraint key %d names no row of the store", key);
    if (static_cast<std::size_t>(r) >= constraints.size() || !constraints[static_cast<std::size_t>(r)]) {
        // A negative key never creates a record; it gives null for a row that has none.
        if (key < 0) return nullptr;
        // A row never pushed: its record is made here, off the stack.
        if (!msx_is_linear(store, r)) msg_internal(MODULE, __LINE__, "row c%d is not linear", r);
        int relation = msx_relation(store, r);
        if (relation < MS_LT || relation > MS_GE)
            msg_internal(MODULE, __LINE__, "row c%d has the unknown relation code %d", r, relation);
        if (constraints.size() <= static_cast<std::size_t>(r)) constraints.resize(static_cast<std::size_t>(r) + 1);
        auto rw = std::make_unique<CwRow>();
        rw->relation = relation;
        rw->integer = msx_is_integer(store, r);
        constraints[static_cast<std::size_t>(r)] = std::move(rw);
    }
    CwRow &rw = row(r);
    // lower_half is set only for MS_NE rows, so a negative key of any other row gives null.
    if (key < 0) return rw.lower_half.get();
    return rw.constraint.get();
}

void CwSolver::translate(int r, CwRow &rw) {
    const StoredConstraint &sc = store->rows[static_cast<std::size_t>(r)];
    // Creating x1 .. xn here ensures every term's variable index is valid in `variables`, which
    // current_value indexes without checks.
    int n = msx_highest_variable(store, r);
    if (n > 0) get_variable(n);  // reading a row creates its variables x1 .. xn
    rw.terms.clear();
    if (rw.integer) {
        // Integral coefficients and constant: the row times the least common
        // multiple of its denominators.
        MsxIntegralRow scaled;
        msx_integral_row(scaled, store, r);
        for (auto &t : scaled.terms) rw.terms.emplace_back(t.first, mpq_class(t.second));
        rw.constant = scaled.constant;
    } else {
        rw.constant = sc.constant;
        for (const MsxCoefficient &a : sc.coefficients)
            if (sgn(a.value) != 0) rw.terms.emplace_back(a.var, a.value);
    }

    ClLinearExpression e(mpq_class(0));
    for (const auto &t : rw.terms) e.AddVariable(get_variable(t.first), t.second);
    ClLinearExpression minus_c(-rw.constant);
    // An integral row that must be strictly below zero is at most -1, so a shift of 1 is exact.
    // For example, 2x + 1 < 0 becomes 2x + 1 + 1 <= 0, that is x <= -1. Real rows get the shift
    // epsilon, which only approximates strictness.
    mpq_class delta = rw.integer ? mpq_class(1) : epsilon;

    auto plus = [](const ClLinearExpression &x, const mpq_class &k) {
        ClLinearExpression y(x);
        y.AddToConstant(k);
        return y;
    };

    switch (rw.relation) {
    case MS_LT:
        // The row reads base < 0 with base = e + constant; this stores e + delta <= -constant,
        // that is base <= -delta.
        rw.constraint = std::make_unique<ClLinearInequality>(plus(e, delta), OpLessOrEqual, minus_c);
        rw.shift = delta;
        break;
    case MS_EQ:
        rw.constraint = std::make_unique<ClLinearEquation>(e, minus_c);
        break;
    case MS_LE:
        rw.constraint = std::make_unique<ClLinearInequality>(e, OpLessOrEqual, minus_c);
        break;
    case MS_GT:
        rw.constraint = std::make_unique<ClLinearInequality>(plus(e, -delta), OpGreaterOrEqual, minus_c);
        rw.shift = delta;
        break;
    // A disequality base != 0 becomes the halves base + s <= 0 and base - s >= 0. With
    // diseq_over_reals, even integral rows are split at epsilon instead of 1.
    case MS_NE: {
        mpq_class s = diseq_over_reals ? epsilon : delta;
        rw.lower_half = std::make_unique<ClLinearInequality>(plus(e, s), OpLessOrEqual, minus_c);
        // The lower half carries the negated row number, so append_explanation and require_exact
        // map either half back to row r.
        rw.lower_half->_rowKey = -r;
        rw.constraint = std::make_unique<ClLinearInequality>(plus(e, -s), OpGreaterOrEqual, minus_c);
        rw.shift = s;
        break;
    }
    case MS_GE:
        rw.constraint = std::make_unique<ClLinearInequality>(e, OpGreaterOrEqual, minus_c);
        break;
    default:
        msg_internal(MODULE, __LINE__, "row c%d has the unknown relation code %d", r, rw.relation);
    }
    rw.constraint->_rowKey = r;
    // inexact marks non-integer rows whose strictness was replaced by a positive shift;
    // require_exact rechecks only conflicts that involve such rows.
    rw.inexact = !rw.integer && sgn(rw.shift) != 0;
    rw.made = true;
}

// ------------------------------------------------------------------ points

mpq_class CwSolver::current_value(const CwRow &rw) const {
    // The value is the constant plus the sum of coefficient times the simplex solver's current
    // value of each variable; `product` is scratch space for clq::addmul.
    mpq_class v = rw.constant, product;
    for (const auto &t : rw.terms)
        clq::addmul(v, t.second, variables[static_cast<std::size_t>(t.first)]->Value(), product);
    return v;
}

// Same sum as current_value, but written into the caller's `value` with the member scratch
// point_product_, which is why this variant is not const.
void CwSolver::current_value_into(const CwRow &rw, mpq_class &value) {
    clq::assign(value, rw.constant);
    for (const auto &t : rw.terms)
        clq::addmul(value, t.second, variables[static_cast<std::size_t>(t.first)]->Value(), point_product_);
}

// `point` is indexed by variable number and must be longer than every variable index in the row,
// as a vector filled by current_point is.
mpq_class CwSolver::value_at(const CwRow &rw, const std::vector<mpq_class> &point) const {
    mpq_class v = rw.constant;
    for (const auto &t : rw.terms) v += t.second * point[static_cast<std::size_t>(t.first)];
    return v;
}

void CwSolver::current_point(std::vector<mpq_class> &point) const {
    // Slot 0 stays 0; slot i holds the simplex solver's value of x_i.
    point.assign(variables.size(), mpq_class(0));
    for (std::size_t i = 1; i < variables.size(); ++i) point[i] = variables[i]->Value();
}

void CwSolver::save_values() {
    current_point(saved_point);
    // The snapshot comes first; then free integer variables in it are rounded, and the simplex
    // values themselves are left alone.
    settle_free_integers();
}

void CwSolver::settle_free_integers() {
    // A variable in no stacked row is free; the simplex solver may still
    // hold a fractional value for it from rows popped since. An integer one
    // is moved down to an integer, so that the point never gives an integer
    // variable a fractional value it does not need.
    std::vector<char> stacked(saved_point.size(), 0);
    for (int r : stack)
        for (const auto &t : row(r).terms) stacked[static_cast<std::size_t>(t.first)] = 1;
    for (std::size_t i = 1; i < saved_point.size(); ++i) {
        mpq_class &v = saved_point[i];
        // Skips slot values held by a stacked row, values already integral (denominator 1) and
        // variables that are not integer.
        if (stacked[i] || v.get_den() == 1 || !msx_is_integer_variable(store, static_cast<int>(i))) continue;
        mpz_class f;
        // mpz_fdiv_q rounds toward minus infinity: 7/2 becomes 3 and -7/2 becomes -4.
        mpz_fdiv_q(f.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
        v = f;
    }
}

// ------------------------------------------------------------------- stack

void CwSolver::push(int r) {
    if (r < 1 || r > msx_row_count(store)) msg_internal(MODULE, __LINE__, "push of row c%d, which does not exist", r);
    if (!msx_is_linear(store, r)) msg_internal(MODULE, __LINE__, "push of row c%d, which is not linear", r);
    int relation = msx_relation(store, r);
    if (relation < MS_LT || relation > MS_GE)
        msg_internal(MODULE, __LINE__, "row c%d has the unknown relation code %d", r, relation);
    bool integer = msx_is_integer(store, r);
    // A push of a non-integer row turns the integer handler off; nothing in this file turns it
    // back on.
    if (integer_handling && !integer) integer_handling = false;
    ++pushed;
    if (tracing()) trace("CW: Pushing c" + std::to_string(r) + ".");

    std::size_t ri = static_cast<std::size_t>(r);
    if (constraints.size() <= ri) constraints.resize(ri + 1);
    if (!constraints[ri]) {
        constraints[ri] = std::make_unique<CwRow>();
        constraints[ri]->relation = relation;
        constraints[ri]->integer = integer;
    }
    CwRow &rw = *constraints[ri];
    // In random-access mode only the first copy of a row schedules work. If a removal of the row
    // is still pending, it is cancelled instead of adding an addition. For example, popping row 5
    // and pushing it again before a check leaves row 5 untouched in the simplex.
    if (random_access && rw.on_stack == 0) {
        if (to_remove.erase(r) == 0) to_add.insert(r);
    }
    ++rw.on_stack;
    stack.push_back(r);
    // Translating a disequality at push creates both halves. Disequalities are kept on their own
    // stack, popped in step with the main one, and are never moved into the simplex solver.
    if (relation == MS_NE) {
        row(r);
        disequalities.push_back(r);
    }
}

void CwSolver::simplex_failure(int line, const ExCLError &ex) const {
    msg_internal(MODULE, line, "the simplex solver failed: %s", ex.Description().c_str());
}

// Any simplex error while removing a constraint is turned into an internal error naming the key.
void CwSolver::remove_or_die(ClConstraint *c, int key) {
    try {
        solver->RemoveConstraint(c);
    } catch (const ExCLError &ex) {
        msg_internal(MODULE, __LINE__, "the simplex solver failed to remove the constraint of key %d: %s", key,
                     ex.Description().c_str());
    }
}

void CwSolver::pop_one() {
    if (stack.empty()) msg_internal(MODULE, __LINE__, "pop of an empty row stack");
    int r = stack.back();
    CwRow &rw = *constraints[static_cast<std::size_t>(r)];
    bool diseq = rw.relation == MS_NE;
    ++popped;
    if (tracing()) trace("CW: Popping c" + std::to_string(r) + ".");

    if (random_access) {
        if (rw.on_stack == 1) {
            if (to_add.erase(r) == 0) to_remove.insert(r);
        }
    } else if (moved == stack.size()) {
        if (diseq) {
            if (tracing()) trace("CW: Removing disequality c" + std::to_string(r) + " from cw-stack.");
        } else if (rw.in_solver == 1) {
            if (tracing()) trace("CW: Removing c" + std::to_string(r) + ": " + text(rw.constraint.get()) + " from cw.");
            ++moved_out;
            remove_or_die(rw.constraint.get(), r);
            rw.in_solver = 0;
        } else {
            // Another copy of the row below keeps its constraint in place.
            if (tracing())
                trace("CW: Removing constraint c" + std::to_string(r) + ": " + text(rw.constraint.get()) +
                      " from cw-stack.");
            --rw.in_solver;
        }
        --moved;
    } else if (tracing()) {
        if (diseq)
            trace("CW: Removing disequality c" + std::to_string(r) + " from cw-stack.");
        else
            trace("CW: Removing constraint c" + std::to_string(r) + ": " + text(row(r).constraint.get()) +
                  " from cw-stack.");
    }
    stack.pop_back();
    if (diseq) disequalities.pop_back();
    --rw.on_stack;
}

void CwSolver::pop(int n) {
    if (n < 0 || static_cast<std::size_t>(n) > stack.size())
        msg_internal(MODULE, __LINE__, "pop of %d rows from a stack of %zu", n, stack.size());
    // n > 1 keeps single pops from restarting. For example, with a stack of 200 and p = 10,
    // popping 5 rows (500 < 2000) restarts first; after the restart moved is 0, so the pops only
    // trace.
    if (n > 1 && 100.0 * n < static_cast<double>(stack.size()) * restart_percent) {
        if (tracing()) trace("CW: Restarting.");
        restart_solver();
    }
    for (int i = 0; i < n; ++i) pop_one();
}

void CwSolver::pop_to(int r) {
    // Searches from the top, so the uppermost copy of r is kept. For example, stack [3, 8, 5, 8,
    // 2] with pop_to(8) pops only the 2.
    std::size_t i = stack.size();
    while (i > 0 && stack[i - 1] != r) --i;
    if (i == 0) msg_internal(MODULE, __LINE__, "pop to row c%d, which is not on the stack", r);
    while (stack.size() > i) pop_one();
}

void CwSolver::restart_solver() {
    delete solver;
    solver = nullptr;
    for (auto &rw : constraints) {
        if (!rw) continue;
        rw->in_solver = 0;
        // ChangeTimesAdded by minus the current count sets it to zero, so the new simplex solver
        // sees each constraint as never added.
        if (rw->constraint) rw->constraint->ChangeTimesAdded(-rw->constraint->TimesAdded());
        if (rw->lower_half) rw->lower_half->ChangeTimesAdded(-rw->lower_half->TimesAdded());
    }
    solver = new ClSimplexSolver;
    solver->SetExplainFailures(true);
    // With moved at 0, the next order-mode move re-adds the whole stack from the bottom; in
    // random-access mode the whole stack is scheduled instead, each row once because to_add is a
    // set.
    moved = 0;
    to_remove.clear();
    to_add.clear();
    if (random_access) to_add.insert(stack.begin(), stack.end());
}

// ------------------------------------------------------------------ moving

int CwSolver::move_into_solver() {
    // Returns false on a conflict with an explanation, after recording the conflict; any other
    // simplex error is an internal error. A CwRedo thrown by require_exact passes through to the
    // retry loops of the two checks.
    auto add = [&](int r, CwRow &rw) -> bool {
        if (tracing()) trace("CW: Moving c" + std::to_string(r) + ": " + text(rw.constraint.get()) + " into cw.");
        try {
            solver->AddConstraint(rw.constraint.get());
        } catch (const ExCLRequiredFailureWithExplanation &ex) {
            if (tracing()) trace("CW: Conflict.");
            set_conflict_from_explanation(ex);
            return false;
        } catch (const ExCLError &ex) {
            simplex_failure(__LINE__, ex);
        }
        return true;
    };

    if (!random_access) {
        // Moves rows bottom-up from the first unmoved entry. On a conflict, `moved` is not
        // advanced past the failing row, so that row counts as unmoved and is tried again at the
        // next check.
        while (moved < stack.size()) {
            int r = stack[moved];
            CwRow &rw = row(r);
            if (rw.relation == MS_NE) {
                if (tracing()) trace("CW: Not moving disequality c" + std::to_string(r) + " into cw.");
            } else if (rw.in_solver == 0) {
                ++moved_in;
                if (!add(r, rw)) return 0;
                rw.in_solver = 1;
            } else {
                ++rw.in_solver;  // a second copy of a row already in the simplex solver
            }
            ++moved;
        }
        return 1;
    }

    // Removals are done before additions so that a removed row does not take part in the
    // feasibility of the rows added after it.
    for (int r : to_remove) {
        CwRow &rw = *constraints[static_cast<std::size_t>(r)];
        if (rw.relation == MS_NE) {
            if (tracing())
                trace("CW: Not removing disequality c" + std::to_string(r) + " into cw; it never was moved in.");
        } else {
            if (tracing()) trace("CW: Removing c" + std::to_string(r) + ": " + text(rw.constraint.get()) + " from cw.");
            remove_or_die(rw.constraint.get(), r);
        }
    }
    to_remove.clear();
    if (to_add.empty()) return 1;
    // Additions follow stack order, bottom first, and the loop stops once to_add is empty. After a
    // conflict, the failing row and any later ones stay scheduled.
    for (std::size_t i = 0; i < stack.size() && !to_add.empty(); ++i) {
        int r = stack[i];
        if (to_add.count(r) == 0) continue;
        CwRow &rw = row(r);
        if (rw.relation == MS_NE) {
            if (tracing()) trace("CW: Not moving disequality c" + std::to_string(r) + " into cw.");
        } else if (!add(r, rw)) {
            return 0;
        }
        to_add.erase(r);
    }
    return 1;
}

// --------------------------------------------------------------- conflicts

void CwSolver::set_conflict_from_explanation(const ExCLRequiredFailureWithExplanation &ex) {
    require_exact(ex);
    // set_ starts a fresh conflict, while add_conflict_from_explanation extends the current one.
    conflict.clear();
    append_explanation(ex);
}

void CwSolver::add_conflict_from_explanation(const ExCLRequiredFailureWithExplanation &ex) {
    require_exact(ex);
    append_explanation(ex);
}

void CwSolver::append_explanation(const ExCLRequiredFailureWithExplanation &ex) {
    for (ClConstraint *c : ex.Explanation()) {
        // Both halves of a disequality map to the same row number; constraints with key 0 belong
        // to no row and are skipped. Duplicates are found by a linear scan of `conflict`.
        int k = c->_rowKey < 0 ? -c->_rowKey : c->_rowKey;
        if (k == 0) continue;
        bool present = false;
        for (int x : conflict) present = present || x == k;
        if (!present) conflict.push_back(k);
    }
}

// A conflict made only of exact rows is kept as it is. Otherwise the unshifted forms are tested
// for exact feasibility. If they are infeasible, the conflict is genuine; if they are feasible,
// the conflict came from a too-large shift, so epsilon is lowered and CwRedo makes the caller run
// the check again.
void CwSolver::require_exact(const ExCLRequiredFailureWithExplanation &ex) {
    bool shifted = false;
    for (ClConstraint *c : ex.Explanation()) {
        int k = c->_rowKey < 0 ? -c->_rowKey : c->_rowKey;
        if (k != 0 && constraints[static_cast<std::size_t>(k)]->inexact) shifted = true;
    }
    if (!shifted) return;
    std::vector<CwExactForm> forms;
    for (ClConstraint *c : ex.Explanation()) {
        int k = c->_rowKey < 0 ? -c->_rowKey : c->_rowKey;
        CwExactForm f;
        f.expression = c->Expression();
        f.equation = !c->IsInequality();
        if (k != 0 && constraints[static_cast<std::size_t>(k)]->inexact) {
            // The shifted form is base - shift >= 0; the row reads base > 0.
            f.expression.AddToConstant(constraints[static_cast<std::size_t>(k)]->shift);
            f.strict = true;
        }
        forms.push_back(std::move(f));
    }
    mpq_class slack;
    if (!cw_exact_feasible(forms, slack)) return;
    // At the common point every shifted form holds with the margin `slack`;
    // the explanation can only be infeasible when some shift exceeds it.
    bool above = false;
    for (ClConstraint *c : ex.Explanation()) {
        int k = c->_rowKey < 0 ? -c->_rowKey : c->_rowKey;
        if (k != 0 && constraints[static_cast<std::size_t>(k)]->inexact &&
            constraints[static_cast<std::size_t>(k)]->shift > slack)
            above = true;
    }
    if (!above) msg_internal(MODULE, __LINE__, "an explanation of infeasibility of the simplex holds at a point");
    lower_epsilon(slack);
    throw CwRedo();
}

void CwSolver::lower_epsilon(const mpq_class &slack) {
    // The new epsilon is the largest power of 1/2 not above min(epsilon/2, slack). For example,
    // with epsilon near 1e-5 and slack 3e-6, the bound is 3e-6, so e = 2^-19, about 1.9e-6. Each
    // lowering at least halves epsilon.
    mpq_class bound = epsilon / 2;
    if (slack < bound) bound = slack;
    mpq_class e(1);
    while (e > bound) e /= 2;
    if (tracing()) {
        std::ostringstream os;
        os << "CW: Conflict depends on the shift of strict rows; shift lowered to " << e << ".";
        trace(os.str());
    }
    epsilon = e;
    // The stored constraints are about to change, so a fresh simplex solver is needed and every
    // stacked row is added again at the next move.
    restart_solver();
    for (auto &rw : constraints) {
        // Only translated inexact rows with a shift above e are relaxed; integral rows keep their
        // shift of 1. Raising the constant by shift - e turns base - shift >= 0 into base - e >=
        // 0.
        if (!rw || !rw->made || !rw->inexact || rw->shift <= e) continue;
        mpq_class lift = rw->shift - e;
        // Every shifted form is base - shift (>= 0): raise its constant.
        for (ClLinearConstraint *c : {rw->constraint.get(), rw->lower_half.get()}) {
            if (c == nullptr) continue;
            ClLinearExpression x = c->Expression();
            x.AddToConstant(lift);
            c->SetExpression(x);
        }
        rw->shift = e;
    }
}

// ------------------------------------------------------------------ checks

int CwSolver::is_satisfiable() {
    // Each CwRedo has already lowered epsilon and restarted the solver, so the loop repeats the
    // complete check with the smaller shift until no redo is needed.
    for (;;) {
        try {
            return complete_check();
        } catch (const CwRedo &) {
            continue;
        }
    }
}

int CwSolver::is_maybe_satisfiable() {
    for (;;) {
        try {
            // Only the move into the simplex is done: disequalities and integrality are ignored
            // and no point is saved.
            int r = move_into_solver();
            if (r)
                ++maybe_sat;
            else
                ++maybe_unsat;
            return r;
        } catch (const CwRedo &) {
            continue;
        }
    }
}

int CwSolver::complete_check() {
    if (!move_into_solver()) {
        ++unsat;
        return 0;
    }
    if (disequalities.empty()) {
        if (!integer_handling) {
            save_values();
            ++sat;
            return 1;
        }
        return integer_step();
    }
    // With the integer handler on and diseq_over_reals off, disequalities go straight to
    // integer_step instead of this real-valued search.
    if (!integer_handling || diseq_over_reals) {
        int r;
        // When every disequality already holds at the current simplex point, no search is needed.
        if (check_disequalities_at_point()) {
            if (tracing()) trace("CW: We're lucky with !='s");
            save_values();
            r = 1;
        } else {
            r = ne_satisfiable(fast_ne) ? 1 : 0;
            if (fast_ne) std::fprintf(msg_out, "Result returned by ne_satisfiable is%d\n", r);
        }
        // When the integer handler is on, a satisfiable answer over the reals still has to pass
        // integer_step for integrality; there sat is counted.
        if (!integer_handling || r == 0) {
            if (r)
                ++sat;
            else
                ++unsat;
            return r;
        }
    }
    return integer_step();
}

int CwSolver::integer_step() {
    // The conflict is emptied before ih_check so that an answer 0 without rows stands for the
    // whole stack.
    conflict.clear();
    timer.reset();
    timer.start();
    int r = ih_check();
    timer.stop();
    if (tracing()) {
        std::ostringstream os;
        os << "IH: time used " << timer.seconds() << " seconds.";
        trace(os.str());
        if (r == 2) trace("CW: Inconclusive result.");
    }
    if (r == 1) ++sat;
    // An answer 2 is counted in neither sat nor unsat.
    if (r == 0) ++unsat;
    // Inconclusive: the values read back are those of the relaxation, at
    // which every row other than a disequality holds.
    if (r == 2) save_values();
    return r;
}

// -------------------------------------------------------------- statistics

void CwSolver::print_statistics() {
    std::FILE *o = msg_out;
    std::fputs("CW: BEGIN CASSOWARY STATISTICS\n", o);
    std::fprintf(o, "CW: Pushed constraints: %ld (%ld into cw, of which %ld for !='s)\n", pushed,
                 moved_in + ne_moved_in, ne_moved_in);
    std::fprintf(o, "CW: Popped constraints: %ld (%ld out of cw, of which %ld for !='s)\n", popped,
                 moved_out + ne_moved_out, ne_moved_out);
    // Only answers 0 and 1 of complete checks are counted, so the number of inconclusive calls is
    // not shown.
    std::fprintf(o, "CW: Calls to is_satisfiable: %ld (sat: %ld, unsat: %ld)\n", sat + unsat, sat, unsat);
    std::fprintf(o, "CW: Calls to is_maybe_satisfiable: %ld (maybe sat: %ld, unsat: %ld)\n", maybe_sat + maybe_unsat,
                 maybe_sat, maybe_unsat);
    std::fputs("CW: END CASSOWARY STATISTICS\n", o);
}
