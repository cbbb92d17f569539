// The nonlinear sub-solver: translation of rows (and its trace lines), the
// row stack, checks through qepcad and the witness values.
#include "arith/nl_solver.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

#include "../support/capture.h"
#include "../support/child.h"
#include "arith_fixture.h"
#include "util/msg.h"

namespace {

// Each test gets its own store and sub-solver, and output_level is read when the fixture is built,
// before SetUp, so TearDown can restore it after a test that lowers it.
struct NlSolverTest : ::testing::Test {
    ConstraintStorage *store = msx_create();
    QpWrapper *qp = nullptr;
    MsgCapture capture;
    unsigned saved_level = output_level;
    void SetUp() override {
        msg_program = "quennar";
        qp = qpw_create(store);
    }
    void TearDown() override {
        // The sub-solver is destroyed before the store it was created over.
        qpw_destroy(qp);
        msx_destroy(store);
        output_level = saved_level;
    }
    // Adds a row to the store and returns its index, which qpw_push takes.
    int row(const P &lhs, int rel, const P &rhs) { return msx_add(store, lhs.p, rel, rhs.p); }
};

TEST_F(NlSolverTest, TranslationLinesPrintOnceAtOutputLevelZero) {
    output_level = 0;
    int r = row(x(1) * x(2), MS_GT, rat("1"));  // stored as -x1*x2 + 1 < 0
    qpw_push(qp, r);
    ASSERT_EQ(qpw_is_satisfiable(qp), 1);
    // The "Computing" line shows the stored left-hand side in polynomial order, 1+-1*x1x2, and the
    // "Computed" line shows the translated row.
    EXPECT_EQ(capture.take(),
              "QP: Computing constraint c1: 1+-1*x1x2\n"
              "QP: Computed constraint c1: -x1 x2 + 1 < 0.\n");
    // The relation is strict, so the witness product must be above 1, not equal to it.
    EXPECT_GT(qpw_value(qp, 1) * qpw_value(qp, 2), 1.0);
    // A second check translates nothing again and answers the same.
    ASSERT_EQ(qpw_is_satisfiable(qp), 1);
    // The second check prints nothing, which shows the translation of c1 is kept from the first
    // check.
    EXPECT_EQ(capture.take(), "");
}

TEST_F(NlSolverTest, RationalCoefficientsKeepTheirMeaning) {
    // 0.5*x^2 > 1 with -1 < x < 1 has no solution; 0.5*x^2 > 1/3 with the
    // same bounds has.
    int half = row(rat("1/2") * x(1) * x(1), MS_GT, rat("1"));
    int third = row(rat("1/2") * x(1) * x(1), MS_GT, rat("1/3"));
    int below = row(x(1), MS_LT, rat("1"));
    int above = row(x(1), MS_GT, rat("-1"));
    qpw_push(qp, below);
    qpw_push(qp, above);
    qpw_push(qp, half);
    EXPECT_EQ(qpw_is_satisfiable(qp), 0);
    // The pop removes only the last push (half), leaving the two bounds on the stack.
    qpw_pop(qp);
    qpw_push(qp, third);
    ASSERT_EQ(qpw_is_satisfiable(qp), 1);
    double v = qpw_value(qp, 1);
    EXPECT_GT(0.5 * v * v, 1.0 / 3.0);
    EXPECT_LT(std::fabs(v), 1.0);
    std::string out = capture.take();
    // Rows are named by store index, not push order: half is c1, because 1/2 x^2 > 1 becomes -1/2
    // x1^2 + 1 < 0 and then, scaled by 2, -x1^2 + 2 < 0.
    EXPECT_NE(out.find("QP: Computed constraint c1: -x1^2 + 2 < 0.\n"), std::string::npos) << out;
    // third is c2: -1/2 x1^2 + 1/3 < 0, scaled by 6, gives -3 x1^2 + 2 < 0.
    EXPECT_NE(out.find("QP: Computed constraint c2: -3 x1^2 + 2 < 0.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("QP: Computed constraint c3: x1 - 1 < 0.\n"), std::string::npos) << out;
}

TEST_F(NlSolverTest, TranslationScalesByTheCommonDenominator) {
    // 5/6*x1*x2^2*x3 - 1/4*x1^3 + 4 >= 0 is stored as its negation <= 0.
    P lhs = rat("5/6") * x(1) * x(2) * x(2) * x(3);
    P cube = rat("-1/4") * x(1) * x(1) * x(1);
    P sum;
    poly_add(sum.p, lhs.p, cube.p);
    qpw_push(qp, row(sum, MS_GE, rat("-4")));
    P diff;
    poly_sub(diff.p, x(1).p, x(2).p);
    qpw_push(qp, row(diff, MS_NE, rat("7")));
    ASSERT_EQ(qpw_is_satisfiable(qp), 1);
    std::string out = capture.take();
    // Negated, the row is -5/6 x1x2^2x3 + 1/4 x1^3 - 4 <= 0, and the common denominator 12 turns
    // it into -10, 3 and -48.
    EXPECT_NE(out.find("QP: Computed constraint c1: -10 x1 x2^2 x3 + 3 x1^3 - 48 <= 0.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("QP: Computed constraint c2: -x2 + x1 - 7 != 0.\n"), std::string::npos) << out;
    double v[4] = {0, qpw_value(qp, 1), qpw_value(qp, 2), qpw_value(qp, 3)};
    // The witness is made of doubles, so the original row is checked with a small tolerance.
    EXPECT_GE(5.0 / 6 * v[1] * v[2] * v[2] * v[3] - v[1] * v[1] * v[1] / 4 + 4, -1e-9);
    EXPECT_NE(v[1] - v[2], 7.0);
}

TEST_F(NlSolverTest, StackFollowsPushesAndPops) {
    int impossible = row(x(1) * x(1), MS_LT, rat("0"));
    int root = row(x(1) * x(1), MS_EQ, rat("2"));
    qpw_push(qp, impossible);
    // x^2 < 0 has no real solution, and asking twice gives the same answer.
    EXPECT_EQ(qpw_is_satisfiable(qp), 0);
    EXPECT_EQ(qpw_is_satisfiable(qp), 0);
    qpw_pop(qp);
    qpw_push(qp, root);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(qpw_is_satisfiable(qp), 1);
        // x^2 = 2 may be met by either root, so only the absolute value is compared with sqrt 2.
        EXPECT_NEAR(std::fabs(qpw_value(qp, 1)), 1.41421356, 1e-7);
    }
    // Variables beyond the rows read 0.0.
    EXPECT_EQ(qpw_value(qp, 5), 0.0);
    qpw_pop(qp);
    // The stack is empty after the pop above, so a second pop ends the process with exit code 5;
    // it runs in a child so the test process survives.
    ChildResult r = run_in_child([&] { qpw_pop(qp); });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.err.find("pop from an empty row stack"), std::string::npos) << r.err;
}

TEST_F(NlSolverTest, VerboseTraceAndGrowingTables) {
    qpw_set_verbosity(qp, 1);
    // Rows past the first 1024 grow the translation table; more than a
    // hundred rows fit on the stack.
    for (int i = 1; i <= 1100; ++i) row(x(1), MS_GT, rat(std::to_string(-i).c_str()));
    int last = row(x(1) * x(1), MS_LE, rat("9"));
    // Discards whatever the 1101 row additions printed.
    capture.take();
    qpw_push(qp, last);
    // Pushes rows 1099 down to 980, and row 980 (x1 > -980) is the tightest of them, which is why
    // the witness must be above -980.
    for (int i = 1; i <= 120; ++i) qpw_push(qp, 1100 - i);
    ASSERT_EQ(qpw_is_satisfiable(qp), 1);
    double v = qpw_value(qp, 1);
    EXPECT_LE(v * v, 9.0);
    EXPECT_GT(v, -980.0);
    std::string out = capture.take();
    // The first trace line is the push of the last row, c1101.
    EXPECT_EQ(out.substr(0, 29), "QP: Pushing constraint c1101.");
    EXPECT_NE(out.find("QP: Checking satisfiability.\nQP: Growing translation table\n"), std::string::npos);
    qpw_pop(qp);
    EXPECT_EQ(capture.take(), "QP: Popping constraint.\n");
    qpw_set_verbosity(qp, 0);
    // With verbosity back at 0, a pop prints nothing.
    qpw_pop(qp);
    EXPECT_EQ(capture.take(), "");
}

TEST_F(NlSolverTest, SubSolversShareTheAdapterLibrary) {
    QpWrapper *second = qpw_create(store);
    int r = row(x(2) * x(2) * x(2), MS_EQ, rat("-8"));
    qpw_push(second, r);
    // Destroying one sub-solver must leave another one over the same store usable.
    qpw_destroy(qp);
    qp = nullptr;
    ASSERT_EQ(qpw_is_satisfiable(second), 1);
    EXPECT_NEAR(qpw_value(second, 2), -2.0, 1e-12);
    // TearDown destroys qp, so it now holds the second sub-solver.
    qp = second;
}

}  // namespace
