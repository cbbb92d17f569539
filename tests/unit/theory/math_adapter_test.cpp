// The math solver behind the theory-solver record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/child.h"
#include "arith/ms_top.h"
#include "problem.h"
#include "theory/eq_adapter.h"
#include "theory/math_adapter.h"

namespace {

using Lits = std::vector<int>;

// Integer x, real r, r2 and the atoms x <= 3 (1), x >= 4 (2), r < 1 (3),
// r = r2 (4), x * x = 2 (5).
struct MathRun : Problem {
    // The literals are the term indices Problem::atom hands out in order: 1 for x <= 3 through 5
    // for x * x = 2.
    tb_term *x, *r, *r2;
    int le3, ge4, rlt1, req, square;
    ts_solver *ts = nullptr;
    vec *literals = vec_new();
    vec *conflicts = vec_new();

    explicit MathRun(int flags = 0) {
        start();
        x = ivar("x");
        r = rvar("r");
        r2 = rvar("r2");
        le3 = atom(tb_mk_le(bank, x, num("3")));
        ge4 = atom(tb_mk_ge(bank, x, num("4")));
        rlt1 = atom(tb_mk_lt(bank, r, num("1")));
        req = atom(tb_mk_eq(bank, r, r2));
        square = atom(tb_mk_eq(bank, tb_mk_mul(bank, x, x), num("2")));
        // The math solver is made after the atoms exist in the bank.
        ts = ts_new_math_solver(bank, flags);
    }
    // Clearing the list releases the conflict sets it holds before the vector itself is freed.
    ~MathRun() {
        ts_destroy(ts);
        ts_conflict_list_clear(conflicts);
        vec_free(conflicts);
        vec_free(literals);
    }
    void assign(const Lits &lits) {
        // Reuses a single literal vector and empties it before each hand-over.
        literals->count = 0;
        for (int l : lits) ts_literal_push(literals, l);
        ts_assign(ts, literals);
    }
    // Only the first conflict set is read; an empty list gives an empty vector.
    Lits conflict() {
        Lits out;
        if (conflicts->count == 0) return out;
        auto *set = static_cast<vec *>(conflicts->items[0]);
        for (int i = 0; i < set->count; ++i) out.push_back(ts_literal_at(set, i));
        return out;
    }
    // Leaves an old set in the list, which a check must release first.
    void stale_set() {
        vec *old = vec_new();
        ts_literal_push(old, 99);
        vec_push(conflicts, old);
    }
};

// Flags do not change the name, and the maker by kind finds the math solver by that name.
TEST(MathAdapter, NameKindAndBank) {
    MathRun m;
    EXPECT_EQ(ts_name(m.ts), ts_solver_names[TS_MATH_SOLVER]);
    EXPECT_STREQ(ts_name(m.ts), "Math Solver");
    EXPECT_EQ(ts_is_math_solver(m.ts), 1);
    EXPECT_EQ(ts_is_eq_solver(m.ts), 0);
    EXPECT_EQ(ts_term_bank(m.ts), m.bank);
    ts_solver *other = ts_new_math_solver(m.bank, MS_CW);
    EXPECT_EQ(ts_name(other), ts_name(m.ts));
    ts_destroy(other);
    ts_solver *eq = ts_new_eq_solver(m.bank);
    EXPECT_EQ(ts_is_math_solver(eq), 0);
    ts_destroy(eq);
    // The system's maker makes one by kind.
    ts_solver *made = tl_new_theory_solver_of_kind(m.bank, ts_solver_names[TS_MATH_SOLVER], 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ts_is_math_solver(made), 1);
    ts_destroy(made);
}

TEST(MathAdapter, ChecksPassTheAnswersAndConflictSetsThrough) {
    struct Case {
        const char *name;
        int flags;
        Lits assigned;
        int approx, complete;
        Lits conflict;  // of a refutation
    };
    // The refutation of x <= 3 and x >= 4 names only literals 1 and 2, leaving out the unrelated
    // -4. r < 1 together with r != r2 is satisfiable over the reals.
    std::vector<Case> cases = {
        {"consistent", 0, {1, -2}, 1, 1, {}},
        {"refuted by both checks", 0, {-4, 1, 2}, 0, 0, {1, 2}},
        {"a strict bound over the reals", 0, {3, -4}, 1, 1, {}},
        // x * x = 2 over an integer x: the nonlinear sub-solver decides
        // over the reals only.
        {"undecided", MS_QP, {5}, 1, 2, {}},
    };
    for (const Case &c : cases) {
        MathRun m(c.flags);
        m.assign(c.assigned);
        m.stale_set();
        EXPECT_EQ(IsConsistentApprox(m.ts, m.conflicts), c.approx) << c.name;
        // A count of 0 shows the stale set was released. A count of 1 shows the refutation's set
        // replaced it rather than joining it.
        EXPECT_EQ(m.conflicts->count, c.approx ? 0 : 1) << c.name;
        if (!c.approx) {
            EXPECT_EQ(m.conflict(), c.conflict) << c.name;
        }
        m.stale_set();
        EXPECT_EQ(IsConsistentComplete(m.ts, m.conflicts), c.complete) << c.name;
        EXPECT_EQ(m.conflicts->count, c.complete == 0 ? 1 : 0) << c.name;
        if (c.complete == 0) {
            EXPECT_EQ(m.conflict(), c.conflict) << c.name;
        }
    }
}

TEST(MathAdapter, BacktrackPointsForgetTheLiteralsAssignedSince) {
    MathRun m;
    m.assign({1});
    EXPECT_EQ(ts_push_backtrack_point(m.ts), 1);
    m.assign({2});
    EXPECT_EQ(IsConsistentComplete(m.ts, m.conflicts), 0);
    // The pop drops literal 2, assigned after the point, so x <= 3 alone is consistent again and
    // no conflict set remains.
    ts_pop_backtrack_point(m.ts);
    EXPECT_EQ(IsConsistentComplete(m.ts, m.conflicts), 1);
    EXPECT_EQ(m.conflicts->count, 0);
    // A pop right after a push changes nothing.
    ts_push_backtrack_point(m.ts);
    ts_pop_backtrack_point(m.ts);
    m.assign({-2});
    EXPECT_EQ(IsConsistentComplete(m.ts, m.conflicts), 1);
}

TEST(MathAdapter, ValuesAreDoublesAlsoForIntegers) {
    MathRun m;
    // Two hand-overs add up: the solver then holds literals 1, -2 and 3.
    m.assign({1, -2});  // x <= 3, !(x >= 4)
    m.assign({3});
    ASSERT_EQ(IsConsistentComplete(m.ts, m.conflicts), 1);
    ts_value vx = ts_get_value(m.ts, m.x), vr = ts_get_value(m.ts, m.r);
    EXPECT_EQ(vx.kind, TS_VALUE_REAL);
    EXPECT_EQ(vr.kind, TS_VALUE_REAL);
    EXPECT_LE(vx.payload.real, 3.0);
    EXPECT_LT(vr.payload.real, 1.0);
    // The math solver offers no implications; the null output is never written.
    EXPECT_EQ(ts_next_implication(m.ts, nullptr), 0);
}

TEST(MathAdapter, AssignTracesTheLiteralsAtLevelFour) {
    MathRun m;
    CaptureOut out(4);
    m.assign({1, -2});
    std::string text = out.text();
    // Negative literals print with a leading "!", and the trace ends with a blank line.
    EXPECT_EQ(text.rfind("Math Solver: assign\n  (x <= 3)\n  !(x >= 4)\n\n", 0), 0u) << text;
    EXPECT_EQ(IsConsistentComplete(m.ts, m.conflicts), 1);
    EXPECT_NE(out.text().find("Math Solver: result=1\n"), std::string::npos);
}

TEST(MathAdapter, AnExplanationRequestIsAnInternalError) {
    // The request ends the process, so it runs in a child that must exit with code 5 and the
    // message on its error stream.
    ChildResult r = run_in_child([] {
        MathRun m;
        vec *e = vec_new();
        ts_literal_push(e, 7);
        ts_explain(m.ts, 1, e);
    });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.err.find("../../SAT_SOLVER/math_solver_wrapper:130: Math explain not yet implemented\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
