// Purification: constants cut every place where a function application
// meets arithmetic.
#include "fixture.h"

#include <algorithm>

namespace {

// The definitions k = s of a purified formula, as constant name and defined
// term, in the order the constants were declared. A definition is made right
// after its constant is declared, so its id follows the constant's.
std::vector<std::pair<std::string, std::string>> definitions(PreprocessTest &t, tb_term *out) {
    // Each entry is keyed by the constant's id, so sorting recovers declaration order. Sorting by
    // name would put "_c10" before "_c2".
    std::vector<std::pair<int, std::pair<std::string, std::string>>> found;
    for (tb_term *u : t.subterms(out)) {
        if (!tb_is_eq(t.bank, u)) continue;
        for (int side = 0; side < 2; ++side) {
            tb_term *k = u->args[side];
            // rfind at position 0 is a prefix test for "_c". The id check keeps only an equality
            // made right after its constant, so an equality that merely mentions such a constant
            // is not taken for a definition. Both argument positions are tried, so the constant
            // may be on either side.
            if (k->arity == 0 && t.name(k).rfind("_c", 0) == 0 && u->id == k->id + 1)
                found.push_back({k->id, {t.name(k), t.show(u->args[1 - side])}});
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, std::string>> defs;
    for (auto &f : found) defs.push_back(f.second);
    return defs;
}

}  // namespace

TEST_F(PreprocessTest, NumeralConstantIsSharedBetweenAtoms) {
    declare_fun("f", {TB_INT}, TB_INT);
    declare_fun("g", {TB_INT}, TB_INT);
    tb_term *fx = app("f", {x});
    tb_term *a1 = tb_mk_eq(bank, fx, i(5));
    tb_term *g5 = app("g", {i(5)});
    tb_term *a2 = tb_mk_lt(bank, g5, i(3));
    // out is the purified formula conjoined with its definitions. args[0] is the rewritten
    // formula, as checked below.
    tb_term *out = pp_purify(bank, tb_mk_and(bank, a1, a2));

    auto defs = definitions(*this, out);
    // g(5) < 3 is walked first: 5 under g gets _c0, g(_c0) under "<" _c1;
    // f(x) = 5 then reuses _c0.
    typedef std::vector<std::pair<std::string, std::string>> defs_t;
    // The numeral 5 occurs under two different symbols but gets one constant, _c0. Its definition
    // reads "5", not a new term.
    EXPECT_EQ(defs, (defs_t{{"_c0", "5"}, {"_c1", "g(_c0)"}})) << show(out);
    EXPECT_EQ(show(out->args[0]), "((f(x) = _c0) & (_c1 < 3))");
}

TEST_F(PreprocessTest, PurificationRulesByPlace) {
    declare_fun("f", {TB_INT}, TB_INT);
    declare_fun("g", {TB_INT}, TB_INT);
    struct {
        const char *what;
        std::function<tb_term *()> build;
        // An empty list means the formula has nothing to cut and must come back unchanged.
        std::vector<std::string> defs;  // the definitions, by creation order
    } cases[] = {
        {"f(x) = y + z: the first argument (f(x), the older)",
         [&] {
             tb_term *fx = app("f", {x});
             tb_term *yz = tb_mk_add(bank, y, z);
             return tb_mk_eq(bank, fx, yz);
         },
         {"f(x)"}},
        {"w + z = f(w): the first argument (w + z, the older)",
         [&] {
             tb_term *wz = tb_mk_add(bank, w, z);
             tb_term *fw = app("f", {w});
             return tb_mk_eq(bank, wz, fw);
         },
         {"(z + w)"}},
        {"x + f(y) <= 2: the application under +",
         [&] {
             tb_term *fy = app("f", {y});
             tb_term *sum = tb_mk_add(bank, x, fy);
             return tb_mk_le(bank, sum, i(2));
         },
         {"f(y)"}},
        {"f(x + 1) = y: the arithmetic argument",
         [&] {
             tb_term *x1 = tb_mk_add(bank, x, i(1));
             tb_term *f = app("f", {x1});
             return tb_mk_eq(bank, f, y);
         },
         {"(x + 1)"}},
        {"f(x) = g(y): two applications", [&] { return tb_mk_eq(bank, app("f", {x}), app("g", {y})); }, {}},
        {"x = y + 1: no application",
         [&] {
             tb_term *y1 = tb_mk_add(bank, y, i(1));
             return tb_mk_eq(bank, x, y1);
         },
         {}},
        {"p & x <= y: no application", [&] { return tb_mk_and(bank, p, tb_mk_le(bank, x, y)); }, {}},
    };
    for (auto &k : cases) {
        tb_term *root = k.build();
        int count = bank->count;
        tb_term *out = pp_purify(bank, root);
        if (k.defs.empty()) {
            // Pointer equality together with an unchanged term count shows the pass built nothing.
            EXPECT_EQ(out, root) << k.what;
            EXPECT_EQ(bank->count, count) << k.what;
            continue;
        }
        auto defs = definitions(*this, out);
        // The sizes are asserted first so the loop below never indexes past the found definitions.
        ASSERT_EQ(defs.size(), k.defs.size()) << k.what << ": " << show(out);
        for (std::size_t d = 0; d < k.defs.size(); ++d) EXPECT_EQ(defs[d].second, k.defs[d]) << k.what << ": " << show(out);
    }
}

TEST_F(PreprocessTest, DefinitionsAreJoinedAsABalancedTree) {
    declare_fun("f", {TB_INT}, TB_INT);
    for (int n : {1, 2, 3, 4, 5}) {
        // n atoms x_k + f(x_k) <= 0, one definition each.
        tb_term *root = nullptr;
        std::vector<tb_term *> apps;
        for (int k = 0; k < n; ++k) {
            tb_term *v = tb_declare_int(bank, ("v" + std::to_string(n) + "_" + std::to_string(k)).c_str());
            tb_term *fv = app("f", {v});
            apps.push_back(fv);
            tb_term *sum = tb_mk_add(bank, v, fv);
            tb_term *atom = tb_mk_le(bank, sum, i(0));
            // The atoms form a left-nested chain, ((a0 & a1) & a2) and so on, which the
            // definitions need not follow.
            root = root ? tb_mk_and(bank, root, atom) : atom;
        }
        tb_term *out = pp_purify(bank, root);
        // The definitions in creation order: the walk meets the last atom first.
        std::vector<tb_term *> d;
        for (int k = 0; k < n; ++k) {
            tb_term *kc = tb_declare_int(bank, ("_c" + std::to_string(k)).c_str());
            // _c0 defines f of the last atom. For n = 3 this is d[0] = (_c0 = f(v3_2)) and d[2] =
            // (_c2 = f(v3_0)).
            d.push_back(tb_mk_eq(bank, kc, apps[(std::size_t)(n - 1 - k)]));
        }
        auto AND = [&](tb_term *a, tb_term *b) { return tb_mk_and(bank, a, b); };
        tb_term *D = nullptr;
        // The expected shapes are written out for each n. For n = 4 two pairs are joined, so the
        // nesting depth is 2 rather than 3 for a chain.
        switch (n) {
        case 1: D = d[0]; break;
        case 2: D = AND(d[1], d[0]); break;
        case 3: D = AND(AND(d[2], d[1]), d[0]); break;
        case 4: D = AND(AND(d[3], d[2]), AND(d[1], d[0])); break;
        case 5: D = AND(AND(d[4], d[3]), AND(AND(d[2], d[1]), d[0])); break;
        }
        ASSERT_EQ(name(out), "&");
        // Either side of the top conjunction is accepted, so only the shape of the definitions
        // subtree is fixed.
        EXPECT_TRUE(out->args[0] == D || out->args[1] == D) << n << ": " << show(out);
        // The next round starts over at _c0 in a fresh bank.
        TearDown();
        SetUp();
        declare_fun("f", {TB_INT}, TB_INT);
    }
}

TEST_F(PreprocessTest, NumeralConstantsKeepTheTypeOfTheirPlace) {
    declare_fun("fr", {TB_INT}, TB_REAL);
    declare_fun("h", {TB_INT}, TB_INT);
    tb_term *fx = app("fr", {x});
    tb_term *a1 = tb_mk_eq(bank, fx, i(5));  // a real term against the integer 5
    tb_term *h5 = app("h", {i(5)});
    tb_term *a2 = tb_mk_eq(bank, h5, y);
    tb_term *out = pp_purify(bank, tb_mk_and(bank, a1, a2));

    auto defs = definitions(*this, out);
    ASSERT_EQ(defs.size(), 2u) << show(out);
    // The same numeral gets two constants here because its two places need different types.
    for (auto &d : defs) EXPECT_EQ(d.second, "5");
    // h's argument is an integer constant, the real equality's a real one.
    tb_term *body = out->args[0];
    // The first atom's equality has become a real one, and its second argument, the constant for
    // 5, must have type Real.
    ASSERT_EQ(name(body->args[0]), "=(Real,Real)") << show(out);
    EXPECT_EQ(sig_term_type(sig, body->args[0]->args[1]), TB_REAL) << show(out);
    ASSERT_EQ(name(body->args[1]->args[1]), "h") << show(out);
    // Under h the constant for 5 keeps the integer type of h's argument.
    EXPECT_EQ(sig_term_type(sig, body->args[1]->args[1]->args[0]), TB_INT) << show(out);
}

TEST_F(PreprocessTest, FreshConstantNamesSkipUserNames) {
    // A user symbol already holds the name _c0, so the first fresh constant must take the next
    // free name.
    tb_term *user = tb_declare_int(bank, "_c0");
    declare_fun("f", {TB_INT}, TB_INT);
    tb_term *fx = app("f", {x});
    tb_term *sum = tb_mk_add(bank, user, fx);
    tb_term *out = pp_purify(bank, tb_mk_le(bank, sum, i(0)));
    auto defs = definitions(*this, out);
    typedef std::vector<std::pair<std::string, std::string>> defs_t;
    EXPECT_EQ(defs, (defs_t{{"_c1", "f(x)"}})) << show(out);
    // The user's _c0 stays in the sum unchanged, next to the new _c1 that replaced f(x).
    EXPECT_NE(show(out).find("(_c0 + _c1)"), std::string::npos) << show(out);
}
