#include "util/num.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "../support/capture.h"

namespace {

struct Num {
    num_value v;
    Num() { num_init(&v); }
    explicit Num(const char *text) {
        num_init(&v);
        EXPECT_EQ(num_parse(&v, text), 0) << text;
    }
    ~Num() { num_clear(&v); }
    std::string str() const {
        char *s = mpq_get_str(nullptr, 10, v.q);
        std::string r(s);
        free(s);
        return r;
    }
};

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

TEST(Num, RefusesWhatIsNotANumber) {
    const char *bad[] = {"", "1/0", "3/00", "abc", "1.2.3", "1/2/3", ".5", "5.", "/2",
                         "0x10", "1 2", "1e5", "1.5/2", " 7"};
    for (const char *text : bad) {
        Num n;
        EXPECT_EQ(num_parse(&n.v, text), -1) << text;
    }
}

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
    num_sub(&out.v, &r_half.v, &out.v);  // output aliases an operand
    EXPECT_EQ(out.str(), "-7/2");
    num_neg(&out.v, &out.v);
    EXPECT_EQ(out.str(), "7/2");
    EXPECT_EQ(num_sign(&out.v), 1);
    Num zero("0");
    num_set_type(&zero.v, TB_REAL);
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
    for (int i = 0; i < 309; ++i) big += "0";
    EXPECT_TRUE(std::isinf(to_double(big.c_str())));
    mpz_t p;
    mpz_init(p);
    auto decimal = [&p] {  // written into our own buffer: nothing to free
        std::vector<char> buf(mpz_sizeinbase(p, 10) + 2);
        return std::string(mpz_get_str(buf.data(), 10, p));
    };
    mpz_ui_pow_ui(p, 2, 1074);
    std::string d = "1/" + decimal();
    EXPECT_EQ(to_double(d.c_str()), std::ldexp(1.0, -1074));
    mpz_ui_pow_ui(p, 2, 1075);
    d = "1/" + decimal();
    EXPECT_EQ(to_double(d.c_str()), 0.0);  // exactly half the smallest: to even
    d = "3/" + decimal();
    EXPECT_EQ(to_double(d.c_str()), std::ldexp(2.0, -1074));
    mpz_clear(p);
}

TEST(Num, DoubleConversionMatchesIeeeDivision) {
    // For integers below 2^53 the hardware quotient is correctly rounded.
    std::mt19937_64 rng(7);
    Num a, b, q;
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t x = rng() >> (11 + rng() % 40), y = (rng() >> (11 + rng() % 40)) | 1;
        mpq_set_ui(a.v.q, x, 1);
        mpq_set_ui(b.v.q, y, 1);
        num_div(&a.v, &b.v, &q.v);
        ASSERT_EQ(num_to_double(&q.v), (double)x / (double)y) << x << "/" << y;
        num_neg(&q.v, &q.v);
        ASSERT_EQ(num_to_double(&q.v), -(double)x / (double)y);
    }
}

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

TEST(Num, PrintsWithPercentG) {
    struct Case {
        const char *text, *printed;
    } cases[] = {{"1/3", "0.333333"}, {"1234567", "1.23457e+06"}, {"5", "5"},
                 {"-1/2", "-0.5"},    {"0.0001", "0.0001"},       {"1/100000", "1e-05"}};
    for (const Case &c : cases) {
        Num n(c.text);
        EXPECT_EQ(num_sprint(&n.v), c.printed);
        EXPECT_EQ(printed_text([&](std::FILE *f) { num_print(f, &n.v); }), c.printed);
    }
}

}  // namespace
