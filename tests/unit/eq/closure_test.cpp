// Congruence closure: merging, merge direction, interpreted classes,
// congruences, the touched list and backtracking.
#include "fixture.h"

namespace {

TEST(EqClosure, EquationBetweenOneClassChangesNothingButTheEquationStack) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int ab = p.eq(a, b), bc = p.eq(b, c), ac = p.eq(a, c);
    ClosureRig r(p);
    EXPECT_EQ(r.assert_literal(ab), 1);
    EXPECT_EQ(r.assert_literal(bc), 1);
    ClosureSnapshot before(r.cc);
    int trail = r.cc->trail->count;
    EXPECT_EQ(r.assert_literal(ac), 1);
    EXPECT_EQ(r.cc->trail->count, trail);
    EXPECT_EQ(r.cc->equations->count, (int)before.equations.size() + 1);
    EXPECT_EQ(r.cc->equations->items[before.equations.size()], cc_atom_record(r.x, ac));
}

TEST(EqClosure, EqualSizesKeepTheRightSideAndTheLargerClassWins) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int ab = p.eq(a, b), bc = p.eq(b, c);
    ClosureRig r(p);
    r.assert_literal(ab);  // a = b: singletons, b's class survives
    EXPECT_EQ(r.rep(a), r.node(b));
    EXPECT_EQ(r.cc->nodes[r.node(b)].rep, -2);
    r.assert_literal(bc);  // b = c: {a, b} is larger than {c}
    EXPECT_EQ(r.rep(c), r.node(b));
    // The class list: b, then the absorbed members, then b's old members.
    std::vector<int> members;
    for (int w = r.node(b); w; w = r.cc->nodes[w].next) members.push_back(w);
    EXPECT_EQ(members, (std::vector<int>{r.node(b), r.node(c), r.node(a)}));
}

TEST(EqClosure, NumeralClassSurvivesAgainstALargerPlainClass) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y"), *z = p.real_var("z");
    tb_term *three = p.num("3");
    int xy = p.eq(x, y), yz = p.eq(y, z), x3 = p.eq(x, three);
    ClosureRig r(p);
    r.assert_literal(xy);
    r.assert_literal(yz);
    EXPECT_EQ(r.assert_literal(x3), 1);
    EXPECT_EQ(r.rep(x), r.node(three));
    EXPECT_EQ(r.rep(z), r.node(three));
    EXPECT_EQ(r.cc->nodes[r.node(three)].rep, -4);
    EXPECT_FALSE(cc_has_conflict(r.cc));
}

TEST(EqClosure, TwoObjectConstantsConflictAndStillMerge) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *c1 = p.constant("c1"), *c2 = p.constant("c2");
    int l1 = p.eq(c1, a), l2 = p.eq(c2, a), l3 = p.eq(a, b);
    ClosureRig r(p);
    EXPECT_EQ(r.assert_literal(l1), 1);
    int rep_c1 = r.rep(c1), rep_c2 = r.rep(c2);
    EXPECT_EQ(r.assert_literal(l2), 0);
    EXPECT_TRUE(cc_has_conflict(r.cc));
    std::vector<int> pair{r.cc->conflict[0], r.cc->conflict[1]};
    std::sort(pair.begin(), pair.end());
    std::vector<int> reps{rep_c1, rep_c2};
    std::sort(reps.begin(), reps.end());
    EXPECT_EQ(pair, reps);
    EXPECT_TRUE(r.same(c1, c2));
    // Nothing merges while the conflict pair is set.
    EXPECT_EQ(r.assert_literal(l3), 1);
    EXPECT_FALSE(r.same(a, b));
}

TEST(EqClosure, CongruentApplicationsMerge) {
    EqBank p;
    p.function("f", 1);
    p.function("g", 2);
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    tb_term *fa = p.app("f", {a}), *fb = p.app("f", {b});
    tb_term *gac = p.app("g", {a, c}), *gbc = p.app("g", {b, c});
    tb_term *ffa = p.app("f", {fa}), *ffb = p.app("f", {fb});
    p.eq(ffa, ffb);
    p.eq(gac, gbc);
    int ab = p.eq(a, b);
    ClosureRig r(p);
    EXPECT_FALSE(r.same(fa, fb));
    r.assert_literal(ab);
    EXPECT_TRUE(r.same(fa, fb));
    EXPECT_TRUE(r.same(ffa, ffb));
    EXPECT_TRUE(r.same(gac, gbc));
    EXPECT_FALSE(r.same(a, c));
}

TEST(EqClosure, TouchedListHoldsTheAbsorbedMembersOnce) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c"), *d = p.var("d");
    int ab = p.eq(a, b), cd = p.eq(c, d), ac = p.eq(a, c);
    ClosureRig r(p);
    r.assert_literal(ab);
    r.assert_literal(cd);
    EXPECT_EQ(cc_next_touched(r.cc), r.node(a));
    r.assert_literal(ac);  // {a, b} and {c, d}: equal sizes, the class of c (under d) survives
    std::vector<int> touched;
    for (int g; (g = cc_next_touched(r.cc)) != 0;) touched.push_back(g);
    // c (from c = d); b then a, walked from b's class list; a was consumed
    // before, so it is touched again. Then the nodes that became congruent:
    // "@"("=", a) with "@"("=", c), and the atoms a = b and c = d.
    ASSERT_EQ(touched.size(), 6u);
    EXPECT_EQ(std::vector<int>(touched.begin(), touched.begin() + 3),
              (std::vector<int>{r.node(c), r.node(b), r.node(a)}));
    tb_term *atom_ab = tb_term_at(p.bank, ab), *atom_cd = tb_term_at(p.bank, cd);
    EXPECT_TRUE(r.same(atom_ab, atom_cd));
    EXPECT_EQ(cc_next_touched(r.cc), 0);
}

TEST(EqClosure, BacktrackRestoresMergesCongruencesConflictAndTouched) {
    EqBank p;
    p.function("f", 1);
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *c1 = p.constant("c1"), *c2 = p.constant("c2");
    tb_term *fa = p.app("f", {a}), *fb = p.app("f", {b});
    int l1 = p.eq(fa, c1), l2 = p.eq(fb, c2), l3 = p.eq(a, b);
    ClosureRig r(p);
    ClosureSnapshot initial(r.cc);
    CcSavedState s0 = cc_save(r.cc);
    r.assert_literal(l1);
    r.assert_literal(l2);
    ClosureSnapshot before(r.cc);
    CcSavedState s1 = cc_save(r.cc);
    EXPECT_EQ(r.assert_literal(l3), 0);  // f(a) = f(b) joins c1 and c2
    EXPECT_TRUE(cc_has_conflict(r.cc));
    cc_next_touched(r.cc);
    cc_backtrack(r.cc, s1);
    EXPECT_TRUE(ClosureSnapshot(r.cc) == before);
    EXPECT_FALSE(cc_has_conflict(r.cc));
    EXPECT_FALSE(r.same(a, b));
    cc_backtrack(r.cc, s0);
    EXPECT_TRUE(ClosureSnapshot(r.cc) == initial);
}

TEST(EqClosure, ValueQueriesOfEquationsAndDisequations) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    tb_term *c1 = p.constant("c1"), *c2 = p.constant("c2");
    int ab = p.eq(a, b), ac1 = p.eq(a, c1), bc2 = p.eq(c2, b), cc1 = p.eq(c, c1);
    ClosureRig r(p);
    const CcEquation *eq_ab = cc_atom_equation(r.x, ab);
    const CcEquation *ne_ab = cc_atom_record(r.x, -ab);
    EXPECT_EQ(cc_equation_value(r.cc, eq_ab), 2);
    EXPECT_EQ(cc_equation_value(r.cc, ne_ab), 2);
    EXPECT_EQ(cc_known_different(r.cc, eq_ab), 0);
    r.assert_literal(ac1);
    r.assert_literal(bc2);
    EXPECT_EQ(cc_known_different(r.cc, eq_ab), 1);
    EXPECT_EQ(cc_known_different(r.cc, cc_atom_equation(r.x, cc1)), 0);  // c stays plain
    r.assert_literal(cc1);
    EXPECT_EQ(cc_equation_value(r.cc, cc_atom_equation(r.x, cc1)), 1);
    EXPECT_EQ(cc_equation_value(r.cc, cc_atom_record(r.x, -cc1)), 0);
}

TEST(EqClosure, ClassPrinters) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int ab = p.eq(a, b), bc = p.eq(b, c);
    ClosureRig r(p);
    r.assert_literal(ab);
    r.assert_literal(bc);
    std::string classes = printed_text([&](FILE *out) { cc_print_classes(out, r.cc); });
    EXPECT_EQ(classes.rfind("# Current equivalence classes\n", 0), 0u);
    EXPECT_NE(classes.find("Representant b:{ c ; a}\n"), std::string::npos);
    // Atoms are left out.
    EXPECT_EQ(classes.find("="), std::string::npos);
    std::string encoded = printed_text([&](FILE *out) { cc_print_class_encoded(out, r.cc, r.node(b)); });
    EXPECT_EQ(encoded, "Representant " + std::to_string(r.node(b)) + ": { " + std::to_string(r.node(b)) + " " +
                           std::to_string(r.node(c)) + " " + std::to_string(r.node(a)) + " }\n");
}

}  // namespace

namespace {

// An equation between constants made by the caller without a literal
// belongs to the closure: it stays on the equation stack (explanations read
// it) until backtracking or destruction frees it, exactly once.
TEST(EqClosure, CallerMadeConstantEquationIsFreedOnceByTheClosure) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int bc = p.eq(b, c);
    p.eq(a, b);
    ClosureRig r(p);
    CcSavedState s = cc_save(r.cc);
    EXPECT_EQ(cc_assert(r.cc, cc_constant_equation(r.node(a), r.node(b))), 1);
    r.assert_literal(bc);
    EXPECT_TRUE(r.same(a, c));
    EXPECT_EQ(r.explain(a, c), std::vector<int>{bc});  // the caller's equation has no literal
    cc_backtrack(r.cc, s);
    EXPECT_FALSE(r.same(a, b));
    // A record released twice would come back twice from the pool.
    CcEquation *e1 = cc_constant_equation(r.node(a), r.node(c));
    CcEquation *e2 = cc_constant_equation(r.node(b), r.node(c));
    EXPECT_NE(e1, e2);
    EXPECT_EQ(cc_assert(r.cc, e1), 1);
    EXPECT_EQ(cc_assert(r.cc, e2), 1);
    EXPECT_TRUE(r.same(a, b));
}  // cc_destroy frees both

}  // namespace

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// The lookup table against an ordered map: keys drawn from a small range so
// that probe runs collide and wrap, values rewritten, and backtracking to
// random saved points that removes entries in the reverse order of creation
// (the table then has to close up its probe runs) and undoes the rewrites.
TEST(EqLookupTable, AgreesWithAMapUnderInsertsRewritesAndBacktracking) {
    std::mt19937 rng(3);
    CcLookupTable *t = cc_lookup_new();
    using Key = std::pair<int, int>;
    struct Saved {
        int entries, trail;
        std::map<Key, std::pair<int, int>> model;
        std::vector<Key> order;
    };
    std::map<Key, std::pair<int, int>> model;
    std::vector<Key> order;  // keys in creation order
    std::vector<Saved> saved;
    for (int step = 0; step < 20000; ++step) {
        int span = 1 + (step / 2000) * 40;
        int a = static_cast<int>(rng() % span) - span / 4, b = static_cast<int>(rng() % span);
        switch (rng() % 8) {
        case 0:
            saved.push_back(Saved{t->entries->count, t->trail->count, model, order});
            break;
        case 1:
            if (!saved.empty()) {
                std::size_t back = rng() % saved.size();
                Saved s = saved[back];
                saved.resize(back);
                cc_lookup_backtrack(t, s.entries, s.trail);
                model = s.model;
                order = s.order;
            }
            break;
        default: {
            int c = static_cast<int>(rng() % 1000), eq = static_cast<int>(rng() % 1000);
            if (!model.count({a, b})) order.push_back({a, b});
            model[{a, b}] = {c, eq};
            CcLookupEntry *e = cc_lookup_set(t, a, b, c, eq);
            ASSERT_EQ(e->c, c);
        }
        }
        ASSERT_EQ(t->entries->count, static_cast<int>(model.size()));
        CcLookupEntry *found = cc_lookup_find(t, a, b);
        auto it = model.find({a, b});
        ASSERT_EQ(found != nullptr, it != model.end()) << step;
        if (found) {
            ASSERT_EQ(found->c, it->second.first);
            ASSERT_EQ(found->eq, it->second.second);
        }
    }
    for (const auto &kv : model) {
        CcLookupEntry *e = cc_lookup_find(t, kv.first.first, kv.first.second);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->c, kv.second.first);
    }
    for (int i = 0; i < t->entries->count; ++i) {
        auto *e = static_cast<CcLookupEntry *>(t->entries->items[i]);
        EXPECT_EQ(std::make_pair(e->a, e->b), order[static_cast<std::size_t>(i)]);
    }
    cc_lookup_free(t);
}

}  // namespace
