// The quantifier-elimination adapter: levels, variables, the script it hands
// to qepcad, the checks and the witness values.
#include "arith/qe_solver_c.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>

#include "../support/capture.h"
#include "../support/child.h"
#include "arith/qe_program.h"
#include "util/msg.h"

namespace {

// Shorthands for a variable, an integer constant and the product of two polynomials.
solverpol x(int i) { return solverpol_variable(i); }
solverpol c(int a) { return solverpol_constant(a); }
solverpol mul(const solverpol &a, const solverpol &b) { return solverpol_product(a, b); }

// Each test works on a fresh solver object; it is deleted before solvercls_exit, the reverse of
// the order SetUp made them in.
struct QeSolverTest : ::testing::Test {
    solvercls s = nullptr;
    void SetUp() override {
        // Sets the prefix of every message, as in the 'quennar: ' head that
        // MisuseIsAnInternalError expects.
        msg_program = "quennar";
        solvercls_init();
        s = solvercls_new();
    }
    void TearDown() override {
        solvercls_delete(s);
        solvercls_exit();
    }
};

// Negating gives the complementary comparison (< to >=), mirroring the one that holds with the
// sides swapped (< to >); codes outside the six print ? and map to 0 both ways.
TEST_F(QeSolverTest, ComparisonTables) {
    struct Case {
        solvercmp c;
        const char *text;
        solvercmp negated, mirrored;
    } cases[] = {
        {SOLVERCMP_LT, "<", SOLVERCMP_GE, SOLVERCMP_GT}, {SOLVERCMP_EQ, "=", SOLVERCMP_NE, SOLVERCMP_EQ},
        {SOLVERCMP_LE, "<=", SOLVERCMP_GT, SOLVERCMP_GE}, {SOLVERCMP_GT, ">", SOLVERCMP_LE, SOLVERCMP_LT},
        {SOLVERCMP_NE, "!=", SOLVERCMP_EQ, SOLVERCMP_NE}, {SOLVERCMP_GE, ">=", SOLVERCMP_LT, SOLVERCMP_LE},
        {0, "?", 0, 0},                                   {7, "?", 0, 0},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(msg_output_of([&] { solvercmp_print(k.c); }), k.text);
        EXPECT_EQ(solvercmp_negate(k.c), k.negated) << k.text;
        EXPECT_EQ(solvercmp_mirror(k.c), k.mirrored) << k.text;
    }
}

// With no constraints the answer is decided without starting the program, and every witness value
// reads 0.0.
TEST_F(QeSolverTest, NoConstraintsAnswersTrueWithoutARun) {
    long runs = qe_run_count();
    EXPECT_EQ(solvercls_is_satisfiable(s), 1);
    EXPECT_EQ(qe_run_count(), runs);
    EXPECT_EQ(solvercls_get_variable_value(s, 1), 0.0);
    EXPECT_EQ(solvercls_get_variable_value(s, 4), 0.0);  // raises the variable count
    // Reading x4 lifted the count from its starting 1 to 4.
    EXPECT_EQ(s->number_of_variables(), 4);
}

// Each constraint is written as left minus right compared with 0, with != as /=, newest first and
// joined by /\; every variable is existentially quantified, and a witness list is asked for after
// each of the first four go commands.
TEST_F(QeSolverTest, ScriptHandsTheConjunctionToTheProgram) {
    // x*y > 1 is stored as -x*y + 1 < 0.
    solvercls_add_constraint(s, solverpol_difference(c(1), mul(x(1), x(2))), SOLVERCMP_LT, solverpol_zero());
    solvercls_add_constraint(s, x(1), SOLVERCMP_NE, c(3));
    EXPECT_EQ(s->script(),
              "[quennar]\n(x1,x2)\n0\n(Ex1)(Ex2)[x1 - 3 /= 0\n/\\ -x1 x2 + 1 < 0].\n"
              "approx-precision 40\n"
              "go\nd-witness-list\ngo\nd-witness-list\ngo\nd-witness-list\ngo\nd-witness-list\ngo\nquit\n");
}

// Constraints are added and popped in turn, so each check sees only the ones named in its comment.
TEST_F(QeSolverTest, ChecksAndWitnesses) {
    // x1^2 < 0 is false.
    solvercls_add_constraint(s, mul(x(1), x(1)), SOLVERCMP_LT, solverpol_zero());
    EXPECT_EQ(solvercls_is_satisfiable(s), 0);
    EXPECT_FALSE(s->has_solution());
    // pop_constraints drops the most recent constraints, here the unsatisfiable one, so the next
    // case starts empty.
    s->pop_constraints(1);

    // x1^2 = 2 is true at +-sqrt(2); asking again gives the same answer.
    solvercls_add_constraint(s, mul(x(1), x(1)), SOLVERCMP_EQ, c(2));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(solvercls_is_satisfiable(s), 1);
        // Either root may come back, so only the magnitude is checked.
        EXPECT_NEAR(std::fabs(solvercls_get_variable_value(s, 1)), 1.41421356, 1e-7);
    }
    s->pop_constraints(1);

    // x*y > 1, x + y < 3, x - y > 1/2 (as 2x - 2y > 1): the witness satisfies all three.
    solvercls_add_constraint(s, mul(x(1), x(2)), SOLVERCMP_GT, c(1));
    solvercls_add_constraint(s, solverpol_sum(x(1), x(2)), SOLVERCMP_LT, c(3));
    solvercls_add_constraint(s, solverpol_difference(mul(c(2), x(1)), mul(c(2), x(2))), SOLVERCMP_GT, c(1));
    ASSERT_EQ(solvercls_is_satisfiable(s), 1);
    double a = solvercls_get_variable_value(s, 1), b = solvercls_get_variable_value(s, 2);
    EXPECT_GT(a * b, 1);
    EXPECT_LT(a + b, 3);
    EXPECT_GT(2 * a - 2 * b, 1);

    // Unused variables read 0.0 in the witness.
    s->pop_constraints(3);
    solvercls_add_constraint(s, solverpol_monomial(1, 3, 1), SOLVERCMP_GE, c(5));
    ASSERT_EQ(solvercls_is_satisfiable(s), 1);
    EXPECT_GE(solvercls_get_variable_value(s, 3), 5.0);
    EXPECT_EQ(solvercls_get_variable_value(s, 1), 0.0);
}

// push returns the new level and add_constraint the number of constraints held; backtracking to
// level 1 drops every constraint added since the push that returned 1, across level 2 as well,
// leaving only x1 > 0.
TEST_F(QeSolverTest, LevelsRestoreTheEarlierConstraints) {
    solvercls_add_constraint(s, x(1), SOLVERCMP_GT, c(0));
    std::string before = s->script();
    int L = solvercls_push(s);
    EXPECT_EQ(L, 1);
    solvercls_add_constraint(s, x(1), SOLVERCMP_LT, c(-1));
    EXPECT_EQ(solvercls_add_constraint(s, x(2), SOLVERCMP_EQ, c(1)), 3);
    EXPECT_EQ(solvercls_push(s), 2);
    solvercls_add_constraint(s, x(2), SOLVERCMP_EQ, c(2));
    solvercls_backtrack(s, L);
    EXPECT_EQ(s->constraint_count(), 1);
    // The variable count never shrinks: x2 stays.
    EXPECT_NE(s->script(), before);
    EXPECT_EQ(msg_output_of([&] { solvercls_print_constraints(s); }), "x1 > 0\n");
    int conflict[2] = {-1, -1};
    solvercls_conflict_set(s, conflict);
    EXPECT_EQ(conflict[0], 1);
    EXPECT_EQ(conflict[1], 0);
    EXPECT_EQ(solvercls_is_satisfiable(s), 1);
}

// A fresh solver counts one variable; a constraint on x3 raises it to 3 and the script quantifies
// all three.
TEST_F(QeSolverTest, ConstraintOverX3RaisesTheVariables) {
    EXPECT_EQ(s->number_of_variables(), 1);
    solvercls_add_constraint(s, solverpol_monomial(1, 3, 2), SOLVERCMP_LE, c(4));
    EXPECT_EQ(s->number_of_variables(), 3);
    EXPECT_NE(s->script().find("(x1,x2,x3)\n0\n(Ex1)(Ex2)(Ex3)[x3^2 - 4 <= 0]"), std::string::npos);
    // A chosen name changes only the printed constraints and model; the script keeps x2.
    solvercls_set_variable_name(s, 2, "y");
    solvercls_add_constraint(s, solverpol_product(x(2), x(3)), SOLVERCMP_GE, c(1));
    EXPECT_EQ(msg_output_of([&] { solvercls_print_constraints(s); }), "x3^2 - 4 <= 0\ny x3 - 1 >= 0\n");
    // The script keeps the generated names.
    EXPECT_NE(s->script().find("x2 x3 - 1 >= 0"), std::string::npos);
    ASSERT_EQ(solvercls_is_satisfiable(s), 1);
    std::string model = msg_output_of([&] { solvercls_print_model(s); });
    EXPECT_EQ(model.substr(0, 5), "x1 = ");
    EXPECT_NE(model.find("\ny = "), std::string::npos);
}

// Each misuse ends the process with status 5 and a message naming module and line, so it runs in a
// child and only the head and the message tail are compared, leaving the line number free.
TEST_F(QeSolverTest, MisuseIsAnInternalError) {
    struct Case {
        std::function<void(solvercls)> misuse;
        const char *module, *message;
    } cases[] = {
        {[](solvercls h) { solvercls_add_constraint(h, x(1), 7, c(0)); }, "arith/qe_solver_c.cpp",
         "Invalid comparison operator 7"},
        {[](solvercls h) { solvercls_get_variable_value(h, 1); }, "arith/qe_solver.cpp", "no solution to read x1 from"},
        {[](solvercls h) { solvercls_backtrack(h, 1); }, "arith/qe_solver.cpp", "backtrack to level 1 of 0"},
        {[](solvercls) { solverpol_monomial(1, 1, -1); }, "arith/qe_solver_c.cpp", "negative exponent -1"},
    };
    for (const Case &k : cases) {
        ChildResult r = run_in_child([&] { k.misuse(s); });
        EXPECT_EQ(r.exit_code, 5);
        // "quennar: <module>:<line>: <message>"
        std::string head = std::string("quennar: ") + k.module + ":";
        std::string tail = std::string(": ") + k.message + "\n";
        EXPECT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
        ASSERT_GE(r.err.size(), tail.size());
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    }
}

}  // namespace
