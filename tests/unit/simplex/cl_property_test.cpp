// Random systems of equations and inequalities, added and removed in any
// order, against an exact reference: every verdict agrees with
// Fourier-Motzkin elimination, every explanation is itself infeasible, every
// published point satisfies the required constraints in force, and the
// tableau stays consistent. QN_SIMPLEX_SEEDS (count) and
// QN_SIMPLEX_FIRST_SEED choose the seeds; the default set runs quickly.
#include <cstdlib>
#include <memory>
#include <random>

#include "../support/env.h"
#include "cl_test_support.h"

namespace {

// Fields are the number of variables x1..xn, the number of add or remove steps in one run, and
// whether strong and weak constraints are mixed in.
struct Scenario {
    int nvars;
    int steps;
    bool weighted;  // mix weighted constraints in with the required ones
};

// Drives one seeded random walk over one solver. pool_ owns every constraint made, active_ lists
// those now in the solver in addition order, and each step compares the solver's verdict with
// reference_feasible over the required constraints before checking the tableau with CheckState.
class Run {
public:
    Run(unsigned seed, const Scenario &sc) : rng_(seed), sc_(sc) {
        // The variables are named x1 to xn, so x1 has index 0 in vars_.
        for (int i = 0; i < sc.nvars; ++i) vars_.emplace_back("x" + std::to_string(i + 1));
        solver_.SetExplainFailures(true);
    }
    ~Run() {
        // Every variable the run made is deleted explicitly when the run ends.
        for (ClVariable v : vars_) v.Delete();
    }

    void Go() {
        for (int step = 0; step < sc_.steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Adds when nothing is in force; otherwise adds with probability 6 in 10 while fewer
            // than kMaxActive are in force. Once 14 are in force, every step removes one.
            if (active_.empty() || (active_.size() < kMaxActive && pick(10) < 6))
                AddOne();
            else
                RemoveOne();
            // A failed ASSERT returns only from AddOne or RemoveOne, so the loop must check for a
            // fatal failure itself to stop the run there.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

private:
    // Keeps the reference's projections small.
    static constexpr std::size_t kMaxActive = 14;

    // Uniform over 0..n-1; n must be at least 1, which is why callers pick only from non-empty
    // vectors.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // Both bounds are inclusive: coeff(-3, 3) gives one of seven values.
    long coeff(int lo, int hi) { return std::uniform_int_distribution<long>(lo, hi)(rng_); }

    // Starts from a constant in -4..4 and takes each variable with probability 2 in 3 and a
    // coefficient in -3..3. The coefficient may be 0. One time in 8 the constant becomes k/2 for k
    // in -9..9, so non-integer constants occur too.
    ClLinearExpression RandomExpression() {
        ClLinearExpression e(mpq_class(coeff(-4, 4)));
        for (ClVariable v : vars_)
            if (pick(3) != 0) e.AddVariable(v, mpq_class(coeff(-3, 3)));
        if (pick(8) == 0) e.SetConstant(Q(coeff(-9, 9), 2));
        return e;
    }

    ClConstraint *NewConstraint() {
        // Now and then the same relation again as a new object.
        if (!pool_.empty() && pick(6) == 0) {
            ClConstraint *old = pool_[pick(static_cast<int>(pool_.size()))].get();
            if (!old->IsInequality())
                return Keep(new ClLinearEquation(old->Expression(), old->Strength()));
            return Keep(new ClLinearInequality(old->Expression(), old->Strength()));
        }
        ClLinearExpression e = RandomExpression();
        // Required unless the scenario is weighted and a 1-in-3 draw hits; then strong and weak
        // are equally likely.
        const ClStrength &strength =
            (sc_.weighted && pick(3) == 0) ? (pick(2) ? StrongStrength() : WeakStrength()) : RequiredStrength();
        // Four shapes of equal chance: e = c with c in -2..2, e <= 0, e >= 0, or a bound on one
        // variable against a constant in -3..3.
        switch (pick(4)) {
        case 0:
            return Keep(new ClLinearEquation(e, ClLinearExpression(mpq_class(coeff(-2, 2))), strength));
        case 1:
            return Keep(new ClLinearInequality(e, OpLessOrEqual, ClLinearExpression(mpq_class(0)), strength));
        case 2:
            return Keep(new ClLinearInequality(e, OpGreaterOrEqual, ClLinearExpression(mpq_class(0)), strength));
        default: {
            ClVariable v = vars_[pick(static_cast<int>(vars_.size()))];
            return Keep(new ClLinearInequality(v, pick(2) ? OpLessOrEqual : OpGreaterOrEqual,
                                               ClLinearExpression(mpq_class(coeff(-3, 3))), strength));
        }
        }
    }

    // pool_ takes ownership, so a constraint outlives its removal and can be added again later.
    ClConstraint *Keep(ClConstraint *c) {
        pool_.emplace_back(c);
        return c;
    }

    // Only required constraints are translated, since only they decide whether an addition may
    // fail.
    std::vector<RefConstraint> RequiredForms(const std::vector<ClConstraint *> &cs) {
        std::vector<RefConstraint> r;
        for (ClConstraint *c : cs)
            if (c->IsRequired()) r.push_back(reference_of(*c, vars_));
        return r;
    }

    // An idle pooled constraint is reused one time in 3 when any exists. The expected verdict
    // comes from the reference over the constraints in force plus the new one, computed before the
    // solver is touched.
    void AddOne() {
        ClConstraint *c = nullptr;
        std::vector<ClConstraint *> idle;
        for (auto &p : pool_)
            if (!p->IsAdded()) idle.push_back(p.get());
        if (!idle.empty() && pick(3) == 0)
            c = idle[pick(static_cast<int>(idle.size()))];
        else
            c = NewConstraint();
        std::vector<ClConstraint *> with = active_;
        with.push_back(c);
        bool feasible = reference_feasible(RequiredForms(with), vars_.size());
        // Explanations are on with probability 4 in 5, so both failure exceptions occur.
        bool explain = pick(5) != 0;
        solver_.SetExplainFailures(explain);
        // Printed before the addition so that every failure message can name the constraint.
        std::string text = printed(*c);
        try {
            solver_.AddConstraint(c);
            ASSERT_TRUE(feasible) << "accepted an infeasible constraint " << text;
            active_.push_back(c);
            EXPECT_EQ(c->TimesAdded(), 1);
        } catch (const ExCLRequiredFailureWithExplanation &ex) {
            ASSERT_TRUE(explain);
            ASSERT_FALSE(feasible) << "rejected a feasible constraint " << text;
            ASSERT_TRUE(c->IsRequired());
            EXPECT_EQ(c->TimesAdded(), 0);
            std::vector<ClConstraint *> why(ex.Explanation().begin(), ex.Explanation().end());
            EXPECT_TRUE(ex.Explanation().count(c)) << "explanation misses the new constraint";
            for (ClConstraint *w : why) {
                bool known = w == c;
                for (ClConstraint *a : active_) known = known || a == w;
                ASSERT_TRUE(known) << "explanation names a constraint not in force";
            }
            if (!sc_.weighted) {
                EXPECT_FALSE(reference_feasible(RequiredForms(why), vars_.size()))
                    << "explanation of " << why.size() << " constraints is satisfiable";
            }
        } catch (const ExCLRequiredFailure &) {
            ASSERT_FALSE(explain) << "no explanation although explanations are on";
            ASSERT_FALSE(feasible) << "rejected a feasible constraint " << text;
            EXPECT_EQ(c->TimesAdded(), 0);
        }
        // Failed additions are checked as well: the solver must be left consistent either way.
        CheckState();
    }

    void RemoveOne() {
        // active_ is non-empty here, because Go never removes when it is empty.
        std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(active_.size())));
        ClConstraint *c = active_[i];
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        solver_.RemoveConstraint(c);
        EXPECT_EQ(c->TimesAdded(), 0);
        CheckState();
    }

    void CheckState() {
        std::string broken = tableau_violation(solver_);
        ASSERT_EQ(broken, "");
        ASSERT_EQ(published_value_violation(solver_), "");
        for (ClConstraint *c : active_) {
            if (!c->IsRequired()) continue;
            ASSERT_TRUE(c->IsSatisfied()) << "published point violates " << printed(*c);
        }
        // Each constraint in force owns at most one row beside the
        // objective's; with required constraints only, the objective row
        // has no terms.
        ASSERT_LE(solver_.Rows().size() - 1, active_.size());
        if (!sc_.weighted) {
            ASSERT_TRUE(solver_.RowExpression(solver_.ObjectiveVar())->IsConstant());
        }
    }

    // Seeded per run, so a seed reproduces its whole sequence of steps.
    std::mt19937 rng_;
    Scenario sc_;
    std::vector<ClVariable> vars_;
    std::vector<std::unique_ptr<ClConstraint>> pool_;
    std::vector<ClConstraint *> active_;
    ClSimplexSolver solver_;
};

// Runs the seeds first..first+count-1; for example, QN_SIMPLEX_FIRST_SEED=10 and
// QN_SIMPLEX_SEEDS=5 run seeds 10 to 14. It stops after the first seed with any failure, so the
// trace names one seed.
void run_seeds(const Scenario &sc, long default_count) {
    long first = env_long("QN_SIMPLEX_FIRST_SEED", 1);
    long count = env_long("QN_SIMPLEX_SEEDS", default_count);
    for (long seed = first; seed < first + count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Run run(static_cast<unsigned>(seed), sc);
        run.Go();
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
    }
}

// Scenario fields are variables, steps and weighted; the last argument is the default seed count.
TEST(ClSimplexProperty, RequiredSystemsOfTwoVariables) { run_seeds({2, 40, false}, 300); }

TEST(ClSimplexProperty, RequiredSystemsOfThreeVariables) { run_seeds({3, 60, false}, 300); }

TEST(ClSimplexProperty, RequiredSystemsOfFourVariables) { run_seeds({4, 60, false}, 150); }

TEST(ClSimplexProperty, RequiredAmongWeightedConstraints) { run_seeds({3, 60, true}, 200); }

}  // namespace
