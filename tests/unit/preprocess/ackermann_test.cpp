// Ackermann's reduction of predicates and functions, and the selection of
// the functions that meet arithmetic.
#include "fixture.h"

namespace {

// Name of the fresh constant that replaces an application: "$" followed by the application term's
// id. The tests look these names up in sig.
std::string dollar(const tb_term *t) { return "$" + std::to_string(t->id); }

}  // namespace

TEST_F(PreprocessTest, TheoryMixingFunctionIsReplacedWithItsConstraint) {
    // f(x) sits inside a sum, so with the mixing flag 1 f is removed. Its other application f(z)
    // is then replaced too, and the consistency constraint (x = z) -> ($fz = $fx) is joined in
    // front of the rebuilt formula.
    declare_fun("f", {TB_INT}, TB_INT);
    tb_term *fx = app("f", {x});
    tb_term *sum = tb_mk_add(bank, fx, i(1));
    tb_term *a1 = tb_mk_le(bank, sum, y);
    tb_term *fz = app("f", {z});
    tb_term *a2 = tb_mk_eq(bank, fz, w);
    tb_term *out = pp_remove_uifs(bank, tb_mk_and(bank, a1, a2), 1);

    std::string kx = dollar(fx), kz = dollar(fz);
    // Each replacement constant is declared in sig with the function's result sort.
    EXPECT_EQ(sig_type(sig, sig_lookup(sig, kx.c_str())), TB_INT);
    EXPECT_EQ(sig_type(sig, sig_lookup(sig, kz.c_str())), TB_INT);
    // f(z) is met first (the last argument is walked first); the constraint
    // made when f(x) is replaced is older than the rebuilt conjunction.
    EXPECT_EQ(show(out), "(((x = z) -> (" + kz + " = " + kx + ")) & (((" + kx + " + 1) <= y) & (w = " + kz + ")))");
}

TEST_F(PreprocessTest, FunctionSelectionFollowsSharedNonNumeralTerms) {
    // With flag 1, a function is removed only when its applications reach arithmetic through
    // shared non-numeral terms. Flag 0 removes every function. removed_mixing states the expected
    // outcome of flag 1 for f.
    declare_fun("f", {TB_INT}, TB_INT);
    declare_fun("g", {TB_INT}, TB_INT);
    auto fx = [&] { return app("f", {x}); };
    auto conj = [&](tb_term *a, tb_term *b) { return tb_mk_and(bank, a, b); };
    struct {
        const char *what;
        std::function<tb_term *()> build;
        bool removed_mixing;  // f removed with the theory-mixing flag
    } cases[] = {
        {"f(x) = y alone", [&] { return tb_mk_eq(bank, fx(), y); }, false},
        {"f(x) = y & y + 1 <= z",
         [&] {
             tb_term *e = tb_mk_eq(bank, fx(), y);
             tb_term *s1 = tb_mk_add(bank, y, i(1));
             return conj(e, tb_mk_le(bank, s1, z));
         },
         true},
        {"f(x) = y & z + 1 <= w: not connected",
         [&] {
             tb_term *e = tb_mk_eq(bank, fx(), y);
             tb_term *s1 = tb_mk_add(bank, z, i(1));
             return conj(e, tb_mk_le(bank, s1, w));
         },
         false},
        {"f(x) = y & y = z & z < w: a chain of atoms",
         [&] {
             // Neither atom alone meets arithmetic. y = z links f(x) to z, and z < w is
             // arithmetic, so the link is followed through the chain.
             tb_term *e1 = tb_mk_eq(bank, fx(), y);
             tb_term *e2 = tb_mk_eq(bank, y, z);
             tb_term *c1 = conj(e1, e2);
             return conj(c1, tb_mk_lt(bank, z, w));
         },
         true},
        {"f(x) = 1 & y + 1 <= z: numerals do not connect",
         [&] {
             // The numeral 1 is shared with y + 1, yet numerals do not connect, so f stays.
             tb_term *e = tb_mk_eq(bank, fx(), i(1));
             tb_term *s1 = tb_mk_add(bank, y, i(1));
             return conj(e, tb_mk_le(bank, s1, z));
         },
         false},
        {"g(f(x)) <= y: an argument of a mixing application",
         [&] {
             // g meets arithmetic directly, and f, as g's argument, is removed with it.
             tb_term *gf = app("g", {fx()});
             return tb_mk_le(bank, gf, y);
         },
         true},
        {"f(x) < y", [&] { return tb_mk_lt(bank, fx(), y); }, true},
    };
    for (auto &k : cases) {
        tb_term *root = k.build();
        tb_term *mixing = pp_remove_uifs(bank, root, 1);
        EXPECT_EQ(count_symbol(mixing, "f") == 0, k.removed_mixing) << k.what << ": " << show(mixing);
        if (!k.removed_mixing) {
            // When nothing is removed, the pass returns the very same root pointer, not a rebuilt
            // copy.
            EXPECT_EQ(mixing, root) << k.what;
        }
        // With flag 0, both f and g disappear in every case.
        tb_term *all = pp_remove_uifs(bank, root, 0);
        EXPECT_EQ(count_symbol(all, "f") + count_symbol(all, "g"), 0) << k.what << ": " << show(all);
    }
}

TEST_F(PreprocessTest, ObjectFunctionsStayUnlessAllAreRemoved) {
    // A function of object sort is left alone by flag 1, because the selection follows arithmetic.
    // Flag 0 replaces its applications with object-sorted constants compared by =.
    declare_fun("g", {TB_OBJECT}, TB_OBJECT);
    tb_term *o1 = tb_declare_object(bank, "o1");
    tb_term *o2 = tb_declare_object(bank, "o2");
    tb_term *g1 = app("g", {o1});
    tb_term *g2 = app("g", {o2});
    tb_term *root = tb_mk_eq(bank, g1, g2);
    EXPECT_EQ(pp_remove_uifs(bank, root, 1), root);

    tb_term *out = pp_remove_uifs(bank, root, 0);
    std::string k1 = dollar(g1), k2 = dollar(g2);
    EXPECT_EQ(sig_type(sig, sig_lookup(sig, k1.c_str())), TB_OBJECT);
    // g(o2) is replaced first; the rebuilt atom keeps its argument order.
    EXPECT_EQ(show(out), "(((o1 = o2) -> (" + k2 + " = " + k1 + ")) & (" + k1 + " = " + k2 + "))");
}

TEST_F(PreprocessTest, DifferentNumeralArgumentsAddNoConstraint) {
    declare_fun("f", {TB_INT}, TB_INT);
    // With two different numeral arguments, the premise 1 = 2 folds to false and the whole
    // constraint to true. So only the sum of the two constants remains, under both flags.
    tb_term *f1 = app("f", {i(1)});
    tb_term *f2 = app("f", {i(2)});
    tb_term *sum = tb_mk_add(bank, f1, f2);
    tb_term *root = tb_mk_le(bank, sum, x);
    for (int flag : {1, 0}) {
        tb_term *out = pp_remove_uifs(bank, root, flag);
        // The premise 1 = 2 folds to false and the constraint to true.
        EXPECT_EQ(show(out), "((" + dollar(f1) + " + " + dollar(f2) + ") <= x)") << flag;
    }
}

TEST_F(PreprocessTest, PredicatesGetPairwiseConstraints) {
    // pp_remove_uips handles predicates. The three applications of P give 3 pairwise constraints
    // and the two of B give 1, which makes the four implications counted below.
    declare_fun("P", {TB_INT}, TB_BOOLEAN);
    declare_fun("B", {TB_BOOLEAN}, TB_BOOLEAN);
    tb_term *px = app("P", {x});
    tb_term *py = app("P", {y});
    tb_term *pz = app("P", {z});
    tb_term *bp = app("B", {p});
    tb_term *bq = app("B", {q});
    tb_term *c1 = tb_mk_or(bank, px, py);
    tb_term *c2 = tb_mk_and(bank, c1, pz);
    tb_term *c3 = tb_mk_and(bank, c2, bp);
    tb_term *not_bq = tb_mk_not(bank, bq);
    tb_term *root = tb_mk_and(bank, c3, not_bq);
    tb_term *out = pp_remove_uips(bank, root);

    EXPECT_EQ(count_symbol(out, "P") + count_symbol(out, "B"), 0);
    EXPECT_EQ(count_symbol(out, "->"), 4) << show(out);  // three for P, one for B
    for (tb_term *t : {px, py, pz, bp, bq}) {
        int n = sig_lookup(sig, dollar(t).c_str());
        ASSERT_NE(n, 0);
        EXPECT_EQ(sig_type(sig, n), TB_BOOLEAN);
    }
    // Boolean arguments and values are compared with <->.
    tb_term *kp = tb_declare_bool(bank, dollar(bp).c_str());
    tb_term *kq = tb_declare_bool(bank, dollar(bq).c_str());
    tb_term *args = tb_mk_iff(bank, p, q);
    tb_term *values = tb_mk_iff(bank, kp, kq);
    tb_term *wanted = tb_mk_implies(bank, args, values);
    bool found = false;
    for (tb_term *t : subterms(out)) found = found || t == wanted;
    EXPECT_TRUE(found) << show(out);
    // The first replaced application (the last argument is walked first)
    // meets each later one in a constraint.
    int with_first = 0;
    // Of P's three constraints, two involve $pz: one paired with $py and one with $px.
    std::string first = dollar(pz);
    for (tb_term *t : subterms(out))
        if (name(t) == "->" && show(t).find(first) != std::string::npos) ++with_first;
    EXPECT_EQ(with_first, 2);
}

TEST_F(PreprocessTest, RemovalIsAnnouncedOncePerSymbolAboveLevelOne) {
    declare_fun("f", {TB_INT}, TB_INT);
    declare_fun("P", {TB_INT}, TB_BOOLEAN);
    tb_term *f1 = app("f", {x});
    tb_term *f2 = app("f", {y});
    tb_term *sum = tb_mk_add(bank, f1, f2);
    tb_term *atom = tb_mk_le(bank, sum, z);
    tb_term *px = app("P", {x});
    tb_term *py = app("P", {y});
    tb_term *pp1 = tb_mk_and(bank, atom, px);
    tb_term *root = tb_mk_and(bank, pp1, py);
    // captured runs the pass at the given level and returns what it printed. At 2, f gets one line
    // although it is replaced twice. P is not named here, because pp_remove_uifs removes only
    // functions. At 1 nothing is printed.
    EXPECT_EQ(captured(2, [&] { pp_remove_uifs(bank, root, 1); }), "Removing UIF f with Ackermann's reduction\n");
    EXPECT_EQ(captured(1, [&] { pp_remove_uifs(bank, root, 1); }), "");
    EXPECT_EQ(captured(2, [&] { pp_remove_uips(bank, root); }), "Removing UIP P with Ackermann's reduction\n");
}

// A function over the bits of a word (Boolean arguments, which only word
// expansion makes) is removed even where it meets no arithmetic: the
// equality solver takes no Boolean terms. Functions over other terms keep
// the selection above; the pass of Nelson-Oppen mode removes only those over
// bits.
TEST_F(PreprocessTest, FunctionsOverBitsAreAlwaysRemoved) {
    // fb and fo take Boolean arguments and must vanish under every pass. g serves as the control
    // and is removed only by flag 0.
    declare_fun("fb", {TB_BOOLEAN, TB_INT}, TB_INT);
    declare_fun("fo", {TB_BOOLEAN}, TB_OBJECT);
    declare_fun("g", {TB_INT}, TB_INT);
    tb_term *o = tb_declare_var(bank, "o", TB_OBJECT);
    tb_term *fb1 = app("fb", {p, x}), *fb2 = app("fb", {q, x});
    tb_term *fo1 = app("fo", {p}), *fo2 = app("fo", {q});
    // fo1 = o and fo2 != o meet no arithmetic, so only the Boolean argument forces fo out under
    // the mixing selection and the bits pass.
    tb_term *root = tb_mk_and(bank, tb_mk_and(bank, tb_mk_eq(bank, fb1, fb2), tb_mk_eq(bank, fo1, o)),
                              tb_mk_and(bank, tb_mk_ne(bank, fo2, o), tb_mk_eq(bank, app("g", {y}), z)));
    struct {
        const char *pass;
        std::function<tb_term *()> run;
        bool g_removed;
    } cases[] = {
        {"theory-mixing selection", [&] { return pp_remove_uifs(bank, root, 1); }, false},
        {"all functions", [&] { return pp_remove_uifs(bank, root, 0); }, true},
        {"functions over bits", [&] { return pp_remove_uifs_over_bits(bank, root); }, false},
    };
    for (auto &k : cases) {
        tb_term *out = k.run();
        EXPECT_EQ(count_symbol(out, "fb"), 0) << k.pass << ": " << show(out);
        EXPECT_EQ(count_symbol(out, "fo"), 0) << k.pass << ": " << show(out);
        EXPECT_EQ(count_symbol(out, "g") == 0, k.g_removed) << k.pass << ": " << show(out);
        // The constraints over the bits: (p <-> q) & (x = x) folds to (p <-> q).
        std::string text = show(out);
        // The constraint's sides may come in either order, so both orders are accepted. For fb,
        // the premise part x = x folds away, leaving p <-> q.
        auto has_constraint = [&](const tb_term *a, const tb_term *b) {
            return text.find("((p <-> q) -> (" + dollar(a) + " = " + dollar(b) + "))") != std::string::npos ||
                   text.find("((p <-> q) -> (" + dollar(b) + " = " + dollar(a) + "))") != std::string::npos;
        };
        EXPECT_TRUE(has_constraint(fb1, fb2)) << k.pass << ": " << text;
        EXPECT_TRUE(has_constraint(fo1, fo2)) << k.pass << ": " << text;
    }
}
