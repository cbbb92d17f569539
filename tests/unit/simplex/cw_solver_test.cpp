// The simplex sub-solver through its cw_ interface: lazy moving and pops in
// both modes, conflicts, disequalities (depth-first search and the fast
// method), exactness of strict rows, integral scaling, the integer handler
// with its branch and bound, statistics, status and the internal errors.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "cw_test_support.h"
#include "simplex/cw_internal.h"
#include "simplex/cw_solver.h"
#include "util/num.h"
#include "../support/child.h"

namespace {

// Fixture giving each test one constraint store and one sub-solver over it. Members are
// initialised in declaration order, so the store already exists when it is passed to cw_create.
// The destructor tears them down in the reverse order.
struct Cw : ::testing::Test {
    ConstraintStorage *store = msx_create();
    CwSolver *cw = cw_create(store);

    // The sub-solver is destroyed before the store it was created over. Tests that create extra
    // solvers destroy those themselves.
    ~Cw() override {
        cw_destroy(cw);
        msx_destroy(store);
    }

    // Marks each listed variable number as integer in the shared store. Tests call it before
    // adding rows that use those variables.
    void ints(std::initializer_list<int> vars) {
        for (int v : vars) msx_mark_integer(store, v);
    }
    // Parses a row text into the shared store and returns its row number. Rows are numbered in
    // order of creation, so the first row added in a fresh fixture is the c1 of the traced
    // messages.
    int row(const std::string &text) { return add_row(store, text); }
    // Adds and pushes rows; returns their numbers.
    std::vector<int> push(std::initializer_list<const char *> texts) {
        std::vector<int> rows;
        for (const char *t : texts) {
            rows.push_back(row(t));
            // Each row is pushed right after it is added, so the stack order is the order of the
            // texts.
            cw_push(cw, rows.back());
        }
        return rows;
    }
    // Reads the conflict set of the last failed check. The buffer has one slot more than the stack
    // and is filled with -1. The check on buf[n] then shows that the n rows are followed by a
    // terminating 0 rather than left untouched.
    std::set<int> conflict() {
        std::vector<int> buf(cw->stack.size() + 1, -1);
        int n = cw_conflict_set(cw, buf.data(), static_cast<int>(buf.size()));
        EXPECT_EQ(buf[static_cast<std::size_t>(n)], 0);
        // The returned set drops order and duplicates, so tests compare membership only.
        return std::set<int>(buf.begin(), buf.begin() + n);
    }
    // The saved point satisfies every stacked row.
    void expect_point_satisfies_stack() {
        // The saved point is the point kept by the last satisfiable check; every stacked row is
        // evaluated against it, whether it was moved or not.
        for (int r : cw->stack)
            EXPECT_TRUE(row_holds_at(store, r, cw->saved_point)) << "c" << r << " fails at the saved point";
    }
    // The rows are infeasible under the sub-solver's reading.
    void expect_infeasible(const std::set<int> &rows) {
        // The set is copied into a vector because the reference check takes one. The store's
        // variable count is passed as the number of variables it considers.
        std::vector<int> v(rows.begin(), rows.end());
        EXPECT_FALSE(ref_rows_feasible(store, v, static_cast<std::size_t>(msx_variable_count(store))));
    }
    // Runs body with this fixture's solver at verbosity 1 and returns the messages printed.
    // Verbosity goes back to 0 so later calls stay silent; tests with their own solvers set
    // verbosity on those directly.
    std::string traced(const std::function<void()> &body) {
        cw_set_verbosity(cw, 1);
        std::string s = msg_output_of(body);
        cw_set_verbosity(cw, 0);
        return s;
    }
};

// Substring test used on captured message text.
bool has(const std::string &s, const std::string &what) { return s.find(what) != std::string::npos; }

// ------------------------------------------------------------------ stack

TEST_F(Cw, EmptyStackAnswersOne) {
    // An empty stack is satisfiable in both checks without any move into the simplex solver, and
    // each check counts it in its own sat counter.
    std::string out = traced([&] {
        EXPECT_EQ(cw_is_satisfiable(cw), 1);
        EXPECT_EQ(cw_is_maybe_satisfiable(cw), 1);
    });
    EXPECT_FALSE(has(out, "Moving"));
    EXPECT_EQ(cw->sat, 1);
    EXPECT_EQ(cw->maybe_sat, 1);
}

TEST_F(Cw, RealRowsGiveAPointThatSatisfiesThem) {
    // Mixes <=, >=, strict > and = rows over three variables, so the saved point must also meet a
    // strict inequality.
    push({"x1 + x2 <= 4", "x1 - x2 >= 1", "x2 > 1/3", "2x1 + x3 = 7"});
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    expect_point_satisfies_stack();
    // cw_value converts the saved rational coordinate to double, so it equals qn_mpq_to_double of
    // the same entry exactly.
    EXPECT_EQ(cw_value(cw, 1), qn_mpq_to_double(cw->saved_point[1].get_mpq_t()));
}

TEST_F(Cw, FailedRowStaysPendingAndIsRetriedFirst) {
    // c1 and c2 contradict each other; c3 is unrelated and sits above them on the stack.
    std::vector<int> r = push({"x1 >= 1", "x1 <= 0", "x2 >= 5"});
    std::string out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 0); });
    EXPECT_TRUE(has(out, "CW: Conflict."));
    // Only the two contradicting rows form the conflict; c3, never tried, is not in it.
    EXPECT_EQ(conflict(), (std::set<int>{r[0], r[1]}));
    EXPECT_EQ(cw->moved, 1u);  // c2 stays pending, c3 was not tried
    EXPECT_FALSE(has(out, "CW: Moving c3"));

    // The early check starts from the pending c2 rather than moving c1 again, and its failure is
    // counted in maybe_unsat.
    out = traced([&] { EXPECT_EQ(cw_is_maybe_satisfiable(cw), 0); });
    ASSERT_TRUE(has(out, "CW: Moving c2"));
    EXPECT_FALSE(has(out, "CW: Moving c1"));
    EXPECT_EQ(cw->maybe_unsat, 1);

    cw_pop(cw);  // c3, above the moved prefix
    cw_pop(cw);  // c2, never added
    // After both pops only c1 remains, and it is already moved. The check needs no move, and
    // moved_out stays 0 because neither popped row had entered the simplex solver.
    out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    EXPECT_FALSE(has(out, "Moving"));
    EXPECT_EQ(cw->moved_out, 0);
    EXPECT_GE(cw_value(cw, 1), 1.0);
}

TEST_F(Cw, ConflictNamesOnlyTheRowsOfTheExplanation) {
    // x1 = x2 together with x2 <= 1 < 2 <= x1 is the contradiction. The bounds on x3 and x4 are
    // satisfiable on their own and are left out of the conflict.
    std::vector<int> r = push({"x3 >= 0", "x1 - x2 = 0", "x4 <= 7", "x1 >= 2", "x2 <= 1", "x3 <= 9"});
    EXPECT_EQ(cw_is_satisfiable(cw), 0);
    EXPECT_EQ(conflict(), (std::set<int>{r[1], r[3], r[4]}));
    EXPECT_EQ(cw->unsat, 1);
}

TEST_F(Cw, PopsInsideTheMovedPrefixRemoveConstraints) {
    // The first check moves both rows; c3 (x1 >= 4) is pushed next and fails against x1 <= 3.
    std::vector<int> r = push({"x1 >= 1", "x1 <= 3"});
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    int c3 = row("x1 >= 4");
    cw_push(cw, c3);
    EXPECT_EQ(cw_is_satisfiable(cw), 0);
    cw_pop(cw);
    // This second pop falls inside the moved prefix, so c2's constraint is removed from the
    // simplex solver at once and counted in moved_out. That is why c3 can later succeed with x1 >=
    // 4.
    std::string out = traced([&] { cw_pop(cw); });
    EXPECT_TRUE(has(out, "CW: Popping c2."));
    EXPECT_TRUE(has(out, "CW: Removing c2: "));
    EXPECT_EQ(cw->moved_out, 1);
    cw_push(cw, c3);
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    EXPECT_GE(cw_value(cw, 1), 4.0);
    (void)r;
}

// A row pushed twice keeps its constraint until its last copy is popped.
TEST_F(Cw, DuplicateRowsInBothModes) {
    for (int ra = 0; ra < 2; ++ra) {
        SCOPED_TRACE(ra ? "random access" : "sequential");
        // Each mode runs on a fresh solver over the shared store. Rows a, b and d are created anew
        // on each pass, so their numbers differ between passes.
        CwSolver *c = cw_create(store);
        cw_set_random_access(c, ra);
        int a = row("x1 >= 2"), b = row("x1 <= 1"), d = row("x1 != 3");
        cw_push(c, a);
        cw_push(c, d);
        EXPECT_EQ(cw_is_satisfiable(c), 1);
        // The stack now holds a, d, a, d; each row appears twice.
        cw_push(c, a);
        cw_push(c, d);
        EXPECT_EQ(cw_is_satisfiable(c), 1);
        // Popping the top copies of d and a must keep the lower copies in force. Adding b (x1 <=
        // 1) then conflicts with the remaining x1 >= 2.
        cw_pop(c);
        cw_pop(c);
        cw_push(c, b);
        EXPECT_EQ(cw_is_satisfiable(c), 0);
        // Popping b alone restores satisfiability, since a and d still hold together.
        cw_pop(c);
        EXPECT_EQ(cw_is_satisfiable(c), 1);
        cw_destroy(c);
    }
}

TEST_F(Cw, RandomAccessMovesLazily) {
    cw_set_random_access(cw, 1);
    int a = row("x1 >= 1"), b = row("x1 <= 5");
    cw_push(cw, a);
    cw_push(cw, b);
    // The pop and re-push of b happen before any check. Random access records only the net rows
    // still to add, so to_add holds a and b once each.
    cw_pop(cw);
    cw_push(cw, b);
    EXPECT_EQ(cw->to_add, (std::set<int>{a, b}));
    std::string out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    EXPECT_TRUE(has(out, "CW: Moving c1"));
    // The variable, then one move per row, and nothing else.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    // rfind at position 0 checks that the trace begins with the creation of x1 followed at once by
    // the move of c1.
    EXPECT_EQ(out.rfind("CW: Creating variable x1.\nCW: Moving c1: <Required>", 0), 0u) << out;
    EXPECT_TRUE(has(out, " into cw.\nCW: Moving c2: <Required>")) << out;
    // Popping a moved row and pushing it again leaves its constraint alone.
    cw_pop(cw);
    // A popped row that was already moved is recorded in to_remove. Pushing it back cancels that
    // entry instead of queueing a second add.
    EXPECT_EQ(cw->to_remove, (std::set<int>{b}));
    cw_push(cw, b);
    EXPECT_TRUE(cw->to_remove.empty() && cw->to_add.empty());
    out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    EXPECT_FALSE(has(out, "Moving"));
    EXPECT_FALSE(has(out, "Removing"));
    // A popped row leaves the simplex solver at the next check.
    cw_pop(cw);
    out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    EXPECT_TRUE(has(out, "CW: Removing c2: "));
    EXPECT_EQ(cw->moved_in + cw->moved_out, 0);  // random access counts no moves
}

// After a restart every row left on the stack reaches the new simplex
// solver again, in both modes.
TEST_F(Cw, RestartRuleStartsAgainFromTheStack) {
    std::vector<int> rows;
    // Six lower bounds x1 >= 1 to x1 >= 6 and the upper bound x1 <= 3; the bounds 4, 5 and 6
    // contradict the upper bound.
    for (int i = 1; i <= 6; ++i) rows.push_back(row("x1 >= " + std::to_string(i)));
    int upper = row("x1 <= 3"), lower = row("x1 >= 0");
    for (int ra = 0; ra < 2; ++ra) {
        SCOPED_TRACE(ra ? "random access" : "sequential");
        CwSolver *c = cw_create(store);
        cw_set_random_access(c, ra);
        cw_set_restart_percent(c, 100);
        for (int r : rows) cw_push(c, r);
        cw_push(c, upper);
        EXPECT_EQ(cw_is_satisfiable(c), 0);
        cw_set_verbosity(c, 1);
        std::string out = msg_output_of([&] { cw_pop_n(c, 5); });  // 500 < 7 * 100
        cw_set_verbosity(c, 0);
        EXPECT_TRUE(has(out, "CW: Restarting."));
        // After the restart no row counts as moved. The two rows left on the stack, x1 >= 1 and x1
        // >= 2, are pending again.
        EXPECT_EQ(c->moved, 0u);
        cw_push(c, lower);
        EXPECT_EQ(cw_is_satisfiable(c), 1);
        // With x1 >= 1, x1 >= 2 and x1 >= 0 on the stack, the test expects x1 to read exactly 2,
        // so x1 >= 2 reached the new simplex solver.
        EXPECT_DOUBLE_EQ(cw_value(c, 1), 2.0);
        cw_push(c, row("x1 <= 1"));  // x1 >= 2 is in force again, x1 >= 0 alone would do
        EXPECT_EQ(cw_is_satisfiable(c), 0);
        // cw_pop_to pops every row above the named one and keeps that row, leaving only x1 >= 1 on
        // the stack.
        cw_pop_to(c, rows[0]);
        EXPECT_EQ(c->stack, (std::vector<int>{rows[0]}));
        cw_destroy(c);
    }
}

// ---------------------------------------------------------- disequalities

TEST_F(Cw, DisequalityFixedByOtherRowsConflictsWithThem) {
    // x1 = x2 and x2 = 3 fix x1 at 3, which x1 != 3 forbids. The bounds on x4 take no part.
    std::vector<int> r = push({"x4 >= 0", "x1 - x2 = 0", "x2 = 3", "x1 != 3", "x4 <= 2"});
    EXPECT_EQ(cw_is_satisfiable(cw), 0);
    EXPECT_EQ(conflict(), (std::set<int>{r[1], r[2], r[3]}));
    // The conflict is also checked against the reference feasibility test, not only by its
    // members.
    expect_infeasible(conflict());
}

TEST_F(Cw, HalvesOfDisequalities) {
    // x1 and x2 are integer; x3 stays real, which is why the third case splits at epsilon even
    // without diseq_int.
    ints({1, 2});
    struct Case {
        const char *row;
        bool over_reals;
        const char *lower, *upper;  // expressions of the halves, >= 0
    };
    // On an all-integer row p != 0 splits at p <= -1 and p >= 1; over the
    // reals, or with diseq_int, at -epsilon and epsilon.
    std::string e = mpq_class(cw->epsilon).get_str();
    // In the fourth case the row 1/2x1 + 1/3 != 0 is scaled by 6 to 3x1 + 2 != 0. Its halves are
    // 3x1 + 2 <= -1 and 3x1 + 2 >= 1, that is -3 - 3x1 >= 0 and 1 + 3x1 >= 0.
    const Case cases[] = {
        {"x1 - x2 != 0", false, "-1 - x1 + x2", "-1 + x1 - x2"},
        {"x1 - x2 != 0", true, "-e - x1 + x2", "-e + x1 - x2"},
        {"x1 - x3 != 0", false, "-e - x1 + x3", "-e + x1 - x3"},
        {"1/2x1 + 1/3 != 0", false, "-3 - 3x1", "1 + 3x1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        CwSolver *s = cw_create(store);
        cw_set_diseq_int(s, c.over_reals);
        int r = row(c.row);
        cw_push(s, r);
        for (int side = 0; side < 2; ++side) {
            // Key r yields the upper half and -r the lower one. The test compares the constant and
            // the coefficients of x1 to x3 of each half with the parsed text.
            ClLinearExpression x = cw_translate(s, side ? r : -r)->Expression();
            std::string want = side ? c.upper : c.lower;
            LinForm f;
            std::size_t at;
            while ((at = want.find('e')) != std::string::npos) want.replace(at, 1, e);
            f = parse_form(want);
            EXPECT_EQ(x.Constant(), f.c) << (side ? "upper" : "lower");
            for (int v = 1; v <= 3; ++v)
                EXPECT_EQ(x.CoefficientFor(s->get_variable(v)), f.a[v]) << "x" << v;
            // Each half keeps the signed key it was translated under.
            EXPECT_EQ(cw_translate(s, side ? r : -r)->_rowKey, side ? r : -r);
        }
        cw_destroy(s);
    }
}

TEST_F(Cw, DisequalitiesThatHoldAtThePointNeedNoSearch) {
    // The bounds fix x1 at 2. The test expects both disequalities to hold at the point found, so
    // no half is added temporarily and ne_moved_in stays 0.
    push({"x1 >= 2", "x1 <= 2", "x1 != 5", "x1 - x2 != 7"});
    std::string out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    EXPECT_TRUE(has(out, "CW: We're lucky with !='s"));
    EXPECT_FALSE(has(out, "Temporary moving"));
    EXPECT_EQ(cw->ne_moved_in, 0);
}

TEST_F(Cw, DisequalitiesOverTheRealsInsideAnInterval) {
    // Over the reals, x1 in [0, 1] with x1 != 0 and x1 != 1 needs a point strictly inside the
    // interval.
    std::vector<int> r = push({"x1 >= 0", "x1 <= 1", "x1 != 0", "x1 - 1 != 0"});
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    expect_point_satisfies_stack();
    for (int d : {r[2], r[3]})  // no half is left behind
        for (int key : {d, -d}) EXPECT_FALSE(cw_translate(cw, key)->IsAdded());
}

// Integer x: -3 <= x <= 1, x != 0, x != -3, x != -1, x != 1: only x = -2
// remains. A choice of halves that is never revised misses it.
TEST_F(Cw, SearchOverHalvesFindsWhatAGreedyChoiceMisses) {
    // Mode 0 is the default, mode 1 turns on the integer handler with its default limits, and mode
    // 2 uses random access.
    ints({1});
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        CwSolver *c = cw_create(store);
        if (mode == 1) cw_set_integer_handler(c, 1, 0, 0);
        if (mode == 2) cw_set_random_access(c, 1);
        for (const char *t : {"x1 >= -3", "x1 <= 1", "-x1 != 0", "x1 + 3 != 0", "x1 + 1 != 0", "x1 - 1 != 0"})
            cw_push(c, row(t));
        EXPECT_EQ(cw_is_satisfiable(c), 1);
        // saved_point[1] is a rational compared with an int, so the test asks for exactly -2.
        EXPECT_EQ(c->saved_point[1], -2);
        // Excluding -2 as well leaves no integer in [-3, 1].
        cw_push(c, row("x1 + 2 != 0"));
        EXPECT_EQ(cw_is_satisfiable(c), 0);
        // With the integer handler on, the conflict set is not checked here. The other modes check
        // theirs with the reference test over one variable.
        if (mode != 1) {
            std::vector<int> buf(c->stack.size() + 1);
            int n = cw_conflict_set(c, buf.data(), static_cast<int>(buf.size()));
            std::vector<int> rows(buf.begin(), buf.begin() + n);
            EXPECT_FALSE(ref_rows_feasible(store, rows, 1));
        }
        cw_destroy(c);
    }
}

// Integer x in [-3, 0] with every value but -1 excluded, in an order where
// the first choices of halves lead nowhere: the search goes back on them.
TEST_F(Cw, SearchGoesBackOnEarlierHalves) {
    ints({1});
    push({"x1 >= -3", "x1 <= 0", "x1 + 2 != 0", "x1 != 0", "x1 - 1 != 0", "x1 + 3 != 0", "x1 - 2 != 0"});
    std::string out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    // Halves must be taken out both after failing and after succeeding, so the search retracted
    // earlier choices before it reached x1 = -1.
    EXPECT_TRUE(has(out, " from cw because unsat."));
    EXPECT_TRUE(has(out, " from cw because sat."));
    EXPECT_EQ(cw->saved_point[1], -1);
}

// Integer x in [-1, 1] with x != 0, x + 1 != 0, x - 1 != 0: the search
// closes x <= -1 through the lower bound and x >= 1 through the upper one;
// the conflict needs both.
TEST_F(Cw, ConflictOfTheSearchKeepsEveryClosingFailure) {
    ints({1});
    std::vector<int> r = push({"x1 >= -1", "x1 <= 1", "x1 != 0", "x1 + 1 != 0", "x1 - 1 != 0"});
    std::string out = traced([&] { EXPECT_EQ(cw_is_satisfiable(cw), 0); });
    EXPECT_TRUE(has(out, " from cw because unsat."));
    // Every row is needed: dropping any bound or any disequality leaves an integer value free.
    EXPECT_EQ(conflict(), std::set<int>(r.begin(), r.end()));
}

TEST_F(Cw, FastMethodSavesAPointThatSatisfiesEveryDisequality) {
    // Turns on the fast method for disequalities instead of the depth-first search over halves.
    cw_set_fast_ne(cw, 1);
    push({"x1 >= 0", "x1 <= 1", "x2 >= 0", "x2 <= 1", "x1 != 0", "x2 != 0", "x1 - x2 != 0", "x1 + x2 - 1 != 0"});
    std::string out = msg_output_of([&] { EXPECT_EQ(cw_is_satisfiable(cw), 1); });
    // The fast method reports its result in this message, with no space before the number.
    EXPECT_TRUE(has(out, "Result returned by ne_satisfiable is1\n"));
    expect_point_satisfies_stack();

    // x1 + x2 = 0 with both variables nonnegative forces x1 = x2 = 0, which x1 != 0 forbids.
    cw_push(cw, row("x1 + x2 = 0"));
    out = msg_output_of([&] { EXPECT_EQ(cw_is_satisfiable(cw), 0); });
    EXPECT_TRUE(has(out, "Result returned by ne_satisfiable is0\n"));
    expect_infeasible(conflict());
}

// ------------------------------------------------------- strict exactness

TEST_F(Cw, ThinRegionsAreNotEmpty) {
    // For example, x1 - x2 in (0, 1/10^10) with x2 >= 3 and x1 <= 3 forces x1 - x2 <= 0, so it is
    // empty; with x1 <= 4 there is room. x1 fixed at 0 with x1 != 0 is empty, but the early check
    // still says 1.
    struct Case {
        std::vector<const char *> rows;
        int answer;  // of the complete check; the early check ignores disequalities
        int early;
    };
    const Case cases[] = {
        {{"x1 > 0", "x1 < 1/1000000"}, 1, 1},
        {{"x1 >= 0", "x1 <= 1/1000000", "x1 != 0"}, 1, 1},
        {{"x1 - x2 > 0", "x1 - x2 < 1/10000000000", "x2 >= 3", "x1 <= 3"}, 0, 0},
        {{"x1 - x2 > 0", "x1 - x2 < 1/10000000000", "x2 >= 3", "x1 <= 4"}, 1, 1},
        {{"x1 > 1/3000000", "x1 < 1/3000000"}, 0, 0},
        {{"x1 + x2 < 1/1000000", "x1 > 0", "x2 > 0", "x3 != x1"}, 1, 1},
        {{"x1 >= 0", "x1 <= 1/100000000", "x1 != 0", "x1 - 1/200000000 != 0", "x1 - 1/100000000 != 0"}, 1, 1},
        {{"x1 >= 0", "x1 <= 0", "x1 != 0"}, 0, 1},
    };
    for (const Case &c : cases) {
        for (int ra = 0; ra < 2; ++ra) {
            SCOPED_TRACE(std::string(c.rows[0]) + (ra ? " random access" : ""));
            CwSolver *s = cw_create(store);
            cw_set_random_access(s, ra);
            for (const char *t : c.rows) cw_push(s, row(t));
            EXPECT_EQ(cw_is_maybe_satisfiable(s), c.early);
            EXPECT_EQ(cw_is_satisfiable(s), c.answer);
            // A satisfiable case must hold at the saved point. An unsatisfiable one must give a
            // nonempty conflict set that the reference test, over three variables, finds
            // infeasible.
            if (c.answer == 1) {
                for (int r : s->stack) EXPECT_TRUE(row_holds_at(store, r, s->saved_point)) << "c" << r;
            } else {
                std::vector<int> buf(s->stack.size() + 1);
                int n = cw_conflict_set(s, buf.data(), static_cast<int>(buf.size()));
                ASSERT_GT(n, 0);
                EXPECT_FALSE(ref_rows_feasible(store, std::vector<int>(buf.begin(), buf.begin() + n), 3));
            }
            cw_destroy(s);
        }
    }
}

TEST_F(Cw, ExactCheckOfStrictForms) {
    ClVariable x("x"), y("y");
    // Builds the form a*x + b*y + c, marked as strict, as an equation, or as neither.
    auto form = [&](long a, long b, mpq_class c, bool strict, bool eq = false) {
        CwExactForm f;
        f.expression = ClLinearExpression(c);
        f.expression.AddVariable(x, mpq_class(a));
        f.expression.AddVariable(y, mpq_class(b));
        f.strict = strict;
        f.equation = eq;
        return f;
    };
    mpq_class slack;
    // x > 0, y > 0, x + y < 1/10^9 (as -x - y + 1/10^9 > 0).
    EXPECT_TRUE(cw_exact_feasible({form(1, 0, 0, true), form(0, 1, 0, true), form(-1, -1, mpq_class(1, 1000000000), true)},
                                  slack));
    // For this feasible set the returned slack lies in (0, 1/10^9].
    EXPECT_GT(slack, 0);
    EXPECT_LE(slack, mpq_class(1, 1000000000));
    // x > 0 and x <= 0.
    EXPECT_FALSE(cw_exact_feasible({form(1, 0, 0, true), form(-1, 0, 0, false)}, slack));
    // x = y, x - y > 0.
    EXPECT_FALSE(cw_exact_feasible({form(1, -1, 0, false, true), form(1, -1, 0, true)}, slack));
    // Unbounded: x - y > 5.
    EXPECT_TRUE(cw_exact_feasible({form(1, -1, -5, true)}, slack));
    x.Delete();
    y.Delete();
}

// --------------------------------------------------------------- integers

TEST_F(Cw, IntegerRowsAreScaledToIntegralCoefficients) {
    // 1/2x1 < 1 on integer x1 is scaled by 2 to x1 < 2, and on integers that becomes x1 <= 1.
    ints({1});
    int r = row("1/2x1 < 1");
    cw_push(cw, r);
    ClLinearExpression e = cw_translate(cw, r)->Expression();  // x1 - 2 + 1 <= 0
    // The stored expression is -x1 + 1, read as >= 0.
    EXPECT_EQ(e.Constant(), 1);
    EXPECT_EQ(e.CoefficientFor(cw->get_variable(1)), -1);
    cw_push(cw, row("x1 >= 1"));
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    // x1 >= 1 together with x1 <= 1 from the scaled strict row leaves exactly x1 = 1.
    EXPECT_EQ(cw->saved_point[1], 1);
    // x1 + 1/2 != 0 holds at every integer.
    cw_push(cw, row("x1 + 1/2 != 0"));
    cw_push(cw, row("x1 <= 1"));
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
}

TEST_F(Cw, BranchAndBound) {
    ints({1, 2});
    struct Case {
        std::vector<const char *> rows;
        int nodes, depth;
        int answer;
        const char *says;
    };
    // Limits of 0 and 0 read back as 10 nodes and depth 3, as IntegerHandlerSettings shows.
    // Answers are 1 for sat, 0 for unsat and 2 for inconclusive. For example, 2x1 in [1, 7] holds
    // the integers 1, 2 and 3: depth 1 ends without an outcome, while the default limits find one.
    const Case cases[] = {
        {{"x1 >= 2", "x1 <= 5", "x1 + x2 = 4"}, 0, 0, 1, "BB: Number of nodes explored: 0\n"},
        {{"2x1 = 1"}, 0, 0, 0, "BB: The problem is infeasible.\n"},
        {{"2x1 >= 1", "2x1 <= 3", "2x2 = 1"}, 0, 0, 0, "BB: Max depth reached: 2\n"},
        {{"3x1 - 3x2 = 1"}, 1, 100, 2, "BB: Max number of nodes to explore reached.\n"},
        {{"2x1 >= 1", "2x1 <= 7"}, 0, 1, 2, "BB: Exploration of the tree till depth 1 completed without an outcome.\n"},
        {{"2x1 >= 1", "2x1 <= 7"}, 0, 0, 1, "BB: There exists an integer solution: x1="},
        {{"x1 >= 2", "x1 <= 2"}, 0, 1, 1, "BB: Number of nodes explored: 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows[0]);
        CwSolver *s = cw_create(store);
        cw_set_integer_handler(s, 1, c.nodes, c.depth);
        for (const char *t : c.rows) cw_push(s, row(t));
        cw_set_verbosity(s, 1);
        int answer = -1;
        std::string out = msg_output_of([&] { answer = cw_is_satisfiable(s); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(has(out, c.says)) << out;
        EXPECT_TRUE(has(out, "IH: time used "));
        // An inconclusive answer is counted in neither sat nor unsat.
        EXPECT_EQ(s->sat, c.answer == 1 ? 1 : 0);
        EXPECT_EQ(s->unsat, c.answer == 0 ? 1 : 0);
        if (c.answer == 1) {
            for (int r : s->stack) EXPECT_TRUE(row_holds_at(store, r, s->saved_point));
            // Every coordinate of an integral answer has denominator 1.
            for (std::size_t i = 1; i < s->saved_point.size(); ++i) EXPECT_EQ(s->saved_point[i].get_den(), 1);
            EXPECT_EQ(cw_value(s, 1), qn_mpq_to_double(s->saved_point[1].get_mpq_t()));
        }
        if (c.answer == 2) {
            EXPECT_TRUE(has(out, "CW: Inconclusive result.\n"));
            // The values read back are those of the relaxation.
            for (int r : s->stack) EXPECT_TRUE(row_holds_at(store, r, s->saved_point));
        }
        // No bound is left behind: the stack alone is in the simplex solver.
        EXPECT_EQ(s->solver->Rows().size() <= s->stack.size() + 1, true);
        cw_destroy(s);
    }
}

TEST_F(Cw, IntegerHandlerOverDisequalities) {
    ints({1, 2});
    {
        // Both halves of the only disequality fail alone.
        CwSolver *s = cw_create(store);
        cw_set_integer_handler(s, 1, 0, 0);
        // b and c fix x1 at 0, which d forbids; a, on x2, is not in the conflict.
        int a = row("x2 >= 1"), b = row("x1 >= 0"), c = row("x1 <= 0"), d = row("x1 != 0");
        for (int r : {a, b, c, d}) cw_push(s, r);
        cw_set_verbosity(s, 1);
        std::string out = msg_output_of([&] { EXPECT_EQ(cw_is_satisfiable(s), 0); });
        EXPECT_TRUE(has(out, "IH: We are lucky ! Only one disequality causes the conflict.\n"));
        EXPECT_TRUE(has(out, "IH: Smart conflict-set size: 3\n"));
        std::vector<int> buf(5);
        int n = cw_conflict_set(s, buf.data(), 5);
        // The conflict lists the disequality first, then the bounds it conflicts with.
        EXPECT_EQ(std::vector<int>(buf.begin(), buf.begin() + n), (std::vector<int>{d, b, c}));
        cw_destroy(s);
    }
    {
        // Two disequalities together, neither alone.
        CwSolver *s = cw_create(store);
        cw_set_integer_handler(s, 1, 0, 0);
        int a = row("x2 >= 1"), b = row("x1 >= 0"), c = row("x1 <= 1"), d = row("x1 != 0"), e = row("x1 - 1 != 0");
        // Pushed in the order a, b, d, c, e; x1 in [0, 1] with both integers excluded.
        for (int r : {a, b, d, c, e}) cw_push(s, r);
        cw_set_verbosity(s, 1);
        std::string out = msg_output_of([&] { EXPECT_EQ(cw_is_satisfiable(s), 0); });
        EXPECT_TRUE(has(out, "IH: We are not lucky !\n"));
        std::vector<int> buf(6);
        int n = cw_conflict_set(s, buf.data(), 6);
        // The disequalities come first in push order, then the two bounds; a is again left out.
        EXPECT_EQ(std::vector<int>(buf.begin(), buf.begin() + n), (std::vector<int>{d, e, b, c}));
        cw_destroy(s);
    }
    {
        // A leaf was reached: no conflict set, the whole stack stands.
        CwSolver *s = cw_create(store);
        cw_set_integer_handler(s, 1, 0, 0);
        // 2x1 = 1 has no integer solution whatever the disequality says. The answer is 0 with an
        // empty conflict set, written as a lone terminating 0.
        for (const char *t : {"2x1 = 1", "x1 != 5"}) cw_push(s, row(t));
        EXPECT_EQ(cw_is_satisfiable(s), 0);
        int buf[3] = {-1, -1, -1};
        EXPECT_EQ(cw_conflict_set(s, buf, 3), 0);
        EXPECT_EQ(buf[0], 0);
        cw_destroy(s);
    }
    {
        // Each leaf stops on the node limit.
        CwSolver *s = cw_create(store);
        cw_set_integer_handler(s, 1, 0, 0);
        // The left side of 3x1 - 3x2 = 1 is always a multiple of 3, so no integer point exists.
        // Under the default limits the answer is still inconclusive, and neither counter moves.
        for (const char *t : {"3x1 - 3x2 = 1", "x1 != 100"}) cw_push(s, row(t));
        cw_set_verbosity(s, 1);
        std::string out = msg_output_of([&] { EXPECT_EQ(cw_is_satisfiable(s), 2); });
        EXPECT_TRUE(has(out, "IH: The problem exploration is limited to 10 nodes and a depth of 3\n"));
        EXPECT_EQ(s->sat + s->unsat, 0);
        cw_destroy(s);
    }
    {
        // The value read back is the integral point of the branch and bound.
        CwSolver *s = cw_create(store);
        cw_set_integer_handler(s, 1, 0, 0);
        // On integers, 3x1 >= 4 means x1 >= 2, and x1 != 2 leaves 3 to 9. The test only checks
        // that the value is integral and in that range.
        for (const char *t : {"3x1 >= 4", "x1 <= 9", "x1 != 2"}) cw_push(s, row(t));
        EXPECT_EQ(cw_is_satisfiable(s), 1);
        double v = cw_value(s, 1);
        EXPECT_EQ(v, std::floor(v));
        EXPECT_TRUE(v >= 3 && v <= 9);
        cw_destroy(s);
    }
}

TEST_F(Cw, IntegerHandlerSettings) {
    ints({1});
    cw_set_integer_handler(cw, 1, 0, 0);
    EXPECT_TRUE(cw->integer_handling);
    EXPECT_EQ(cw->ih_max_nodes, 10);
    EXPECT_EQ(cw->ih_max_depth, 3);
    // Turning handling off ignores the limits given, and max nodes stays at 10.
    cw_set_integer_handler(cw, 0, 5, 7);
    EXPECT_FALSE(cw->integer_handling);
    EXPECT_EQ(cw->ih_max_nodes, 10);
    cw_set_integer_handler(cw, 1, 20, 4);
    EXPECT_EQ(cw->ih_max_nodes, 20);
    // A real row switches it off for good.
    cw_push(cw, row("x1 >= 0"));
    EXPECT_TRUE(cw->integer_handling);
    // x2 is not marked integer, so x2 >= 0 is a real row.
    cw_push(cw, row("x2 >= 0"));
    EXPECT_FALSE(cw->integer_handling);
    cw_pop(cw);
    EXPECT_FALSE(cw->integer_handling);
    // While a real row is on the stack the setter cannot switch it on.
    cw_push(cw, row("x1 + x2 >= 1/2"));
    cw_set_integer_handler(cw, 1, 0, 0);
    EXPECT_FALSE(cw->integer_handling);
}

// ------------------------------------------------------------- interface

TEST_F(Cw, StatisticsBlock) {
    // x1 in [1, 3] with x1 != 1; the early check and the complete check are each called once.
    push({"x1 >= 1", "x1 != 1", "x1 <= 3"});
    EXPECT_EQ(cw_is_maybe_satisfiable(cw), 1);
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    // Pops x1 <= 3, a moved row, which counts one move out.
    cw_pop(cw);
    std::string out = msg_output_of([&] { cw_print_statistics(cw); });
    char want[512];
    // The expected block fills its move counts from the solver's own counters. Only the layout,
    // the push and pop counts and the call counts are fixed here.
    std::snprintf(want, sizeof want,
                  "CW: BEGIN CASSOWARY STATISTICS\n"
                  "CW: Pushed constraints: 3 (%ld into cw, of which %ld for !='s)\n"
                  "CW: Popped constraints: 1 (%ld out of cw, of which %ld for !='s)\n"
                  "CW: Calls to is_satisfiable: 1 (sat: 1, unsat: 0)\n"
                  "CW: Calls to is_maybe_satisfiable: 1 (maybe sat: 1, unsat: 0)\n"
                  "CW: END CASSOWARY STATISTICS\n",
                  cw->moved_in + cw->ne_moved_in, cw->ne_moved_in, cw->moved_out + cw->ne_moved_out, cw->ne_moved_out);
    EXPECT_EQ(out, want);
    // The two bound rows were moved in; moves for the disequality are counted separately in
    // ne_moved_in.
    EXPECT_EQ(cw->moved_in, 2);
    EXPECT_EQ(cw->moved_out, 1);
}

TEST_F(Cw, ValuesBeyondTheSavedPointAreZero) {
    push({"x2 = 5/2"});
    EXPECT_EQ(cw_value(cw, 2), 0.0);  // nothing saved yet
    EXPECT_EQ(cw_is_satisfiable(cw), 1);
    EXPECT_EQ(cw_value(cw, 2), 2.5);
    // Variable 3 lies beyond the saved point; 0 and negative numbers also read as 0.
    EXPECT_EQ(cw_value(cw, 3), 0.0);
    EXPECT_EQ(cw_value(cw, 0), 0.0);
    EXPECT_EQ(cw_value(cw, -4), 0.0);
    char buf[8];
    // cw_value_text returns the length of the text written: 3 for "2.5" here and 1 for "0".
    EXPECT_EQ(cw_value_text(cw, buf, sizeof buf, 2), 3);
    EXPECT_STREQ(buf, "2.5");
    EXPECT_EQ(cw_value_text(cw, buf, sizeof buf, 9), 1);
    EXPECT_STREQ(buf, "0");
}

// A variable in no stacked row keeps whatever value the simplex solver last
// gave it; an integer one is still read back as an integer.
TEST_F(Cw, FreeIntegerVariablesOfThePointAreIntegral) {
    ints({1, 2});
    // The handler setting changes on the same fixture solver for each pass, and each pass ends
    // with the stack empty again.
    for (int handler : {0, 1}) {
        SCOPED_TRACE(handler);
        cw_set_integer_handler(cw, handler, 0, 0);
        // The result of the first check is ignored. It only leaves x2 with whatever value the
        // simplex solver gave it before the row is popped.
        int half = row("2 x2 = 1");
        cw_push(cw, half);
        cw_is_satisfiable(cw);
        cw_pop(cw);
        cw_push(cw, row("x1 >= 0"));
        EXPECT_EQ(cw_is_satisfiable(cw), 1);
        mpq_class v;
        cw_value_exact(cw, 2, v);
        EXPECT_EQ(v.get_den(), 1) << v;
        cw_pop(cw);
    }
}

TEST_F(Cw, ConstraintVariablesComeFromTheTerms) {
    // x1 - x1 cancels, so the constraint's variables are x3 and x12 only.
    int r = row("x3 - 2x12 + x1 - x1 <= 4");
    cw_push(cw, r);
    // The variable table is sized to the highest number seen, 12, plus one.
    EXPECT_EQ(cw->constraint_variables(cw_translate(cw, r)), (std::set<int>{3, 12}));
    EXPECT_EQ(cw->variables.size(), 13u);
    // A negative key finds nothing for a row that is not a disequality.
    EXPECT_EQ(cw_translate(cw, -r), nullptr);
}

TEST_F(Cw, StatusAndModel) {
    // The early check moves c1 and c3; x2 >= 0 is pushed after it and stays pending.
    push({"x1 >= 1", "x1 != 2", "x2 <= 3"});
    EXPECT_EQ(cw_is_maybe_satisfiable(cw), 1);
    cw_push(cw, row("x2 >= 0"));
    std::string out = msg_output_of([&] { cw_print_status(cw); });
    // Each row prints as constant plus terms, <= 0 or != 0. Here c1 and c3 carry '*', the
    // disequality c2 carries '!', and c4, pushed after the check, carries neither.
    EXPECT_EQ(out.rfind("BEGIN CASSOWARY STATUS\n* c1: 1+-1*x1 <= 0 : <Required>", 0), 0u) << out;
    EXPECT_TRUE(has(out, "\n! c2: -2+1*x1 != 0 : <Required>"));
    EXPECT_TRUE(has(out, "\n* c3: -3+1*x2 <= 0 : <Required>"));
    EXPECT_TRUE(has(out, "\n  c4: -1*x2 <= 0 : <Required>"));
    EXPECT_TRUE(has(out, "\n\nTableau:"));
    EXPECT_TRUE(has(out, "\nEND CASSOWARY STATUS\n"));
    // The model prints each variable as name=value followed by a space: x1=1 and x2=3 after the
    // early check.
    out = msg_output_of([&] { cw_print_model(cw); });
    EXPECT_EQ(out, "x1=1 x2=3 ");
}

// Spends at least `seconds` of processor time; returns what the processor
// clock measured around it.
double burn(double seconds) {
    std::clock_t start = std::clock();
    // volatile keeps the busy loop from being optimised away, so processor time really passes.
    volatile double x = 0;
    while (static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC < seconds) x = x + 1;
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

TEST(CwTimer, AccumulatesProcessorTimeOnlyWhileRunning) {
    CwTimer t;
    EXPECT_FALSE(t.is_running());
    EXPECT_EQ(t.seconds(), 0.0);
    burn(0.02);  // not counted: the timer has not started
    EXPECT_EQ(t.seconds(), 0.0);

    t.start();
    EXPECT_TRUE(t.is_running());
    double first = burn(0.05);
    double running = t.seconds();  // includes the current run
    EXPECT_GE(running, 0.05);
    // The timer may read slightly more than burn measured around its loop, hence the 0.02
    // tolerance.
    EXPECT_LE(running, first + 0.02);
    t.stop();
    EXPECT_FALSE(t.is_running());
    double stopped = t.seconds();
    EXPECT_GE(stopped, running);

    burn(0.05);  // not counted: stopped
    EXPECT_EQ(t.seconds(), stopped);

    t.start();  // a second run adds to the first
    double second = burn(0.03);
    t.stop();
    EXPECT_GE(t.seconds(), stopped + 0.03);
    EXPECT_LE(t.seconds(), first + second + 0.04);

    t.reset();
    EXPECT_FALSE(t.is_running());
    EXPECT_EQ(t.seconds(), 0.0);
    // The stated resolution is one microsecond.
    EXPECT_EQ(CwTimer::resolution(), 0.000001);
}

// --------------------------------------------------------- internal errors

TEST_F(Cw, InternalErrors) {
    struct Case {
        const char *name;
        std::function<void()> body;
        const char *says;
    };
    // Each case runs in a child process and must end it with exit code 5 and the given text on
    // standard error. Each child starts from the parent's empty store, so rows pushed there are
    // numbered from c1 and row 7 does not exist.
    const Case cases[] = {
        {"pop of an empty stack", [&] { cw_pop(cw); }, "pop of 1 rows from a stack of 0"},
        {"pop of more rows than stacked", [&] { cw_pop_n(cw, 1); }, "pop of 1 rows from a stack of 0"},
        {"pop to a row not stacked", [&] { cw_pop_to(cw, 1); }, "pop to row c1"},
        {"unknown relation",
         [&] {
             // Builds a polynomial on variable 1 and adds it with relation code 0, which the push
             // rejects.
             Polynomial *p = poly_new();
             poly_set_variable(p, 1);
             Polynomial *z = poly_new();
             cw_push(cw, msx_add(store, p, 0, z));
         },
         "unknown relation code 0"},
        {"row that does not exist", [&] { cw_push(cw, 7); }, "row c7, which does not exist"},
        {"conflict set too large for the buffer",
         [&] {
             // The conflict set has two rows, and a buffer of 2 leaves no room for the terminating
             // 0.
             for (const char *t : {"x1 >= 1", "x1 <= 0"}) cw_push(cw, row(t));
             cw_is_satisfiable(cw);
             int buf[2];
             cw_conflict_set(cw, buf, 2);
         },
         "conflict set of 2 rows does not fit a buffer of 2"},
        {"failed removal during a pop",
         [&] {
             int r = row("x1 >= 1");
             cw_push(cw, r);
             cw_is_satisfiable(cw);
             // The constraint is removed directly from the simplex solver, so the removal done by
             // the pop fails.
             cw->solver->RemoveConstraint(cw_translate(cw, r));
             cw_pop(cw);
         },
         "failed to remove the constraint of key 1"},
        // A failure of the simplex solver that is no infeasibility is never
        // read as a conflict: the constraint is already in the solver, so
        // adding it again fails with an internal error of the simplex.
        {"simplex failure while moving rows in",
         [&] {
             int r = row("x1 >= 1");
             cw_push(cw, r);
             cw->solver->AddConstraint(cw_translate(cw, r));
             cw_is_satisfiable(cw);
         },
         "the simplex solver failed"},
        {"simplex failure in the integer handler",
         [&] {
             ints({1});
             cw_set_integer_handler(cw, 1, 0, 0);
             push({"x1 >= 0", "x1 <= 1", "x1 != 0"});
             // Key 3 is the upper half of x1 != 0, the third row pushed. It is added straight to
             // the simplex solver before the check.
             cw->solver->AddConstraint(cw_translate(cw, 3));
             cw_is_satisfiable(cw);
         },
         "the simplex solver failed"},
        {"negative limits", [&] { cw_set_integer_handler(cw, 1, -1, 3); }, "limits -1 and 3 out of range"},
        {"shift of zero", [&] { cw_set_epsilon(cw, 0.0); }, "out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // run_in_child returns the child's exit code and its captured standard error.
        ChildResult res = run_in_child(c.body);
        EXPECT_EQ(res.exit_code, 5);
        EXPECT_TRUE(has(res.err, c.says)) << res.err;
    }
}

// The test passes if destroying a null solver returns without failing.
TEST(CwDestroy, NullIsIgnored) { cw_destroy(nullptr); }

}  // namespace
