// Random linear systems with a planted solution, through the layered math
// solver under the default flags and under each sub-solver alone. The
// coefficients (up to 10^9) and the planted coordinates (up to 10^17) are far
// beyond what floating point holds exactly, which is where linear
// programming misleads: the answer must never be 0, and every answer 1 must
// come with exact values that satisfy every row, integrality included.
//
// The rows are linear and either all over real or all over integer
// variables, which every configuration decides: the simplex (enabled or kept
// as the last resort) decides rows over the reals exactly, and the integer
// sets (enabled or kept as the last resort) decide all-integer rows, also
// where the integer handler of the simplex stops at its limits. So an
// undecided answer (2) is a fault here too.
//
// A second kind of system pins the planted point with equalities or pairs of
// tight non-strict rows and adds one row that is exactly 0 at the point. When
// that row is strict or a disequality the point lies on its boundary and the
// system has no solution: the answer must be 0. When it is non-strict the
// point is the only solution: the answer must be 1. Those boundary rows have
// coefficients of up to 18 digits half of the time, which makes the shift of
// a strict row and the halves of a disequality vanish in linear
// programming's doubles: it finds the boundary point, and only its exact test
// of the rows must keep that point from being taken as a model.
#include "arith/ms_top.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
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

// Prints a configuration by its name (the test listing shows parameters).
void PrintTo(const Config &c, std::ostream *os) { *os << c.name; }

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
        start(flags, 17);
        int rows = pick(2, 6);
        for (int k = 0; k < rows; ++k) ms_top_add(top_, planted_row());
    }

    // A new system whose rows pin the planted point (coordinates of up to 4
    // digits): per variable x_k an equality, or a "<=" and a ">=" row both
    // tight at the point, over x_k and the variables before it (difference
    // systems: x_k alone). Then 0 to 2 rows as in make(), and last the
    // boundary row, exactly 0 at the point: "<", ">" or "!=" when `refuted`
    // ("<" or ">" for difference systems), "<=", ">=" or "=" otherwise.
    void make_pinned(MsFlags flags, bool refuted) {
        start(flags, 4);
        for (int k = 1; k <= vars_; ++k) {
            RationalTerms terms;
            if (difference_) {
                terms.emplace_back(k, mpq_class(1));
            } else {
                for (int j = 1; j < k; ++j)
                    if (pick(0, 1)) terms.emplace_back(j, mpq_class(big(3)));
                mpz_class a = big(3);
                terms.emplace_back(k, mpq_class(a == 0 ? mpz_class(1) : a));
            }
            if (pick(0, 1)) {
                ms_top_add(top_, tight_row(terms, MS_EQ));
            } else {
                ms_top_add(top_, tight_row(terms, MS_LE));
                ms_top_add(top_, tight_row(terms, MS_GE));
            }
        }
        int extra = pick(0, 2);
        for (int k = 0; k < extra; ++k) ms_top_add(top_, planted_row());
        RationalTerms terms;
        if (difference_) {
            int i = pick(1, vars_), j = pick(1, vars_);
            terms.emplace_back(i, mpq_class(1));
            if (j != i) terms.emplace_back(j, mpq_class(-1));
        } else {
            int digits = pick(0, 1) ? 18 : 9;
            for (int i = 1; i <= vars_; ++i) {
                mpz_class a = big(digits);
                if (a != 0 && pick(0, 3) != 0) terms.emplace_back(i, mpq_class(a));
            }
            if (terms.empty()) terms.emplace_back(pick(1, vars_), mpq_class(big(digits) + 1));
        }
        static const int strict[] = {MS_LT, MS_GT, MS_NE};
        static const int tight[] = {MS_LE, MS_GE, MS_EQ};
        int rel = refuted ? strict[pick(0, difference_ ? 1 : 2)] : tight[pick(0, 2)];
        ms_top_add(top_, tight_row(terms, rel));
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

    // A fresh solver and a planted point of 2 to 4 coordinates with up to
    // `digits` digits (over the reals divided by 1 to 7).
    void start(MsFlags flags, int digits) {
        top_ = ms_top_create(flags);
        vars_ = pick(2, 4);
        if (integer_)
            for (int i = 1; i <= vars_; ++i) ms_top_mark_integer(top_, i);
        point_.assign((std::size_t)vars_ + 1, mpq_class(0));
        for (int i = 1; i <= vars_; ++i) {
            mpz_class v = big(digits);
            if (integer_) {
                point_[(std::size_t)i] = v;
            } else {
                point_[(std::size_t)i] = mpq_class(v, pick(1, 7));
                point_[(std::size_t)i].canonicalize();
            }
        }
    }

    // sum a_i x_i + c REL 0 with the sum exactly 0 at the planted point.
    int tight_row(const RationalTerms &terms, int rel) {
        mpq_class v = 0;
        for (const auto &t : terms) v += t.second * point_[(std::size_t)t.first];
        return add_linear_row(top_->store, terms, -v, rel);
    }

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

// Runs `runs` systems over the reals and as many over the integers, made by
// `make` from the seeds given: each must be answered 1 when `solvable`, else
// 0, and every answer 1 must come with exact values that hold.
template <class Make>
void run_systems(const Config &cfg, const char *kind, std::uint32_t real_seed, std::uint32_t integer_seed,
                 bool solvable, Make make) {
    const long runs = env_long("QN_PLANTED_RUNS", 150);
    for (bool integer : {false, true}) {
        Planted gen(integer ? integer_seed : real_seed, integer, cfg.difference);
        const std::string where = std::string(cfg.name) + (integer ? ", integers, " : ", reals, ") + kind;
        long answers[3] = {0, 0, 0};
        for (long k = 0; k < runs && !::testing::Test::HasFailure(); ++k) {
            int answer;
            std::string why;
            bool holds = true;
            {
                MsgCapture sink;
                make(gen, cfg.flags);
                answer = ms_top_is_satisfiable(gen.top());
                if (answer == 1) holds = gen.values_hold(why);
            }
            ASSERT_GE(answer, 0);
            ASSERT_LE(answer, 2);
            ++answers[answer];
            if (!solvable)
                EXPECT_EQ(answer, 0) << where << ": a point on the boundary was not refuted:" << gen.describe();
            else if (answer == 0)
                ADD_FAILURE() << where << ": refuted a planted system:" << gen.describe();
            else
                EXPECT_EQ(answer, 1) << where << ": undecided:" << gen.describe();
            EXPECT_TRUE(holds) << where << ": " << why << gen.describe();
            gen.destroy();
        }
        std::printf("planted %s: %ld runs, %ld refuted, %ld undecided\n", where.c_str(),
                    answers[0] + answers[1] + answers[2], answers[0], answers[2]);
    }
}

TEST_P(MsTopPlanted, AlwaysDecidedNeverRefutedAndEveryModelHoldsExactly) {
    run_systems(GetParam(), "random rows", 4242u, 7771u, true, [](Planted &gen, MsFlags flags) { gen.make(flags); });
}

TEST_P(MsTopPlanted, APinnedPointOnAStrictOrDisequalityBoundaryIsRefuted) {
    run_systems(GetParam(), "boundary", 5151u, 8181u, false,
                [](Planted &gen, MsFlags flags) { gen.make_pinned(flags, true); });
}

TEST_P(MsTopPlanted, APinnedPointOnTightNonStrictRowsIsTheModel) {
    run_systems(GetParam(), "tight rows", 6161u, 9191u, true,
                [](Planted &gen, MsFlags flags) { gen.make_pinned(flags, false); });
}

INSTANTIATE_TEST_SUITE_P(Configurations, MsTopPlanted, ::testing::ValuesIn(CONFIGS), param_name<Config>);

}  // namespace
