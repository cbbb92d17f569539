// Clauses: how clause_new treats problem and learnt clauses, the watch
// invariant, propagation's watch moves and simplification at the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sat/clause.h"
#include "sat_fixtures.h"

namespace {

// Copies the clause's literals in their current stored order, which the tests compare exactly.
std::vector<Literal> lits_of(Clause *c) {
    std::vector<Literal> v;
    for (int i = 0; i < c->size(); ++i) v.push_back((*c)[i]);
    return v;
}

// True only if p's watch list holds exactly one entry for c, so a duplicate watch also fails.
bool watched_by(Solver &s, Literal p, Constr *c) {
    const SatVec<Watch> &w = s.watches_of(p);
    return std::count_if(w.begin(), w.end(), [c](const Watch &x) { return x.clause == c; }) == 1;
}

SatVec<Literal> vec_of(const std::vector<Literal> &v) {
    SatVec<Literal> out;
    for (Literal l : v) out.push(l);
    return out;
}

// Integer k stands for variable k - 1 with sign as polarity; each case runs on a fresh 6-variable
// solver whose first variable is true and second is false at level 0.
TEST(ClauseNew, ProblemClauseCases) {
    // x0 true and x1 false at level 0; x2.. unassigned.
    struct Case {
        const char *name;
        std::vector<int> clause;
        bool result;
        std::vector<int> built;   // empty: nothing built
        int assigned_true = 0;    // a variable (1-based) the call must set true, or 0
    };
    // In "all false", 2 is false and -1 is the negation of the true variable; "unit once the false
    // literals go" keeps only 4, which is enqueued instead of stored; the last case drops the
    // false 2 and the repeated 3, then sorts.
    std::vector<Case> cases = {
        {"true literal", {3, 1, 4}, true, {}},
        {"tautology", {3, -4, 4}, true, {}},
        {"tautology after sorting", {5, 4, 3, -5}, true, {}},
        {"single false literal", {-1}, false, {}},
        {"all false", {2, -1, 2}, false, {}},
        {"unit once the false literals go", {2, 4, -1}, true, {}, 4},
        {"repeated literal is a unit", {5, 5}, true, {}, 5},
        {"sorted without repeats or false literals", {6, 3, 3, 2, 5}, true, {3, 5, 6}},
    };
    Options o;
    for (const Case &c : cases) {
        TestSolver t(*o.o, 6);
        ASSERT_TRUE(t.add({1}));
        ASSERT_TRUE(t.add({-2}));
        int before = t.solver.num_problem_constraints();
        EXPECT_EQ(t.add(c.clause), c.result) << c.name;
        // Nothing is stored when the call returns false, the clause is already satisfied or a
        // tautology, or it reduces to a unit.
        if (c.built.empty()) {
            EXPECT_EQ(t.solver.num_problem_constraints(), before) << c.name;
        } else {
            ASSERT_EQ(t.solver.num_problem_constraints(), before + 1) << c.name;
            // The built clause is expected to be the last problem constraint.
            Clause *cl = static_cast<Clause *>(t.solver.problem_constraints().last());
            std::vector<Literal> expect;
            for (int l : c.built) expect.push_back(to_lit(l));
            EXPECT_EQ(lits_of(cl), expect) << c.name;
            EXPECT_FALSE(cl->learnt());
            EXPECT_FALSE(cl->is_theory());
        }
        if (c.assigned_true) {
            EXPECT_EQ(t.solver.value(to_lit(c.assigned_true)), TV_TRUE) << c.name;
        }
    }
}

TEST(ClauseNew, ClauseIsWatchedOnTheNegationsOfItsFirstTwoLiterals) {
    Options o;
    TestSolver t(*o.o, 4);
    // {-3, 2} is sorted to {2, -3}, so it is watched by the lists of -2 and 3, the negations of
    // its first two literals.
    ASSERT_TRUE(t.add({-3, 2}));
    // {4, 1, 2} sorts to {1, 2, 4}; only the first two literals are watched, not 4.
    ASSERT_TRUE(t.add({4, 1, 2}));
    Constr *two = t.solver.problem_constraints()[0];
    Constr *three = t.solver.problem_constraints()[1];
    // Sorted: {x1, ~x2} watched by the lists of ~x1 and x2.
    EXPECT_TRUE(watched_by(t.solver, to_lit(-2), two));
    EXPECT_TRUE(watched_by(t.solver, to_lit(3), two));
    EXPECT_TRUE(watched_by(t.solver, to_lit(-1), three));
    EXPECT_TRUE(watched_by(t.solver, to_lit(-2), three));
    EXPECT_FALSE(watched_by(t.solver, to_lit(-4), three));
}

TEST(ClauseNew, LearntClauseKeepsItsOrderAndWatchesItsHighestLevelLiteral) {
    Options o;
    TestSolver t(*o.o, 5);
    Solver &s = t.solver;
    s.assume_literal(to_lit(2));   // level 1
    s.assume_literal(to_lit(3));   // level 2
    s.assume_literal(to_lit(4));   // level 3
    s.assume_literal(to_lit(5));   // level 4
    // Undoes level 4, leaving 2, 3 and 4 assigned at levels 1, 2 and 3 and 5 unassigned.
    s.backtrack_to(3);             // x5 unassigned again
    SatVec<Literal> learnt = vec_of({to_lit(5), to_lit(-2), to_lit(-4), to_lit(-3)});
    Clause *c;
    double inc = s.var_inc();
    ASSERT_TRUE(clause_new(s, learnt, true, &c));
    ASSERT_NE(c, nullptr);
    // The first literal stays first; -4 has the highest level (3), so it moves to position 1 and
    // the displaced -2 takes its old place.
    EXPECT_EQ(lits_of(c), (std::vector<Literal>{to_lit(5), to_lit(-4), to_lit(-2), to_lit(-3)}));
    EXPECT_TRUE(c->learnt());
    EXPECT_EQ(c->activity(), 1.0f);  // one clause bump from 0
    // Each variable of the learnt clause is bumped once by var_inc; variable 0, which is not in
    // the clause, keeps 1.0.
    for (int v = 1; v < 5; ++v) EXPECT_EQ(s.activity(v), 1.0 + inc) << v;
    EXPECT_EQ(s.activity(0), 1.0);
    EXPECT_TRUE(watched_by(s, to_lit(-5), c));
    EXPECT_TRUE(watched_by(s, to_lit(4), c));
    // Nothing is enqueued by clause_new itself for a learnt clause.
    EXPECT_EQ(s.value(to_lit(5)), TV_UNDEF);
    learnt.release();
    // Removing the clause detaches it from both of its watch lists.
    c->remove(s, false);
    EXPECT_TRUE(s.watches_of(to_lit(-5)).empty());
    EXPECT_TRUE(s.watches_of(to_lit(4)).empty());
}

TEST(ClausePropagate, MovesTheWatchToTheFirstNonFalseLiteral) {
    Options o;
    TestSolver t(*o.o, 5);
    Solver &s = t.solver;
    // The clause is sorted as {1, 2, 3, 4, 5}, so it starts watched on -1 and -2.
    ASSERT_TRUE(t.add({1, 2, 3, 4, 5}));
    Constr *c = s.problem_constraints()[0];
    s.assume_literal(to_lit(-1));
    s.assume_literal(to_lit(-3));
    ASSERT_EQ(s.propagate_units(), nullptr);
    // When ~x1 is propagated, x1 goes from position 0 to 1; x3 is already
    // false, so x4 takes position 1, x1 its place, and the clause moves to
    // the list of ~x4.
    EXPECT_EQ(lits_of(static_cast<Clause *>(c)),
              (std::vector<Literal>{to_lit(2), to_lit(4), to_lit(3), to_lit(1), to_lit(5)}));
    EXPECT_TRUE(watched_by(s, to_lit(-4), c));
    EXPECT_TRUE(watched_by(s, to_lit(-2), c));
    EXPECT_FALSE(watched_by(s, to_lit(-1), c));
    // With -4 and -5 also assigned, only 2 is left unassigned, so propagation must make it true
    // with this clause as the reason for variable 1.
    s.assume_literal(to_lit(-4));
    s.assume_literal(to_lit(-5));
    ASSERT_EQ(s.propagate_units(), nullptr);
    EXPECT_EQ(s.value(to_lit(2)), TV_TRUE);
    EXPECT_EQ(s.reason_of(1), c);
    EXPECT_TRUE(clause_is_reason(s, static_cast<Clause *>(c)));
}

// Clause simplification at level 0 drops false literals and reports the clause as satisfied.
TEST(ClauseSimplify, DropsFalseLiteralsAndKeepsTheActivity) {
    Options o;
    TestSolver t(*o.o, 4);
    Solver &s = t.solver;
    SatVec<Literal> learnt = vec_of({to_lit(1), to_lit(2), to_lit(3), to_lit(4)});
    Clause *c;
    ASSERT_TRUE(clause_new(s, learnt, true, &c));
    // The bump raises the activity above the 1.0 a learnt clause starts with, so the check below
    // can tell whether simplify keeps the activity.
    s.bump_clause(c);
    float act = c->activity();
    ASSERT_GT(act, 1.0f);
    // -3 is made true at level 0 with no reason, so literal 3 becomes false.
    ASSERT_TRUE(s.enqueue_literal(to_lit(-3), nullptr));
    // false means the clause must be kept; its false literal is removed in place.
    EXPECT_FALSE(c->simplify(s));
    EXPECT_EQ(lits_of(c), (std::vector<Literal>{to_lit(1), to_lit(2), to_lit(4)}));
    EXPECT_EQ(c->activity(), act);
    EXPECT_TRUE(c->learnt());
    ASSERT_TRUE(s.enqueue_literal(to_lit(4), nullptr));
    // Once 4 is true the clause is satisfied, and simplify returns true.
    EXPECT_TRUE(c->simplify(s));
    learnt.release();
    c->remove(s, false);
}

}  // namespace
