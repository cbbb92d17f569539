/*
 * Exercises the constraint store, which turns each added relation into a numbered row: left minus
 * right compared with 0, > and >= turned into < and <= by negating the row, and a kind bit set
 * read by the linear, Bellman-Ford, integer and real queries. Rows count from 1 and are never
 * merged, integer marks on variables stay apart from the all-int and all-real switches, and both
 * rows and marks grow past their first size. Coefficient accessors read a row's linear part as
 * rationals, doubles or ints.
 */
#include "arith_core/constraint_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "../support/capture.h"
#include "arith_fixture.h"
#include "util/msg.h"

namespace {

struct Store : ::testing::Test {
    ConstraintStorage *s = msx_create();
    ~Store() override { msx_destroy(s); }
    int add(const P &lhs, int rel, const P &rhs) { return msx_add(s, lhs.p, rel, rhs.p); }
};

TEST_F(Store, RowsAndKinds) {
    msx_mark_integer(s, 1);  // x1 integer; x2, x3 real
    // text is the printed row: the constant first, then each term as coefficient*variable from the
    // highest variable down, all joined by +, even before a negative coefficient.
    struct Case {
        P lhs;
        int rel;
        P rhs;
        const char *text;
        // relation is the stored one after normalizing; with x1 integer and x2, x3 real, a row
        // over x1 and x2 is mixed (0x0D), and a row without variables counts as both integer and
        // real (0x3D).
        int relation;
        int kind;
    } cases[] = {
        {x(1), MS_LE, x(2) + P(3), "-3+-1*x2+1*x1 <= 0", MS_LE, 0x0D},
        {x(1), MS_GT, P(3), "3+-1*x1 < 0", MS_LT, 0x1D},
        {x(2), MS_GE, P(3), "3+-1*x2 <= 0", MS_LE, 0x2D},
        {x(2), MS_NE, x(3), "-1*x3+1*x2 != 0", MS_NE, 0x21},
        {P(2) * x(2) - x(3), MS_LE, P(0), "-1*x3+2*x2 <= 0", MS_LE, 0x21},
        {x(2) * x(3), MS_LT, P(1), "-1+1*x2x3 < 0", MS_LT, 0x00},
        {x(2) + x(3) - x(3) - x(2), MS_EQ, P(0), "0 = 0", MS_EQ, 0x3D},
        {P(4), MS_LT, P(2), "2 < 0", MS_LT, 0x3D},
        {x(1) - x(2), MS_LE, P(0), "-1*x2+1*x1 <= 0", MS_LE, 0x0D},
    };
    int expected_row = 0;
    for (const Case &c : cases) {
        int r = add(c.lhs, c.rel, c.rhs);
        EXPECT_EQ(r, ++expected_row);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(msx_sprint_constraint(s, r), c.text);
        EXPECT_EQ(msx_relation(s, r), c.relation);
        EXPECT_EQ(msx_kind(s, r), c.kind);
        EXPECT_EQ(msx_is_linear(s, r), (c.kind & MSX_LINEAR) != 0);
        EXPECT_EQ(msx_is_bf(s, r), (c.kind & MSX_BF) != 0);
        EXPECT_EQ(msx_is_integer(s, r), (c.kind & MSX_INTEGER) != 0);
        EXPECT_EQ(msx_is_real(s, r), (c.kind & MSX_REAL) != 0);
    }
    EXPECT_EQ(msx_row_count(s), 9);
    EXPECT_EQ(msx_variable_count(s), 3);
    // The same row again makes a new row.
    EXPECT_EQ(add(x(1), MS_LE, x(2) + P(3)), 10);
}

// Codes 1 to 6 name the relations; 0 and 7 fall outside and print ?.
TEST_F(Store, RelationTexts) {
    const char *texts[] = {"?", "<", "=", "<=", ">", "!=", ">=", "?"};
    for (int code = 0; code <= 7; ++code) EXPECT_STREQ(msx_relation_code_text(code), texts[code]);
    int r = add(x(1), MS_NE, P(0));
    EXPECT_STREQ(msx_relation_text(s, r), "!=");
}

// Terms that cancel leave a row with length -1 and no highest variable, counted as both integer
// and real.
TEST_F(Store, CancelledRow) {
    int r = add(x(1) + x(2), MS_EQ, x(2) + x(1));
    EXPECT_EQ(msx_row_length(s, r), -1);
    EXPECT_EQ(msx_highest_variable(s, r), -1);
    EXPECT_EQ(msx_kind(s, r), 0x3D);
    EXPECT_TRUE(msx_coefficient_is_zero(s, r, 0));
    EXPECT_EQ(msx_sprint_constraint(s, r), "0 = 0");
}

// The coefficient row is indexed by variable, with the constant at 0, so its length 4 comes from
// x4; unused x2 and x3 read zero, and index 1000 beyond the row reads 0.0.
TEST_F(Store, CoefficientRow) {
    P lhs;
    poly_set_rational(lhs.p, mpq_class("-7/2"));
    lhs = lhs * x(4) + x(1) + P(5);
    int r = add(lhs, MS_LT, P(0));  // 5 - 7/2 x4 + x1 < 0
    EXPECT_EQ(msx_row_length(s, r), 4);
    mpq_class q;
    struct {
        int i;
        const char *value;
        double d;
        int as_int;
    } cases[] = {{0, "5", 5.0, 5}, {1, "1", 1.0, 1}, {2, "0", 0.0, 0}, {3, "0", 0.0, 0}, {4, "-7/2", -3.5, -7}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.i);
        msx_copy_coefficient(q, s, r, c.i);
        EXPECT_EQ(q, mpq_class(c.value));
        // The int form of -7/2 is -7: it comes from the numerator.
        EXPECT_EQ(msx_coefficient_int(s, r, c.i), c.as_int);
        EXPECT_EQ(msx_coefficient_is_zero(s, r, c.i), c.d == 0.0);
        if (c.i > 0) {
            EXPECT_EQ(msx_coefficient_double(s, r, c.i), c.d);
        }
    }
    msx_copy_constant(q, s, r);
    EXPECT_EQ(q, 5);
    EXPECT_EQ(msx_constant_double(s, r), 5.0);
    EXPECT_EQ(msx_constant_int(s, r), 5);
    EXPECT_EQ(msx_coefficient_double(s, r, 1000), 0.0);

    P copy;
    msx_copy_polynomial(copy.p, s, r);
    EXPECT_TRUE(poly_equal(copy.p, lhs.p));
}

// The int form keeps the sign and the low 31 bits of the numerator: 2^32 + 5 leaves 5, giving -5,
// and (2^31 + 3)/3 leaves 3.
TEST_F(Store, IntegerConversionKeepsSignAndLow31Bits) {
    P big;
    poly_set_rational(big.p, mpq_class("-4294967301"));  // -(2^32 + 5)
    P big_pos;
    poly_set_rational(big_pos.p, mpq_class("2147483651/3"));  // (2^31 + 3) / 3
    int r1 = add(big + x(1), MS_LE, P(0));
    int r2 = add(big_pos, MS_LE, x(1));
    EXPECT_EQ(msx_constant_int(s, r1), -5);
    EXPECT_EQ(msx_constant_int(s, r2), 3);
}

TEST_F(Store, NonlinearRowKeepsOnlyLeadingLinearCoefficients) {
    // x2^2 + x1 - 1 <= 0: x2^2 precedes x1, so the coefficient row holds
    // only the constant.
    int r = add(x(2) * x(2) + x(1), MS_LE, P(1));
    // The square makes the row nonlinear, so no kind bit is set.
    EXPECT_EQ(msx_kind(s, r), 0);
    EXPECT_TRUE(msx_coefficient_is_zero(s, r, 1));
    EXPECT_EQ(msx_constant_int(s, r), -1);
    EXPECT_EQ(msx_coefficient_double(s, r, 1), 0.0);
}

// The switches override the per-variable marks for every index, even unmarked x77, and
// set_all_real undoes the effect of x2's mark.
TEST_F(Store, IntegerSwitches) {
    msx_mark_integer(s, 2);
    EXPECT_EQ(msx_variable_count(s), 2);
    EXPECT_FALSE(msx_is_integer_variable(s, 1));
    EXPECT_TRUE(msx_is_integer_variable(s, 2));
    msx_set_all_int(s);
    EXPECT_TRUE(msx_is_integer_variable(s, 1));
    EXPECT_TRUE(msx_is_integer_variable(s, 77));
    msx_set_all_real(s);
    EXPECT_FALSE(msx_is_integer_variable(s, 2));
    int r = add(x(1) - x(2), MS_LE, P(0));
    EXPECT_EQ(msx_kind(s, r), 0x2D);
}

// Marks and rows grow on demand: the variable count follows the highest index marked or used, and
// the row capacity doubles from 1024 to 2048 when row 1025 is added.
TEST_F(Store, MarksAndRowsGrowBeyondTheirFirstSize) {
    msx_mark_integer(s, 5000);
    EXPECT_TRUE(msx_is_integer_variable(s, 5000));
    EXPECT_FALSE(msx_is_integer_variable(s, 4999));
    EXPECT_EQ(msx_variable_count(s), 5000);
    int r = add(x(5000) - x(4999), MS_LE, P(0));
    EXPECT_EQ(msx_kind(s, r), 0x0D);  // mixed: neither integer nor real
    EXPECT_EQ(s->capacity, 1024);
    for (int i = 2; i <= 1024; ++i) add(x(1), MS_LE, P(i));
    EXPECT_EQ(s->capacity, 1024);
    EXPECT_EQ(add(x(7000), MS_LE, P(0)), 1025);
    EXPECT_EQ(s->capacity, 2048);
    EXPECT_EQ(msx_variable_count(s), 7000);
    EXPECT_EQ(msx_sprint_constraint(s, 1024), "-1024+1*x1 <= 0");
    EXPECT_EQ(msx_sprint_constraint(s, 1), "1*x5000+-1*x4999 <= 0");
}

TEST_F(Store, PrintStatisticsAndStatus) {
    msx_mark_integer(s, 1);
    add(x(1), MS_LE, x(2) + P(3));
    add(x(1), MS_GT, P(3));
    add(x(2), MS_NE, P(0));
    add(x(2) * x(2), MS_NE, P(1));
    EXPECT_EQ(msg_output_of([&] { msx_print_constraint(s, 1); }), "-3+-1*x2+1*x1 <= 0");
    // Of the four rows, rows 1 and 2 are Bellman-Ford, rows 1 to 3 linear, row 2 linear integer,
    // row 3 linear real, and rows 3 and 4 disequalities.
    EXPECT_EQ(msg_output_of([&] { msx_statistics(s); }),
              "MS: # Total number of constraints: 4\n"
              "MS: # Number of Bellman-Ford constraints: 2\n"
              "MS: # Number of linear constraints: 3\n"
              "MS: # Number of linear integer constraints: 1\n"
              "MS: # Number of linear real constraints: 1\n"
              "MS: # Number of disequality constraints: 2\n");
    msx_set_all_int(s);  // the dump shows the marks, not the switches
    EXPECT_EQ(msg_output_of([&] { msx_status(s); }),
              "BEGIN CONSTRAINT STORAGE STATUS\n"
              "Variables:\n"
              "x1: INTEGER\n"
              "x2: REAL\n"
              "\nConstraints:\n"
              "c1: -3+-1*x2+1*x1 <= 0 (0D)\n"
              "c2: 3+-1*x1 < 0 (1D)\n"
              "c3: 1*x2 != 0 (21)\n"
              "c4: -1+1*x2^2 != 0 (00)\n"
              "END CONSTRAINT STORAGE STATUS\n");
}

}  // namespace
