// The in-place rational operations of the pivoting loops against GMP's own
// rational arithmetic, on operands around the machine-word boundary, on
// fractions and multi-limb numbers, with aliased operands and with results
// written into fresh, integral and fractional numbers.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simplex/cl_rational.h"

namespace {

std::vector<mpq_class> operands() {
    std::vector<mpq_class> v;
    for (const char *text : {"0", "1", "-1", "2", "-3", "9223372036854775807", "-9223372036854775807",
                             "-9223372036854775808", "9223372036854775808", "4611686018427387904",
                             "-4611686018427387905", "3037000499", "-3037000500", "4294967296",
                             "18446744073709551615", "-18446744073709551616", "340282366920938463463374607431768211457",
                             "1/2", "-7/3", "9223372036854775807/2", "5/18446744073709551616"}) {
        mpq_class q(text);
        q.canonicalize();
        v.push_back(q);
    }
    std::mt19937_64 rng(11);
    for (int i = 0; i < 30; ++i) {
        long long x = static_cast<long long>(rng() >> (rng() % 64));
        v.emplace_back(std::to_string(i % 2 ? x : -x));
    }
    return v;
}

// Results go into a number that starts fresh, integral (one limb), or as a
// fraction, since the fast paths write limbs in place and must leave a
// canonical rational in every case.
std::vector<mpq_class> destinations() {
    mpq_class frac("-5/7");
    return {mpq_class(), mpq_class(12345), frac};
}

TEST(ClRationalOps, AgreeWithGmpOnEveryPairAndDestination) {
    const std::vector<mpq_class> ops = operands();
    for (const mpq_class &a : ops) {
        for (const mpq_class &b : ops) {
            for (const mpq_class &start : destinations()) {
                mpq_class r(start), t;
                clq::mul(r, a, b);
                ASSERT_EQ(r, a * b) << a << " * " << b;
                ASSERT_TRUE(clq::is_integer(r) == (r.get_den() == 1));

                r = start;
                mpq_class want = start + a;
                clq::add(r, a);
                ASSERT_EQ(r, want) << start << " + " << a;

                r = b;
                want = b + a * b;
                clq::addmul(r, a, b, t);
                ASSERT_EQ(r, want) << b << " + " << a << " * " << b;
                r = a;
                want = a + a * a;
                clq::addmul(r, r, r, t);
                ASSERT_EQ(r, want) << "aliased " << a;

                if (sgn(b) != 0) {
                    r = start;
                    clq::div(r, a, b);
                    ASSERT_EQ(r, a / b) << a << " / " << b;
                }
                ASSERT_EQ(clq::equal(a, b), a == b);
            }
        }
    }
}

// Sums that leave the machine word and come back: a running total stays
// exact across the switch between the word path and GMP.
TEST(ClRationalOps, RunningSumCrossesTheWordBoundaryBothWays) {
    mpq_class r(0), t, reference(0);
    const mpq_class big("4611686018427387904"), three(3), minus_two(-2);
    for (int i = 0; i < 12; ++i) {
        clq::addmul(r, big, i < 6 ? three : minus_two, t);
        reference += big * (i < 6 ? three : minus_two);
        ASSERT_EQ(r, reference) << i;
    }
    EXPECT_EQ(r, mpq_class(0) + big * 6);
}

}  // namespace
