/*
 * Tests num_value, a GMP rational with an integer or real type tag. The tests parse base-ten text,
 * check how arithmetic sets the type, compare by value, convert to double, float and int64, and
 * print in the %g style. Num pairs num_init with num_clear, so each test owns its numbers.
 * expect_conversions checks every rounding case both as given and negated, bit for bit. Random
 * tests compare the float and double conversions with hardware division, which IEEE arithmetic
 * rounds once to the nearest value, ties to even.
 */
#include "util/num.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "../support/capture.h"
#include "../support/pow2.h"

namespace {

// Inits in the constructor and clears in the destructor. Its text constructor treats any parse
// status other than 0 as a test failure.
struct Num {
    num_value v;
    Num() { num_init(&v); }
    explicit Num(const char *text) {
        num_init(&v);
        EXPECT_EQ(num_parse(&v, text), 0) << text;
    }
    ~Num() { num_clear(&v); }
    // Gives GMP's canonical form: "n" for an integer value, otherwise "n/d" in lowest terms.
    std::string str() const {
        char *s = mpq_get_str(nullptr, 10, v.q);
        std::string r(s);
        free(s);
        return r;
    }
};

// A '.' or a '/' makes the number real even when its value is whole ("6/3" is real 2). Leading
// zeros are decimal, so "010" is ten.
TEST(Num, ParsesCanonicalBaseTenNumbers) {
    struct Case {
        const char *text;
        tb_type type;
        const char *value;
    } cases[] = {
        {"7", TB_INT, "7"},         {"007", TB_INT, "7"},     {"010", TB_INT, "10"},
        {"0", TB_INT, "0"},         {"0.5", TB_REAL, "1/2"},  {"2/4", TB_REAL, "1/2"},
        {"1.0", TB_REAL, "1"},      {"12.50", TB_REAL, "25/2"}, {"0/5", TB_REAL, "0"},
        {"123456789012345678901234567890", TB_INT, "123456789012345678901234567890"},
        {"3.000", TB_REAL, "3"},    {"6/3", TB_REAL, "2"},
    };
    for (const Case &c : cases) {
        Num n(c.text);
        EXPECT_EQ(num_type(&n.v), c.type) << c.text;
        EXPECT_EQ(n.str(), c.value) << c.text;
    }
}

// Each of these returns -1: a zero denominator, any space, an exponent, a hex prefix, a point with
// no digit on one side, and a decimal before a slash.
TEST(Num, RefusesWhatIsNotANumber) {
    const char *bad[] = {"", "1/0", "3/00", "abc", "1.2.3", "1/2/3", ".5", "5.", "/2",
                         "0x10", "1 2", "1e5", "1.5/2", " 7"};
    for (const char *text : bad) {
        Num n;
        EXPECT_EQ(num_parse(&n.v, text), -1) << text;
    }
}

// Results here are integer only for the integer sum, difference and product. Any real operand, or
// a division, gives a real result, even when the quotient is whole: 6/3 is real 2.
TEST(Num, ArithmeticFollowsTheTypeRule) {
    Num i3("3"), r_half("0.5"), i6("6"), out;
    num_add(&i3.v, &r_half.v, &out.v);
    EXPECT_EQ(out.str(), "7/2");
    EXPECT_EQ(num_type(&out.v), TB_REAL);
    num_div(&i6.v, &i3.v, &out.v);
    EXPECT_EQ(out.str(), "2");
    EXPECT_EQ(num_type(&out.v), TB_REAL);
    num_mul(&i6.v, &i3.v, &out.v);
    EXPECT_EQ(out.str(), "18");
    EXPECT_EQ(num_type(&out.v), TB_INT);
    num_sub(&i3.v, &i6.v, &out.v);
    EXPECT_EQ(out.str(), "-3");
    EXPECT_EQ(num_type(&out.v), TB_INT);
    // The output may be the same object as an operand: -3 - 1/2 gives -7/2.
    num_sub(&out.v, &r_half.v, &out.v);  // output aliases an operand
    EXPECT_EQ(out.str(), "-7/2");
    num_neg(&out.v, &out.v);
    EXPECT_EQ(out.str(), "7/2");
    EXPECT_EQ(num_sign(&out.v), 1);
    Num zero("0");
    num_set_type(&zero.v, TB_REAL);
    // Negating a real zero gives zero with sign 0 and keeps the real type.
    num_neg(&zero.v, &out.v);
    EXPECT_EQ(out.str(), "0");
    EXPECT_EQ(num_type(&out.v), TB_REAL);
    EXPECT_EQ(num_sign(&out.v), 0);
    num_set_int(&out.v, -4);
    EXPECT_EQ(out.str(), "-4");
    num_copy(&r_half.v, &out.v);
    EXPECT_EQ(num_type(&out.v), TB_REAL);
    num_set_zero(&out.v);
    EXPECT_EQ(out.str(), "0");
    // Still real, the type out had after copying 1/2.
    EXPECT_EQ(num_type(&out.v), TB_REAL);
}

TEST(Num, ComparesValuesNotTypes) {
    Num i2("2"), r2("2.0"), half("1/2");
    EXPECT_EQ(num_cmp(&i2.v, &r2.v), 0);
    EXPECT_LT(num_cmp(&half.v, &i2.v), 0);
    EXPECT_GT(num_cmp(&i2.v, &half.v), 0);
}

double to_double(const char *text) {
    Num n(text);
    return num_to_double(&n.v);
}

TEST(Num, ConvertsToTheNearestDouble) {
    // 2^53 + 3 lies halfway between two doubles: ties go to the even one.
    EXPECT_EQ(to_double("9007199254740995"), 9007199254740996.0);
    EXPECT_EQ(to_double("9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(to_double("1/3"), 1.0 / 3.0);
    EXPECT_EQ(to_double("2/3"), 2.0 / 3.0);
    EXPECT_EQ(to_double("0.1"), 0.1);
    // 2^1024 overflows; a tiny value rounds into the subnormals or to zero.
    std::string big = "1";
    // 10^309 is above the largest double, about 1.8*10^308, so it converts to infinity.
    for (int i = 0; i < 309; ++i) big += "0";
    EXPECT_TRUE(std::isinf(to_double(big.c_str())));
    mpz_t p;
    mpz_init(p);
    auto decimal = [&p] {  // written into our own buffer: nothing to free
        // mpz_sizeinbase may count one digit too many, so the buffer leaves room for a sign and
        // the terminator.
        std::vector<char> buf(mpz_sizeinbase(p, 10) + 2);
        return std::string(mpz_get_str(buf.data(), 10, p));
    };
    mpz_ui_pow_ui(p, 2, 1074);
    std::string d = "1/" + decimal();
    EXPECT_EQ(to_double(d.c_str()), std::ldexp(1.0, -1074));
    mpz_ui_pow_ui(p, 2, 1075);
    d = "1/" + decimal();
    EXPECT_EQ(to_double(d.c_str()), 0.0);  // exactly half the smallest: to even
    // 3*2^-1075 is 1.5 units of the smallest subnormal. The tie goes to 2 units, which is 2^-1073.
    d = "3/" + decimal();
    EXPECT_EQ(to_double(d.c_str()), std::ldexp(2.0, -1074));
    mpz_clear(p);
}

TEST(Num, DoubleConversionMatchesIeeeDivision) {
    // For integers below 2^53 the hardware quotient is correctly rounded.
    std::mt19937_64 rng(7);
    Num a, b, q;
    for (int i = 0; i < 20000; ++i) {
        // The shifts keep x below 2^53, so x converts to a double exactly. The "| 1" makes y odd
        // and so never zero.
        std::uint64_t x = rng() >> (11 + rng() % 40), y = (rng() >> (11 + rng() % 40)) | 1;
        mpq_set_ui(a.v.q, x, 1);
        mpq_set_ui(b.v.q, y, 1);
        num_div(&a.v, &b.v, &q.v);
        ASSERT_EQ(num_to_double(&q.v), (double)x / (double)y) << x << "/" << y;
        num_neg(&q.v, &q.v);
        ASSERT_EQ(num_to_double(&q.v), -(double)x / (double)y);
    }
}

// Equal as bit patterns: the sign of a zero counts.
template <class F>
bool same_bits(F a, F b) {
    // memcmp tells -0.0 from +0.0, which == would call equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every case is checked for the rational and for its negation.
template <class F, class Case, class Convert>
void expect_conversions(const std::vector<Case> &cases, Convert convert) {
    for (const Case &c : cases) {
        mpq_class minus = -c.q;
        F got = convert(c.q.get_mpq_t()), got_minus = convert(minus.get_mpq_t());
        EXPECT_TRUE(same_bits(got, c.want)) << c.what << ": " << std::hexfloat << got << ", want " << c.want;
        // A rational zero has no sign, so the negated zero must convert to the same +0.
        F want_minus = c.q == 0 ? c.want : -c.want;
        EXPECT_TRUE(same_bits(got_minus, want_minus))
            << "-(" << c.what << "): " << std::hexfloat << got_minus << ", want " << want_minus;
    }
}

// The nearest float has 24 significand bits. 1+2^-24 is exactly halfway between 1 and 1+2^-23, so
// it goes to the even 1. The cases a 2^-60 away from that midpoint round to the midpoint itself as
// doubles. Rounding through a double first would turn them into ties, so they check that rounding
// happens only once. FLT_MAX is 2^128-2^104, and 2^128-2^103 is the tie above it, which goes to
// infinity.
TEST(Num, SinglePrecisionConversionRoundsOnceToTheNearest) {
    struct Case {
        mpq_class q;
        float want;
        const char *what;
    };
    const float inf = HUGE_VALF;
    const std::vector<Case> cases = {
        {0, 0.0f, "0"},
        {1, 1.0f, "1"},
        {mpq_class(1, 3), 0x1.555556p-2f, "1/3"},
        {mpq_class(2, 3), 0x1.555556p-1f, "2/3"},
        {mpq_class(1, 10), 0x1.99999ap-4f, "1/10"},
        {1 + pow2(-24), 1.0f, "1 + 2^-24, a midpoint: to the even 1"},
        {1 + 3 * pow2(-24), 0x1.000004p+0f, "1 + 3 2^-24, a midpoint: to the even 1 + 2^-22"},
        {1 + pow2(-24) + pow2(-60), 0x1.000002p+0f, "just above a midpoint that is its nearest double"},
        {1 + pow2(-24) - pow2(-60), 1.0f, "just below a midpoint that is its nearest double"},
        {pow2(40) + pow2(16) + pow2(-20), 0x1.000002p+40f, "2^40 + 2^16 + 2^-20, above a midpoint"},
        {16777217, 16777216.0f, "2^24 + 1: to even"},
        {16777219, 16777220.0f, "2^24 + 3: to even"},
        {mpq_class(1, 3) * pow2(100), 0x1.555556p+98f, "2^100 / 3"},
        {pow2(128) - pow2(104), FLT_MAX, "the largest single-precision number"},
        {pow2(128) - pow2(103) - pow2(-100), FLT_MAX, "just below the overflow threshold"},
        {pow2(128) - pow2(103), inf, "2^128 - 2^103, the threshold: a tie, to the even 2^128"},
        {pow2(128), inf, "2^128"},
        {mpq_class("10000000000000000000000000000000000000000"), inf, "10^40"},
        {pow2(-126), 0x1p-126f, "the smallest normal number"},
        {pow2(-126) - pow2(-150), 0x1p-126f, "the midpoint below it: to the even 2^-126"},
        {pow2(-126) - pow2(-149), 0x1.fffffcp-127f, "the largest subnormal number"},
        {pow2(-149), 0x1p-149f, "the smallest subnormal number"},
        {3 * pow2(-150), 0x1p-148f, "1.5 units of the smallest: to even"},
        {5 * pow2(-150), 0x1p-148f, "2.5 units of the smallest: to even"},
        {3 * pow2(-151), 0x1p-149f, "0.75 units of the smallest"},
        {mpq_class(1, 3) * pow2(-140), 0x1.56p-142f, "2^-140 / 3, 170.67 units of the smallest"},
        {pow2(-150), 0.0f, "half the smallest: to the even 0"},
        {pow2(-150) + pow2(-300), 0x1p-149f, "just above half the smallest"},
        {mpq_class(1, 3) * pow2(-150), 0.0f, "a third of the smallest"},
    };
    expect_conversions<float>(cases, [](const mpq_t q) { return qn_mpq_to_float(q); });
}

TEST(Num, SinglePrecisionConversionMatchesIeeeDivision) {
    // x 2^e / y of two floats, x and y integers below 2^24, is rounded once
    // by the hardware, into the subnormals and to infinity as well.
    std::mt19937 rng(11);
    for (int i = 0; i < 100000; ++i) {
        std::uint32_t x = 1 + rng() % ((1u << 24) - 1), y = 1 + rng() % ((1u << 24) - 1);
        // e runs from -152 to 130. Clamping ex to [-126, 103] keeps x*2^ex and y*2^(ex-e) exact,
        // finite floats whose quotient is x/y*2^e. For e=120, ex is 103 and fy is y*2^-17.
        int e = -152 + (int)(rng() % 283);
        int ex = e >= 0 ? std::min(e, 103) : std::max(e, -126);  // both operands exact
        float fx = std::ldexp((float)x, ex), fy = std::ldexp((float)y, ex - e);
        float want = fx / fy;
        mpq_class q = mpq_class(x, y) * pow2(e);
        // gmpxx does not reduce a rational built from a numerator and denominator, so the quotient
        // is put in lowest terms before conversion.
        q.canonicalize();
        ASSERT_TRUE(same_bits(qn_mpq_to_float(q.get_mpq_t()), want)) << q << " = " << x << "/" << y << " 2^" << e;
        q = -q;
        ASSERT_TRUE(same_bits(qn_mpq_to_float(q.get_mpq_t()), -want)) << q;
    }
}

TEST(Num, DoubleConversionOverflowsAtTheRoundingThreshold) {
    struct Case {
        mpq_class q;
        double want;
        const char *what;
    };
    const std::vector<Case> cases = {
        {pow2(1024) - pow2(971), DBL_MAX, "the largest double"},
        {pow2(1024) - pow2(970) - 1, DBL_MAX, "just below the overflow threshold"},
        {pow2(1024) - pow2(970), HUGE_VAL, "2^1024 - 2^970, the threshold: a tie, to the even 2^1024"},
        {1 + pow2(-53) + pow2(-100), 0x1.0000000000001p+0, "just above a midpoint"},
        {pow2(-1075) + pow2(-1200), 0x1p-1074, "just above half the smallest subnormal"},
    };
    expect_conversions<double>(cases, [](const mpq_t q) { return qn_mpq_to_double(q); });
}

// Converts by truncating toward zero, so -7/2 gives -3. Values beyond the int64 range stop at
// INT64_MAX or INT64_MIN.
TEST(Num, Int64ConversionTruncatesAndSaturates) {
    struct Case {
        const char *text;
        std::int64_t value;
    } cases[] = {
        {"7/2", 3},
        {"-7/2", -3},
        {"1152921504606846977", 1152921504606846976},  // 2^60 + 1 goes through a double
        {"100000000000000000000000", INT64_MAX},
        {"-100000000000000000000000", INT64_MIN},
    };
    for (const Case &c : cases) {
        Num n(c.text);
        EXPECT_EQ(num_to_int64(&n.v), c.value) << c.text;
    }
}

// Uses six significant digits: 1234567 prints as 1.23457e+06, and 1/100000 switches to exponent
// form, while 0.0001 does not.
TEST(Num, PrintsWithPercentG) {
    struct Case {
        const char *text, *printed;
    } cases[] = {{"1/3", "0.333333"}, {"1234567", "1.23457e+06"}, {"5", "5"},
                 {"-1/2", "-0.5"},    {"0.0001", "0.0001"},       {"1/100000", "1e-05"}};
    for (const Case &c : cases) {
        Num n(c.text);
        EXPECT_EQ(num_sprint(&n.v), c.printed);
        // Also checks num_print, whose output to a stream is captured as text.
        EXPECT_EQ(printed_text([&](std::FILE *f) { num_print(f, &n.v); }), c.printed);
    }
}

}  // namespace
