// The in-place rational operations of the pivoting loops against GMP's own
// operators, over operands around the one-limb boundary where the
// machine-word path hands over to GMP, with fractions, and with results
// written into numbers that alias an operand or hold no limb yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gmpxx.h>

#include "simplex/cl_rational.h"

namespace {

std::vector<mpq_class> operands() {
    const mpz_class word_max = (mpz_class(1) << 64) - 1;
    std::vector<mpq_class> v;
    const mpz_class one(1);
    const std::vector<mpz_class> integers{0, 1, 2, 3, 7, one << 32, (one << 32) + 1, (one << 63) - 1, one << 63,
                                          word_max - 1, word_max, word_max + 1, one << 100};
    for (const mpz_class &z : integers) {
        v.emplace_back(z);
        if (z != 0) v.emplace_back(-z);
    }
    for (const char *f : {"1/2", "-3/4", "18446744073709551615/7", "-5/18446744073709551616"}) v.emplace_back(f);
    return v;
}

// The canonical text of q and whether its denominator is 1 exactly when
// q is an integer, so that a stale denominator shows.
std::string text(const mpq_class &q) { return q.get_str() + (clq::is_integer(q) ? " int" : " frac"); }

// Targets to write into: a fresh number, one holding a word and one
// holding a fraction.
std::vector<mpq_class> targets() { return {mpq_class(), mpq_class(-9), mpq_class("5/3")}; }

TEST(ClRational, InPlaceOperationsAgreeWithGmp) {
    const std::vector<mpq_class> ops = operands();
    for (const mpq_class &a : ops) {
        for (const mpq_class &b : ops) {
            const std::string where = a.get_str() + ", " + b.get_str();
            for (mpq_class r : targets()) {
                clq::mul(r, a, b);
                ASSERT_EQ(text(r), text(mpq_class(a * b))) << "mul " << where;
            }
            for (const mpq_class &r0 : ops) {
                mpq_class sum = r0;
                clq::add(sum, a);
                ASSERT_EQ(text(sum), text(mpq_class(r0 + a))) << "add " << r0.get_str() << ", " << a.get_str();
                mpq_class acc = r0, scratch;
                clq::addmul(acc, a, b, scratch);
                ASSERT_EQ(text(acc), text(mpq_class(r0 + a * b))) << "addmul " << r0.get_str() << ", " << where;
            }
        }
    }
}

TEST(ClRational, OperandsMayBeTheResult) {
    const std::vector<mpq_class> ops = operands();
    for (const mpq_class &a : ops) {
        for (const mpq_class &b : ops) {
            const std::string where = a.get_str() + ", " + b.get_str();
            mpq_class r = a;
            clq::mul(r, r, b);
            ASSERT_EQ(text(r), text(mpq_class(a * b))) << "mul into a: " << where;
            r = b;
            clq::mul(r, a, r);
            ASSERT_EQ(text(r), text(mpq_class(a * b))) << "mul into b: " << where;
            r = a;
            clq::add(r, r);
            ASSERT_EQ(text(r), text(mpq_class(a + a))) << "add to itself: " << where;
            mpq_class scratch;
            r = a;
            clq::addmul(r, r, b, scratch);
            ASSERT_EQ(text(r), text(mpq_class(a + a * b))) << "addmul into a: " << where;
        }
    }
}

}  // namespace
