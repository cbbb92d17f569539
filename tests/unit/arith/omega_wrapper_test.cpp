/*
 * Tests the integer sub-solver over the constraint store: rows with rational coefficients are
 * added to an all-integer store, pushed by index, and checked exactly for integer satisfiability.
 * After each satisfiable check, row_value and row_holds re-evaluate every row at the wrapper's
 * model. Further tests cover the model surviving an unsatisfiable check, the fatal path for an
 * unknown relation, and the statistics printed for pushes, pops and answers.
 */
#include "arith/omega_wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/capture.h"
#include "../support/child.h"
#include "arith_fixture.h"
#include "arith_core/constraint_store.h"
#include "arith_core/polynomial.h"
#include "util/msg.h"

namespace {

// The value of the row's left-hand side at the model of the sub-solver.
mpq_class row_value(const RowDef &row, const OmegaWrapper *w) {
    mpq_class v = rational(row.constant);
    // The model is indexed by variable number and converted to mpq_class, so rational coefficients
    // are evaluated without rounding.
    for (const auto &t : row.terms) v += rational(t.second) * mpq_class(w->model[t.first]);
    return v;
}

bool row_holds(const RowDef &row, const OmegaWrapper *w) {
    int s = sgn(row_value(row, w));
    switch (row.relation) {
    case MS_LT: return s < 0;
    case MS_EQ: return s == 0;
    case MS_LE: return s <= 0;
    case MS_GT: return s > 0;
    case MS_NE: return s != 0;
    // MS_GE and any other value fall to >= 0.
    default: return s >= 0;
    }
}

struct OmegaTest : ::testing::Test {
    ConstraintStorage *store = msx_create();
    OmegaWrapper *oo = nullptr;
    MsgCapture capture;

    void SetUp() override {
        // All variables are made integer before the sub-solver is created over the store.
        msx_set_all_int(store);
        oo = oow_create(store);
    }
    void TearDown() override {
        oow_destroy(oo);
        msx_destroy(store);
    }
    // Adds the row to the fixture's store and pushes its index.
    void push(const RowDef &row) { oow_push(oo, add_row(store, row)); }
};

TEST_F(OmegaTest, ChecksDecideIntegerRowsExactly) {
    struct Case {
        const char *name;
        std::vector<RowDef> rows;
        int answer;
    };
    // Worked cases: x/3 - y/2 = 1/6 times 6 is 2x - 3y = 1, met by x = 2, y = 1; 3000000000x <=
    // 2999999999 forces x <= 0, which contradicts x >= 1.
    const Case cases[] = {
        {"x < 3 and x >= 2", {{{{1, "1"}}, "-3", MS_LT}, {{{1, "1"}}, "-2", MS_GE}}, 1},
        {"x < 3 and x >= 3", {{{{1, "1"}}, "-3", MS_LT}, {{{1, "1"}}, "-3", MS_GE}}, 0},
        {"x > 3 and x <= 4", {{{{1, "1"}}, "-3", MS_GT}, {{{1, "1"}}, "-4", MS_LE}}, 1},
        {"2x = 1", {{{{1, "2"}}, "-1", MS_EQ}}, 0},
        {"x != 0", {{{{1, "1"}}, "0", MS_NE}}, 1},
        {"x = 0 and x != 0", {{{{1, "1"}}, "0", MS_EQ}, {{{1, "1"}}, "0", MS_NE}}, 0},
        {"6x + 10y + 15z = 1", {{{{1, "6"}, {2, "10"}, {3, "15"}}, "-1", MS_EQ}}, 1},
        {"27 <= 11x + 13y <= 45 and -10 <= 7x - 9y <= 4",
         {{{{1, "11"}, {2, "13"}}, "-27", MS_GE},
          {{{1, "11"}, {2, "13"}}, "-45", MS_LE},
          {{{1, "7"}, {2, "-9"}}, "10", MS_GE},
          {{{1, "7"}, {2, "-9"}}, "-4", MS_LE}},
         0},
        // Denominators are cleared, not dropped: 0.5x <= 1 is x <= 2.
        {"0.5x <= 1 and x >= 2", {{{{1, "1/2"}}, "-1", MS_LE}, {{{1, "1"}}, "-2", MS_GE}}, 1},
        {"x/3 - y/2 = 1/6 and 0 <= y <= 2", {{{{1, "1/3"}, {2, "-1/2"}}, "-1/6", MS_EQ},
                                             {{{2, "1"}}, "0", MS_GE},
                                             {{{2, "1"}}, "-2", MS_LE}},
         1},
        // Coefficients beyond 32 bits are not truncated.
        {"2^32 x = 2^33", {{{{1, "4294967296"}}, "-8589934592", MS_EQ}}, 1},
        {"3000000000x <= 2999999999 and x >= 1", {{{{1, "3000000000"}}, "-2999999999", MS_LE}, {{{1, "1"}}, "-1", MS_GE}},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own store and sub-solver, so its rows stay apart from the fixture's.
        ConstraintStorage *s = msx_create();
        msx_set_all_int(s);
        OmegaWrapper *w = oow_create(s);
        for (const RowDef &r : c.rows) oow_push(w, add_row(s, r));
        EXPECT_EQ(oow_is_satisfiable(w), c.answer);
        if (c.answer == 1) {
            // Only a satisfiable check leaves a model that fits these rows.
            for (const RowDef &r : c.rows) EXPECT_TRUE(row_holds(r, w)) << row_value(r, w).get_str();
        }
        oow_destroy(w);
        msx_destroy(s);
    }
}

TEST_F(OmegaTest, ValuesComeFromTheLastSatisfiableCheck) {
    push({{{1, "1/2"}}, "-1", MS_LE});  // x <= 2
    push({{{1, "1"}}, "-2", MS_GE});    // x >= 2
    ASSERT_EQ(oow_is_satisfiable(oo), 1);
    EXPECT_EQ(oow_value(oo, 1), 2.0);
    push({{{1, "1"}}, "-2", MS_NE});
    EXPECT_EQ(oow_is_satisfiable(oo), 0);
    // The unsatisfiable check leaves the model of the previous satisfiable one, x = 2.
    EXPECT_EQ(oow_value(oo, 1), 2.0);
    EXPECT_EQ(oow_value(oo, 7), 0.0);  // beyond the variables of that check
    oow_pop(oo);
    // Popping the x != 2 row makes the stack satisfiable again.
    EXPECT_EQ(oow_is_satisfiable(oo), 1);
}

TEST_F(OmegaTest, UnknownRelationEndsTheRun) {
    ChildResult r = run_fatal_in_child([&] {
        push({{{1, "1"}}, "0", 0});
        oow_is_satisfiable(oo);
    });
    // A relation value of 0 ends the run with exit code 255 and a bare message that has no program
    // prefix.
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.err, "Unknown constraint type\n");
}

TEST_F(OmegaTest, StatisticsCountPushesPopsAndAnswers) {
    push({{{1, "1"}}, "0", MS_EQ});
    push({{{1, "1"}}, "-1", MS_EQ});
    EXPECT_EQ(oow_is_satisfiable(oo), 0);
    oow_pop(oo);
    EXPECT_EQ(oow_is_satisfiable(oo), 1);
    EXPECT_EQ(oow_is_satisfiable(oo), 1);
    oow_statistics(oo);
    // Expected counts: two pushes, one pop, and three checks, of which the first (x = 0 and x = 1)
    // is unsatisfiable and the two after the pop are satisfiable.
    EXPECT_EQ(capture.take(),
              "OO: BEGIN OMEGA STATISTICS\n"
              "OO: Pushed constraints: 2\n"
              "OO: Popped constraints: 1\n"
              "OO: Calls to is_satisfiable: 3 (sat: 2, unsat: 1)\n"
              "OO: END OMEGA STATISTICS\n");
}

}  // namespace
