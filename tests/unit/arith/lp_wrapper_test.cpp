#include "arith/lp_wrapper.h"

#include <gtest/gtest.h>

#include <stdio_ext.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../support/capture.h"
#include "../support/child.h"
#include "arith_core/constraint_store.h"
#include "arith_core/polynomial.h"
#include "arith_fixture.h"
#include "util/msg.h"

// lp_lib.h defines short macros (LE, GE, EQ, TRUE, ...): it comes last.
#include <lpsolve/lp_lib.h>

// ---------------------------------------------------------------------------
// Allocation failures inside lp_solve
//
// This binary is linked with --wrap for malloc, calloc and realloc and for
// the lp_solve calls whose failure the sub-solver checks (see
// CMakeLists.txt). A test names one of those calls and a number k: inside
// calls of it, k allocations succeed and every later one fails, as when
// memory runs out. A call in which an allocation failed writes on standard
// output whether lp_solve reported the failure (a null model, FALSE or
// NOMEMORY), so that a test in a child process can tell how the library
// answered before the run ended. Allocations outside those calls never
// fail.
//
// Every wrapped call also notes how much of msg_out was still in its buffer
// when the call began: output that a crash inside lp_solve would lose.
namespace lp_fault {
enum Call { NONE, MAKE_LP, COPY_LP, ADD_CONSTRAINTEX, ADD_COLUMNEX, SOLVE };
Call target = NONE;
long budget = -1;         // allocations that still succeed; -1: none fails
bool inside = false;      // within a call of the target
bool failed = false;      // an allocation failed in the current call
bool any_failed = false;  // an allocation failed in any call
int calls = 0;            // calls of the target
std::FILE *const standard_output = stdout;
std::size_t most_pending = 0;  // the most bytes of msg_out buffered at the start of a wrapped call
int wrapped_calls = 0;         // wrapped calls of any kind

bool allocation_fails() {
    if (!inside || budget < 0) return false;
    if (budget == 0) {
        failed = any_failed = true;
        return true;
    }
    --budget;
    return false;
}

void begin(Call call) {
    most_pending = std::max(most_pending, __fpending(msg_out));
    wrapped_calls++;
    if (call != target) return;
    inside = true;
    failed = false;
    calls++;
}

// Ends a call; `reported` tells whether lp_solve answered with a failure.
void end(Call call, bool reported) {
    if (call != target) return;
    inside = false;
    if (!failed) return;
    // The sub-solver points `stdout` at the error stream while make_lp and
    // copy_lp run: this line goes to the real standard output all the same.
    std::fprintf(standard_output, "lp_solve %s\n",
                 reported ? "reported the failure" : "went on after a failed allocation");
    std::fflush(standard_output);
}
}  // namespace lp_fault

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
lprec *__real_make_lp(int rows, int columns);
lprec *__real_copy_lp(lprec *lp);
MYBOOL __real_add_constraintex(lprec *lp, int count, REAL *row, int *colno, int constr_type, REAL rh);
MYBOOL __real_add_columnex(lprec *lp, int count, REAL *column, int *rowno);
int __real_solve(lprec *lp);

void *__wrap_malloc(size_t size) { return lp_fault::allocation_fails() ? nullptr : __real_malloc(size); }
void *__wrap_calloc(size_t count, size_t size) {
    return lp_fault::allocation_fails() ? nullptr : __real_calloc(count, size);
}
void *__wrap_realloc(void *block, size_t size) {
    return lp_fault::allocation_fails() ? nullptr : __real_realloc(block, size);
}
lprec *__wrap_make_lp(int rows, int columns) {
    lp_fault::begin(lp_fault::MAKE_LP);
    lprec *lp = __real_make_lp(rows, columns);
    lp_fault::end(lp_fault::MAKE_LP, lp == nullptr);
    return lp;
}
lprec *__wrap_copy_lp(lprec *lp) {
    lp_fault::begin(lp_fault::COPY_LP);
    lprec *copy = __real_copy_lp(lp);
    lp_fault::end(lp_fault::COPY_LP, copy == nullptr);
    return copy;
}
MYBOOL __wrap_add_constraintex(lprec *lp, int count, REAL *row, int *colno, int constr_type, REAL rh) {
    lp_fault::begin(lp_fault::ADD_CONSTRAINTEX);
    MYBOOL ok = __real_add_constraintex(lp, count, row, colno, constr_type, rh);
    lp_fault::end(lp_fault::ADD_CONSTRAINTEX, !ok);
    return ok;
}
MYBOOL __wrap_add_columnex(lprec *lp, int count, REAL *column, int *rowno) {
    lp_fault::begin(lp_fault::ADD_COLUMNEX);
    MYBOOL ok = __real_add_columnex(lp, count, column, rowno);
    lp_fault::end(lp_fault::ADD_COLUMNEX, !ok);
    return ok;
}
int __wrap_solve(lprec *lp) {
    lp_fault::begin(lp_fault::SOLVE);
    int status = __real_solve(lp);
    lp_fault::end(lp_fault::SOLVE, status == NOMEMORY);
    return status;
}
}

namespace {

struct LpTest : ::testing::Test {
    ConstraintStorage *store = msx_create();
    LpWrapper *lp = nullptr;
    MsgCapture capture;

    void TearDown() override {
        lpw_destroy(lp);
        msx_destroy(store);
    }
    // Marks the listed variables integer, then makes the sub-solver.
    void start(std::vector<int> integers) {
        for (int i : integers) msx_mark_integer(store, i);
        lp = lpw_create(store);
    }
    int push(const Terms &terms, const char *constant, int relation) {
        int row = add_row(store, terms, constant, relation);
        lpw_push(lp, row);
        return row;
    }
};

// ---------------------------------------------------------------------------
// Translation

TEST_F(LpTest, RowsTranslateToScaledIntegralOrShiftedRealForms) {
    struct Case {
        const char *name;
        bool integer_x;   // x1 integer
        Terms terms;      // over x1 (and x2, always real)
        const char *constant;
        int relation;
        int type;
        std::vector<double> values;
        double rhs;
        bool shifted;
    };
    const Case cases[] = {
        {"integer x < 1 is x <= 0", true, {{1, "1"}}, "-1", MS_LT, LPW_LE, {1}, 0, false},
        {"integer x > 3 is -x <= -4", true, {{1, "1"}}, "-3", MS_GT, LPW_LE, {-1}, -4, false},
        {"integer x/2 - 1/3 <= 0 is 3x <= 2", true, {{1, "1/2"}}, "-1/3", MS_LE, LPW_LE, {3}, 2, false},
        {"integer x/2 != 1/4 is 2x = 1", true, {{1, "1/2"}}, "-1/4", MS_NE, LPW_EQ, {2}, 1, false},
        {"real x < 1 is x <= 0.99", false, {{1, "1"}}, "-1", MS_LT, LPW_LE, {1}, 0.99, true},
        {"real x/2 = 1/4 keeps its coefficients", false, {{1, "1/2"}}, "-1/4", MS_EQ, LPW_EQ, {0.5}, 0.25,
         false},
        {"mixed x - y < 0 is shifted", true, {{1, "1"}, {2, "-1"}}, "0", MS_LT, LPW_LE, {1, -1}, -0.01, true},
        {"constant 1/2 < 0 is 0 <= -2", true, {}, "1/2", MS_LT, LPW_LE, {}, -2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintStorage *s = msx_create();
        if (c.integer_x) msx_mark_integer(s, 1);
        int row = add_row(s, c.terms, c.constant, c.relation);
        LpWrapper *w = lpw_create(s);
        lpw_push(w, row);
        const LpRowForm &f = w->translation->rows[row];
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.values, c.values);  // listed by ascending variable
        EXPECT_NEAR(f.rhs, c.rhs, 1e-12);
        EXPECT_EQ(f.shifted, c.shifted);
        lpw_destroy(w);
        msx_destroy(s);
    }
}

TEST_F(LpTest, StatusDumpShowsTranslationsStackMarksAndTheModel) {
    start({1});
    push({{1, "1"}}, "-1", MS_LT);           // c1: integer x < 1
    push({{1, "1"}}, "0", MS_NE);            // c2
    add_row(store, {{1, "1"}}, "5", MS_LE);  // c3: never pushed
    EXPECT_EQ(lpw_is_satisfiable(lp), 1);
    push({{1, "1"}}, "3", MS_GE);            // c4: pending
    lpw_status(lp);
    std::string out = capture.take();
    EXPECT_NE(out.find("BEGIN LPSOLVE STATUS\nTranslation table:\n"
                       "c1: 1.0 <= 0.00000 \n"
                       "c2: 1.0 = 0.00000 \n"
                       "c3: not yet translated\n"
                       "c4: -1.0 <= 3.00000 \n"
                       "\nStack:\n"
                       "* c1: -1+1*x1 < 0\n"
                       "! c2: 1*x1 != 0\n"
                       "  c4: -3+-1*x1 <= 0\n"
                       "\nInternal LP state:\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("END LPSOLVE STATUS\n"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Checks without disequalities

TEST_F(LpTest, ChecksDecideRowsOverFreeColumns) {
    struct Case {
        const char *name;
        bool integer;
        std::vector<RowDef> rows;
        int answer;
        double x1;  // checked when the answer is 1
    };
    const Case cases[] = {
        {"real x < 0 is feasible", false, {{{{1, "1"}}, "0", MS_LT}}, 1, -0.01},
        {"integer x <= -200000 is feasible", true, {{{{1, "1"}}, "200000", MS_LE}}, 1, -200000},
        {"integer x < 1 and 2x >= 1", true, {{{{1, "1"}}, "-1", MS_LT}, {{{1, "2"}}, "-1", MS_GE}}, 0, 0},
        {"real x < 1 and 2x >= 1", false, {{{{1, "1"}}, "-1", MS_LT}, {{{1, "2"}}, "-1", MS_GE}}, 1, 0.5},
        {"real x < 0 and x >= 1 is refuted exactly", false,
         {{{{1, "1"}}, "0", MS_LT}, {{{1, "1"}}, "-1", MS_GE}}, 0, 0},
        // Only the shift separates x < 0 from x > 0 over the reals.
        {"real x < 0 and x > 0 is undecided", false, {{{{1, "1"}}, "0", MS_LT}, {{{1, "1"}}, "0", MS_GT}}, 2, 0},
        {"constant row 1 <= 0", false, {{{}, "1", MS_LE}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintStorage *s = msx_create();
        if (c.integer) msx_mark_integer(s, 1);
        LpWrapper *w = lpw_create(s);
        for (const RowDef &r : c.rows) lpw_push(w, add_row(s, r.terms, r.constant, r.relation));
        EXPECT_EQ(lpw_is_satisfiable(w), c.answer);
        if (c.answer == 1) {
            EXPECT_NEAR(lpw_value(w, 1), c.x1, 1e-6);
        }
        lpw_destroy(w);
        msx_destroy(s);
    }
}

TEST_F(LpTest, BranchAndBoundThatHitsItsLimitsIsUndecided) {
    // 2x + 2y + 2z = 1 has no integral point, but over free columns branch
    // and bound only stops at its limits: that proves nothing.
    start({1, 2, 3});
    push({{1, "2"}, {2, "2"}, {3, "2"}}, "-1", MS_EQ);
    EXPECT_EQ(lpw_is_satisfiable(lp), 2);

    // 12345x + 23456y = 7 has integral points; the limits must not turn the
    // search into a refutation.
    ConstraintStorage *s = msx_create();
    msx_mark_integer(s, 1);
    msx_mark_integer(s, 2);
    LpWrapper *w = lpw_create(s);
    lpw_push(w, add_row(s, {{1, "12345"}, {2, "23456"}}, "-7", MS_EQ));
    int answer = lpw_is_satisfiable(w);
    EXPECT_NE(answer, 0);
    if (answer == 1) {
        double x = lpw_value(w, 1), y = lpw_value(w, 2);
        EXPECT_EQ(x, std::round(x));
        EXPECT_NEAR(12345 * x + 23456 * y, 7, 1e-6);
    }
    lpw_destroy(w);
    msx_destroy(s);
}

TEST_F(LpTest, OnlyAnExactSolutionIsAnswered) {
    // 10^8 x = 1 has no integral point, but x = 10^-8 is integral within
    // lp_solve's tolerance: its point does not make the rows hold exactly.
    start({1, 2});
    lpw_set_verbosity(lp, 1);
    push({{1, "100000000"}}, "-1", MS_EQ);
    EXPECT_EQ(lpw_is_satisfiable(lp), 2);
    EXPECT_NE(capture.take().find("LP: The point found is not an exact solution: undecided.\n"), std::string::npos);
    lpw_pop(lp);
    // An exact solution is answered with its exact values: integers rounded,
    // a real at the simplest rational that makes the rows hold.
    ConstraintStorage *s = msx_create();
    msx_mark_integer(s, 1);
    LpWrapper *w = lpw_create(s);
    lpw_push(w, add_row(s, {{1, "1"}}, "-3", MS_EQ));             // x1 = 3
    lpw_push(w, add_row(s, {{2, "3"}, {1, "-1"}}, "0", MS_EQ));  // 3 x2 = x1
    lpw_push(w, add_row(s, {{3, "3"}}, "-1", MS_EQ));            // 3 x3 = 1
    EXPECT_EQ(lpw_is_satisfiable(w), 1);
    EXPECT_EQ(lpw_value(w, 1), 3.0);
    EXPECT_EQ(lpw_value(w, 2), 1.0);
    EXPECT_EQ(lpw_value(w, 3), 1.0 / 3.0);
    lpw_destroy(w);
    msx_destroy(s);
}

TEST_F(LpTest, APointOnTheBoundaryOfAStrictOrDisequalityRowIsNoSolution) {
    // x is pinned by the first row; the second is false exactly there. Its
    // coefficients are so large that the strict shift and the disequality
    // halves vanish in the doubles, so lp_solve reports a point on the
    // boundary, and only the exact test of the rows keeps it from being an
    // answer 1.
    struct Case {
        const char *name;
        bool integer;
        RowDef pin;
        RowDef boundary;
    };
    const char *big = "1000000000000000";  // 10^15
    const char *third = "-1000000000000000/3";
    const char *huge = "-100000000000000000";  // -10^17
    const Case cases[] = {
        {"real 3x = 1, 10^15 x < 10^15/3", false, {{{1, "3"}}, "-1", MS_EQ}, {{{1, big}}, third, MS_LT}},
        {"real 3x = 1, 10^15 x > 10^15/3", false, {{{1, "3"}}, "-1", MS_EQ}, {{{1, big}}, third, MS_GT}},
        {"real 3x = 1, 10^15 x != 10^15/3", false, {{{1, "3"}}, "-1", MS_EQ}, {{{1, big}}, third, MS_NE}},
        {"integer x = 10^17, x < 10^17", true, {{{1, "1"}}, huge, MS_EQ}, {{{1, "1"}}, huge, MS_LT}},
        {"integer x = 10^17, x != 10^17", true, {{{1, "1"}}, huge, MS_EQ}, {{{1, "1"}}, huge, MS_NE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintStorage *s = msx_create();
        if (c.integer) msx_mark_integer(s, 1);
        LpWrapper *w = lpw_create(s);
        lpw_set_verbosity(w, 1);
        lpw_push(w, add_row(s, c.pin));
        int boundary = add_row(s, c.boundary);
        lpw_push(w, boundary);
        EXPECT_EQ(lpw_is_satisfiable(w), 2);
        EXPECT_NE(capture.take().find("LP: c" + std::to_string(boundary) + " does not hold exactly at the point.\n"),
                  std::string::npos);
        lpw_destroy(w);
        msx_destroy(s);
    }
}

TEST_F(LpTest, AfterAPopTheNextCheckSolvesAFreshlyBuiltModel) {
    start({1});
    lpw_set_verbosity(lp, 1);
    push({{1, "1"}}, "-1", MS_GE);  // x >= 1
    push({{1, "1"}}, "0", MS_LE);   // x <= 0
    EXPECT_EQ(lpw_is_satisfiable(lp), 0);
    lpw_pop(lp);
    EXPECT_EQ(lpw_is_satisfiable(lp), 1);
    EXPECT_NEAR(lpw_value(lp, 1), 1, 1e-9);
    std::string out = capture.take();
    size_t pop = out.find("LP: Popping c2.\nLP: Clearing lp.\n");
    ASSERT_NE(pop, std::string::npos) << out;
    // The remaining row moves into the new model again.
    EXPECT_NE(out.find("LP: Moving c1 into lp.\n", pop), std::string::npos) << out;
    EXPECT_EQ(lp->moved, 3);
    EXPECT_EQ(lp->popped, 1);
}

TEST_F(LpTest, NewVariablesAddColumnsAndIntegerColumnsAreMarked) {
    start({3});
    lpw_set_verbosity(lp, 1);
    push({{3, "1"}}, "-2", MS_EQ);
    EXPECT_EQ(lpw_is_satisfiable(lp), 1);
    EXPECT_NEAR(lpw_value(lp, 3), 2, 1e-9);
    std::string out = capture.take();
    EXPECT_NE(out.find("LP: Adding a variable to lp; total 2.\nLP: Adding a variable to lp; total 3.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("LP: Marking variables as integers.\nLP: Marking x3 as integer\n"), std::string::npos)
        << out;
}

// ---------------------------------------------------------------------------
// Disequalities

TEST_F(LpTest, PointTestToleranceIsEpsilonSquared) {
    // x is forced to the value; the disequality x != 0 is tested at the
    // point. Values farther from 0 than epsilon squared pass without any
    // solve for the disequality.
    struct Case {
        const char *value;
        double epsilon;
        bool passes;
    };
    const Case cases[] = {
        {"1/5", 0.01, true},     {"-1/5", 0.01, true}, {"1/20000", 0.01, false},
        {"1/20000", 0.001, true}, {"0", 0.01, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " with epsilon " + std::to_string(c.epsilon));
        ConstraintStorage *s = msx_create();
        LpWrapper *w = lpw_create(s);
        lpw_set_epsilon(w, c.epsilon);
        mpq_class minus = -rational(c.value);
        lpw_push(w, add_row(s, {{1, "1"}}, minus.get_str().c_str(), MS_EQ));
        lpw_push(w, add_row(s, {{1, "1"}}, "0", MS_NE));
        int answer = lpw_is_satisfiable(w);
        if (c.passes) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(w->diseq_solves, 0);
        } else {
            // The halves x >= epsilon and x <= -epsilon both fail, but only
            // by the shift of a real disequality: no refutation.
            EXPECT_EQ(answer, 2);
            EXPECT_GT(w->diseq_solves, 0);
        }
        lpw_destroy(w);
        msx_destroy(s);
    }
}

TEST_F(LpTest, DisequalityAgainstAForcedValueIsRefutedOverIntegers) {
    start({1});
    push({{1, "1"}}, "0", MS_LE);
    push({{1, "1"}}, "0", MS_GE);
    EXPECT_EQ(lpw_is_satisfiable(lp), 1);
    lpw_set_verbosity(lp, 1);
    int d = push({{1, "1"}}, "0", MS_NE);
    EXPECT_EQ(lpw_is_satisfiable(lp), 0);
    EXPECT_NE(capture.take().find("LP: status of disequality c" + std::to_string(d) + ": unsatisfiable.\n"),
              std::string::npos);
    // The values are those of the last feasible solve.
    EXPECT_EQ(lpw_value(lp, 1), 0.0);
}

TEST_F(LpTest, DisequalityAloneIsSatisfiedAwayFromZero) {
    for (bool integer : {true, false}) {
        SCOPED_TRACE(integer ? "integer" : "real");
        ConstraintStorage *s = msx_create();
        if (integer) msx_mark_integer(s, 1);
        LpWrapper *w = lpw_create(s);
        lpw_push(w, add_row(s, {{1, "1"}}, "0", MS_NE));
        EXPECT_EQ(lpw_is_satisfiable(w), 1);
        EXPECT_GT(std::fabs(lpw_value(w, 1)), 0.0001);
        lpw_destroy(w);
        msx_destroy(s);
    }
}

TEST_F(LpTest, BranchingOverDisequalitiesFindsTheFreeValueOrRefutesAll) {
    // -1 <= x <= 1 over the integers with x != 0, x != 1 and then x != -1.
    start({1});
    push({{1, "1"}}, "-1", MS_LE);
    push({{1, "1"}}, "1", MS_GE);
    push({{1, "1"}}, "0", MS_NE);
    push({{1, "1"}}, "-1", MS_NE);
    EXPECT_EQ(lpw_is_satisfiable(lp), 1);
    EXPECT_NEAR(lpw_value(lp, 1), -1, 1e-9);
    push({{1, "1"}}, "1", MS_NE);
    lpw_set_verbosity(lp, 1);
    EXPECT_EQ(lpw_is_satisfiable(lp), 0);
    std::string out = capture.take();
    EXPECT_NE(out.find("LP: Have to handle 3 disequalities.\n"), std::string::npos) << out;
    // Every half the check added is gone again or counted as implied.
    EXPECT_GE(lp->diseq_rows_added, lp->diseq_rows_removed);

    // The same over the reals: 0.5 satisfies everything.
    ConstraintStorage *s = msx_create();
    LpWrapper *w = lpw_create(s);
    lpw_push(w, add_row(s, {{1, "1"}}, "-1", MS_LE));
    lpw_push(w, add_row(s, {{1, "1"}}, "1", MS_GE));
    for (const char *k : {"0", "-1", "1"}) lpw_push(w, add_row(s, {{1, "1"}}, k, MS_NE));
    EXPECT_EQ(lpw_is_satisfiable(w), 1);
    double x = lpw_value(w, 1);
    EXPECT_LE(x, 1.0);
    EXPECT_GE(x, -1.0);
    for (double v : {0.0, 1.0, -1.0}) EXPECT_GT(std::fabs(x - v), 0.0001);
    lpw_destroy(w);
    msx_destroy(s);
}

TEST_F(LpTest, BranchingTracesBothSidesOfADisequality) {
    // Two integer variables in [0, 1] with x != y and x + y != 1: no point.
    start({1, 2});
    for (int v : {1, 2}) {
        push({{v, "1"}}, "0", MS_GE);
        push({{v, "1"}}, "-1", MS_LE);
    }
    push({{1, "1"}, {2, "-1"}}, "0", MS_NE);
    push({{1, "1"}, {2, "1"}}, "-1", MS_NE);
    lpw_set_verbosity(lp, 1);
    EXPECT_EQ(lpw_is_satisfiable(lp), 0);
    std::string out = capture.take();
    EXPECT_NE(out.find("both consistent.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LP: Branching on disequality c"), std::string::npos) << out;
    EXPECT_NE(out.find("checking < branch.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LP: Both branches of disequality c"), std::string::npos) << out;
}

// lp_solve may crash under a memory limit, and a crash loses what stdio
// still buffers: whatever was printed before a call into the library,
// traces between its calls included, is written out when the call begins.
TEST_F(LpTest, OutputPrintedBeforeACallIntoLpSolveIsWrittenOutFirst) {
    start({1, 2});
    lpw_set_verbosity(lp, 1);
    for (int v : {1, 2}) {
        push({{v, "1"}}, "0", MS_GE);
        push({{v, "1"}}, "-1", MS_LE);
    }
    push({{1, "1"}, {2, "-1"}}, "0", MS_NE);
    // Make, copy, grow (rows, a column), solve, shrink and free models.
    struct Step {
        const char *what;
        std::function<void()> step;
    } steps[] = {
        {"a check that branches", [&] { EXPECT_EQ(lpw_is_satisfiable(lp), 1); }},
        {"a check that adds a column", [&] {
             push({{1, "1"}, {2, "1"}, {3, "1"}}, "-1", MS_NE);
             EXPECT_EQ(lpw_is_satisfiable(lp), 1);
         }},
        {"a check of a rebuilt model", [&] {
             lpw_pop(lp);
             EXPECT_EQ(lpw_is_satisfiable(lp), 1);
         }},
    };
    for (const Step &s : steps) {
        std::fputs("printed before\n", msg_out);
        lp_fault::most_pending = 0;
        lp_fault::wrapped_calls = 0;
        s.step();
        EXPECT_GT(lp_fault::wrapped_calls, 0) << s.what;
        EXPECT_EQ(lp_fault::most_pending, 0u) << s.what;
    }
    std::fputs("printed before\n", msg_out);
    lp_fault::most_pending = 0;
    lpw_destroy(lp);
    lp = nullptr;
    EXPECT_EQ(__fpending(msg_out), 0u) << "the model was freed with output still buffered";
}

// ---------------------------------------------------------------------------
// Statistics

TEST_F(LpTest, StatisticsCountRowsAnswersAndSolves) {
    start({1});
    push({{1, "1"}}, "0", MS_LE);
    push({{1, "1"}}, "0", MS_GE);
    push({{1, "1"}}, "0", MS_NE);
    EXPECT_EQ(lpw_is_satisfiable(lp), 0);  // one stack solve, two for the halves
    lpw_pop(lp);
    EXPECT_EQ(lpw_is_satisfiable(lp), 1);  // one stack solve
    capture.take();
    lpw_statistics(lp);
    EXPECT_EQ(capture.take(),
              "BEGIN LPSOLVE STATISTICS\n"
              "Pushed constraints: 3 (6 into lp, of which 2 for !='s)\n"
              "Popped constraints: 1 (2 out of lp, of which 2 for !='s)\n"
              "Calls to is_satisfiable: 2 (sat: 1, unsat: 1)\n"
              "Calls to solve: 4 (including 2 for !='s)\n"
              "END LPSOLVE STATISTICS\n");
}

// ---------------------------------------------------------------------------
// Out of memory

// Whenever lp_solve reports that it could not allocate, the run ends with
// "Out of Memory" and status 1, as on every allocation failure. What
// lp_solve prints of its own ("alloc of N 'REAL' failed") goes to the error
// stream, before quennar's message, and never to standard output. For each
// lp_solve call whose failure the sub-solver checks, one check runs in a
// child with the allocations inside that call failing from the first on,
// then from the second on, and so on, until the check gets all it needs.
// lp_solve does not report every such failure: it may go on without the
// memory, or crash in its own code, which nothing outside it can prevent;
// those runs are not judged.
TEST_F(LpTest, LpSolveOutOfMemoryEndsTheRunAsEveryAllocationFailure) {
    struct Case {
        const char *name;
        lp_fault::Call call;
        int variables;  // 0: x1 + x2 <= 3, x1 >= 0, x2 >= 0, x1 != x2; else x_i >= 0 for each
        bool rebuild;   // the check rebuilds the model after a pop
    };
    // The model starts with one column, and lp_solve keeps room for about a
    // hundred rows and columns: 150 of each make it grow.
    const Case cases[] = {
        {"make_lp of a rebuilt model", lp_fault::MAKE_LP, 0, true},
        {"copy_lp of the model for each solve", lp_fault::COPY_LP, 0, false},
        {"solve", lp_fault::SOLVE, 0, false},
        {"add_constraintex of 150 rows", lp_fault::ADD_CONSTRAINTEX, 150, false},
        {"add_columnex of 149 columns", lp_fault::ADD_COLUMNEX, 150, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintStorage *s = msx_create();
        LpWrapper *w = lpw_create(s);
        int last = 0;
        if (c.variables == 0) {
            msx_mark_integer(s, 1);
            msx_mark_integer(s, 2);
            lpw_push(w, add_row(s, {{1, "1"}, {2, "1"}}, "-3", MS_LE));
            lpw_push(w, add_row(s, {{1, "1"}}, "0", MS_GE));
            lpw_push(w, add_row(s, {{2, "1"}}, "0", MS_GE));
            lpw_push(w, last = add_row(s, {{1, "1"}, {2, "-1"}}, "0", MS_NE));
        } else {
            for (int i = 1; i <= c.variables; i++) lpw_push(w, last = add_row(s, {{i, "1"}}, "0", MS_GE));
        }
        if (c.rebuild) {
            ASSERT_EQ(lpw_is_satisfiable(w), 1);
            lpw_pop(w);
            lpw_push(w, last);
        }
        bool reported = false;
        bool messages_seen = false;
        for (long k = 0;; k++) {
            ChildResult r = run_fatal_in_child([&] {
                // A crash inside lp_solve ends the child at once, without a
                // core file or a sanitizer's report.
                rlimit no_core{0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                std::signal(SIGSEGV, SIG_DFL);
                std::signal(SIGBUS, SIG_DFL);
                msg_program = "quennar";
                lp_fault::target = c.call;
                lp_fault::budget = k;
                int answer = lpw_is_satisfiable(w);
                lp_fault::target = lp_fault::NONE;
                std::printf("answer %d after %d calls; %s\n", answer, lp_fault::calls,
                            lp_fault::any_failed ? "an allocation failed" : "no allocation failed");
            });
            SCOPED_TRACE("allocations that succeed: " + std::to_string(k));
            ASSERT_FALSE(r.timed_out);
            // lp_solve's own messages go to the error stream, never to
            // standard output, which holds only this test's lines.
            for (const std::string &line : lines_of(r.out))
                EXPECT_TRUE(line.rfind("lp_solve reported the failure", 0) == 0 ||
                            line.rfind("lp_solve went on after a failed allocation", 0) == 0 ||
                            line.rfind("answer ", 0) == 0)
                    << "on standard output: " << line;
            if (r.err.find("alloc of ") != std::string::npos) messages_seen = true;
            if (r.out.find("lp_solve reported the failure\n") != std::string::npos) {
                reported = true;
                EXPECT_EQ(r.exit_code, 1) << r.out;
                // lp_solve's messages, if any, then quennar's own.
                std::vector<std::string> err = lines_of(r.err);
                ASSERT_FALSE(err.empty());
                EXPECT_EQ(err.back(), "quennar: Out of Memory");
                for (size_t i = 0; i + 1 < err.size(); i++)
                    EXPECT_EQ(err[i].rfind("quennar", 0), std::string::npos) << err[i];
            }
            if (r.exit_code == 0 && r.out.find("no allocation failed") != std::string::npos) {
                EXPECT_NE(r.out.find("answer 1 "), std::string::npos) << r.out;
                EXPECT_EQ(r.out.find("after 0 calls"), std::string::npos) << r.out;
                break;
            }
        }
        EXPECT_TRUE(reported) << "lp_solve never reported an allocation failure";
        EXPECT_TRUE(messages_seen) << "lp_solve printed no message on the error stream";
        lpw_destroy(w);
        msx_destroy(s);
    }
}

}  // namespace
