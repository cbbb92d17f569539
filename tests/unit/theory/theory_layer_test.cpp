// The theory layer in the search, driven by scripted theory solvers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../sat/sat_fixtures.h"
#include "../support/child.h"
#include "fake_theory.h"
#include "sat/front.h"
#include "terms/terms.h"
#include "theory/eq_adapter.h"

namespace {

// A Boolean solver over bare variables whose distribution makes `solvers`
// scripted solvers: variable v is owned by owner[v] (-1 for none) and, when
// an equality solver index is given, flagged for it by to_eq[v].
struct TheoryRun {
    Options options;
    FakeScript script;
    std::unique_ptr<TestSolver> t;
    // Indexed by zero-based variable and read by both the handed predicate and the distribution,
    // so it must cover every variable, including any that a distribution adds later.
    std::vector<int> owner;
    // Runs parallel to owner; make fills it with false when a test left it empty, so a test that
    // sets it must give it owner's length.
    std::vector<bool> to_eq;
    // How many scripted solvers the distribution registers; each is expected to get the next
    // index, so their ids run from 0 to solvers - 1.
    int solvers = 1;
    // Index of the equality solver among them, or -1 for none; it decides which table handed
    // consults for a given solver id.
    int eq_index = -1;
    FakeScript validation;  // the script of the solvers made for validation

    // Makes the solver once the options are final.
    void make(const std::vector<int> &owners, const Cnf &cnf = {}) {
        owner = owners;
        if (to_eq.empty()) to_eq.assign(owner.size(), false);
        t.reset(new TestSolver(*options.o, static_cast<int>(owner.size())));
        Solver &s = t->solver;
        script.solver = &s;
        // Tells the script whether handing variable v to solver id is expected. The equality
        // solver takes exactly the to_eq variables and any other solver only the ones it owns.
        // Under triggering2, a literal whose reason is a theory constraint is refused whoever owns
        // it.
        script.handed = [this](int id, int v) {
            if (id == eq_index ? !to_eq[v] : owner[v] != id) return false;
            Constr *r = script.solver->reason_of(v);
            return !(options.o->triggering2 && r != nullptr && r->is_theory());
        };
        // Registers the solvers in index order and then marks owners and equality flags, reading
        // owner and to_eq as they are when the callback runs.
        s.set_theory_distribution(0, [this](Solver &sv, bool) {
            for (int i = 0; i < solvers; ++i) EXPECT_EQ(sv.tl_add_theory_solver(fake_new(&script, i)), i);
            for (int v = 0; v < static_cast<int>(owner.size()); ++v) {
                if (owner[v] >= 0) sv.tl_set_atom_owner(v, owner[v]);
                if (to_eq[v]) sv.tl_set_to_eq(v);
            }
            sv.set_eq_solver_index(eq_index);
        });
        // Copies kind and forbidden sets now, so a test that changes validation.forbidden after
        // make affects only the validation solvers.
        validation.kind = script.kind;
        validation.forbidden = script.forbidden;
        // Compares the kind by pointer, so only the script's own kind string yields a fresh
        // validation solver (id 100); any other kind gives null.
        s.set_theory_solver_maker([this](tb_bank *, const char *kind, int) -> ts_solver * {
            return kind == script.kind ? fake_new(&validation, 100) : nullptr;
        });
        // The clauses come last, after both hooks are in place.
        t->add_all(cnf);
    }
    bool solve(const std::vector<int> &assumptions = {}) { return t->solve(assumptions); }
};

// Literal of a DIMACS-numbered variable.
Literal lit(int l) { return to_lit(l); }

// Opens a new decision level with l and propagates it; a refused assumption or a conflict fails
// the test at once.
void decide(Solver &s, int l) {
    ASSERT_TRUE(s.assume_literal(lit(l)));
    ASSERT_EQ(s.propagate_units(), nullptr);
}

// ---- Backtrack points and hand-over --------------------------------------------

TEST(TheorySearch, EveryDecisionPushesAndEveryCancelledLevelPopsInSolverOrder) {
    // Runs once without and once with the assumptions 3 and -9; each assumption opens a level of
    // its own and so adds one push of both solvers.
    for (bool assumptions : {false, true}) {
        TheoryRun r;
        r.solvers = 2;
        Rng rng(7);
        Cnf cnf = random_ksat(rng, 30, 120, 3);
        std::vector<int> owners(30);
        // Owners repeat 0, 1, -1: DIMACS variables 1, 4, 7 go to solver 0, variables 2, 5, 8 to
        // solver 1, and 3, 6, 9 are Boolean.
        for (int v = 0; v < 30; ++v) owners[v] = v % 3 == 2 ? -1 : v % 3;
        r.script.forbidden = {{1, 4}, {-2, 5, 8}, {3, -6}};
        r.make(owners, cnf);
        std::vector<int> assume = assumptions ? std::vector<int>{3, -9} : std::vector<int>{};
        r.solve(assume);
        EXPECT_TRUE(r.script.faults.empty()) << r.script.faults[0];
        int depth = 0, pushes = 0;
        const std::vector<std::string> &log = r.script.log;
        // Reads the log as a stack. Each push#0 must be followed directly by push#1 and each pop#1
        // by pop#0, so solvers are pushed in index order and popped in reverse, and depth must
        // never drop below zero.
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i] == "push#0") {
                ASSERT_LT(i + 1, log.size());
                EXPECT_EQ(log[i + 1], "push#1") << "entry " << i;
                ++depth;
                ++pushes;
            } else if (log[i] == "pop#1") {
                ASSERT_LT(i + 1, log.size());
                EXPECT_EQ(log[i + 1], "pop#0") << "entry " << i;
                --depth;
                ASSERT_GE(depth, 0);
            }
        }
        EXPECT_EQ(depth, 0);  // the solve ends at level 0
        // There is one push per decision plus one per assumption level; with assume = {3, -9} and
        // 10 decisions, there must be 12 pushes.
        EXPECT_EQ(pushes, r.t->solver.decisions() + static_cast<int>(assume.size()));
        // Conflicts are required so that backtracking, and with it the pop order, was actually
        // exercised.
        EXPECT_GT(r.t->solver.conflicts(), 0);
        // Destroyed at the end of the solve, the last first.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "destroy#1");
        EXPECT_EQ(log.back(), "destroy#0");
        // No solver is left in the Solver after the solve.
        EXPECT_EQ(r.t->solver.num_theory_solvers(), 0);
    }
}

TEST(TheorySearch, OnlyNewLiteralsAreHandedAndOnlyTheirSolversCheckedApproximately) {
    TheoryRun r;
    r.solvers = 2;
    // Variables 1, 2 belong to solver 0, 3 to solver 1, 4 is Boolean; with
    // no clause the decisions are 1, 2, 3, 4, all positive.
    r.make({0, 0, 1, -1});
    ASSERT_TRUE(r.solve());
    // Each level pushes both solvers, but a solver gets assign and approx only at a level that
    // gave it a new literal. Level 4 holds only the Boolean variable 4, so it has pushes and
    // nothing else. All four levels are popped before the solvers are destroyed.
    std::vector<std::string> expected = {
        "push#0",   "push#1",     "assign#0:1", "approx#0", "push#0",   "push#1", "assign#0:2", "approx#0",
        "push#0",   "push#1",     "assign#1:3", "approx#1", "push#0",   "push#1",
        // Every solver gets the complete check, new literals or not.
        "complete#0", "complete#1", "pop#1",    "pop#0",    "pop#1",    "pop#0",  "pop#1",      "pop#0",
        "pop#1",    "pop#0",      "destroy#1",  "destroy#0"};
    EXPECT_EQ(r.script.log, expected);
    EXPECT_TRUE(r.script.faults.empty());
    // The statistics follow the same counts: solver 0 had new literals at levels 1 and 2, solver 1
    // only at level 3.
    const SatVec<TheoryStats> &st = r.t->solver.theory_stats();
    ASSERT_EQ(st.size, 2);
    EXPECT_STREQ(st[0].name, "Fake Solver");
    EXPECT_EQ(st[0].approx_calls, 2);
    EXPECT_EQ(st[1].approx_calls, 1);
    EXPECT_EQ(st[0].complete_calls, 1);
    EXPECT_EQ(st[1].complete_calls, 1);
}

TEST(TheorySearch, WithoutEarlyPruningOnlyTheCompleteCheckIsMade) {
    TheoryRun r;
    r.options.o->early_pruning = 0;
    r.make({0, 0, -1});
    ASSERT_TRUE(r.solve());
    EXPECT_TRUE(log_entries(r.script, "approx").empty());
    // With early pruning off, both literals of solver 0 arrive together in a single assign, just
    // before the one complete check.
    EXPECT_EQ(log_entries(r.script, "assign"), (std::vector<std::string>{"assign#0:1,2"}));
    EXPECT_EQ(log_entries(r.script, "complete"), (std::vector<std::string>{"complete#0"}));
}

TEST(TheorySearch, TheEqualitySolverReceivesTheAtomsFlaggedForIt) {
    TheoryRun r;
    r.solvers = 2;
    r.eq_index = 0;
    // Variable 1 is owned by solver 1 and also flagged for the equality
    // solver; variable 2 by the equality solver; variable 3 by solver 1 only.
    r.to_eq = {true, true, false};
    // Variable 1 goes to both solvers: to 0 because it is flagged for the equality solver, and to
    // 1 as its owner. For id 0, handed checks only to_eq, so owner 1 does not keep variable 1 from
    // the equality solver.
    r.make({1, 0, 1});
    ASSERT_TRUE(r.solve());
    EXPECT_TRUE(r.script.faults.empty()) << r.script.faults[0];
    EXPECT_EQ(log_entries(r.script, "assign#0"), (std::vector<std::string>{"assign#0:1", "assign#0:2"}));
    EXPECT_EQ(log_entries(r.script, "assign#1"), (std::vector<std::string>{"assign#1:1", "assign#1:3"}));
}

TEST(TheorySearch, TriggeringTwoKeepsBackLiteralsForcedByTheoryClauses) {
    TheoryRun r;
    r.options.o->triggering2 = 1;
    // The script implies 2 whenever 1 holds; the layer records this as a theory clause, which
    // becomes the reason of 2.
    r.script.implications = {{{1}, 2}};
    r.make({0, 0, -1});
    ASSERT_TRUE(r.solve());
    // 2 was forced by the implication clause: never handed over.
    EXPECT_TRUE(r.script.faults.empty()) << r.script.faults[0];
    for (const std::string &e : log_entries(r.script, "assign")) EXPECT_EQ(e, "assign#0:1");
}

// ---- Theory clauses at any level ------------------------------------------------

TEST(TheoryClauses, AddedAtAnyLevelTheAssignmentFollows) {
    // Every case starts from the same state: 8 variables, clause (-2 | 3), and units 6 and 7 fixed
    // at level 0, followed by the decisions, each on a new level.
    struct Case {
        const char *name;
        std::vector<int> decisions;  // after the units 6 and 7 at level 0
        std::vector<int> clause;
        bool result;
        int level;                        // decision level afterwards
        std::vector<int> true_after;      // literals true afterwards
        std::vector<int> unassigned_after;
        int asserted;                     // literal whose reason is the new clause, 0 for none
        bool stored;
    };
    // Clause (-2 | 3) makes 3 follow 2 at the same level.
    std::vector<Case> cases = {
        {"two highest false at one level: one level back, nothing asserted", {1, 2}, {-2, -3}, true, 1, {1},
         {2, 3}, 0, true},
        {"false at different levels: back to the second, first asserted", {1, 2, 4}, {-1, -4}, true, 1, {1, -4},
         {2, 3}, -4, true},
        {"unassigned and false: back to the false one's level, asserted", {1, 2}, {-1, 5}, true, 1, {1, 5},
         {2, 3}, 5, true},
        {"true above a false one: re-asserted below", {1, 4}, {4, -1}, true, 1, {1, 4}, {}, 4, true},
        {"true below a false one: nothing moves", {1, 4}, {1, -4}, true, 2, {1, 4}, {}, 0, true},
        {"two unassigned: nothing moves", {1}, {4, 5}, true, 1, {1}, {4, 5}, 0, true},
        {"false at the root level: unsatisfiable", {1}, {-6, -7}, false, 1, {}, {}, 0, true},
        {"one literal: asserted at the root", {1, 2}, {5}, true, 0, {5}, {1, 2}, 0, false},
        {"one false literal at the root", {1}, {-6}, false, 0, {}, {}, 0, false},
        {"repeated literals count once", {1, 4}, {-4, -1, -4}, true, 1, {1, -4}, {}, -4, true},
        {"a tautology adds nothing", {1, 2}, {4, -4}, true, 2, {1, 2}, {}, 0, false},
        {"the empty clause: unsatisfiable", {1}, {}, false, 1, {}, {}, 0, false},
    };
    // Worked case "false at different levels": deciding 1, 2 and 4 gives level 1, level 2 (with 3
    // forced) and level 3. In clause {-1, -4}, -1 is false at level 1 and -4 is false at level 3.
    // The solver therefore goes back to level 1, leaves 2 and 3 unassigned, and asserts -4 there
    // with the new clause as its reason.
    for (const Case &c : cases) {
        Options o;
        TestSolver t(*o.o, 8);
        t.add({-2, 3});
        t.add({6});
        t.add({7});
        Solver &s = t.solver;
        // Fixes 6 and 7 at the root before any decision; the root-level cases rely on this.
        ASSERT_TRUE(s.simplify_at_root());
        for (int d : c.decisions) decide(s, d);
        SatVec<Literal> clause;
        for (int l : c.clause) clause.push(lit(l));
        // Counts the stored theory clauses before the call; units, tautologies and the empty
        // clause leave this count unchanged.
        int kept = s.theory_clauses().size;
        // The clause is added as permanent and without bumping. The result is false only when the
        // clause makes the problem unsatisfiable, and in that case the state is not checked
        // further.
        EXPECT_EQ(s.tl_add_theory_clause(clause, true, false), c.result) << c.name;
        clause.release();
        if (!c.result) continue;
        EXPECT_EQ(s.decision_level(), c.level) << c.name;
        for (int l : c.true_after) EXPECT_EQ(s.value(lit(l)), TV_TRUE) << c.name << ": " << l;
        for (int l : c.unassigned_after) EXPECT_EQ(s.value(lit(l)), TV_UNDEF) << c.name << ": " << l;
        EXPECT_EQ(s.theory_clauses().size, kept + (c.stored ? 1 : 0)) << c.name;
        // The asserted literal must have the new clause, the last stored theory clause, as its
        // reason, and must sit at the level the solver went back to.
        if (c.asserted != 0) {
            ASSERT_EQ(s.value(lit(c.asserted)), TV_TRUE) << c.name;
            // reason_of and level_of take zero-based variables, so DIMACS -4 maps to index 3.
            Constr *reason = s.reason_of(std::abs(c.asserted) - 1);
            EXPECT_EQ(reason, s.theory_clauses().last()) << c.name;
            EXPECT_EQ(s.level_of(std::abs(c.asserted) - 1), c.level) << c.name;
        }
        // Propagation goes on from the new state without conflict.
        EXPECT_EQ(s.propagate_units(), nullptr) << c.name;
    }
}

TEST(TheoryClauses, KeptOrDeletableBumpedOrNot) {
    // Covers all four combinations of permanent and bump.
    for (bool permanent : {false, true}) {
        for (bool bump : {false, true}) {
            Options o;
            TestSolver t(*o.o, 4);
            Solver &s = t.solver;
            SatVec<Literal> clause;
            clause.push(lit(1));
            clause.push(lit(-3));
            clause.push(lit(4));
            ASSERT_TRUE(s.tl_add_theory_clause(clause, permanent, bump));
            clause.release();
            // A permanent clause goes to the theory clause list and a deletable one to the learnt
            // clauses. In both cases it is flagged learnt and theory, and its starting activity is
            // the current clause increment.
            EXPECT_EQ(s.theory_clauses().size, permanent ? 1 : 0);
            EXPECT_EQ(s.num_learnts(), permanent ? 0 : 1);
            Clause *c = permanent ? s.theory_clauses()[0] : s.learnts()[0];
            EXPECT_TRUE(c->learnt() && c->theory());
            EXPECT_EQ(c->activity(), static_cast<float>(s.cla_inc()));
            // Bumping raises the activity of the clause's variables from 1.0 to 2.0. Literals 1
            // and -3 are variables 0 and 2, while variable 1, absent from the clause, keeps 1.0.
            EXPECT_EQ(s.activity(0), bump ? 2.0 : 1.0);
            EXPECT_EQ(s.activity(1), 1.0);
            EXPECT_EQ(s.activity(2), bump ? 2.0 : 1.0);
        }
    }
}

// ---- Conflicts ------------------------------------------------------------------------

TEST(TheorySearch, ATheoryConflictAtTheRootIsUnsatisfiable) {
    struct Case {
        const char *name;
        std::vector<std::vector<int>> forbidden;
        Cnf cnf;
    };
    std::vector<Case> cases = {
        {"literals fixed at level 0", {{1, -2}}, {{1}, {-2}, {1, 3}}},
        {"an empty conflict set", {{}}, {{1, 3}}},
    };
    // Case one fixes 1 and -2 at level 0, so the forbidden set {1, -2} is true at the root. Case
    // two forbids the empty set, which every assignment meets. In both cases the problem is
    // unsatisfiable under both early-pruning settings, and the one solver is still destroyed
    // exactly once.
    for (const Case &c : cases) {
        for (int early : {0, 1}) {
            TheoryRun r;
            r.options.o->early_pruning = early;
            r.script.forbidden = c.forbidden;
            r.make({0, 0, -1}, c.cnf);
            EXPECT_FALSE(r.solve()) << c.name;
            EXPECT_TRUE(r.script.faults.empty()) << c.name;
            EXPECT_EQ(r.script.destroyed, 1) << c.name;
        }
    }
}

TEST(TheorySearch, AConflictAmongAssumptionsFailsOnlyThatSolve) {
    TheoryRun r;
    // Forbidding {1, 2} makes assumptions 1 and 2 fail together. With 1 alone, 2 must be false.
    // Without assumptions the problem is still satisfiable, so the failed solve did not mark the
    // problem itself unsatisfiable.
    r.script.forbidden = {{1, 2}};
    r.make({0, 0, -1}, {{1, 3}});
    EXPECT_FALSE(r.solve({1, 2}));
    EXPECT_TRUE(r.solve({1}));
    EXPECT_EQ(r.t->model()[1], false);
    EXPECT_TRUE(r.solve());
    EXPECT_TRUE(r.script.faults.empty());
}

TEST(TheorySearch, ConflictSetsBecomeClausesAndLeaveTheList) {
    // Two forbidden sets the complete check finds one at a time; the search
    // must avoid both.
    for (int keep : {0, 1}) {
        TheoryRun r;
        r.options.o->keep_theory_conflicts = keep;
        // Clauses {1, 4} and {1, -4} force 1. Then {1, 2} rules out 2 true, and {1, -2, 3} rules
        // out 3 true, which gives the model checked below.
        r.script.forbidden = {{1, 2}, {1, -2, 3}};
        r.make({0, 0, 0, -1}, {{1, 4}, {1, -4}});
        ASSERT_TRUE(r.solve());
        std::vector<bool> m = r.t->model();
        EXPECT_TRUE(m[0]);
        EXPECT_FALSE(m[1]);
        EXPECT_FALSE(m[2]);
        const TheoryStats &st = r.t->solver.theory_stats()[0];
        // The two conflicts have sizes 2 and 3, giving a maximum of 3 and a total of 5. Their
        // clauses remain in the theory list after the solve only when keep_theory_conflicts is
        // set.
        EXPECT_EQ(st.conflicts, 2);
        EXPECT_EQ(st.max_conflict_size, 3);
        EXPECT_EQ(st.total_conflict_size, 5);
        EXPECT_EQ(r.t->solver.theory_clauses().size, keep ? 2 : 0);
        EXPECT_GE(r.t->solver.conflicts(), 2);
        EXPECT_TRUE(r.script.faults.empty());
    }
}

// ---- Implications ------------------------------------------------------------------

TEST(TheorySearch, ImpliedLiteralsArriveWithExplanationsAndAreUsed) {
    TheoryRun r;
    // The script implies -2 whenever 1 holds; the callback inspects the state during the complete
    // check.
    r.script.implications = {{{1}, -2}};
    bool checked = false;
    r.script.on_complete = [&](int) {
        Solver &s = r.t->solver;
        // -2 was asserted by the implication clause {-2, -1}, at level 1.
        EXPECT_EQ(s.value(lit(-2)), TV_TRUE);
        // Index 1 is DIMACS variable 2; its reason must be the theory implication clause, at level
        // 1, the level of decision 1.
        Constr *reason = s.reason_of(1);
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->is_theory());
        EXPECT_EQ(s.level_of(1), 1);
        checked = true;
    };
    // Clause (2 | 3) then forces 3 from the implied literal.
    r.make({0, 0, -1}, {{2, 3}});
    CaptureOut out(4);
    ASSERT_TRUE(r.solve());
    EXPECT_TRUE(checked);
    std::vector<bool> m = r.t->model();
    // Only 1 is decided: -2 comes from the theory and 3 from (2 | 3), so the run makes exactly one
    // decision.
    EXPECT_EQ(m, (std::vector<bool>{true, false, true}));
    const TheoryStats &st = r.t->solver.theory_stats()[0];
    EXPECT_EQ(st.implications, 1);
    // The implication clause {-2, -1} has two literals, so both size counters read 2.
    EXPECT_EQ(st.max_implication_size, 2);
    EXPECT_EQ(st.total_implication_size, 2);
    EXPECT_EQ(r.t->solver.decisions(), 1);
    std::string text = out.text();
    // Traces number variables from zero: x0 is DIMACS 1 and x1 is DIMACS 2.
    EXPECT_NE(text.find("TL: Theory solver #0 (Fake Solver): implication {x0@1} -> !x1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("TL: adding clause {!x1@-1(?),!x0@1(F)}\n"), std::string::npos) << text;
    EXPECT_TRUE(r.script.faults.empty());
}

TEST(TheorySearch, AnImplicationAlreadyTrueIsDroppedAndTheNextSolverAsked) {
    TheoryRun r;
    r.solvers = 2;
    // Solver 0 would imply 3, but 3 is already true.
    r.script.implications = {{{1}, 3}};
    // 3 is true at the root; deciding 1 forces 2, so both solvers have news.
    r.make({0, 1, -1}, {{3}, {-1, 2}});
    ASSERT_TRUE(r.solve());
    std::vector<std::string> calls;
    for (const std::string &e : r.script.log)
        if (e.rfind("approx", 0) == 0 || e.rfind("imply", 0) == 0) calls.push_back(e);
    // Solver 0 is asked for an implication after its approximate check. Its answer, 3, is already
    // true, so it is dropped without a clause or a count, and solver 1 gets its approximate check
    // next.
    EXPECT_EQ(calls, (std::vector<std::string>{"approx#0", "imply#0:3", "approx#1"}));
    EXPECT_EQ(r.t->solver.theory_stats()[0].implications, 0);
    EXPECT_EQ(r.t->solver.theory_clauses().size, 0);
}

TEST(TheorySearch, WithoutForwardReasoningNoImplicationIsAsked) {
    TheoryRun r;
    r.options.o->forward_reasoning = 0;
    r.script.implications = {{{1}, -2}};
    r.make({0, 0, -1});
    ASSERT_TRUE(r.solve());
    EXPECT_TRUE(log_entries(r.script, "imply").empty());
}

// ---- Validation ------------------------------------------------------------------

TEST(TheoryValidation, ARecheckedConflictSetGoesThroughAFreshSolver) {
    TheoryRun r;
    r.options.o->validate_theory_conflicts = 1;
    // Deciding 1 forces 2 through {-1, 2}, which meets the forbidden set. The fresh validation
    // solver, given the same forbidden sets by make, confirms the conflict, and the search settles
    // on 1 false.
    r.script.forbidden = {{1, 2}};
    r.make({0, 0}, {{-1, 2}});
    ASSERT_TRUE(r.solve());
    // Made once, used once, destroyed with the solve.
    EXPECT_EQ(r.validation.log,
              (std::vector<std::string>{"push#100", "assign#100:1,2", "complete#100", "pop#100", "destroy#100"}));
    // One validation solver is made for the one conflict, and the main solver is destroyed once as
    // usual.
    EXPECT_EQ(r.validation.made, 1);
    EXPECT_EQ(r.script.destroyed, 1);
}

TEST(TheoryValidation, AConsistentConflictSetEndsTheRunWithAnInternalError) {
    // Runs in a child process, because the internal error ends the process with exit code 5.
    ChildResult res = run_in_child([] {
        TheoryRun r;
        r.options.o->validate_theory_conflicts = 1;
        r.script.forbidden = {{1, 2}};
        r.make({0, 0}, {{-1, 2}});
        r.validation.forbidden.clear();  // the fresh solver finds the set consistent
        std::printf("result %d\n", r.solve());
    });
    EXPECT_EQ(res.exit_code, 5);
    // The solve never returns, so the result line is never printed.
    EXPECT_EQ(res.out.find("result"), std::string::npos);
    EXPECT_NE(res.err.find("TL: Theory solver #0 (Fake Solver): The following assumed conflict set is consistent: "
                           "{x0@1,x1@1}\n"),
              std::string::npos)
        << res.err;
    EXPECT_NE(res.err.find(": Conflict set validation failed\n"), std::string::npos) << res.err;
}

TEST(TheoryValidation, EverySolverStartsWithTheSystemsMaker) {
    Options o;
    Solver s(*o.o);
    // The system's default maker builds the equality solver from its registered name.
    ts_solver *eq = s.make_theory_solver(ts_solver_names[TS_EQ_SOLVER]);
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(ts_is_eq_solver(eq), 1);
    ts_destroy(eq);
    EXPECT_EQ(s.make_theory_solver("EQ Solver"), nullptr);  // the kind is the address, not the text
    // A kind the default maker does not know gives null.
    EXPECT_EQ(s.make_theory_solver("Fake Solver"), nullptr);
}

TEST(TheoryValidation, AKindWithoutMakerIsAnInternalError) {
    ChildResult res = run_in_child([] {
        TheoryRun r;
        r.options.o->validate_theory_conflicts = 1;
        r.script.forbidden = {{1, 2}};
        r.make({0, 0}, {{-1, 2}});
        // Removes the maker that TheoryRun installed, so validation finds no maker for the
        // script's kind.
        r.t->solver.set_theory_solver_maker(nullptr);
        r.solve();
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_NE(res.err.find("../../SAT_SOLVER/Solver:139: Unknown theory solver Fake Solver\n"), std::string::npos)
        << res.err;
}

// ---- Faulty solvers ----------------------------------------------------------------

TEST(TheorySearch, ContractBreachesOfASolverAreInternalErrors) {
    struct Case {
        const char *name;
        // Each case damages a freshly made solver before it is registered.
        std::function<void(ts_solver *)> break_it;
        const char *message;
    };
    std::vector<Case> cases = {
        {"inconsistent without a set",
         [](ts_solver *ts) { ts->IsConsistentComplete = [](ts_solver *, ts_conflict_list *) { return 0; }; },
         "Theory solver #0 (Fake Solver) found an inconsistency but gave no conflict set"},
        {"a conflict literal that is not true",
         [](ts_solver *ts) {
             ts->IsConsistentComplete = [](ts_solver *, ts_conflict_list *list) {
                 ts_conflict_set *c = vec_new();
                 ts_literal_push(c, -1);  // 1 is decided true
                 vec_push(list, c);
                 return 0;
             };
         },
         "Theory solver #0 (Fake Solver) gave a conflict set with literal -1, which is not true"},
        {"a literal naming no atom",
         [](ts_solver *ts) {
             ts->IsConsistentComplete = [](ts_solver *, ts_conflict_list *list) {
                 ts_conflict_set *c = vec_new();
                 // Literal 9 lies outside the two atoms of this run.
                 ts_literal_push(c, 9);
                 vec_push(list, c);
                 return 0;
             };
         },
         "Theory solver #0 (Fake Solver) reported literal 9, which names no atom (2 atoms)"},
    };
    for (const Case &c : cases) {
        ChildResult res = run_in_child([&c] {
            TheoryRun r;
            r.make({0, 0});
            // Replaces TheoryRun's distribution with one solver that owns variables 0 and 1 and is
            // damaged by the case.
            r.t->solver.set_theory_distribution(0, [&c, &r](Solver &s, bool) {
                ts_solver *ts = fake_new(&r.script, 0);
                c.break_it(ts);
                s.tl_add_theory_solver(ts);
                s.tl_set_atom_owner(0, 0);
                s.tl_set_atom_owner(1, 0);
            });
            r.solve();
        });
        EXPECT_EQ(res.exit_code, 5) << c.name;
        EXPECT_NE(res.err.find(c.message), std::string::npos) << c.name << ": " << res.err;
    }
}

// ---- Boolean-only -------------------------------------------------------------------

TEST(TheorySearch, BooleanOnlyHandsOverButChecksNothingAndKeepsTheSolvers) {
    TheoryRun r;
    // With bool_only, literals are still handed over, but no check is made, so no conflict set
    // ever reaches validation, even with validation switched on.
    r.options.o->bool_only = 1;
    r.options.o->validate_theory_conflicts = 1;
    r.script.forbidden = {{1, 2}};
    r.make({0, 0});
    ASSERT_TRUE(r.solve());
    EXPECT_FALSE(log_entries(r.script, "assign").empty());
    EXPECT_TRUE(log_entries(r.script, "approx").empty());
    EXPECT_TRUE(log_entries(r.script, "complete").empty());
    EXPECT_EQ(r.validation.made, 0);
    EXPECT_EQ(r.t->solver.theory_stats()[0].approx_calls, 2);  // counted, though not asked
    // The solver is kept after the solve instead of being destroyed at its end.
    EXPECT_EQ(r.t->solver.num_theory_solvers(), 1);
    EXPECT_EQ(r.script.destroyed, 0);
    // The next solve starts afresh; the Solver's end destroys what is left.
    ASSERT_TRUE(r.solve());
    // The second solve made a new solver and destroyed the one kept from the first; resetting the
    // TestSolver then destroys the second.
    EXPECT_EQ(r.script.made, 2);
    EXPECT_EQ(r.script.destroyed, 1);
    r.t.reset();
    EXPECT_EQ(r.script.destroyed, 2);
}

// ---- Reports ------------------------------------------------------------------------

TEST(TheorySearch, TracesAndStatisticsNameTheSolver) {
    TheoryRun r;
    r.script.forbidden = {{1, 2}};
    // Deciding 1 forces 2 through {-1, 2}, so the approximate check rejects {1, 2}. The clause
    // {!x0, !x1} sends the search back to level 0, where 1 becomes false and 3 follows from {1,
    // 3}, and the next checks pass.
    r.make({0, 0, -1}, {{-1, 2}, {1, 3}});
    CaptureOut out(4);
    ASSERT_TRUE(r.solve());
    // Adds the per-solver statistics to the captured output, each line with a two-space prefix.
    r.t->solver.print_statistics(msg_out, "  ");
    std::vector<std::string> lines = lines_of(out.text());
    // In this order, among the other lines.
    std::vector<std::string> expected = {
        "(Simplified) instance has 3 boolean atoms (0 fixed, 0 irrelevant, 2 positive and 0 negative)",
        "TL: Theory solver #0 (Fake Solver): push backtrack point",
        "TL: Theory solver #0 (Fake Solver): assigning literal set {x0@1,x1@1}",
        "TL: Theory solver #0 (Fake Solver): IsConsistentApprox returned false",
        "TL: Theory solver #0 (Fake Solver): conflict set of size 2 {x0@1,x1@1}",
        "TL: adding clause {!x0@1(F),!x1@1(F)}",
        "TL: Canceling from level 1 to level 0",
        "TL: Theory solver #0 (Fake Solver): pop backtrack point",
        "TL: Theory solver #0 (Fake Solver): assigning literal set {!x0@0}",
        "TL: Theory solver #0 (Fake Solver): IsConsistentApprox returned true",
        "TL: Theory solver #0 (Fake Solver): IsConsistentComplete returned true",
        "  TS #0 (Fake Solver) calls (a+c):          4 (3+1)",
        "  TS #0 (Fake Solver) time (a+c+o):         *",
        "  TS #0 (Fake Solver) conflicts:            1",
        "  TS #0 (Fake Solver) max conflict size:    2",
        "  TS #0 (Fake Solver) avg conflict size:    2",
        "  TS #0 (Fake Solver) implications:         0",
        "  TS #0 (Fake Solver) max implication size: 0",
        "  TS #0 (Fake Solver) avg implication size: 0",
    };
    // An entry ending in "*" stands for any line with that beginning.
    auto matches = [](const std::string &line, const std::string &want) {
        // A trailing star compares only the text before it, as for the timing line.
        if (!want.empty() && want.back() == '*') return line.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
        return line == want;
    };
    size_t at = 0;
    // Walks the output once and advances through expected on each match, so the lines must appear
    // in order but may be mixed with others.
    for (const std::string &l : lines)
        if (at < expected.size() && matches(l, expected[at])) ++at;
    EXPECT_EQ(at, expected.size()) << "missing: " << (at < expected.size() ? expected[at] : "") << "\n"
                                   << out.text();
}

// ---- Set-up of a solve ------------------------------------------------------------

struct TermFront {
    Options options;
    FakeScript script;
    solver_handle *h = nullptr;
    tb_bank *bank = nullptr;
    // start must run before any other member is used: it creates the handle and takes its term
    // bank.
    void start() {
        h = solver_create(options.o);
        bank = solver_term_bank(h);
    }
    ~TermFront() {
        if (h) solver_destroy(h);
    }
    // Returns solver_add_clause's result; the tests read 0 as the problem having become
    // unsatisfiable.
    int clause(const std::vector<int> &lits) { return solver_add_clause(h, static_cast<int>(lits.size()), lits.data()); }
    ts_value value(tb_term *t) {
        ts_value v;
        solver_term_value(h, t, &v);
        return v;
    }
    // Two Boolean atoms p and q, both owned by one scripted theory solver;
    // returns their literals.
    std::pair<int, int> two_atoms_of_the_fake_solver() {
        int p = solver_atom_literal(h, tb_declare_bool(bank, "p"));
        int q = solver_atom_literal(h, tb_declare_bool(bank, "q"));
        // Atom literals start at 1 and solver variables at 0, hence p - 1 and q - 1 in the
        // callback.
        h->solver->set_theory_distribution(0, [this, p, q](Solver &s, bool) {
            s.tl_add_theory_solver(fake_new(&script, 0));
            s.tl_set_atom_owner(p - 1, 0);
            s.tl_set_atom_owner(q - 1, 0);
        });
        return {p, q};
    }
};

TEST(TheorySetup, AtomsWithoutOwnerAfterTheDistributionAreRefused) {
    // Only x = y gets an owner and x <= 3 is left without one, which stops the run with exit code
    // 2 before any result is printed.
    ChildResult res = run_in_child([] {
        TermFront f;
        f.start();
        tb_term *x = tb_declare_int(f.bank, "x");
        tb_term *y = tb_declare_int(f.bank, "y");
        tb_term *three = tb_mk_int(f.bank, 3);
        int e = solver_atom_literal(f.h, tb_mk_eq(f.bank, x, y));
        int l = solver_atom_literal(f.h, tb_mk_le(f.bank, x, three));
        f.clause({e, l});
        f.h->solver->set_theory_distribution(0, [&f, e](Solver &s, bool) {
            s.set_eq_solver_index(s.tl_add_theory_solver(fake_new(&f.script, 0)));
            s.tl_set_atom_owner(e - 1, 0);
        });
        std::printf("result %d\n", solver_solve(f.h, 0, nullptr));
    });
    EXPECT_EQ(res.exit_code, 2);
    EXPECT_EQ(res.out, "");
    EXPECT_NE(res.err.find("No theory solver is available for the atom (x <= 3)\n"), std::string::npos) << res.err;
}

TEST(TheorySetup, TheDistributionMayAddVariables) {
    // As an interface equality would be: a new atom, activity 0, owned by
    // the solver; it is decided false first and handed over.
    TheoryRun r;
    r.make({0});
    // Overrides make's distribution. After the new variable's activity is set without reordering,
    // the order is rebuilt, and the atom tables are reset before any owner is set.
    r.t->solver.set_theory_distribution(0, [&r](Solver &s, bool) {
        int v = s.new_variable();
        s.set_activity_unordered(v, 0.0);
        s.order_rebuild();
        s.tl_reset_atom_tables();
        s.tl_add_theory_solver(fake_new(&r.script, 0));
        s.tl_set_atom_owner(0, 0);
        s.tl_set_atom_owner(v, 0);
    });
    // make sized owner and to_eq for one variable; handed indexes owner with the added variable
    // too, so both tables grow to match.
    r.owner.push_back(0);
    r.to_eq.push_back(false);
    ASSERT_TRUE(r.solve());
    EXPECT_EQ(r.t->solver.num_vars(), 2);
    // Variable 1 is true, then the added variable 2 is false, and each is handed to solver 0.
    EXPECT_EQ(log_entries(r.script, "assign"), (std::vector<std::string>{"assign#0:1", "assign#0:-2"}));
    EXPECT_TRUE(r.script.faults.empty()) << r.script.faults[0];
}

TEST(TheorySetup, ASolverModeOutsideTheTwoIsAnInternalError) {
    ChildResult res = run_in_child([] {
        Options o;
        o.o->solver_mode = 2;
        TestSolver t(*o.o, 1);
        t.solve();
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_NE(res.err.find("../../SAT_SOLVER/Solver:2845: Unknown solver mode 2\n"), std::string::npos) << res.err;
}

// ---- The theory model ------------------------------------------------------------------

// x = y is owned by the equality solver (0), x <= 3 by solver 1, p is Boolean.
struct ModelFixture : TermFront {
    tb_term *x, *y, *p, *three, *eq, *le;
    // DIMACS literals of x = y, x <= 3 and p; their variable indices are one less.
    int e, l, b;
    void build() {
        start();
        x = tb_declare_int(bank, "x");
        y = tb_declare_int(bank, "y");
        p = tb_declare_bool(bank, "p");
        three = tb_mk_int(bank, 3);
        eq = tb_mk_eq(bank, x, y);
        le = tb_mk_le(bank, x, three);
        e = solver_atom_literal(h, eq);
        l = solver_atom_literal(h, le);
        b = solver_atom_literal(h, p);
        // A value encodes both solver and leaf: solver 1 valuing a leaf with id 5 yields 1005,
        // solver 0 yields just 5, so the tests can tell which solver gave each value.
        script.value = [](int id, tb_term *leaf) {
            ts_value v{};
            v.kind = TS_VALUE_INTEGER;
            v.payload.integer = id * 1000 + leaf->id;
            return v;
        };
        int ei = e, li = l;
        h->solver->set_theory_distribution(0, [this, ei, li](Solver &s, bool) {
            // Solver 0 is both the first registered and the equality solver. It owns x = y, which
            // is also flagged for it, and solver 1 owns x <= 3.
            s.set_eq_solver_index(s.tl_add_theory_solver(fake_new(&script, 0)));
            s.tl_add_theory_solver(fake_new(&script, 1));
            s.tl_set_atom_owner(ei - 1, 0);
            s.tl_set_to_eq(ei - 1);
            s.tl_set_atom_owner(li - 1, 1);
        });
    }
};

TEST(TheoryModel, LeavesAreValuedByTheirOwnersOthersBeforeTheEqualitySolver) {
    ModelFixture f;
    f.build();
    // These units make all three atoms true.
    f.clause({f.e});
    f.clause({f.l});
    f.clause({f.b});
    ASSERT_EQ(solver_solve(f.h, 0, nullptr), 1);
    // x is met first under x <= 3 (solver 1) and keeps that value.
    EXPECT_EQ(log_entries(f.script, "value"),
              (std::vector<std::string>{"value#1:" + std::to_string(f.x->id), "value#0:" + std::to_string(f.y->id)}));
    ts_value vx = f.value(f.x), vy = f.value(f.y), vp = f.value(f.p), v3 = f.value(f.three);
    EXPECT_EQ(vx.kind, TS_VALUE_INTEGER);
    // 1000 + id shows that solver 1 gave x; y's bare id shows that the equality solver gave y.
    EXPECT_EQ(vx.payload.integer, 1000 + f.x->id);
    EXPECT_EQ(vy.payload.integer, f.y->id);
    EXPECT_EQ(vp.kind, TS_VALUE_BOOLEAN);
    EXPECT_EQ(vp.payload.boolean, 1);
    // The constant and the atom itself get no value.
    EXPECT_EQ(v3.kind, TS_VALUE_NONE);
    EXPECT_EQ(f.value(f.eq).kind, TS_VALUE_NONE);
}

TEST(TheoryModel, BooleanOnlyKeepsNoModel) {
    ModelFixture f;
    // The option is set before build, so the handle is created with it.
    f.options.o->bool_only = 1;
    f.build();
    f.clause({f.e, f.b});
    ASSERT_EQ(solver_solve(f.h, 0, nullptr), 1);
    EXPECT_TRUE(log_entries(f.script, "value").empty());
    EXPECT_EQ(f.value(f.x).kind, TS_VALUE_NONE);
    EXPECT_EQ(f.value(f.p).kind, TS_VALUE_NONE);
}

TEST(TheoryModel, TriggeringKeepsBackAnAtomMissingInAPhase) {
    // x = y occurs only positively: decided false first (activity 0), its
    // literal is never handed over and its leaves get no value from it.
    ModelFixture f;
    f.options.o->triggering = 1;
    f.build();
    f.clause({f.e, f.b});
    // x <= 3 appears in both phases here.
    f.clause({f.l, f.b});
    f.clause({-f.l, f.b});
    f.h->solver->set_activity_unordered(f.e - 1, 0.0);
    f.h->solver->order_rebuild();
    ASSERT_EQ(solver_solve(f.h, 0, nullptr), 1);
    // Confirms that x = y was decided false, the phase in which it does not occur.
    ASSERT_EQ(f.h->solver->bool_model()[f.e - 1], 0);
    for (const std::string &a : log_entries(f.script, "assign#0")) ADD_FAILURE() << a;
    EXPECT_FALSE(log_entries(f.script, "assign#1").empty());
    // Only x, a leaf of x <= 3, is valued; y appears only under the atom that was kept back, so it
    // has no value.
    EXPECT_EQ(log_entries(f.script, "value"), (std::vector<std::string>{"value#1:" + std::to_string(f.x->id)}));
    EXPECT_EQ(f.value(f.y).kind, TS_VALUE_NONE);
}

TEST(TheoryModel, ABooleanVariableAmongTheoryLeavesIsAnInternalError) {
    ChildResult res = run_in_child([] {
        TermFront f;
        f.start();
        tb_term *x = tb_declare_int(f.bank, "x");
        tb_term *q = tb_declare_bool(f.bank, "q");
        tb_term *ite = tb_mk_ite(f.bank, q, tb_mk_int(f.bank, 1), tb_mk_int(f.bank, 2));
        // The leaves of x = ite(q, 1, 2) include the Boolean q, which ends the run with exit code
        // 5.
        int a = solver_atom_literal(f.h, tb_mk_eq(f.bank, x, ite));
        f.clause({a});
        f.h->solver->set_theory_distribution(0, [&f, a](Solver &s, bool) {
            s.tl_add_theory_solver(fake_new(&f.script, 0));
            s.tl_set_atom_owner(a - 1, 0);
        });
        solver_solve(f.h, 0, nullptr);
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_NE(res.err.find("../../SAT_SOLVER/Solver:2771: Should not happen\n"), std::string::npos) << res.err;
}

// ---- Undecided complete checks -------------------------------------------------------

TEST(TheoryUndecided, AnUndecidedAssignmentIsBlockedAndTheSearchGoesOn) {
    TheoryRun r;
    // Every complete check that finds 1 true comes back undecided.
    r.script.undecided = {{1}};
    r.make({0, 0}, {{1, 2}});
    CaptureOut out(4);
    ASSERT_TRUE(r.solve());
    // Only the assignment with 1 false is established.
    EXPECT_EQ(r.t->model(), (std::vector<bool>{false, true}));
    // incomplete records that an undecided assignment was blocked during the solve.
    EXPECT_TRUE(r.t->solver.incomplete());
    EXPECT_TRUE(r.script.faults.empty()) << r.script.faults[0];
    std::vector<std::string> lines = lines_of(out.text());
    // The first undecided check blocks exactly the literals the solver held.
    std::vector<std::string> expected = {
        "TL: Theory solver #0 (Fake Solver): IsConsistentComplete could not decide",
        "TL: Theory solver #0 (Fake Solver): conflict set of size 2 {x0@1,x1@2}",
        "TL: adding clause {!x0@1(F),!x1@2(F)}",
    };
    auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
    EXPECT_NE(at, lines.end()) << out.text();
    // Blocked sets are counted with the conflicts; the test expects at least two here.
    EXPECT_GE(r.t->solver.theory_stats()[0].conflicts, 2);
}

TEST(TheoryUndecided, BlockingClausesAreKeptWhateverTheOption) {
    // Deleting one would let the search ask the same undecided question again.
    TheoryRun r;
    // keep_theory_conflicts is off, yet the blocking clause for {1, 2} stays in the theory list
    // and none goes to the learnt clauses.
    r.options.o->keep_theory_conflicts = 0;
    r.script.undecided = {{1, 2}};
    r.make({0, 0});
    ASSERT_TRUE(r.solve());
    EXPECT_EQ(r.t->model(), (std::vector<bool>{true, false}));
    EXPECT_EQ(r.t->solver.theory_clauses().size, 1);
    EXPECT_EQ(r.t->solver.num_learnts(), 0);
}

TEST(TheoryUndecided, NoModelAfterAnUndecidedCheckIsNoVerdict) {
    struct Case {
        const char *name;
        std::vector<std::vector<int>> forbidden, undecided;
        std::vector<std::vector<int>> clauses;
        int result;
        bool incomplete;
    };
    std::vector<Case> cases = {
        {"every assignment undecided", {}, {{1}, {-1}}, {{1, 2}}, 2, true},
        {"refuted before anything undecided is met", {{1}, {-1}}, {{2}}, {{1, 2}}, 0, false},
        {"one side undecided, the other refuted", {{-1}}, {{1}}, {{1, 2}}, 2, true},
        {"one side undecided, the other established", {}, {{1}}, {{1, 2}}, 1, true},
        {"undecided at the root", {}, {{1}}, {{1}, {1, 2}}, 2, true},
    };
    // solver_solve returns 1 for a model, 0 for proved unsatisfiable and 2 for no verdict. Worked
    // case "one side undecided, the other refuted": 1 true is undecided and 1 false is forbidden,
    // so every assignment is either blocked or refuted, and the answer is 2, not 0.
    for (const Case &c : cases) {
        for (int early : {0, 1}) {
            TermFront f;
            f.options.o->early_pruning = early;
            f.script.forbidden = c.forbidden;
            f.script.undecided = c.undecided;
            f.start();
            f.two_atoms_of_the_fake_solver();
            bool added = true;
            // Adds every clause even after one fails, and records whether all of them succeeded.
            for (const auto &cl : c.clauses) added = f.clause(cl) && added;
            ASSERT_TRUE(added) << c.name;
            EXPECT_EQ(solver_solve(f.h, 0, nullptr), c.result) << c.name;
            EXPECT_EQ(f.h->solver->incomplete(), c.incomplete) << c.name;
            // The blocking clauses stay: a later answer without model is no
            // verdict either, a model is still one.
            EXPECT_EQ(solver_solve(f.h, 0, nullptr), c.result) << c.name;
            EXPECT_TRUE(f.script.faults.empty()) << c.name << ": " << f.script.faults[0];
        }
    }
}

// A problem found unsatisfiable only through assignments that a theory
// solver could not decide has no verdict: its DIMACS dump is the problem
// itself, not the fixed unsatisfiable problem of a proved 0.
TEST(TheoryUndecided, TheDumpOfAProblemWithoutVerdictIsNotTheUnsatisfiableOne) {
    // The exact dump expected once the problem is proved unsatisfiable.
    const std::string unsat_text = "c Generated by MiniSat\np cnf 1 2\n-1 0\n1 0\n";
    for (bool undecided : {true, false}) {
        TermFront f;
        // The same set {1} is made undecided in one run and forbidden in the other.
        if (undecided) f.script.undecided = {{1}};
        else f.script.forbidden = {{1}};
        f.start();
        auto [p, q] = f.two_atoms_of_the_fake_solver();
        // p is a unit, so every assignment meets {1}.
        ASSERT_TRUE(f.clause({p}));
        ASSERT_TRUE(f.clause({p, q}));
        EXPECT_EQ(solver_solve(f.h, 0, nullptr), undecided ? 2 : 0);
        // A clause that leaves nothing marks the problem: proved
        // unsatisfiable only when nothing undecided was blocked.
        EXPECT_EQ(f.clause({-p}), 0);
        // h->unsat holds 1 for proved unsatisfiable and 2 for no verdict.
        ASSERT_EQ(f.h->unsat, undecided ? 2 : 1);
        std::string dump = printed_text([&](FILE *out) { solver_print_cnf(f.h, out); });
        if (undecided) {
            EXPECT_NE(dump, unsat_text);
            // Without a verdict, the dump still declares both variables of the problem.
            EXPECT_EQ(dump.rfind("c Generated by MiniSat\np cnf 2 ", 0), 0u) << dump;
        } else {
            EXPECT_EQ(dump, unsat_text);
        }
    }
}

TEST(TheoryUndecided, BlockedSetsAreNotValidatedAndUndecidedValidationPasses) {
    // The blocking set of an undecided check is no conflict: the validation
    // solver (which refutes nothing) is never asked about it.
    TheoryRun r;
    r.options.o->validate_theory_conflicts = 1;
    r.script.undecided = {{1, 2}};
    r.make({0, 0});
    ASSERT_TRUE(r.solve());
    // No validation solver is made for the blocking set.
    EXPECT_EQ(r.validation.made, 0);
    EXPECT_TRUE(r.t->solver.incomplete());
    // A real conflict set that the validation solver cannot decide is not
    // disproved.
    TheoryRun v;
    v.options.o->validate_theory_conflicts = 1;
    v.script.forbidden = {{1, 2}};
    v.make({0, 0}, {{-1, 2}});
    v.validation.forbidden.clear();
    // The validation solver now answers undecided on {1, 2}. Its one complete check leaves the
    // conflict standing, and the main solve is not marked incomplete.
    v.validation.undecided = {{1, 2}};
    ASSERT_TRUE(v.solve());
    EXPECT_EQ(log_entries(v.validation, "complete"), (std::vector<std::string>{"complete#100"}));
    EXPECT_FALSE(v.t->solver.incomplete());
}

// Random problems with forbidden and undecided sets: a model never meets an
// undecided set; without model, the answer is unsatisfiable only when no
// undecided check was made, and then the problem is; with one made, no
// assignment avoids both kinds of sets.
TEST(TheoryUndecided, AgreesWithExhaustiveSearchOnRandomProblems) {
    int sat = 0, unsat = 0, unknown = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Rng rng(seed * 7919);
        int vars = 5 + rng.below(8);
        TheoryRun r;
        std::vector<int> owners(vars);
        // A variable with rng.below(4) == 0 stays Boolean; every other variable belongs to the
        // single solver 0.
        for (int v = 0; v < vars; ++v) owners[v] = rng.below(4) == 0 ? -1 : 0;
        Cnf cnf = random_ksat(rng, vars, vars * (1 + rng.below(3)), 3);
        // Builds a set of up to three literals over owned variables. It skips Boolean picks,
        // repeats and a variable's second phase, so it can come out empty, and an empty set is met
        // by every assignment.
        auto random_set = [&]() {
            std::vector<int> set;
            int size = 1 + rng.below(3);
            for (int i = 0; i < size; ++i) {
                int v = rng.below(vars);
                if (owners[v] < 0) continue;
                int l = rng.below(2) ? v + 1 : -(v + 1);
                if (!fake_has(set, l) && !fake_has(set, -l)) set.push_back(l);
            }
            return set;
        };
        for (int k = rng.below(6); k > 0; --k) r.script.forbidden.push_back(random_set());
        for (int k = 1 + rng.below(4); k > 0; --k) r.script.undecided.push_back(random_set());
        solver_options &o = *r.options.o;
        o.early_pruning = rng.below(3) != 0;
        o.keep_theory_conflicts = rng.below(2);
        o.restarts = rng.below(3) != 0;
        r.make(owners, cnf);

        // full is the problem with the forbidden sets added as clauses; established also blocks
        // the undecided sets.
        Cnf full = cnf;
        for (const auto &set : r.script.forbidden) {
            std::vector<int> cl;
            for (int l : set) cl.push_back(-l);
            full.push_back(cl);
        }
        Cnf established = full;
        for (const auto &set : r.script.undecided) {
            std::vector<int> cl;
            for (int l : set) cl.push_back(-l);
            established.push_back(cl);
        }
        bool got = r.solve();
        ASSERT_TRUE(r.script.faults.empty()) << "seed " << seed << ": " << r.script.faults[0];
        // A model must avoid both kinds of sets. A false result without incomplete requires full
        // to be unsatisfiable; otherwise only established must be.
        if (got) {
            EXPECT_TRUE(satisfies(established, r.t->model())) << "seed " << seed;
            ++sat;
        } else if (!r.t->solver.incomplete()) {
            EXPECT_FALSE(brute_force_sat(full, vars)) << "seed " << seed;
            ++unsat;
        } else {
            EXPECT_FALSE(brute_force_sat(established, vars)) << "seed " << seed;
            ++unknown;
        }
    }
    // Each of the three outcomes must be reached by a fair share of the 300 seeds.
    EXPECT_GT(sat, 30);
    EXPECT_GT(unsat, 10);
    EXPECT_GT(unknown, 10);
}

// ---- Against brute force ------------------------------------------------------------------

// Random problems with forbidden sets inside each solver's atoms: the search
// with theory clauses at any level must agree with an exhaustive check of the
// clauses plus the negated forbidden sets, under every option mix.
TEST(TheorySearch, AgreesWithExhaustiveSearchOnRandomProblems) {
    int sat = 0, unsat = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Rng rng(seed);
        int vars = 6 + rng.below(9);
        TheoryRun r;
        r.solvers = 1 + rng.below(2);
        std::vector<int> owners(vars);
        // Subtracting 1 turns a draw of 0 into -1, a Boolean variable; the other draws name solver
        // ids.
        for (int v = 0; v < vars; ++v) owners[v] = rng.below(r.solvers + 1) - 1;
        Cnf cnf = random_ksat(rng, vars, vars * (2 + rng.below(3)), 3);
        int sets = 2 + rng.below(8);
        // Each set draws only from one solver's atoms, so that solver alone can find it; a solver
        // with no atoms adds no set.
        for (int k = 0; k < sets; ++k) {
            int id = rng.below(r.solvers);
            std::vector<int> mine;
            for (int v = 0; v < vars; ++v)
                if (owners[v] == id) mine.push_back(v + 1);
            if (mine.empty()) continue;
            std::vector<int> set;
            int size = 1 + rng.below(3);
            for (int i = 0; i < size; ++i) {
                int v = mine[rng.below(static_cast<int>(mine.size()))];
                int l = rng.below(2) ? v : -v;
                if (!fake_has(set, l) && !fake_has(set, -l)) set.push_back(l);
            }
            r.script.forbidden.push_back(set);
        }
        solver_options &o = *r.options.o;
        o.early_pruning = rng.below(4) != 0;
        o.forward_reasoning = rng.below(2);
        o.keep_theory_conflicts = rng.below(2);
        o.restarts = rng.below(3) != 0;
        o.validate_theory_conflicts = rng.below(4) == 0;
        r.script.approx_sees_nothing = rng.below(4) == 0;
        r.script.propagate_forbidden = rng.below(2);
        r.make(owners, cnf);
        std::vector<int> assumptions;
        // In the runs that take assumptions, a phase of the first variable and one of the last are
        // assumed.
        if (rng.below(3) == 0) assumptions = {rng.below(2) ? 1 : -1, rng.below(2) ? vars : -vars};

        Cnf full = cnf;
        for (const auto &set : r.script.forbidden) {
            std::vector<int> cl;
            for (int l : set) cl.push_back(-l);
            full.push_back(cl);
        }
        // Assumptions enter the reference problem as unit clauses.
        for (int a : assumptions) full.push_back({a});
        bool expected = brute_force_sat(full, vars);
        bool got = r.solve(assumptions);
        // ASSERT stops at the first disagreeing seed, so that seed's number is the one reported.
        ASSERT_EQ(got, expected) << "seed " << seed;
        ASSERT_TRUE(r.script.faults.empty()) << "seed " << seed << ": " << r.script.faults[0];
        if (got) {
            std::vector<bool> m = r.t->model();
            EXPECT_TRUE(satisfies(full, m)) << "seed " << seed;
            ++sat;
        } else {
            ++unsat;
        }
    }
    EXPECT_GT(sat, 50);
    EXPECT_GT(unsat, 50);
}

}  // namespace
