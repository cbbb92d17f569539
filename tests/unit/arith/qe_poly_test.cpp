// Integral polynomials of the quantifier-elimination adapter: arithmetic and
// the writer format the program reads.
#include "arith/qe_poly.h"
#include "arith/qe_solver_c.h"

#include <gtest/gtest.h>

namespace {

solverpol x(int i) { return solverpol_variable(i); }
solverpol c(int a) { return solverpol_constant(a); }

// The expected texts show the writer's rules: terms run from greatest to least in the order tested
// last, unit coefficients and zero exponents drop out, factors are separated by spaces, and a sum
// that cancels is written as 0.
TEST(QePoly, WriterFormat) {
    solverpol one_minus_xy = solverpol_difference(c(1), solverpol_product(x(1), x(2)));
    solverpol square = solverpol_power(solverpol_sum(x(1), c(1)), 2);
    solverpol diff = solverpol_difference(solverpol_difference(x(1), x(2)), c(7));
    // 5*x1*x2^2*x3 - x1^3 + 4
    solverpol mixed = solverpol_sum(
        solverpol_difference(
            solverpol_product(solverpol_product(solverpol_monomial(5, 1, 1), solverpol_monomial(1, 2, 2)),
                              x(3)),
            solverpol_monomial(1, 1, 3)),
        c(4));
    struct Case {
        solverpol p;
        const char *text;
        // The expected r is the highest variable index used to build the value, at least 1, and it
        // stays 2 for x2 - x2 and x2^0 though no x2 remains.
        int r;
    } cases[] = {
        {one_minus_xy, "-x1 x2 + 1", 2},
        {square, "x1^2 + 2 x1 + 1", 1},
        {diff, "-x2 + x1 - 7", 2},
        {mixed, "5 x1 x2^2 x3 - x1^3 + 4", 3},
        {solverpol_zero(), "0", 1},
        {solverpol_difference(x(2), x(2)), "0", 2},
        {solverpol_monomial(1, 2, 3), "x2^3", 2},
        {solverpol_monomial(5, 1, 0), "5", 1},
        {solverpol_monomial(-1, 3, 1), "-x3", 3},
        {solverpol_negate(square), "-x1^2 - 2 x1 - 1", 1},
        {solverpol_power(x(2), 0), "1", 2},
        {c(-3), "-3", 1},
    };
    // Each case checks both the written text of P and the value r.
    for (const Case &k : cases) {
        EXPECT_EQ(qe_poly_write(k.p.P), k.text);
        EXPECT_EQ(k.p.r, k.r) << k.text;
    }
}

TEST(QePoly, ArithmeticIsExact) {
    // (x1 - x2)(x1 + x2) = x1^2 - x2^2: the mixed terms cancel.
    solverpol p = solverpol_product(solverpol_difference(x(1), x(2)), solverpol_sum(x(1), x(2)));
    // The x2^2 term is written first because x2 is the higher variable, whatever the degrees.
    EXPECT_EQ(qe_poly_write(p.P), "-x2^2 + x1^2");
    // (x1 + 1)^5 has the binomial coefficients.
    EXPECT_EQ(qe_poly_write(solverpol_power(solverpol_sum(x(1), c(1)), 5).P),
              "x1^5 + 5 x1^4 + 10 x1^3 + 10 x1^2 + 5 x1 + 1");
    // Coefficients beyond any machine word stay exact.
    mpz_class big("123456789012345678901234567890");
    solverpol b = solverpol_product(solverpol_integer(big), solverpol_integer(big));
    EXPECT_EQ(qe_poly_write(b.P), "15241578753238836750495351562536198787501905199875019052100");
    EXPECT_EQ(qe_poly_write(solverpol_sum(b, solverpol_negate(b)).P), "0");
}

// Exponent vectors start at x1 and are compared from the highest variable down, so x1^5 still
// ranks below x2; missing entries count as zero exponents.
TEST(QePoly, OrderIsByHighestVariableFirst) {
    EXPECT_LT(qe_exps_compare({1}, {0, 1}), 0);     // x1 < x2
    EXPECT_LT(qe_exps_compare({5}, {0, 1}), 0);     // x1^5 < x2
    EXPECT_GT(qe_exps_compare({1, 1}, {0, 1}), 0);  // x1 x2 > x2
    EXPECT_EQ(qe_exps_compare({2}, {2}), 0);
    EXPECT_GT(qe_exps_compare({1}, {}), 0);         // x1 > 1
    EXPECT_EQ(qe_poly_highest_variable(solverpol_monomial(2, 4, 1).P), 4);
    EXPECT_EQ(qe_poly_highest_variable(c(2).P), 0);
}

}  // namespace
