/*
 * Tests the sparse polynomial type through the P wrapper, whose member p is the handle the poly_
 * functions take. The tests pin down the canonical monomial order and printed form, and the
 * queries that classify a polynomial or read its coefficients, exponents, degree and value. They
 * also cover splitting off leading terms, operations whose destination is also an operand, and a
 * seeded random comparison of ring operations against a dense map-based product. The last test
 * checks the limits at which pow and mul refuse a result and leave the destination unchanged.
 */
#include "arith_core/polynomial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "arith_fixture.h"
#include "util/msg.h"

namespace {

TEST(Polynomial, OrderAndPrinting) {
    struct Case {
        P p;
        const char *text;
    } cases[] = {
        {pow(x(1) + P(1), 2), "1+2*x1+1*x1^2"},
        {x(1) - x(1), "0"},
        {x(1) - P(2) * x(2) * pow(x(3), 2), "-2*x2x3^2+1*x1"},
        {x(1) - x(2) - P(3), "-3+-1*x2+1*x1"},
        {x(1) * x(3) + pow(x(1), 2) + x(3) + pow(x(2), 2) + x(2) + x(1), "1*x3+1*x2+1*x2^2+1*x1+1*x1x3+1*x1^2"},
        {rat("-1/2") * x(4) + rat("3/4"), "3/4+-1/2*x4"},
        {P(7), "7"},
        {x(1000) + x(2), "1*x1000+1*x2"},
    };
    // Each term prints as coefficient*monomial, terms are joined by "+" (so a negative one reads
    // "+-"), and the zero polynomial prints "0".
    for (const Case &c : cases) EXPECT_EQ(c.p.str(), c.text);
}

TEST(Polynomial, PrintWritesOnTheOutputStream) {
    P p = pow(x(1) + P(1), 2);
    // poly_print writes through the message output stream with no trailing newline.
    EXPECT_EQ(msg_output_of([&] { poly_print(p.p); }), "1+2*x1+1*x1^2");
}

TEST(Polynomial, ZeroPolynomial) {
    P z = x(1) - x(1);
    // The zero polynomial has degree and highest variable -1, and counts as constant, linear and a
    // bound, but not as a difference.
    EXPECT_EQ(poly_degree(z.p), -1);
    EXPECT_EQ(poly_highest_variable(z.p), -1);
    EXPECT_TRUE(poly_is_constant(z.p));
    EXPECT_TRUE(poly_is_linear(z.p));
    EXPECT_TRUE(poly_is_bound(z.p));
    EXPECT_FALSE(poly_is_difference(z.p));
    EXPECT_TRUE(poly_equal(z.p, P(0).p));
    EXPECT_EQ(pow(z, 0).str(), "1");
    EXPECT_EQ(pow(z, 3).str(), "0");
    // A negative exponent gives 1, as exponent 0 does.
    EXPECT_EQ(pow(x(2) + P(5), -4).str(), "1");
}

TEST(Polynomial, Forms) {
    struct Case {
        P p;
        bool difference, bound;
        int plus, minus, highest, degree;
    } cases[] = {
        {x(1) - x(2) + P(3), true, false, 1, 2, 2, 1},
        {P(2) * x(1) - x(2), false, false, 0, 2, 2, 1},
        {x(3) + P(4), true, true, 3, 0, 3, 1},
        {P(4) - x(3), true, true, 0, 3, 3, 1},
        {P(4), false, true, 0, 0, 0, 0},
        {x(1) + x(2), false, false, 2, 0, 2, 1},
        {x(1) - x(2) - x(3), false, false, 1, 3, 3, 1},
        {x(1) * x(2) - P(1), false, false, 0, 0, 2, 2},
        {pow(x(2), 2) + x(1), false, false, 1, 0, 2, 2},
    };
    // From the cases: when several variables share a sign, as in x1 + x2 or x1 - x2 - x3, the
    // higher-numbered one is reported (2 and 3); a squared variable such as x2^2 is never
    // reported.
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.p.str());
        EXPECT_EQ(poly_is_difference(c.p.p), c.difference);
        EXPECT_EQ(poly_is_bound(c.p.p), c.bound);
        EXPECT_EQ(poly_plus_variable(c.p.p), c.plus);
        EXPECT_EQ(poly_minus_variable(c.p.p), c.minus);
        EXPECT_EQ(poly_highest_variable(c.p.p), c.highest);
        EXPECT_EQ(poly_degree(c.p.p), c.degree);
    }
}

TEST(Polynomial, CoefficientLookupStopsAtDegreeTwo) {
    mpq_class q;
    P p = pow(x(2), 2) + x(1);
    poly_coefficient(q, p.p, 1);
    EXPECT_EQ(q, 0);  // x2^2 precedes x1 in the order
    EXPECT_EQ(poly_coefficient_double(p.p, 1), 0.0);

    P lin = rat("3/2") * x(1) - P(5) * x(4) + P(7);
    struct {
        int i;
        const char *value;
    } cases[] = {{1, "3/2"}, {2, "0"}, {4, "-5"}, {9, "0"}};
    for (auto &c : cases) {
        // Variables that do not occur (2 and 9) read 0.
        poly_coefficient(q, lin.p, c.i);
        EXPECT_EQ(q, mpq_class(c.value)) << c.i;
    }
    poly_constant(q, lin.p);
    EXPECT_EQ(q, 7);
    EXPECT_EQ(poly_constant_double(lin.p), 7.0);
    poly_constant(q, x(1).p);
    // A polynomial with no constant term has constant 0.
    EXPECT_EQ(q, 0);
}

TEST(Polynomial, DoubleConversionsTruncate) {
    // 1/3 as a double: GMP's conversion truncates, the nearest double rounds up.
    P third = rat("1/3");
    double d = poly_constant_double(third.p);
    EXPECT_LE(d, 1.0 / 3.0);
    EXPECT_EQ(d, mpq_get_d(mpq_class(1, 3).get_mpq_t()));
}

TEST(Polynomial, Exponents) {
    P m = pow(x(1), 3) * pow(x(2), 2);
    EXPECT_EQ(poly_exponent(m.p, 2), 2);
    EXPECT_EQ(poly_exponent(m.p, 1), 3);
    // A variable that does not occur, and any variable of a constant, has exponent 0; the degree
    // is the total 3 + 2.
    EXPECT_EQ(poly_exponent(m.p, 5), 0);
    EXPECT_EQ(poly_exponent(P(3).p, 1), 0);
    EXPECT_EQ(poly_degree(m.p), 5);
}

TEST(Polynomial, Value) {
    P p = P(2) * pow(x(1), 3) - x(2) * x(3) + rat("1/2");
    double values[] = {0, 2.0, 3.0, -1.0};
    // 2*2^3 - 3*(-1) + 1/2 = 19.5; values[0] is unused because variables start at 1.
    EXPECT_DOUBLE_EQ(poly_value_double(p.p, values), 16.0 + 3.0 + 0.5);
}

TEST(Polynomial, Splitting) {
    P p = P(-3) * x(1) * pow(x(4), 2) + x(2) + P(5);
    P first, rest;
    poly_split_first(p.p, first.p, rest.p);
    // The first monomial in the order is the constant 5, and rest keeps the remaining terms in
    // order.
    EXPECT_EQ(first.str(), "5");
    EXPECT_EQ(rest.str(), "1*x2+-3*x1x4^2");
    poly_split_first(rest.p, first.p, rest.p);  // rest as the source and a destination
    EXPECT_EQ(first.str(), "1*x2");
    EXPECT_EQ(rest.str(), "-3*x1x4^2");

    P c, pp;
    poly_split_coefficient(rest.p, c.p, pp.p);
    EXPECT_EQ(c.str(), "-3");
    // The coefficient is split off, leaving the monic monomial; for zero the parts are 0 and 1.
    EXPECT_EQ(pp.str(), "1*x1x4^2");
    poly_split_coefficient(P(0).p, c.p, pp.p);
    EXPECT_EQ(c.str(), "0");
    EXPECT_EQ(pp.str(), "1");

    P zero;
    poly_split_first(zero.p, first.p, rest.p);
    // Zero splits into two zeros.
    EXPECT_EQ(first.str(), "0");
    EXPECT_EQ(rest.str(), "0");
}

TEST(Polynomial, AliasedOperands) {
    P a = x(1) + P(1);
    poly_add(a.p, a.p, a.p);
    EXPECT_EQ(a.str(), "2+2*x1");
    // (2 + 2x1)^2 = 4 + 8x1 + 4x1^2 must come out right even though the destination is also both
    // operands.
    EXPECT_TRUE(poly_mul(a.p, a.p, a.p));
    EXPECT_EQ(a.str(), "4+8*x1+4*x1^2");
    poly_negate(a.p, a.p);
    EXPECT_EQ(a.str(), "-4+-8*x1+-4*x1^2");
    poly_sub(a.p, a.p, a.p);
    EXPECT_EQ(a.str(), "0");
    P b = x(2) - P(1);
    EXPECT_TRUE(poly_pow(b.p, b.p, 3));
    EXPECT_EQ(b.str(), "-1+3*x2+-3*x2^2+1*x2^3");
}

// Dense reference: maps exponent vectors to coefficients, for comparing the
// ring operations against an independent computation.
using Dense = std::map<std::vector<int>, mpq_class>;

Dense dense_of(const P &p) {
    Dense d;
    for (const Monomial &m : p.p->monomials()) {
        // Slots 0 to 5 cover the variables x1 to x5 that random_poly uses.
        std::vector<int> e(6, 0);
        for (const MonoPower &pw : m.powers) e[pw.var] = pw.exp;
        d[e] = m.coef;
    }
    return d;
}

Dense dense_mul(const Dense &a, const Dense &b) {
    Dense r;
    for (auto &ea : a)
        for (auto &eb : b) {
            std::vector<int> e(6);
            for (int i = 0; i < 6; ++i) e[i] = ea.first[i] + eb.first[i];
            r[e] += ea.second * eb.second;
        }
    // Zero coefficients are erased so that the map compares equal to canonical polynomials, which
    // keep no zero terms.
    for (auto it = r.begin(); it != r.end();) it = sgn(it->second) == 0 ? r.erase(it) : std::next(it);
    return r;
}

void expect_canonical(const P &p) {
    const auto &t = p.p->monomials();
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NE(sgn(t[i].coef), 0);
        if (i > 0) {
            // A strictly increasing order also rules out repeated monomials.
            EXPECT_LT(poly_monomial_compare(t[i - 1], t[i]), 0) << p.str();
        }
    }
}

TEST(Polynomial, RandomRingOperationsAgreeWithDenseReference) {
    // The fixed seed makes all 300 rounds reproducible.
    std::mt19937 rng(12345);
    auto random_poly = [&rng]() {
        P r;
        int terms = (int)(rng() % 5);
        for (int t = 0; t < terms; ++t) {
            // Coefficients run from -3 to 3; a zero term simply vanishes in the sum.
            P m(((long)(rng() % 7)) - 3);
            for (int v = 1; v <= 5; ++v) {
                int e = (int)(rng() % 3) == 0 ? (int)(rng() % 3) : 0;
                if (e > 0) m = m * pow(x(v), e);
            }
            r = r + m;
        }
        return r;
    };
    for (int round = 0; round < 300; ++round) {
        P a = random_poly(), b = random_poly();
        P prod = a * b;
        expect_canonical(prod);
        EXPECT_EQ(dense_of(prod), dense_mul(dense_of(a), dense_of(b))) << a.str() << " * " << b.str();
        P sum = a + b, diff = sum - b;
        expect_canonical(sum);
        // (a + b) - b must give back a exactly.
        EXPECT_TRUE(poly_equal(diff.p, a.p));
        P cube = pow(a, 3);
        EXPECT_TRUE(poly_equal(cube.p, (a * a * a).p));
    }
}

// x_lo + ... + x_hi, summed as a balanced tree.
P sum_of_variables(int lo, int hi) {
    if (lo == hi) return x(lo);
    int mid = lo + (hi - lo) / 2;
    // Splits at the midpoint and adds the two halves.
    return sum_of_variables(lo, mid) + sum_of_variables(mid + 1, hi);
}

TEST(Polynomial, OversizedResultsAreRefused) {
    P d(42);
    P v = x(1);
    EXPECT_FALSE(poly_pow(d.p, v.p, (long)POLY_MAX_DEGREE + 1));
    // An exponent of 2^62 is refused as well, not only one just over POLY_MAX_DEGREE.
    EXPECT_FALSE(poly_pow(d.p, v.p, 1L << 62));
    P big;
    ASSERT_TRUE(poly_pow(big.p, v.p, POLY_MAX_DEGREE));
    // big already has the maximal degree, so multiplying it by x1 goes one over.
    EXPECT_FALSE(poly_mul(d.p, big.p, v.p));
    P sum;  // 40 variables: its square fits, a high power does not
    for (int i = 1; i <= 40; ++i) sum = sum + x(i);
    EXPECT_FALSE(poly_pow(d.p, sum.p, 60));
    P two(2);  // 2^(2^40): coefficient far too large
    EXPECT_FALSE(poly_pow(d.p, two.p, 1L << 40));
    EXPECT_EQ(d.str(), "42");  // refused operations leave the destination alone

    // The product would have 1025 * 1024 distinct monomials and is refused, while 2^1000 is small
    // enough to be accepted.
    P wide1 = sum_of_variables(1, 1025), wide2 = sum_of_variables(3001, 4024);  // 1025 x 1024 monomials
    EXPECT_FALSE(poly_mul(d.p, wide1.p, wide2.p));
    EXPECT_TRUE(poly_pow(d.p, two.p, 1000));
}

}  // namespace
