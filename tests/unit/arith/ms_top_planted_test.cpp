// Random linear systems with a planted solution, through the layered math
// solver under the default flags and under each sub-solver alone. The
// coefficients (up to 10^9) and the planted coordinates (up to 10^17) are far
// beyond what floating point holds exactly, which is where linear
// programming misleads: the answer must never be 0, and every answer 1 must
// come with exact values that satisfy every row, integrality included.
#include "arith/ms_top.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "../support/env.h"
#include "arith_fixture.h"

namespace {

struct Config {
    const char *name;
    MsFlags flags;
    bool difference;  // rows of difference or bound form only (no "!=")
};

const Config CONFIGS[] = {
    {"default", 0, false},
    {"simplex", MS_CW, false},
    {"simplex with integer handler", MS_CW | MS_CW_INT, false},
    {"linear programming", MS_LP, false},
    {"integer sets", MS_OO, false},
    {"nonlinear", MS_QP, false},
    {"difference logic", MS_BF, true},
};

class Planted {
public:
    Planted(std::uint32_t seed, bool integer, bool difference)
        : rng_(seed), integer_(integer), difference_(difference) {}

    // A new system on a fresh solver: the planted point and 2 to 6 rows.
    void make(MsFlags flags) {
        top_ = ms_top_create(flags);
        vars_ = pick(2, 4);
        if (integer_)
            for (int i = 1; i <= vars_; ++i) ms_top_mark_integer(top_, i);
        point_.assign((std::size_t)vars_ + 1, mpq_class(0));
        for (int i = 1; i <= vars_; ++i) {
            mpz_class v = big(17);
            if (integer_) {
                point_[(std::size_t)i] = v;
            } else {
                point_[(std::size_t)i] = mpq_class(v, pick(1, 7));
                point_[(std::size_t)i].canonicalize();
            }
        }
        int rows = pick(2, 6);
        for (int k = 0; k < rows; ++k) ms_top_add(top_, planted_row());
    }
    void destroy() {
        ms_top_destroy(top_);
        top_ = nullptr;
    }
    MsTopLevel *top() { return top_; }

    // Whether the values of the last answer satisfy every stacked row
    // exactly, integers integral; the failing row in `why` otherwise.
    bool values_hold(std::string &why) {
        std::vector<mpq_class> x((std::size_t)vars_ + 1);
        for (int i = 1; i <= vars_; ++i) {
            if (!ms_top_value_exact(top_, i, x[(std::size_t)i])) {
                why = "no exact value";
                return false;
            }
            if (integer_ && x[(std::size_t)i].get_den() != 1) {
                why = "x" + std::to_string(i) + " not integral";
                return false;
            }
        }
        for (int r : ms_top_stack(top_)) {
            mpq_class v, c;
            msx_copy_constant(v, top_->store, r);
            for (int i = 1; i <= msx_row_length(top_->store, r); ++i) {
                msx_copy_coefficient(c, top_->store, r, i);
                v += c * x[(std::size_t)i];
            }
            int s = sgn(v);
            int rel = msx_relation(top_->store, r);
            bool ok = rel == MS_LT ? s < 0 : rel == MS_LE ? s <= 0 : rel == MS_EQ ? s == 0 : s != 0;
            if (!ok) {
                why = "c" + std::to_string(r) + ": " + msx_sprint_constraint(top_->store, r) + " fails";
                return false;
            }
        }
        return true;
    }

    std::string describe() {
        std::string s;
        for (int i = 1; i <= vars_; ++i) s += " x" + std::to_string(i) + "=" + point_[(std::size_t)i].get_str();
        for (int r : ms_top_stack(top_)) s += "\n  " + msx_sprint_constraint(top_->store, r);
        return s;
    }

private:
    int pick(int lo, int hi) { return (int)(rng_() % (std::uint32_t)(hi - lo + 1)) + lo; }

    // A random integer of up to `digits` decimal digits, either sign.
    mpz_class big(int digits) {
        int n = pick(1, digits);
        mpz_class v = 0;
        for (int k = 0; k < n; ++k) v = v * 10 + pick(0, 9);
        return pick(0, 1) ? mpz_class(-v) : v;
    }

    // sum a_i x_i + c REL 0 with the planted point satisfying it.
    int planted_row() {
        static const int any[] = {MS_LT, MS_EQ, MS_LE, MS_GT, MS_NE, MS_GE};
        static const int ordered[] = {MS_LT, MS_EQ, MS_LE, MS_GT, MS_GE};
        RationalTerms terms;
        if (difference_) {
            int i = pick(1, vars_), j = pick(1, vars_);
            terms.emplace_back(i, mpq_class(1));
            if (j != i && pick(0, 2) != 0) terms.emplace_back(j, mpq_class(-1));
        } else {
            for (int i = 1; i <= vars_; ++i) {
                mpz_class a = big(9);
                if (a != 0 && pick(0, 3) != 0) terms.emplace_back(i, mpq_class(a));
            }
            if (terms.empty()) terms.emplace_back(pick(1, vars_), mpq_class(big(9) + 1));
        }
        int rel = difference_ ? ordered[pick(0, 4)] : any[pick(0, 5)];
        mpq_class v = 0;
        for (const auto &t : terms) v += t.second * point_[(std::size_t)t.first];
        // The value at the point: 0 where allowed, otherwise a margin of the
        // right sign (at least 1, so that integer rows keep their meaning).
        mpq_class margin(big(9));
        if (margin < 0) margin = -margin;
        margin += 1;
        if (pick(0, 2) == 0 && rel != MS_LT && rel != MS_GT && rel != MS_NE) margin = 0;
        mpq_class value;
        switch (rel) {
        case MS_EQ: value = 0; break;
        case MS_LT:
        case MS_LE: value = -margin; break;
        case MS_GT:
        case MS_GE: value = margin; break;
        default: value = pick(0, 1) ? margin : mpq_class(-margin); break;
        }
        return add_linear_row(top_->store, terms, value - v, rel);
    }

    std::mt19937 rng_;
    bool integer_, difference_;
    MsTopLevel *top_ = nullptr;
    int vars_ = 0;
    std::vector<mpq_class> point_;
};

class MsTopPlanted : public ::testing::TestWithParam<Config> {};

TEST_P(MsTopPlanted, NeverRefutedAndEveryModelHoldsExactly) {
    const Config &cfg = GetParam();
    const long runs = env_long("QN_PLANTED_RUNS", 150);
    for (bool integer : {false, true}) {
        Planted gen(integer ? 7771u : 4242u, integer, cfg.difference);
        long answers[3] = {0, 0, 0};
        for (long k = 0; k < runs && !HasFailure(); ++k) {
            int answer;
            std::string why;
            bool holds = true;
            {
                MsgCapture sink;
                gen.make(cfg.flags);
                answer = ms_top_is_satisfiable(gen.top());
                if (answer == 1) holds = gen.values_hold(why);
            }
            ASSERT_GE(answer, 0);
            ASSERT_LE(answer, 2);
            ++answers[answer];
            EXPECT_NE(answer, 0) << cfg.name << (integer ? ", integers" : ", reals") << ": refuted a planted system:"
                                 << gen.describe();
            EXPECT_TRUE(holds) << cfg.name << (integer ? ", integers" : ", reals") << ": " << why << gen.describe();
            gen.destroy();
        }
        std::printf("planted %s over the %s: %ld runs, %ld wrong, %ld undecided\n", cfg.name,
                    integer ? "integers" : "reals", answers[0] + answers[1] + answers[2], answers[0], answers[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, MsTopPlanted, ::testing::ValuesIn(CONFIGS), param_name<Config>);

}  // namespace
