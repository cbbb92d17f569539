// Random stacks of rows over three variables, pushed and popped on the
// layered math solver in many configurations of sub-solvers, against exact
// references: enumeration of the bounded integer box, and Fourier-Motzkin
// elimination with strictness over the reals. Every answer 0 must be right
// and come with a conflict set of stacked rows that is infeasible by itself;
// every answer 1 must be right and come with values that satisfy every
// stacked row; 2 is allowed only where a configuration cannot always decide.
#include "arith/ms_top.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "arith_fixture.h"
#include "arith_core/polynomial.h"
#include "arith/omega_wrapper.h"
#include "util/msg.h"

namespace {

// Three variables, matching the three nested loops of the integer enumeration below; arrays
// indexed by variable have VARS + 1 slots, with slot 0 unused.
constexpr int VARS = 3;
// The enumeration covers (2 * BOX + 1)^3 = 343 points. The bound rows are pushed first and never
// popped, so the box is always part of the stack.
constexpr int BOX = 3;  // every variable lies in [-BOX, BOX] (bound rows at the bottom)

// A linear row sum a_i x_i + c REL 0 read back from the store.
struct Row {
    // Indexed 1..VARS like the variables; entries past the row's length keep the mpq_class default
    // of 0.
    mpq_class a[VARS + 1];
    mpq_class c;
    int relation;
};

// A row over fewer than VARS variables reads back with zeros for the rest, so every Row has a full
// coefficient vector.
Row read_row(const ConstraintStorage *store, int r) {
    Row row;
    for (int i = 1; i <= VARS; ++i)
        if (i <= msx_row_length(store, r)) msx_copy_coefficient(row.a[i], store, r, i);
    msx_copy_constant(row.c, store, r);
    row.relation = msx_relation(store, r);
    return row;
}

// Evaluates the row at x, which needs VARS + 1 entries; x[0] is ignored.
mpq_class value_at(const Row &row, const mpq_class *x) {
    mpq_class v = row.c;
    for (int i = 1; i <= VARS; ++i) v += row.a[i] * x[i];
    return v;
}

// Only the four relations <, <=, = and != are recognised; a row read back with any other relation
// counts as not holding.
bool holds_exactly(const Row &row, const mpq_class &v) {
    switch (row.relation) {
    case MS_LT: return v < 0;
    case MS_LE: return v <= 0;
    case MS_EQ: return v == 0;
    case MS_NE: return v != 0;
    default: return false;
    }
}

// ---- Reference over the integers: the box is on the stack, so enumerating
// it is exact. Integer rows have integral coefficients and constants here.
bool integer_feasible(const std::vector<Row> &rows) {
    // Plain long copies keep the 343-point loop free of rational arithmetic. Only the numerators
    // are kept, which relies on the integral coefficients noted above; only the constant's
    // denominator is checked.
    struct IntRow {
        long a[VARS + 1];
        long c;
        int relation;
    };
    std::vector<IntRow> ints;
    for (const Row &r : rows) {
        IntRow t;
        for (int i = 1; i <= VARS; ++i) t.a[i] = r.a[i].get_num().get_si();
        t.c = r.c.get_num().get_si();
        t.relation = r.relation;
        EXPECT_EQ(r.c.get_den(), 1);
        ints.push_back(t);
    }
    // Returns true at the first box point that satisfies every row, and false only after all 343
    // points fail.
    long x[VARS + 1];
    for (x[1] = -BOX; x[1] <= BOX; ++x[1])
        for (x[2] = -BOX; x[2] <= BOX; ++x[2])
            for (x[3] = -BOX; x[3] <= BOX; ++x[3]) {
                bool ok = true;
                for (const IntRow &r : ints) {
                    long v = r.c + r.a[1] * x[1] + r.a[2] * x[2] + r.a[3] * x[3];
                    // Every relation other than <, <= and = is treated as !=.
                    bool h = r.relation == MS_LT ? v < 0 : r.relation == MS_LE ? v <= 0 : r.relation == MS_EQ ? v == 0 : v != 0;
                    if (!h) {
                        ok = false;
                        break;
                    }
                }
                if (ok) return true;
            }
    return false;
}

// ---- Reference over the reals: Fourier-Motzkin elimination of a x + c < 0
// or <= 0, with disequalities decided by their strict halves.
struct Ineq {
    // Stands for a·x + c < 0 (strict) or a·x + c <= 0, with a[0] unused.
    std::vector<mpq_class> a;  // index 1..VARS
    mpq_class c;
    bool strict;
    // Orders by coefficients, then constant, then strictness, so the std::set in fm_feasible drops
    // exact duplicates. A strict and a non-strict copy of the same row both stay.
    bool operator<(const Ineq &o) const {
        for (int i = 1; i <= VARS; ++i)
            if (a[(std::size_t)i] != o.a[(std::size_t)i]) return a[(std::size_t)i] < o.a[(std::size_t)i];
        if (c != o.c) return c < o.c;
        return strict < o.strict;
    }
};

// Scales the inequality so that its first non-zero coefficient is +-1.
Ineq normalised(Ineq q) {
    // The scale s is positive, so the direction of the inequality is kept. For example, 2x - 4y +
    // 6 < 0 becomes x - 2y + 3 < 0. With every coefficient zero, the row is scaled by |c|, so 0 +
    // 5 <= 0 becomes 1 <= 0. A row that is all zero is divided by 1.
    mpq_class s = 0;
    for (int i = 1; i <= VARS && s == 0; ++i)
        if (q.a[(std::size_t)i] != 0) s = abs(q.a[(std::size_t)i]);
    if (s == 0) s = abs(q.c) == 0 ? mpq_class(1) : mpq_class(abs(q.c));
    for (int i = 1; i <= VARS; ++i) q.a[(std::size_t)i] /= s;
    q.c /= s;
    return q;
}

// Eliminates x1, then x2, then x3. Rows without the variable pass through. Each row with a
// positive coefficient pairs with each row with a negative one, using the positive multipliers fp
// = -n.a[v] and fn = p.a[v], which cancel x_v. For example, x + y - 1 <= 0 and -2x + 3 < 0 give fp
// = 2 and fn = 1, hence 2y + 1 < 0. A variable bounded on one side only drops those rows.
bool fm_feasible(std::vector<Ineq> sys) {
    for (int v = 1; v <= VARS; ++v) {
        std::set<Ineq> next;
        std::vector<Ineq> pos, neg;
        for (const Ineq &q : sys) {
            int sg = sgn(q.a[(std::size_t)v]);
            if (sg == 0) next.insert(normalised(q));
            else if (sg > 0) pos.push_back(q);
            else neg.push_back(q);
        }
        for (const Ineq &p : pos)
            for (const Ineq &n : neg) {
                Ineq r;
                r.a.assign(VARS + 1, 0);
                mpq_class fp = -n.a[(std::size_t)v], fn = p.a[(std::size_t)v];
                for (int i = 1; i <= VARS; ++i) r.a[(std::size_t)i] = fp * p.a[(std::size_t)i] + fn * n.a[(std::size_t)i];
                r.a[(std::size_t)v] = 0;
                r.c = fp * p.c + fn * n.c;
                // A sum that includes a strict inequality is itself strict.
                r.strict = p.strict || n.strict;
                next.insert(normalised(r));
            }
        // The set both removes duplicates and keeps the normalised rows, which curbs the growth of
        // the pairwise products.
        sys.assign(next.begin(), next.end());
    }
    // After the last elimination only constant rows remain. The system is feasible exactly when
    // each constant satisfies its own relation.
    for (const Ineq &q : sys)
        if (q.strict ? !(q.c < 0) : !(q.c <= 0)) return false;
    return true;
}

// With sign -1 the row is negated. This gives the >= half of an equality, and the "> 0" side of a
// disequality as -(a·x + c) < 0.
Ineq ineq(const Row &r, int sign, bool strict) {
    Ineq q;
    q.a.assign(VARS + 1, 0);
    for (int i = 1; i <= VARS; ++i) q.a[(std::size_t)i] = sign * r.a[i];
    q.c = sign * r.c;
    q.strict = strict;
    return q;
}

// Equalities enter as two non-strict rows, while disequalities are held back until the polyhedron
// of the rest is known to be non-empty.
bool real_feasible(const std::vector<Row> &rows) {
    std::vector<Ineq> base;
    std::vector<const Row *> diseqs;
    for (const Row &r : rows) {
        switch (r.relation) {
        case MS_LT: base.push_back(ineq(r, 1, true)); break;
        case MS_LE: base.push_back(ineq(r, 1, false)); break;
        case MS_EQ:
            base.push_back(ineq(r, 1, false));
            base.push_back(ineq(r, -1, false));
            break;
        case MS_NE: diseqs.push_back(&r); break;
        // Reading back anything but these four relations is reported here as a failure.
        default: ADD_FAILURE() << "relation " << r.relation;
        }
    }
    if (!fm_feasible(base)) return false;
    // The polyhedron minus finitely many hyperplanes is non-empty exactly
    // when the polyhedron lies inside none of them.
    for (const Row *d : diseqs) {
        // The polyhedron lies inside this hyperplane exactly when both of its strict sides are
        // empty.
        std::vector<Ineq> lower = base, upper = base;
        lower.push_back(ineq(*d, 1, true));
        upper.push_back(ineq(*d, -1, true));
        if (!fm_feasible(lower) && !fm_feasible(upper)) return false;
    }
    return true;
}

// ---- The random test.

struct Config {
    const char *name;
    MsFlags flags;
    bool integer;     // every variable is integer
    bool difference;  // only rows of difference or bound form (no "!=")
    // Checked on every answer 2, and it decides whether answers 2 count toward the final check of
    // the test.
    bool complete;    // never answers 2
};

// Prints a configuration by its name (the test listing shows parameters).
void PrintTo(const Config &c, std::ostream *os) { *os << c.name; }


// Prefixes the row number, so that failure messages name the row used in conflict sets.
std::string row_text(const ConstraintStorage *store, int r) { return "c" + std::to_string(r) + ": " + msx_sprint_constraint(store, r); }

// Runs random push and pop sequences on one solver per sequence and checks each answer against the
// exact references. Full answers are tallied in answers.
class Runner {
public:
    Runner(const Config &config, std::uint32_t seed) : cfg_(config), rng_(seed) {}

    void run(int sequences, int steps) {
        for (int s = 0; s < sequences; ++s) {
            // Each sequence starts on a fresh solver, with the integer marks and the six box rows
            // in place before any random row.
            top_ = ms_top_create(cfg_.flags);
            if (cfg_.integer)
                for (int i = 1; i <= VARS; ++i) ms_top_mark_integer(top_, i);
            for (int i = 1; i <= VARS; ++i) {
                push(bound_row(i, 1));
                push(bound_row(i, -1));
            }
            for (int k = 0; k < steps && !::testing::Test::HasFailure(); ++k) {
                // Pops only when random rows sit above the box, with probability 4 in 10, and
                // never more than there are. With 7 rows stacked, at most 1 is popped.
                if (ms_top_count(top_) > 2 * VARS && pick(0, 9) < 4) {
                    ms_top_pop(top_, std::min(pick(1, 2), ms_top_count(top_) - 2 * VARS));
                } else {
                    push(random_row());
                }
                // One step in four uses the early check instead of the full one.
                if (pick(0, 3) == 0) check_early();
                else check_complete();
            }
            ms_top_destroy(top_);
            top_ = nullptr;
            // Stops after the first failing sequence, so one fault does not flood the output.
            if (::testing::Test::HasFailure()) return;
        }
    }
    // Counts answers 0, 1 and 2 from full checks only; early checks are not tallied.
    int answers[3] = {0, 0, 0};

private:
    int pick(int lo, int hi) { return (int)(rng_() % (std::uint32_t)(hi - lo + 1)) + lo; }

    // x_i <= BOX (sign 1) or -x_i <= BOX (sign -1).
    int bound_row(int i, int sign) { return add_linear_row(top_->store, {{i, sign}}, -BOX, MS_LE); }

    // Difference rows are ±x_i or x_i - x_j, with relations drawn from the first five, so != is
    // never used. General rows may draw every coefficient as 0 and then carry a constant alone.
    int random_row() {
        static const int relations[] = {MS_LT, MS_LE, MS_EQ, MS_GT, MS_GE, MS_NE};
        int coef[VARS + 1] = {0, 0, 0, 0};
        int relation;
        if (cfg_.difference) {
            int i = pick(1, VARS), j = pick(1, VARS);
            coef[i] = 1;
            if (j != i && pick(0, 2) != 0) coef[j] = -1;
            else if (pick(0, 1)) coef[i] = -1;
            relation = relations[pick(0, 4)];
        } else {
            for (int i = 1; i <= VARS; ++i) coef[i] = pick(0, 2) == 0 ? 0 : pick(-2, 2);
            relation = relations[pick(0, 5)];
        }
        // Over the reals the constant is a half, for example -7/2. canonicalize reduces 4/2 to 2,
        // because the constructor leaves it unreduced.
        mpq_class constant(pick(-8, 8), cfg_.integer ? 1 : 2);
        constant.canonicalize();
        RationalTerms terms;
        for (int i = 1; i <= VARS; ++i)
            if (coef[i] != 0) terms.emplace_back(i, coef[i]);
        return add_linear_row(top_->store, terms, constant, relation);
    }

    void push(int r) { ms_top_add(top_, r); }

    std::vector<Row> rows_of(const std::vector<int> &numbers) {
        std::vector<Row> rows;
        for (int r : numbers) rows.push_back(read_row(top_->store, r));
        return rows;
    }

    // Judged on the whole stack, box included, so integer enumeration is exact here.
    bool feasible(const std::vector<int> &numbers) {
        std::vector<Row> rows = rows_of(numbers);
        return cfg_.integer ? integer_feasible(rows) : real_feasible(rows);
    }

    // Infeasible by itself: over the integers without the box, decided by
    // the exact integer sets.
    bool conflict_infeasible(const std::vector<int> &numbers) {
        // A conflict set may lack the bound rows, so the box enumeration could miss solutions
        // outside it. The unbounded integer sets decide instead, and only their answer 0 counts as
        // infeasible.
        if (!cfg_.integer) return !real_feasible(rows_of(numbers));
        OmegaWrapper *oo = oow_create(top_->store);
        for (int r : numbers) oow_push(oo, r);
        int answer = oow_is_satisfiable(oo);
        oow_destroy(oo);
        return answer == 0;
    }

    std::string describe() {
        std::string s = std::string(cfg_.name) + "; stack:";
        for (int r : ms_top_stack(top_)) s += "\n  " + row_text(top_->store, r);
        return s;
    }

    // The conflict must have no repeated rows, must use only stacked rows, and must be infeasible
    // on its own.
    void expect_conflict() {
        std::vector<int> conflict;
        ms_top_conflict_set(top_, conflict);
        const std::vector<int> &stack = ms_top_stack(top_);
        std::set<int> distinct(conflict.begin(), conflict.end());
        EXPECT_EQ(distinct.size(), conflict.size()) << describe();
        for (int r : conflict)
            EXPECT_NE(std::find(stack.begin(), stack.end(), r), stack.end()) << "c" << r << " not stacked; " << describe();
        EXPECT_TRUE(conflict_infeasible(conflict)) << "conflict set is feasible; " << describe();
    }

    // Values come back as doubles and are converted exactly to rationals. Integer values are
    // rounded after a 1e-6 closeness check and then tested exactly. Real rows get a 1e-6 tolerance
    // for <, <= and =, so strictness is not enforced there, while != is tested exactly.
    void expect_values() {
        mpq_class x[VARS + 1];
        for (int i = 1; i <= VARS; ++i) {
            double v = ms_top_value(top_, i);
            if (cfg_.integer) {
                double rounded = std::nearbyint(v);
                EXPECT_NEAR(v, rounded, 1e-6) << "x" << i << " not integral; " << describe();
                x[i] = rounded;
            } else {
                x[i] = v;
            }
        }
        for (int r : ms_top_stack(top_)) {
            Row row = read_row(top_->store, r);
            mpq_class v = value_at(row, x);
            bool ok;
            if (cfg_.integer) {
                ok = holds_exactly(row, v);
            } else {
                double d = v.get_d();
                switch (row.relation) {
                case MS_LT: ok = d < 1e-6; break;
                case MS_LE: ok = d <= 1e-6; break;
                case MS_EQ: ok = std::fabs(d) <= 1e-6; break;
                default: ok = v != 0; break;
                }
            }
            EXPECT_TRUE(ok) << row_text(top_->store, r) << " fails at the values; " << describe();
        }
    }

    // Values are checked only when the reference agrees that the stack is feasible, so a wrong
    // answer 1 is reported once.
    void check_complete() {
        int answer = ms_top_is_satisfiable(top_);
        ASSERT_GE(answer, 0);
        ASSERT_LE(answer, 2);
        ++answers[answer];
        bool truth = feasible(ms_top_stack(top_));
        if (answer == 0) {
            EXPECT_FALSE(truth) << "answered 0 on a feasible stack; " << describe();
            expect_conflict();
        } else if (answer == 1) {
            EXPECT_TRUE(truth) << "answered 1 on an infeasible stack; " << describe();
            if (truth) expect_values();
        } else {
            EXPECT_FALSE(cfg_.complete) << "answered 2; " << describe();
        }
    }

    // Only an early answer of 0 is checked, against the reference and for its conflict set; other
    // answers pass unexamined.
    void check_early() {
        int answer = ms_top_is_maybe_satisfiable(top_);
        if (answer != 0) return;
        EXPECT_FALSE(feasible(ms_top_stack(top_))) << "early check answered 0 on a feasible stack; " << describe();
        expect_conflict();
    }

    Config cfg_;
    std::mt19937 rng_;
    MsTopLevel *top_ = nullptr;
};

// Only the difference-logic configurations restrict rows to difference form, and complete marks
// the configurations for which any answer 2 is a failure.
const Config CONFIGS[] = {
    // Over the integers.
    {"int BF", MS_BF, true, true, true},
    {"int simplex relaxation", MS_CW, true, false, false},
    {"int simplex with integer handler", MS_CW | MS_CW_INT, true, false, false},
    {"int simplex with integer handler, random access", MS_CW | MS_CW_INT | MS_CW_RA, true, false, false},
    {"int default (simplex and LP)", 0, true, false, false},
    {"int LP", MS_LP, true, false, false},
    {"int integer sets", MS_OO, true, false, true},
    {"int BF and integer sets", MS_BF | MS_OO, true, false, true},
    {"int simplex and integer sets", MS_CW | MS_OO, true, false, true},
    {"int simplex handler, integer sets, all-int", MS_CW | MS_CW_INT | MS_OO | MS_ALL_INT, true, false, true},
    {"int BF, simplex, LP, early checks complete", MS_BF | MS_CW | MS_LP | MS_EP_FULL, true, false, false},
    // Over the reals.
    {"real BF", MS_BF, false, true, true},
    {"real simplex", MS_CW, false, false, true},
    {"real simplex, random access", MS_CW | MS_CW_RA, false, false, true},
    {"real simplex, fast disequalities", MS_CW | MS_CW_FAST_NE, false, false, true},
    {"real default (simplex and LP)", 0, false, false, true},
    {"real LP", MS_LP, false, false, false},
    {"real BF, simplex, LP, all-real, cache", MS_BF | MS_CW | MS_LP | MS_ALL_REAL | MS_HASH, false, false, true},
};

class MsTopProperty : public ::testing::TestWithParam<Config> {};

TEST_P(MsTopProperty, AnswersConflictsAndValuesAgreeWithTheReference) {
    const Config &cfg = GetParam();
    // A fixed seed keeps the sequences the same from run to run; the run then makes 40 sequences
    // of 16 steps each.
    Runner runner(cfg, 20240611u);
    {
        MsgCapture sink;
        runner.run(40, 16);
    }
    // The checks decided something both ways.
    EXPECT_GT(runner.answers[0], 0) << cfg.name;
    // Answers 2 count toward the feasible side only where a configuration is allowed to give them.
    EXPECT_GT(runner.answers[1] + (cfg.complete ? 0 : runner.answers[2]), 0) << cfg.name;
}

INSTANTIATE_TEST_SUITE_P(Configurations, MsTopProperty, ::testing::ValuesIn(CONFIGS), param_name<Config>);

}  // namespace
