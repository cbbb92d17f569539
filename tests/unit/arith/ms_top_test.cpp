// The layered math solver over the real sub-solvers: configuration errors,
// the order of consultation, the answers 0, 1 and 2, conflict sets, values,
// early checks with the result cache, pops, statistics and traces.
#include "arith/ms_top.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../support/capture.h"
#include "../support/child.h"
#include "arith_fixture.h"
#include "arith_core/polynomial.h"
#include "arith/lp_wrapper.h"
#include "arith/omega_wrapper.h"
#include "simplex/cw_solver.h"
#include "util/msg.h"

namespace {

// Adds the row x_a * x_b + constant REL 0.
int add_product_row(ConstraintStorage *store, int a, int b, const char *constant, int relation) {
    Polynomial *p = poly_new(), *y = poly_new(), *c = poly_new(), *zero = poly_new();
    poly_set_variable(p, a);
    poly_set_variable(y, b);
    EXPECT_TRUE(poly_mul(p, p, y));
    poly_set_rational(c, mpq_class(constant));
    poly_add(p, p, c);
    int row = msx_add(store, p, relation, zero);
    poly_free(p);
    poly_free(y);
    poly_free(c);
    poly_free(zero);
    return row;
}

// The value of a stored row's polynomial at a point given as doubles
// (index i is x_i), computed exactly from the doubles.
mpq_class row_value(const ConstraintStorage *store, int row, const std::vector<double> &x) {
    mpq_class sum = 0;
    for (const Monomial &m : msx_polynomial(store, row)->monomials()) {
        mpq_class t = m.coef;
        for (const MonoPower &f : m.powers)
            for (int e = 0; e < f.exp; ++e) t *= mpq_class(f.var < (int)x.size() ? x[(std::size_t)f.var] : 0.0);
        sum += t;
    }
    return sum;
}

// Whether the row holds at the point, within `tol` for doubles that only
// approximate the exact point.
bool holds(const ConstraintStorage *store, int row, const std::vector<double> &x, double tol) {
    double v = row_value(store, row, x).get_d();
    switch (msx_relation(store, row)) {
    case MS_LT: return v < tol;
    case MS_LE: return v <= tol;
    case MS_EQ: return std::fabs(v) <= tol;
    case MS_NE: return std::fabs(v) > 1e-9;
    default: return false;
    }
}

struct MsTop : ::testing::Test {
    MsTopLevel *top = nullptr;
    MsgCapture capture;
    unsigned saved_level = output_level;

    void SetUp() override { msg_program = "quennar"; }
    void TearDown() override {
        ms_top_destroy(top);
        output_level = saved_level;
    }
    // Makes the solver and marks the listed variables integer.
    void start(MsFlags flags, std::vector<int> integers = {}) {
        top = ms_top_create(flags);
        for (int i : integers) ms_top_mark_integer(top, i);
    }
    int row(const Terms &terms, const char *constant, int relation) {
        return add_row(top->store, terms, constant, relation);
    }
    int push(const Terms &terms, const char *constant, int relation) {
        int r = row(terms, constant, relation);
        ms_top_add(top, r);
        return r;
    }
    std::vector<double> values(int n) {
        std::vector<double> x((std::size_t)n + 1, 0.0);
        for (int i = 1; i <= n; ++i) x[(std::size_t)i] = ms_top_value(top, i);
        return x;
    }
    // Every stacked row holds at the values of the last check.
    void expect_values_satisfy_stack(double tol = 1e-9) {
        std::vector<double> x = values(msx_variable_count(top->store));
        for (int r : ms_top_stack(top))
            EXPECT_TRUE(holds(top->store, r, x, tol)) << "row c" << r << " fails at the values";
    }
    std::vector<int> conflict() {
        std::vector<int> rows;
        ms_top_conflict_set(top, rows);
        return rows;
    }
};

// ---------------------------------------------------------------------------
// Configuration

TEST_F(MsTop, ConfigurationErrorsEndTheRunWithStatus255) {
    struct Case {
        const char *name;
        MsFlags flags;
        std::function<void(MsTopLevel *)> body;
        const char *message;
    };
    auto mixed_row = [](MsTopLevel *t) {
        ms_top_mark_integer(t, 1);
        ms_top_add(t, add_row(t->store, {{1, "1"}, {2, "-1"}}, "0", MS_LE));
    };
    const Case cases[] = {
        {"all-int with all-real", MS_CW | MS_ALL_INT | MS_ALL_REAL, nullptr,
         "Cannot enable both -all_int and -all_real"},
        {"random access without the simplex", MS_LP | MS_CW_RA, nullptr, "Option -cw_ra needs Cassowary"},
        {"integer handler without the simplex", MS_BF | MS_CW_INT, nullptr, "Option -cw_int needs Cassowary"},
        {"mixed row without LP, simplex on", MS_CW, mixed_row,
         "Nothing available to handle mixed integer/real linear constraints"},
        {"mixed row without LP, BF and OO on", MS_BF | MS_OO, mixed_row,
         "Nothing available to handle mixed integer/real linear constraints"},
        {"BF alone and a row 2x <= 1", MS_BF,
         [](MsTopLevel *t) {
             ms_top_add(t, add_row(t->store, {{1, "2"}}, "-1", MS_LE));
             ms_top_is_satisfiable(t);
         },
         "Satisfiable result from bf and cw/lp/oo/qp disabled."},
        {"a non-linear row without QP", MS_LP,
         [](MsTopLevel *t) {
             ms_top_add(t, add_product_row(t->store, 1, 2, "-1", MS_GT));
             ms_top_is_satisfiable(t);
         },
         "Non-linear solver not enabled"},
        {"the same through a complete early check", MS_LP | MS_EP_FULL,
         [](MsTopLevel *t) {
             ms_top_add(t, add_product_row(t->store, 1, 2, "-1", MS_GT));
             ms_top_is_maybe_satisfiable(t);
         },
         "Non-linear solver not enabled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_fatal_in_child([&] {
            MsTopLevel *t = ms_top_create(c.flags);
            if (c.body) c.body(t);
            std::printf("returned\n");
        });
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(r.err, std::string("mathsolver error: ") + c.message + "\n");
        EXPECT_EQ(r.out.find("returned"), std::string::npos);
    }
}

TEST_F(MsTop, NoSubSolverBitMeansSimplexAndLinearProgramming) {
    start(MS_HASH);
    EXPECT_EQ(top->flags & MS_SUBSOLVERS, MS_CW | MS_LP);
    EXPECT_NE(top->cw, nullptr);
    EXPECT_NE(top->lp, nullptr);
    EXPECT_EQ(top->bf, nullptr);
    EXPECT_EQ(top->oo, nullptr);
    EXPECT_EQ(top->qp, nullptr);
}

TEST_F(MsTop, AllIntegerAndAllRealSwitchesReachTheStore) {
    start(MS_LP | MS_ALL_INT);
    EXPECT_TRUE(msx_is_integer_variable(top->store, 7));
    ms_top_destroy(top);
    start(MS_LP | MS_ALL_REAL, {1});
    EXPECT_FALSE(msx_is_integer_variable(top->store, 1));
}

TEST_F(MsTop, EarlyCheckReachingANonLinearRowIsNoError) {
    start(MS_CW | MS_LP);
    ms_top_add(top, add_product_row(top->store, 1, 2, "-1", MS_GT));
    EXPECT_NE(ms_top_is_maybe_satisfiable(top), 0);
}

// ---------------------------------------------------------------------------
// Checks, conflicts and values

TEST_F(MsTop, EmptyStackIsConsistentAndEveryValueReadsOne) {
    start(MS_LP);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_EMPTY);
    EXPECT_EQ(ms_top_value(top, 1), 1.0);
    EXPECT_EQ(ms_top_value(top, 5), 1.0);
}

TEST_F(MsTop, LinearProgrammingAloneDecidesLinearRows) {
    start(MS_LP);
    int c1 = push({{1, "1"}, {2, "1"}}, "-4", MS_LE);  // x + y <= 4
    int c2 = push({{1, "-1"}}, "1", MS_LE);            // x >= 1
    int c3 = push({{2, "-1"}}, "2", MS_LE);            // y >= 2
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_LP);
    expect_values_satisfy_stack(1e-9);
    int c4 = push({{1, "-1"}, {2, "-1"}}, "5", MS_LE);  // x + y >= 5
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    // Linear programming's "infeasible" is confirmed by the simplex kept as
    // the last resort, which names the rows it needs.
    EXPECT_EQ(top->unsat_decider, MS_CW_EXACT);
    EXPECT_EQ(conflict(), (std::vector<int>{c1, c4}));
    EXPECT_EQ(top->lp->unsat, 1);
    (void)c2;
    (void)c3;
    ms_top_pop(top, 1);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
}

TEST_F(MsTop, DifferenceLogicConflictIsItsCycle) {
    start(MS_BF);
    push({{3, "1"}}, "-10", MS_LE);                    // c1: z <= 10, not on the cycle
    int c2 = push({{1, "1"}, {2, "-1"}}, "1", MS_LE);  // x - y <= -1
    push({{2, "1"}}, "-5", MS_LE);                     // c3: y <= 5
    int c4 = push({{2, "1"}, {1, "-1"}}, "1", MS_LE);  // y - x <= -1
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_BF);
    std::vector<int> rows = conflict();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::vector<int>({std::min(rows[0], rows[1]), std::max(rows[0], rows[1])}),
              (std::vector<int>{c2, c4}));
    // The array form ends with 0.
    std::vector<int> buffer((std::size_t)ms_top_count(top) + 1, -1);
    ms_top_conflict_set(top, buffer.data());
    EXPECT_EQ(buffer[2], 0);
    ms_top_pop(top, 1);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_BF);
    expect_values_satisfy_stack();
}

TEST_F(MsTop, ValueComesBackAsTheDecidingSubSolverGivesIt) {
    start(MS_BF);
    push({{1, "1"}}, "-1/10", MS_EQ);  // x = 1/10
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(ms_top_value(top, 1), 0.1);
    EXPECT_EQ(ms_top_value(top, 0), 0.0);
    EXPECT_EQ(ms_top_value(top, 9), 0.0);  // in no row
}

// A sub-solver that cannot decide (answer 2) never makes the stack
// inconsistent, and its last point is not read for values. Nor does an
// "infeasible" of linear programming that no exact sub-solver confirms.
TEST_F(MsTop, UndecidedLinearProgrammingIsNeverInconsistent) {
    // Real 0 < x < 1/200: linear programming shifts strict rows by 0.01 and
    // cannot tell; the simplex kept as the last resort decides.
    start(MS_LP);
    push({{1, "-1"}}, "0", MS_LT);
    push({{1, "1"}}, "-1/200", MS_LT);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_CW_EXACT);
    EXPECT_EQ(top->lp->sat + top->lp->unsat, 0);  // its undecided answer counts in neither
    expect_values_satisfy_stack();
    EXPECT_NE(ms_top_is_maybe_satisfiable(top), 0);
    ms_top_destroy(top);

    // With difference logic the stack is decided exactly; the undecided
    // answer that follows leaves the answer and the values with BF.
    start(MS_BF | MS_LP);
    push({{1, "-1"}}, "0", MS_LT);
    push({{1, "1"}}, "-1/200", MS_LT);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_BF);
    double x = ms_top_value(top, 1);
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 0.005);
    ms_top_destroy(top);

    // x = 2r with 4r = 1, x integer, r real: infeasible, but only linear
    // programming sees it, and nothing exact confirms a refutation that
    // rests on a row mixing integer and real variables.
    for (MsFlags flags : {(MsFlags)MS_LP, (MsFlags)0}) {
        start(flags, {1});
        push({{1, "1"}, {2, "-2"}}, "0", MS_EQ);
        push({{2, "4"}}, "-1", MS_EQ);
        EXPECT_EQ(ms_top_is_satisfiable(top), 2) << flags;
        EXPECT_EQ(top->lp->sat, 0) << flags;
        EXPECT_NE(ms_top_is_maybe_satisfiable(top), 0) << flags;
        ms_top_destroy(top);
        top = nullptr;
    }
}

// A "consistent" answer that covers only some rows, or ignores integrality,
// establishes nothing: the answer is 2, not 1.
TEST_F(MsTop, PartialOrRelaxedAnswersAreNotEstablished) {
    struct Case {
        const char *name;
        MsFlags flags;
        std::vector<int> integers;
        std::vector<std::pair<Terms, const char *>> rows;  // all "<="
        int answer;
    };
    const Case cases[] = {
        // Real rows that the integer sub-solver cannot take: the simplex
        // kept as the last resort decides them.
        {"integer sets alone, real rows", MS_OO, {}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "3"}}, 0},
        {"BF and integer sets, real rows", MS_BF | MS_OO, {}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "3"}}, 0},
        {"integer sets alone, feasible real rows", MS_OO, {}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "1"}}, 1},
        // x = 2r with r = 1/4 (x integer, r real): infeasible over the
        // integers; only linear programming takes the mixed row, and its
        // refutation is not confirmed.
        {"linear programming on a mixed row", MS_LP, {1},
         {{{{1, "1"}, {2, "-2"}}, "0"}, {{{1, "-1"}, {2, "2"}}, "0"}, {{{2, "4"}}, "-1"}, {{{2, "-4"}}, "1"}}, 2},
        {"default flags on a mixed row", 0, {1},
         {{{{1, "1"}, {2, "-2"}}, "0"}, {{{1, "-1"}, {2, "2"}}, "0"}, {{{2, "4"}}, "-1"}, {{{2, "-4"}}, "1"}}, 2},
        // The simplex without its integer handler over an integer problem
        // (2x = 1 twice as <=): the relaxation is consistent, and the integer
        // sets kept as the last resort refute it.
        {"simplex relaxation over integers", MS_CW, {1}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "1"}}, 0},
        {"the same with linear programming after it, which cannot tell", MS_CW | MS_LP, {1},
         {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "1"}}, 0},
        {"the same with integer sets after it", MS_CW | MS_OO, {1}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "1"}}, 0},
        {"the same with the integer handler", MS_CW | MS_CW_INT, {1}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "1"}},
         0},
        {"the simplex over the reals decides", MS_CW, {}, {{{{1, "2"}}, "-1"}, {{{1, "-2"}}, "1"}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.flags, c.integers);
        for (const auto &r : c.rows) push(r.first, r.second, MS_LE);
        EXPECT_EQ(ms_top_is_satisfiable(top), c.answer);
        if (c.answer == 1) expect_values_satisfy_stack();
        ms_top_destroy(top);
        top = nullptr;
    }
}

// Once a real row went to the simplex its integer handler is off for good:
// its answers over integer rows are relaxations again, and the integer sets
// are consulted although -cw_int is set.
TEST_F(MsTop, SimplexWithoutItsIntegerHandlerHandsOnToIntegerSets) {
    start(MS_CW | MS_CW_INT | MS_OO, {1});
    int real_row = push({{2, "1"}}, "-3", MS_LE);  // y <= 3, y real
    ms_top_pop(top, 1);
    (void)real_row;
    EXPECT_FALSE(cw_handles_integers(top->cw));
    push({{1, "2"}}, "-1", MS_LE);
    push({{1, "-2"}}, "1", MS_LE);  // 2x = 1 over an integer x
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_OO);
}

// The integer sets name no conflict of their own; of rows that share no
// variable only the group that is infeasible by itself is the conflict.
TEST_F(MsTop, IntegerRefutationNamesTheInfeasibleGroupOfRows) {
    start(MS_CW, {1, 2, 3});
    push({{1, "1"}, {3, "-1"}}, "-3", MS_LE);  // x - z <= 3
    int y1 = push({{2, "2"}}, "-1", MS_LE);    // 2y <= 1
    push({{3, "1"}}, "0", MS_LE);              // z <= 0
    int y2 = push({{2, "-2"}}, "1", MS_LE);    // 2y >= 1
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_OO_EXACT);
    EXPECT_EQ(conflict(), (std::vector<int>{y1, y2}));
    ms_top_destroy(top);

    // One group: the whole stack.
    start(MS_CW, {1});
    int a = push({{1, "2"}}, "-1", MS_LE);
    int b = push({{1, "-2"}}, "1", MS_LE);
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(conflict(), (std::vector<int>{a, b}));
}

TEST_F(MsTop, ValuesComeFromTheAnswerCoveringEveryRow) {
    // BF decides every row; the integer sub-solver sees only the integer
    // ones, so its point says nothing about z.
    start(MS_BF | MS_OO, {1, 2});
    push({{1, "1"}, {2, "-1"}}, "-1", MS_LE);  // x - y <= 1 (integer)
    push({{3, "-1"}}, "5", MS_LE);             // z >= 5 (real)
    push({{3, "1"}}, "-7", MS_LE);             // z <= 7
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_BF);
    expect_values_satisfy_stack();
}

// With the default flags linear programming is consulted only where the
// exact sub-solvers leave something open: a row mixing integer and real
// variables.
TEST_F(MsTop, DefaultFlagsConsultLinearProgrammingAfterTheSimplex) {
    start(0);
    push({{1, "1"}}, "-3", MS_LE);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_CW);
    EXPECT_EQ(top->lp->stack_solves, 0);
    ms_top_destroy(top);

    start(0, {1});
    push({{1, "2"}}, "-3", MS_LE);  // 2x <= 3, x integer: the integer sets decide
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_OO_EXACT);
    EXPECT_EQ(top->lp->stack_solves, 0);
    expect_values_satisfy_stack();
    ms_top_destroy(top);

    start(0, {1});
    push({{1, "1"}, {2, "-2"}}, "0", MS_EQ);  // x = 2r, x integer, r real
    push({{2, "4"}}, "-3", MS_LE);            // 4r <= 3
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_LP);
    EXPECT_EQ(top->lp->sat, 1);
    expect_values_satisfy_stack();
    ms_top_destroy(top);

    start(MS_CW | MS_LP | MS_ALL_REAL);
    push({{1, "1"}}, "-3", MS_LE);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_CW);
    EXPECT_EQ(top->lp->sat + top->lp->unsat, 0);
}

TEST_F(MsTop, IntegerSetsOnlyAfterAnInconclusiveSimplex) {
    start(MS_CW | MS_CW_INT | MS_OO, {1, 2});
    push({{1, "1"}}, "-3", MS_LE);
    push({{1, "-1"}}, "0", MS_LE);  // 0 <= x <= 3
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_CW);
    EXPECT_EQ(top->oo->sat + top->oo->unsat, 0);
    expect_values_satisfy_stack();
}

TEST_F(MsTop, SimplexConflictIsASetOfStackedRows) {
    start(MS_CW);
    push({{2, "1"}}, "-9", MS_LE);                              // y <= 9
    int c2 = push({{1, "1"}, {2, "1"}}, "-2", MS_LE);           // x + y <= 2
    int c3 = push({{1, "-1"}}, "0", MS_LE);                     // x >= 0
    int c4 = push({{2, "-1"}}, "3", MS_LE);                     // y >= 3
    push({{3, "1"}}, "0", MS_NE);                               // z != 0
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_CW);
    std::vector<int> rows = conflict();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{c2, c3, c4}));
}

TEST_F(MsTop, NonLinearRowsGoToQuantifierElimination) {
    start(MS_CW | MS_LP | MS_QP);
    push({{1, "1"}}, "-3", MS_LE);                      // x <= 3
    ms_top_add(top, add_product_row(top->store, 1, 1, "-4", MS_EQ));  // x^2 = 4
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(top->sat_decider, MS_QP);
    expect_values_satisfy_stack(1e-6);
    push({{1, "-1"}}, "3", MS_LE);  // x >= 3
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_QP);
    EXPECT_EQ(conflict().size(), 3u);
    ms_top_pop(top, 1);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    capture.take();
}

TEST_F(MsTop, QuantifierEliminationOverIntegersEstablishesNothing) {
    start(MS_CW | MS_LP | MS_QP, {1});
    ms_top_add(top, add_product_row(top->store, 1, 1, "-2", MS_EQ));  // x^2 = 2, x integer
    EXPECT_EQ(ms_top_is_satisfiable(top), 2);
    capture.take();
}

// Quantifier elimination alone also decides linear rows.
TEST_F(MsTop, QuantifierEliminationAloneDecidesLinearRows) {
    start(MS_QP);
    push({{1, "1"}}, "0", MS_LT);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_LT(ms_top_value(top, 1), 0.0);
    push({{1, "-1"}}, "0", MS_LT);
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    capture.take();
}

TEST_F(MsTop, PoppingARowPopsEverySubSolverThatHadIt) {
    start(MS_BF | MS_CW | MS_LP | MS_OO, {1});
    push({{1, "1"}}, "-3", MS_LE);  // integer x <= 3: BF, CW, LP, OO
    EXPECT_EQ(top->lp->stack.size(), 1u);
    EXPECT_EQ(top->oo->rows.size(), 1u);
    push({{1, "-1"}}, "4", MS_LE);  // x >= 4
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_BF);
    ms_top_pop(top, 2);
    EXPECT_EQ(top->lp->stack.size(), 0u);
    EXPECT_EQ(top->oo->rows.size(), 0u);
    EXPECT_EQ(top->lp->popped, 2);
    EXPECT_EQ(top->oo->popped, 2);
    push({{1, "1"}}, "-3", MS_LE);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    ms_top_pop(top, 0);
    EXPECT_EQ(ms_top_count(top), 1);
}

// ---------------------------------------------------------------------------
// Early checks

TEST_F(MsTop, EarlyCheckModes) {
    auto infeasible = [&] {
        push({{1, "1"}}, "0", MS_LT);
        push({{1, "-1"}}, "0", MS_LT);
    };
    start(MS_CW | MS_EP_OFF);
    infeasible();
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(top->early_checks, 1);
    ms_top_destroy(top);

    start(MS_CW | MS_EP_FULL);
    infeasible();
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 0);
    EXPECT_EQ(top->early_checks, 1);
    EXPECT_EQ(top->complete_checks, 0);
    EXPECT_EQ(conflict().size(), 2u);
    ms_top_destroy(top);

    start(MS_CW);
    infeasible();
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_CW);
    EXPECT_EQ(conflict().size(), 2u);
    ms_top_destroy(top);

    // Linear programming cannot refute strict real rows (it shifts them),
    // but refutes x <= -1 with x >= 0.
    start(MS_LP);
    infeasible();
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    push({{1, "1"}}, "1", MS_LE);
    push({{1, "-1"}}, "0", MS_LE);
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 0);
    EXPECT_EQ(top->unsat_decider, MS_CW_EXACT);  // it confirms linear programming
    ms_top_destroy(top);

    // BF answers alone when every linear row is one of its rows.
    start(MS_BF | MS_LP);
    push({{1, "1"}}, "-3", MS_LE);
    push({{1, "1"}}, "0", MS_NE);
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(top->lp->sat + top->lp->unsat, 0);
    push({{1, "2"}}, "-3", MS_LE);
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(top->lp->sat, 1);
}

TEST_F(MsTop, ResultCacheAnswersARepeatedRowSet) {
    start(MS_LP | MS_HASH);
    int a = row({{1, "1"}}, "-3", MS_LE);
    int b = row({{1, "-1"}}, "0", MS_LE);
    ms_top_add(top, a);
    ms_top_add(top, b);
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(top->lp->sat, 1);
    ms_top_pop(top, 2);
    ms_top_add(top, b);
    ms_top_add(top, a);  // the same set in the other order
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(top->lp->sat, 1);  // not asked again
    EXPECT_EQ(top->cache->lookup_success, 1);
    ms_top_set_hash(top, 0);
    EXPECT_FALSE(top->flags & MS_HASH);
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(top->lp->sat, 2);
}

// ---------------------------------------------------------------------------
// Statistics and traces

TEST_F(MsTop, TraceOfPushPopAndChecks) {
    start(MS_BF);
    ms_top_set_verbosity(top, MS_VERB_TRACE);
    ms_top_mark_integer(top, 1);
    push({{1, "1"}}, "-3", MS_LE);
    push({{1, "-1"}}, "4", MS_LE);
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    ms_top_pop(top, 1);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    EXPECT_EQ(ms_top_is_maybe_satisfiable(top), 1);
    EXPECT_EQ(capture.take(),
              "MS: integer x1;\n"
              "MS: -3+1*x1 <= 0; # c1\n"
              "MS: 4+-1*x1 <= 0; # c2\n"
              "MS: # sat?\n"
              "MS: unsat; # Stack (2): c1 c2 ; Conflict set (2): c1 c2 \n"
              "MS: pop 1; # c2 \n"
              "MS: # sat?\n"
              "MS: sat; # Stack (1): c1 ; Solution: x1=0.000 \n"
              "MS: # maybe sat; Stack (1): c1 \n");
}

TEST_F(MsTop, StatisticsAndStatus) {
    start(MS_LP | MS_OO | MS_HASH, {1});
    ms_top_set_verbosity(top, MS_VERB_STATISTICS);
    push({{1, "1"}}, "-3", MS_LE);
    ms_top_is_satisfiable(top);
    ms_top_is_maybe_satisfiable(top);
    ms_top_statistics(top);
    std::string out = capture.take();
    EXPECT_EQ(out.rfind("MS: # BEGIN MATH SOLVER TOP LEVEL STATISTICS\n"
                        "MS: # Solvers enabled: LP OO\n"
                        "MS: # Pushed constraints: 1\n"
                        "MS: # Popped constraints: 0\n"
                        "MS: # Calls to is_satisfiable: 1\n"
                        "MS: # Calls to is_maybe_satisfiable: 1\n"
                        "insert_duplicate = 0\n",
                        0),
              0u);
    EXPECT_NE(out.find("lookup_total     = 1\nMS: # Total number of constraints: 1\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 43), "MS: # END MATH SOLVER TOP LEVEL STATISTICS\n");

    ms_top_status(top);
    out = capture.take();
    EXPECT_NE(out.find("MS: # BEGIN MATH SOLVER TOP LEVEL STATUS\nMS: # Stack:\nMS: # c1: -3+1*x1 <= 0\n"
                       "MS: # END MATH SOLVER TOP LEVEL STATUS\nBEGIN LPSOLVE STATUS\n"),
              std::string::npos);

    // Destruction prints the statistics with those of the sub-solvers.
    ms_top_destroy(top);
    top = nullptr;
    out = capture.take();
    EXPECT_NE(out.find("MS: # END MATH SOLVER TOP LEVEL STATISTICS\nBEGIN LPSOLVE STATISTICS\n"), std::string::npos);
    EXPECT_NE(out.find("OO: BEGIN OMEGA STATISTICS\n"), std::string::npos);
}

TEST_F(MsTop, SubSolverTracesFollowVerbosityBitEight) {
    start(MS_LP);
    ms_top_set_verbosity(top, MS_VERB_SUBSOLVERS);
    EXPECT_EQ(top->lp->verbosity, 1);
    push({{1, "1"}}, "-3", MS_LE);
    EXPECT_NE(capture.take().find("LP: Pushing c1\n"), std::string::npos);
    ms_top_set_verbosity(top, MS_VERB_TRACE);
    EXPECT_EQ(top->lp->verbosity, 0);
}

TEST_F(MsTop, DeepStacksGrowPastTwentyThousandRows) {
    start(MS_BF);
    for (int i = 0; i < 20005; ++i) push({{1, "1"}}, std::to_string(-i).c_str(), MS_LE);  // x <= i
    EXPECT_EQ(ms_top_count(top), 20005);
    EXPECT_EQ(ms_top_is_satisfiable(top), 1);
    int bad = push({{1, "-1"}}, "1", MS_LE);  // x >= 1
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(conflict(), (std::vector<int>{1, bad}));
    ms_top_pop(top, 20006);
    EXPECT_EQ(ms_top_count(top), 0);
}

TEST_F(MsTop, ConflictNamesEachRowOnce) {
    start(MS_LP);
    int a = row({{1, "1"}}, "-3", MS_LE);
    int b = row({{1, "-1"}}, "4", MS_LE);
    ms_top_add(top, a);
    ms_top_add(top, a);
    ms_top_add(top, b);
    EXPECT_EQ(ms_top_is_satisfiable(top), 0);
    EXPECT_EQ(conflict(), (std::vector<int>{a, b}));
}

}  // namespace

namespace {

// With the default sub-solvers (simplex and linear programming), integer
// stacks that the linear program's branch and bound cannot settle are still
// decided exactly by the integer sets kept as the last resort.
TEST_F(MsTop, DefaultSolversDecideParityProblemsExactly) {
    struct Case {
        const char *name;
        std::vector<std::pair<Terms, const char *>> equations;  // sum + constant = 0
        int answer;
    } cases[] = {
        {"x + y = 10, x - y = 3", {{{{1, "1"}, {2, "1"}}, "-10"}, {{{1, "1"}, {2, "-1"}}, "-3"}}, 0},
        {"2x + 2y + 2z = 1", {{{{1, "2"}, {2, "2"}, {3, "2"}}, "-1"}}, 0},
        {"12345x + 23456y = 7", {{{{1, "12345"}, {2, "23456"}}, "-7"}}, 1},
        {"x + y = 10, x - y = 4", {{{{1, "1"}, {2, "1"}}, "-10"}, {{{1, "1"}, {2, "-1"}}, "-4"}}, 1},
    };
    for (const Case &c : cases) {
        start(MS_CW | MS_LP, {1, 2, 3});
        for (const auto &e : c.equations) push(e.first, e.second, MS_EQ);
        EXPECT_EQ(ms_top_is_satisfiable(top), c.answer) << c.name;
        if (c.answer == 1) {
            expect_values_satisfy_stack();
            std::vector<double> x = values(3);
            for (double v : x) EXPECT_EQ(v, std::floor(v)) << c.name;
        } else {
            EXPECT_FALSE(conflict().empty()) << c.name;
        }
        ms_top_destroy(top);
        top = nullptr;
    }
}

}  // namespace
