// Proof forest and explanations.
#include "fixture.h"

namespace {

using Lits = std::vector<int>;

// A node explained against itself gives an empty list even when an edge touches it.
TEST(EqProof, ANodeAgainstItselfNeedsNothing) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    int ab = p.eq(a, b);
    ClosureRig r(p);
    r.assert_literal(ab);
    EXPECT_EQ(r.explain(a, a), Lits{});
}

// The literals come in the order the proof path is walked: from a they are ab then bc, and from c
// they are reversed.
TEST(EqProof, TransitiveChainGivesEachLiteralOnce) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int ab = p.eq(a, b), bc = p.eq(b, c);
    ClosureRig r(p);
    r.assert_literal(ab);
    r.assert_literal(bc);
    EXPECT_EQ(r.explain(a, c), (Lits{ab, bc}));
    EXPECT_EQ(r.explain(c, a), (Lits{bc, ab}));
    EXPECT_EQ(r.explain(a, b), (Lits{ab}));
    // After the explanations above, cc_check_explain_reset on this closure must report 0.
    EXPECT_EQ(cc_check_explain_reset(stdout, r.cc), 0);
}

TEST(EqProof, CongruenceIsExplainedByItsArguments) {
    EqBank p;
    p.function("f", 1);
    tb_term *u[5];
    for (int i = 0; i < 5; ++i) u[i] = p.var(("u" + std::to_string(i)).c_str());
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *fa = p.app("f", {a}), *fb = p.app("f", {b});
    // The four unasserted atoms push the a = b atom to number 6. The expected list then names
    // exactly that atom number, and not atom 5 for f(a) = f(b).
    for (int i = 0; i < 4; ++i) p.eq(u[i], u[i + 1]);  // atoms 1..4, never asserted
    p.eq(fa, fb);
    int ab = p.eq(a, b);
    ASSERT_EQ(ab, 6);
    ClosureRig r(p);
    r.assert_literal(ab);
    EXPECT_EQ(r.explain(fa, fb), Lits{6});
}

// The atom g(a,c) = g(b,d) is never asserted; that equality comes only from congruence. Explaining
// it must leave the closure state and the trail as they were, so a second call gives the same
// list.
TEST(EqProof, ExplainingTwiceGivesTheSameListAndLeavesTheForest) {
    EqBank p;
    p.function("g", 2);
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c"), *d = p.var("d"), *e = p.var("e");
    tb_term *gac = p.app("g", {a, c}), *gbd = p.app("g", {b, d});
    int l1 = p.eq(a, e), l2 = p.eq(e, b), l3 = p.eq(c, d), l4 = p.eq(gbd, e);
    p.eq(gac, gbd);
    ClosureRig r(p);
    r.assert_literal(l1);
    r.assert_literal(l2);
    r.assert_literal(l3);
    r.assert_literal(l4);
    ClosureSnapshot before(r.cc);
    int trail = r.cc->trail->count;
    Lits first = r.explain(gac, a);
    EXPECT_EQ(r.explain(gac, a), first);
    EXPECT_TRUE(ClosureSnapshot(r.cc) == before);
    EXPECT_EQ(r.cc->trail->count, trail);
    // g(a,c) = g(b,d) by a = e = b and c = d; then g(b,d) = e = a.
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Lits{l1, l2, l3, l4}));
}

// Backtracking to the point saved after a = b drops the b = c edge. After a = c is asserted, a and
// c are joined by that literal alone.
TEST(EqProof, BacktrackingRemovesTheEdge) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int ab = p.eq(a, b), bc = p.eq(b, c), ac = p.eq(a, c);
    ClosureRig r(p);
    r.assert_literal(ab);
    CcSavedState s = cc_save(r.cc);
    r.assert_literal(bc);
    EXPECT_EQ(r.explain(a, c), (Lits{ab, bc}));
    cc_backtrack(r.cc, s);
    r.assert_literal(ac);
    EXPECT_EQ(r.explain(a, c), Lits{ac});
    EXPECT_EQ(r.explain(b, c), (Lits{ac, ab}));  // the walk from c: c -> a -> b
}

// Two chains of n equations each, joined at their far ends: the join
// reroots a tree along a path of n edges, and the explanation of the two
// near ends walks 2n + 1 edges.
TEST(EqProof, LongChainsNeedNoRecursion) {
    EqBank p;
    // With 20000 equations per chain, recursion along the rerooted path or the explanation walk
    // would overflow the small stack.
    const int n = 20000;
    std::vector<tb_term *> xs, ys;
    for (int i = 0; i <= n; ++i) {
        xs.push_back(p.var(("x" + std::to_string(i)).c_str()));
        ys.push_back(p.var(("y" + std::to_string(i)).c_str()));
    }
    std::vector<int> lx, ly;
    for (int i = 0; i < n; ++i) {
        lx.push_back(p.eq(xs[i], xs[i + 1]));
        ly.push_back(p.eq(ys[i], ys[i + 1]));
    }
    int join = p.eq(xs[n], ys[n]);
    std::vector<int> got;
    run_on_small_stack([&] {
        ClosureRig r(p);
        for (int i = 0; i < n; ++i) {
            r.assert_literal(lx[i]);
            r.assert_literal(ly[i]);
        }
        r.assert_literal(join);
        got = r.explain(xs[0], ys[0]);
    });
    // Each of the 2n + 1 literals appears exactly once; sorting both lists compares them as sets.
    ASSERT_EQ(got.size(), (size_t)(2 * n + 1));
    std::sort(got.begin(), got.end());
    std::vector<int> want = lx;
    want.insert(want.end(), ly.begin(), ly.end());
    want.push_back(join);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

}  // namespace
