// The search core and loop: assignment, propagation, conflict analysis,
// the restart schedule, verdicts against exhaustive search, and the heap
// decision order against the reference array on whole searches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/child.h"
#include "sat/clause.h"
#include "sat_fixtures.h"
#include "util/pool.h"

namespace {

// Enqueuing an already true literal returns true without adding a second trail entry, and
// enqueuing its negation returns false and leaves the trail as it was. The single entry stays
// waiting because nothing has propagated yet, and it sits at level 0 because no decision was made.
TEST(SatAssignment, EnqueueOfAnAssignedLiteralReportsItsValue) {
    Options o;
    TestSolver t(*o.o, 2);
    Solver &s = t.solver;
    // to_lit(1) is the positive literal of variable 0, and the null reason marks it as given
    // rather than implied.
    EXPECT_TRUE(s.enqueue_literal(to_lit(1), nullptr));
    EXPECT_EQ(s.trail_size(), 1);
    EXPECT_TRUE(s.enqueue_literal(to_lit(1), nullptr));
    EXPECT_FALSE(s.enqueue_literal(to_lit(-1), nullptr));
    EXPECT_EQ(s.trail_size(), 1);
    EXPECT_EQ(s.num_waiting(), 1);
    EXPECT_EQ(s.level_of(0), 0);
}

// With x1 true at level 0, the clause {-1, 2} forces x2, yet no reason is kept for it. The later
// assumption opens level 1, so x3 (variable 2) is assigned there.
TEST(SatAssignment, LiteralsAssignedAtLevelZeroHaveNoReason) {
    Options o;
    TestSolver t(*o.o, 3);
    Solver &s = t.solver;
    ASSERT_TRUE(t.add({-1, 2}));
    ASSERT_TRUE(s.enqueue_literal(to_lit(1), nullptr));
    ASSERT_EQ(s.propagate_units(), nullptr);
    EXPECT_EQ(s.value(to_lit(2)), TV_TRUE);
    // reason_of takes the zero-based variable, so 1 here is x2.
    EXPECT_EQ(s.reason_of(1), nullptr);
    s.assume_literal(to_lit(3));
    EXPECT_EQ(s.level_of(2), 1);
}

// Every clause holds -1, so the watch list read for x1 has four entries. The first clause forces
// x2, which makes {-1, -2} false. That second clause is the conflict returned, and propagation
// must then empty its queue without losing or reordering any watch entry.
TEST(SatPropagation, ConflictEmptiesTheQueueAndKeepsTheWatchListWhole) {
    Options o;
    TestSolver t(*o.o, 4);
    Solver &s = t.solver;
    ASSERT_TRUE(t.add({-1, 2}));
    ASSERT_TRUE(t.add({-1, -2}));
    ASSERT_TRUE(t.add({-1, 3}));
    ASSERT_TRUE(t.add({-1, 4}));
    // Collects the clause of each watch in list order, so the equality below checks order as well
    // as membership.
    auto clauses_of = [&s](Literal p) {
        std::vector<Constr *> out;
        for (const Watch &w : s.watches_of(p)) out.push_back(w.clause);
        return out;
    };
    std::vector<Constr *> before = clauses_of(to_lit(1));
    ASSERT_EQ(before.size(), 4u);
    s.assume_literal(to_lit(1));
    Constr *conflict = s.propagate_units();
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict, s.problem_constraints()[1]);
    EXPECT_EQ(s.num_waiting(), 0);
    std::vector<Constr *> after = clauses_of(to_lit(1));
    EXPECT_EQ(after, before);
    // The clauses after the conflicting one were not visited.
    EXPECT_EQ(s.value(to_lit(3)), TV_UNDEF);
}

TEST(SatAnalysis, LevelZeroLiteralsAreLeftOutOfTheLearntClause) {
    Options o;
    TestSolver t(*o.o, 3);
    Solver &s = t.solver;
    // z = x1 is true at level 0; deciding a = x2 forces b = x3 both ways.
    ASSERT_TRUE(t.add({1}));
    ASSERT_TRUE(t.add({-2, -1, 3}));
    ASSERT_TRUE(t.add({-2, -1, -3}));
    // The unit clause has already fixed x1 at level 0, so root propagation finds no conflict.
    ASSERT_EQ(s.propagate_units(), nullptr);
    s.assume_literal(to_lit(2));
    Constr *conflict = s.propagate_units();
    ASSERT_NE(conflict, nullptr);
    SatVec<Literal> learnt;
    int backjump = -1;
    // x2 is the only decision, at level 1, and x1 sits at level 0. So ~x2 is the whole learnt
    // clause, and the backjump target is level 0.
    s.analyze_conflict(conflict, learnt, backjump);
    EXPECT_EQ(std::vector<Literal>(learnt.begin(), learnt.end()), std::vector<Literal>{to_lit(-2)});
    EXPECT_EQ(backjump, 0);
    // Analysis unassigned the conflict level down to the implication point.
    EXPECT_EQ(s.value(to_lit(2)), TV_UNDEF);
    EXPECT_EQ(s.value(to_lit(1)), TV_TRUE);
    learnt.release();
}

TEST(SatAnalysis, FirstUipClauseAndBackjumpLevel) {
    Options o;
    TestSolver t(*o.o, 5);
    Solver &s = t.solver;
    // a=x1 at level 1, c=x2 at level 2; c implies d=x3 and e=x4, which
    // together with a conflict.
    ASSERT_TRUE(t.add({-2, 3}));
    ASSERT_TRUE(t.add({-3, 4}));
    ASSERT_TRUE(t.add({-1, -3, -4}));
    s.assume_literal(to_lit(1));
    ASSERT_EQ(s.propagate_units(), nullptr);
    s.assume_literal(to_lit(2));
    Constr *conflict = s.propagate_units();
    ASSERT_NE(conflict, nullptr);
    SatVec<Literal> learnt;
    int backjump = -1;
    s.analyze_conflict(conflict, learnt, backjump);
    // The UIP is d: the learnt clause is {~d, ~a}.
    EXPECT_EQ(std::vector<Literal>(learnt.begin(), learnt.end()),
              (std::vector<Literal>{to_lit(-3), to_lit(-1)}));
    // The backjump level is the highest level among the literals other than the UIP: ~a was set at
    // level 1, so the result is 1.
    EXPECT_EQ(backjump, 1);
    s.backtrack_to(backjump);
    // Back at level 1, x1 is still true, so the learnt clause has only ~x3 open. Recording it
    // asserts ~x3, with the learnt clause as the reason of variable 2.
    s.record_learnt(learnt);
    EXPECT_EQ(s.value(to_lit(-3)), TV_TRUE);
    EXPECT_EQ(s.num_learnts(), 1);
    EXPECT_EQ(s.reason_of(2), s.learnts()[0]);
    learnt.release();
}

TEST(SatBacktracking, ToTheCurrentLevelOrAboveDoesNothing) {
    Options o;
    TestSolver t(*o.o, 2);
    Solver &s = t.solver;
    s.assume_literal(to_lit(1));
    // Level 10 makes the trail trace visible. Backtracking from level 1 to level 1 or 5 must print
    // nothing, while the drop to level 0 prints the cancel and unbind lines for x0.
    CaptureOut out(10);
    s.backtrack_to(1);
    s.backtrack_to(5);
    EXPECT_EQ(s.decision_level(), 1);
    EXPECT_EQ(out.text(), "");
    s.backtrack_to(0);
    EXPECT_EQ(out.text(), "TL: Canceling from level 1 to level 0\nTL: Canceling x0@1\n"
                          "TL: 1     cancel(x0)\nTL: unbind x0\n");
}

// Verdicts on many small random problems agree with exhaustive search, and
// every model satisfies the original clauses.
TEST(SatSearch, RandomSmallProblemsAgreeWithExhaustiveSearch) {
    // Odd seeds draw 3-SAT with 3.5 to 5.4 clauses per variable, and even seeds draw messy
    // clauses. With 3 to 18 variables, exhaustive search tries at most 2^18 assignments. For
    // example, 10 variables and a draw of 9 give 10 * 4.4 = 44 clauses.
    Options o;
    int sat = 0, unsat = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Rng rng(seed);
        int vars = 3 + rng.below(16);
        Cnf cnf = seed % 2 ? random_ksat(rng, vars, static_cast<int>(vars * (3.5 + rng.below(20) / 10.0)), 3)
                           : random_messy(rng, vars, vars * 2 + rng.below(vars * 3));
        bool expected = brute_force_sat(cnf, vars);
        TestSolver t(*o.o, vars);
        t.add_all(cnf);
        bool got = t.solve();
        ASSERT_EQ(got, expected) << "seed " << seed;
        if (got) {
            ASSERT_TRUE(satisfies(cnf, t.model())) << "seed " << seed;
            ++sat;
        } else {
            ++unsat;
        }
    }
    // Both verdicts must occur often, so agreement cannot come from always giving the same answer.
    EXPECT_GT(sat, 50);
    EXPECT_GT(unsat, 50);
}

TEST(SatSearch, RandomProblemsUpToSomeHundredVariablesGiveModels) {
    Options o;
    int sat = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Rng rng(seed);
        // Uses 50 to 299 variables at 3.9 clauses per variable. At least 30 of the 40 instances
        // must be solved, and each model is checked against the clauses.
        int vars = 50 + rng.below(250);
        // Below the threshold: nearly always satisfiable, with real search.
        Cnf cnf = random_ksat(rng, vars, static_cast<int>(vars * 3.9), 3);
        TestSolver t(*o.o, vars);
        t.add_all(cnf);
        if (t.solve()) {
            ASSERT_TRUE(satisfies(cnf, t.model())) << "seed " << seed;
            ++sat;
        }
    }
    EXPECT_GE(sat, 30);
}

TEST(SatSearch, AssumptionsAgreeWithUnitClausesAndDoNotPoisonTheProblem) {
    Options o;
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        Rng rng(seed);
        int vars = 4 + rng.below(12);
        Cnf cnf = random_ksat(rng, vars, vars * 3, 3);
        std::vector<int> assumptions;
        // Draws one to three random assumptions. They may repeat a variable or contradict each
        // other, and the brute-force check on the problem with these added as unit clauses judges
        // such cases the same way.
        for (int i = 0, k = 1 + rng.below(3); i < k; ++i) {
            int v = rng.below(vars) + 1;
            assumptions.push_back(rng.below(2) ? v : -v);
        }
        Cnf with = cnf;
        for (int a : assumptions) with.push_back({a});
        TestSolver t(*o.o, vars);
        t.add_all(cnf);
        bool got = t.solve(assumptions);
        ASSERT_EQ(got, brute_force_sat(with, vars)) << "seed " << seed;
        if (got) {
            ASSERT_TRUE(satisfies(with, t.model()));
        }
        // Whatever the verdict, the solve must leave the solver at level 0, so the second solve
        // starts from the root.
        EXPECT_EQ(t.solver.decision_level(), 0);
        // A failed solve under assumptions leaves the problem itself as it was.
        ASSERT_EQ(t.solve(), brute_force_sat(cnf, vars)) << "seed " << seed;
    }
}

TEST(SatSearch, ConflictAtLevelZeroEndsTheSolveUnsatisfiable) {
    Options o;
    TestSolver t(*o.o, 2);
    // No clause here is a unit, so adding all four keeps ok true. The contradiction is found only
    // by search, which counts at least one conflict and stores no model.
    t.add_all({{1, 2}, {1, -2}, {-1, 2}, {-1, -2}});
    ASSERT_TRUE(t.ok);
    EXPECT_FALSE(t.solve());
    EXPECT_GE(t.solver.conflicts(), 1);
    EXPECT_EQ(t.solver.bool_model().size, 0);
}

TEST(SatSearch, AVariableWithActivityZeroIsDecidedFalseFirst) {
    Options o;
    TestSolver t(*o.o, 3);
    // x2 (variable 1) gets activity 0 before the order is rebuilt. The expected log decides x1 and
    // x3 positively first, and then x2 last and negatively.
    t.solver.set_activity_unordered(1, 0.0);
    t.solver.order_rebuild();
    SatVec<Literal> log;
    t.solver.decision_log = &log;
    ASSERT_TRUE(t.solve());
    EXPECT_EQ(std::vector<Literal>(log.begin(), log.end()),
              (std::vector<Literal>{to_lit(1), to_lit(3), to_lit(-2)}));
    log.release();
}

TEST(SatSearch, BooleanOnlyValidatesButKeepsNoModel) {
    Options o;
    // With bool_only set, the solve still reports satisfiable and returns to level 0, but the
    // model array stays empty.
    o.o->bool_only = 1;
    TestSolver t(*o.o, 3);
    t.add_all({{1, 2}, {-1, 3}});
    EXPECT_TRUE(t.solve());
    EXPECT_EQ(t.solver.bool_model().size, 0);
    EXPECT_EQ(t.solver.decision_level(), 0);
}

// Runs a problem with many restarts at output level 2 and returns the lines.
std::vector<std::string> solve_lines(const solver_options &o, const Cnf &cnf, TestSolver **keep = nullptr) {
    // The largest variable index in the clauses gives the variable count.
    int vars = cnf_vars(cnf);
    // The solver is allocated on the heap so that a caller passing keep can read its counters
    // after the solve. That caller must then delete it; otherwise it is deleted here.
    auto *t = new TestSolver(o, vars);
    // The capture starts before the clauses are added, so reports from adding as well as from
    // solving are collected at level 2.
    CaptureOut out(2);
    t->add_all(cnf);
    t->solve();
    std::vector<std::string> lines = lines_of(out.text());
    if (keep)
        *keep = t;
    else
        delete t;
    return lines;
}

TEST(SatRestarts, LimitsGrowByOneAndAHalfAndOneTenth) {
    Options o;
    Cnf cnf = pigeon_hole(7);
    int constrs = static_cast<int>(cnf.size());
    TestSolver *t;
    std::vector<std::string> lines = solve_lines(*o.o, cnf, &t);
    std::vector<std::string> solving, restarting;
    for (const std::string &l : lines) {
        if (l.rfind("Solving --", 0) == 0) solving.push_back(l);
        if (l.rfind("TL: restarting", 0) == 0) restarting.push_back(l);
    }
    ASSERT_GE(solving.size(), 6u);
    EXPECT_EQ(static_cast<long long>(solving.size()), t->solver.starts());
    // Every run except the last ends with a restart line, so there is one fewer restart line than
    // run header.
    EXPECT_EQ(restarting.size(), solving.size() - 1);
    // constrs / 3 is an integer division done before the conversion to double. pigeon_hole(7) has
    // 8 + 7 * 28 = 204 clauses, so the learnt limit starts at 68 and then goes 74.8, 82.28, while
    // conflicts go 100, 150, 225, 337.5. Each is printed truncated.
    double nc = 100.0, nl = constrs / 3;
    for (size_t i = 0; i < solving.size(); ++i) {
        int c, l;
        double progress;
        ASSERT_EQ(std::sscanf(solving[i].c_str(), "Solving -- conflicts=%d   learnts=%d   progress=%lf %%", &c,
                              &l, &progress),
                  3)
            << solving[i];
        EXPECT_EQ(c, static_cast<int>(nc));
        EXPECT_EQ(l, static_cast<int>(nl));
        if (i == 0) {
            EXPECT_NE(solving[0].find("progress=0.0000 %"), std::string::npos) << solving[0];
        }
        if (i + 1 < solving.size()) {
            EXPECT_EQ(restarting[i], "TL: restarting after " + std::to_string(static_cast<int>(nc)) + " conflicts");
        }
        nc *= 1.5;
        nl *= 1.1;
    }
    // The fourth header shows 337, the truncation of 100 * 1.5^3 = 337.5.
    EXPECT_EQ(solving[3].substr(0, 28), "Solving -- conflicts=337   l");
    delete t;
}

TEST(SatRestarts, WithoutRestartsOneUnlimitedRun) {
    Options o;
    // With restarts and static learning off there is a single run. pigeon_hole(6) puts 7 pigeons
    // in 6 holes, giving the 42 variables the atom report must show.
    o.o->restarts = 0;
    o.o->static_learning = 0;
    TestSolver *t;
    std::vector<std::string> lines = solve_lines(*o.o, pigeon_hole(6), &t);
    EXPECT_EQ(t->solver.starts(), 1);
    EXPECT_GT(t->solver.conflicts(), 200);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "The problem has 0 theory clusters");
    EXPECT_EQ(lines[1], "(Simplified) instance has 42 boolean atoms (0 fixed, 0 irrelevant, 0 positive and 0 negative)");
    EXPECT_EQ(lines[2], "(Simplified) instance has 0 theory atoms (0 fixed, 0 irrelevant, 0 positive and 0 negative)");
    EXPECT_EQ(lines[3], "Solving -- no restarts   unlimited learnts %");
    for (const std::string &l : lines) EXPECT_EQ(l.find("restarting"), std::string::npos);
    delete t;
}

TEST(SatRestarts, FewerThanThreeProblemClausesGiveALearntLimitOfZero) {
    Options o;
    o.o->static_learning = 0;
    std::vector<std::string> lines = solve_lines(*o.o, {{1, 2}, {-1, 3}});
    ASSERT_GE(lines.size(), 4u);
    // The cluster count, then the instance report: atoms 2 and 3 occur only
    // positively.
    EXPECT_EQ(lines[0], "The problem has 0 theory clusters");
    EXPECT_EQ(lines[1], "(Simplified) instance has 3 boolean atoms (0 fixed, 0 irrelevant, 2 positive and 0 negative)");
    // Two problem clauses give 2 / 3 = 0 as the initial learnt limit, while the conflict limit
    // still starts at 100.
    EXPECT_EQ(lines[3], "Solving -- conflicts=100   learnts=0   progress=0.0000 %");
}

// Reduction sorts the learnt clauses by activity, deletes the lower half
// except reasons, and from the upper half the non-reasons whose activity is
// below the clause increment divided by the number of learnt clauses.
TEST(SatReduction, LowerHalfGoesExceptReasonsUpperHalfKeepsTheActive) {
    Options o;
    TestSolver t(*o.o, 15);
    Solver &s = t.solver;
    ASSERT_EQ(s.cla_inc(), 1.0);
    // Assuming ~x1 opens level 1. There, the clauses {2, 1} and {3, 1} each have one open literal,
    // so they become the reasons for x2 and x3.
    s.assume_literal(to_lit(-1));
    // The activities are binary fractions that a float holds exactly, so comparisons with 1/8 do
    // not depend on rounding. Since 0.125 at the limit is kept, only activities strictly below the
    // limit are deleted.
    struct Case {
        std::vector<int> lits;
        float activity;
        bool kept;
    };
    // Eight clauses, listed by increasing activity; the limit is 1/8. x2 and
    // x3 are implied by their clauses, which are therefore reasons.
    const std::vector<Case> cases = {
        {{4, 5}, 0.03125f, false},     // lower half
        {{6, 7}, 0.046875f, false},    //
        {{2, 1}, 0.0625f, true},       // lower half, a reason
        {{8, 9}, 0.09375f, false},     //
        {{3, 1}, 0.109375f, true},     // upper half, a reason below the limit
        {{10, 11}, 0.1171875f, false}, // upper half, below the limit
        {{12, 13}, 0.125f, true},      // upper half, at the limit
        {{14, 15}, 0.5f, true},
    };
    // Added in a shuffled order, so that the sort is what orders them.
    const int order[] = {5, 0, 7, 2, 4, 1, 6, 3};
    std::vector<const Clause *> made(cases.size());
    for (int i : order) {
        SatVec<Literal> lits;
        for (int l : cases[i].lits) lits.push(to_lit(l));
        // Each clause added through this entry lands at the end of the learnt list, where it is
        // picked up to set its activity.
        ASSERT_TRUE(s.tl_add_theory_clause(lits, false, false));
        lits.release();
        Clause *c = s.learnts()[s.learnts().size - 1];
        c->set_activity(cases[i].activity);
        made[i] = c;
    }
    ASSERT_EQ(s.value(to_lit(2)), TV_TRUE);
    ASSERT_EQ(s.value(to_lit(3)), TV_TRUE);
    // The expected survivors are listed by increasing activity, so the check also requires the
    // kept clauses to stay in their sorted order.
    std::vector<const Clause *> expected;
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].kept) expected.push_back(made[i]);
    s.reduce_learnts();
    std::vector<const Clause *> kept(s.learnts().data, s.learnts().data + s.learnts().size);
    EXPECT_EQ(kept, expected);
}

// The reference array order and the heap make identical searches.
TEST(SatDecisionOrder, HeapAndArrayMakeIdenticalSearches) {
    Options o;
    std::vector<Cnf> problems;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        Rng rng(seed);
        // Uses 60 to 149 variables at 4.26 clauses per variable, about the known 3-SAT threshold,
        // where searches are hard.
        int vars = 60 + rng.below(90);
        problems.push_back(random_ksat(rng, vars, static_cast<int>(vars * 4.26), 3));
    }
    problems.push_back(pigeon_hole(7));  // long enough for activity rescales
    for (size_t i = 0; i < problems.size(); ++i) {
        const Cnf &cnf = problems[i];
        int vars = cnf_vars(cnf);
        TestSolver heap(*o.o, vars, false), array(*o.o, vars, true);
        SatVec<Literal> log_heap, log_array;
        heap.solver.decision_log = &log_heap;
        array.solver.decision_log = &log_array;
        heap.add_all(cnf);
        array.add_all(cnf);
        bool rh = heap.solve(), ra = array.solve();
        ASSERT_EQ(rh, ra) << "problem " << i;
        // The sizes are compared first, so the byte comparison reads only within both logs.
        ASSERT_EQ(log_heap.size, log_array.size) << "problem " << i;
        ASSERT_EQ(0, std::memcmp(log_heap.data, log_array.data, sizeof(Literal) * log_heap.size))
            << "problem " << i;
        EXPECT_EQ(heap.solver.conflicts(), array.solver.conflicts());
        EXPECT_EQ(heap.solver.starts(), array.solver.starts());
        if (rh) {
            EXPECT_EQ(heap.model(), array.model());
        }
        log_heap.release();
        log_array.release();
    }
}

// Clause blocks and the solver's arrays come from the checked allocator:
// one failure is recovered by releasing the pool, a second ends the run.
TEST(SatMemory, AllocationFailuresEndTheRunWithOutOfMemory) {
    // With one injected failure the add still completes, and the child prints built 1 and exits
    // with 0. With two failures the child exits with code 1 and reports Out of Memory on its error
    // stream.
    for (int failures : {1, 2}) {
        ChildResult r = run_in_child([failures] {
            Options o;
            TestSolver t(*o.o, 3);
            pool_inject_failures(failures);
            t.add({1, 2, 3});
            // Injection is switched off so that no later allocation in the child is failed.
            pool_inject_failures(0);
            std::printf("built %d\n", t.solver.num_problem_constraints());
        });
        if (failures == 1) {
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.out, "built 1\n");
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.err.find(": Out of Memory\n"), std::string::npos) << r.err;
        }
    }
    ChildResult grow = run_in_child([] {
        Options o;
        TestSolver t(*o.o, 0);
        pool_inject_failures(2);
        // Growing the variable arrays to 100 with two failures injected must end the child in the
        // same way.
        for (int v = 0; v < 100; ++v) t.solver.new_variable();
    });
    EXPECT_EQ(grow.exit_code, 1);
    EXPECT_NE(grow.err.find(": Out of Memory\n"), std::string::npos) << grow.err;
}

TEST(SatReports, DimacsListsWaitingUnitsThenProblemClauses) {
    Options o;
    TestSolver t(*o.o, 4);
    // The last clause loses its false literal 4 and is sorted.
    t.add_all({{2}, {-4}, {1, 3}, {3, -1, 4}});
    // CaptureOut replaces msg_out when it is built, so the msg_out argument read afterwards names
    // the temporary file.
    CaptureOut out(2);
    t.solver.print_dimacs(msg_out);
    EXPECT_EQ(out.text(), "c Generated by MiniSat\np cnf 4 4\n2 0\n-4 0\n1 3 0\n-1 3 0\n");
}

TEST(SatReports, DimacsOfUnitsOnly) {
    Options o;
    TestSolver t(*o.o, 3);
    // All three clauses are units, so the body lists three waiting units and no other clause.
    t.add_all({{1}, {-2}, {3}});
    CaptureOut out(2);
    t.solver.print_dimacs(msg_out);
    EXPECT_EQ(out.text(), "c Generated by MiniSat\np cnf 3 3\n1 0\n-2 0\n3 0\n");
}

TEST(SatReports, StatisticsWithoutTheorySolversHaveThreeLines) {
    Options o;
    TestSolver t(*o.o, 2);
    // Only the labels and spacing are fixed; the numbers are read back from the solver. With no
    // theory solvers, only the start, decision and conflict lines appear.
    t.add_all({{1, 2}, {-1, 2}, {1, -2}});
    ASSERT_TRUE(t.solve());
    CaptureOut out(3);
    t.solver.print_statistics(msg_out, "  ");
    EXPECT_EQ(out.text(), "  Starts:                    1\n"
                          "  Decisions:                 " +
                              std::to_string(t.solver.decisions()) +
                              "\n"
                              "  All conflicts:             " +
                              std::to_string(t.solver.conflicts()) + "\n");
}

TEST(SatReports, ModelAndTrailViews) {
    Options o;
    TestSolver t(*o.o, 3);
    t.add({-1, 2});
    ASSERT_TRUE(t.solver.enqueue_literal(to_lit(1), nullptr));
    ASSERT_EQ(t.solver.propagate_units(), nullptr);
    // x1 is given and x2 implied at level 0, and ~x3 is assumed at level 1. The model view shows
    // level, one-based variable and value. The trail view shows position and level, the signed
    // one-based literal, and the zero-based name with ! for a negative literal.
    t.solver.assume_literal(to_lit(-3));
    CaptureOut out(2);
    t.solver.print_model_view(msg_out);
    t.solver.print_trail_view(msg_out);
    EXPECT_EQ(out.text(), "Model (extended view):\n"
                          "\t@@Model[  0]    1: T\n"
                          "\t@@Model[  0]    2: T\n"
                          "\t@@Model[  1]    3: F\n"
                          "\n"
                          "Trail (extended view):\n"
                          "\t@@Trail[  0:  0]     1  x0\n"
                          "\t@@Trail[  1:  0]     2  x1\n"
                          "\t@@Trail[  2:  1]     3 !x2\n"
                          "\n");
}

}  // namespace
