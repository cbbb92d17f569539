// The pass frame: formula size, the parents index and mark spreading.
#include "fixture.h"

TEST_F(PreprocessTest, FormulaSizeCountsEveryDistinctNodeOnce) {
    tb_term *p_or_q = tb_mk_or(bank, p, q);
    tb_term *x_plus_1 = tb_mk_add(bank, x, i(1));
    tb_term *x_plus_y = tb_mk_add(bank, x, y);
    tb_term *sum_eq = tb_mk_eq(bank, x_plus_y, z);
    tb_term *sum_le = tb_mk_le(bank, x_plus_y, w);
    struct {
        const char *what;
        tb_term *root;
        unsigned long size;
    } cases[] = {
        {"true", tb_mk_true(bank), 1},
        {"a variable", p, 1},
        {"p & (p | q): p once", tb_mk_and(bank, p, p_or_q), 4},
        {"x + 1 <= y: numerals count", tb_mk_le(bank, x_plus_1, y), 5},
        {"a shared sum counts once", tb_mk_and(bank, sum_eq, sum_le), 8},
    };
    for (auto &k : cases) EXPECT_EQ(pp_formula_size(bank, k.root), k.size) << k.what;
}

TEST_F(PreprocessTest, ParentsAreListedInFinishingOrderOncePerPosition) {
    declare_fun("g", {TB_INT, TB_INT}, TB_INT);
    tb_term *g_xx = app("g", {x, x});
    tb_term *x_plus_y = tb_mk_add(bank, x, y);
    tb_term *a1 = tb_mk_le(bank, x_plus_y, z);
    tb_term *a2 = tb_mk_eq(bank, g_xx, w);
    tb_term *root = tb_mk_and(bank, a1, a2);

    ivec *flags = ivec_new(1024, 1024);
    pp_parents *parents = pp_parents_new();
    pp_index_parents(bank, root, 1, flags, parents);
    // Indexing again from a shared term adds nothing: everything has the bit.
    pp_index_parents(bank, a1, 1, flags, parents);

    auto list = [&](tb_term *t) {
        std::vector<tb_term *> out;
        for (int k = pp_first_parent(parents, t); k; k = pp_next_parent(parents, k))
            out.push_back(pp_parent_at(parents, k));
        return out;
    };
    // The conjunction finishes its last argument first: a2 (and g(x,x) in
    // it) before a1.
    EXPECT_EQ(list(x), (std::vector<tb_term *>{g_xx, g_xx, x_plus_y}));
    EXPECT_EQ(list(g_xx), std::vector<tb_term *>{a2});
    EXPECT_EQ(list(a1), std::vector<tb_term *>{root});
    EXPECT_TRUE(list(root).empty());
    for (tb_term *t : subterms(root)) EXPECT_EQ(ivec_get(flags, t->id) & 1, 1) << show(t);

    // Without a parents map only the flags are set.
    ivec *flags2 = ivec_new(1024, 1024);
    pp_index_parents(bank, a2, 2, flags2, nullptr);
    EXPECT_EQ(ivec_get(flags2, g_xx->id), 2);
    EXPECT_EQ(ivec_get(flags2, a1->id), 0);
    ivec_free(flags2);
    ivec_free(flags);
    pp_free_parents(parents);
}

TEST_F(PreprocessTest, MarkSpreadsThroughSharedNonBooleanTermsOnly) {
    declare_fun("h", {TB_BOOLEAN}, TB_INT);
    tb_term *x_plus_1 = tb_mk_add(bank, x, i(1));
    tb_term *le = tb_mk_le(bank, x_plus_1, y);           // x + 1 <= y
    tb_term *one_z = tb_mk_eq(bank, i(1), z);             // 1 = z: shares only the numeral
    tb_term *y_w = tb_mk_eq(bank, y, w);                  // y = w: shares y
    tb_term *h_p = app("h", {p});
    tb_term *h_w = tb_mk_le(bank, h_p, w);                // h(p) <= w: reached through w
    tb_term *p_and_q = tb_mk_and(bank, p, q);
    tb_term *other = tb_mk_lt(bank, r, s);                // unrelated
    tb_term *f1 = tb_mk_and(bank, le, one_z);
    tb_term *f2 = tb_mk_and(bank, f1, y_w);
    tb_term *f3 = tb_mk_and(bank, f2, h_w);
    tb_term *f4 = tb_mk_and(bank, f3, p_and_q);
    tb_term *root = tb_mk_and(bank, f4, other);

    std::vector<tb_term *> atoms{le, one_z, y_w, h_w, other};
    ivec *flags = ivec_new(1024, 1024);
    pp_parents *parents = pp_parents_new();
    for (tb_term *a : atoms) pp_index_parents(bank, a, 1, flags, parents);
    pp_spread_mark(bank, le, 4, 1, flags, parents);

    std::vector<tb_term *> marked{le, x_plus_1, x, y, y_w, w, h_w, h_p};
    std::vector<tb_term *> unmarked{i(1), one_z, z, p, q, p_and_q, other, r, s, f1, root};
    for (tb_term *t : marked) EXPECT_TRUE(ivec_get(flags, t->id) & 4) << show(t);
    for (tb_term *t : unmarked) EXPECT_FALSE(ivec_get(flags, t->id) & 4) << show(t);

    // A purely Boolean start, or one outside the indexed atoms, marks nothing.
    pp_spread_mark(bank, p_and_q, 8, 1, flags, parents);
    pp_spread_mark(bank, root, 8, 1, flags, parents);
    for (tb_term *t : subterms(root)) EXPECT_FALSE(ivec_get(flags, t->id) & 8) << show(t);
    ivec_free(flags);
    pp_free_parents(parents);
}

TEST_F(PreprocessTest, WalksSurviveDeepFormulas) {
    // A chain a_0 & (a_1 & (... )) deeper than any call stack would allow.
    const int depth = 200000;
    tb_term *f = tb_declare_bool(bank, "b0");
    char name[32];
    for (int k = 1; k < depth; ++k) {
        std::snprintf(name, sizeof name, "b%d", k);
        tb_term *b = tb_declare_bool(bank, name);
        f = tb_mk_or(bank, b, f);
        tb_term *e = tb_mk_eq(bank, x, i(k));
        f = tb_mk_and(bank, e, f);
    }
    unsigned long size = pp_formula_size(bank, f);
    // b0 and x, then per level b_k, the disjunction, x = k, k and the conjunction.
    EXPECT_EQ(size, (unsigned long)(2 + 5 * (depth - 1)));
    // Every pass walks it and, finding nothing to change, returns it.
    EXPECT_EQ(pp_eliminate_ites(bank, f), f);
    EXPECT_EQ(pp_expand_words(bank, f), f);
    EXPECT_EQ(pp_remove_uips(bank, f), f);
    EXPECT_EQ(pp_remove_uifs(bank, f, 0), f);
    EXPECT_EQ(pp_purify(bank, f), f);
}
