// If-then-else elimination: term-valued if-then-else terms become constants
// tied to their branches by side constraints.
#include "fixture.h"

namespace {

// The constant that replaces an if-then-else term is named "$" followed by that term's id. The
// tests rely on redeclaring that name returning the pass's own constant, so rebuilt terms can be
// compared with the output by pointer.
std::string dollar(const tb_term *t) { return "$" + std::to_string(t->id); }

}  // namespace

TEST_F(PreprocessTest, IteBecomesConstantWithSideConstraint) {
    // Interning makes equal terms the same pointer, so the whole expected formula is rebuilt with
    // the same constructors and compared in one EXPECT_EQ: the atom with the if-then-else replaced
    // by k, conjoined with the Boolean side constraint ITE(c, k = 1, k = y).
    tb_term *ite = tb_mk_ite(bank, c, i(1), y);
    tb_term *sum = tb_mk_add(bank, x, ite);
    tb_term *root = tb_mk_gt(bank, sum, i(0));
    tb_term *out = pp_eliminate_ites(bank, root);

    // A lookup result of 0 means no such symbol, so the constant's declaration and its Int type
    // are checked before the term is redeclared.
    int k_sym = sig_lookup(sig, dollar(ite).c_str());
    ASSERT_NE(k_sym, 0);
    EXPECT_EQ(sig_type(sig, k_sym), TB_INT);
    tb_term *k = tb_declare_int(bank, dollar(ite).c_str());
    tb_term *new_sum = tb_mk_add(bank, x, k);
    tb_term *atom = tb_mk_gt(bank, new_sum, i(0));
    tb_term *k1 = tb_mk_eq(bank, k, i(1));
    tb_term *ky = tb_mk_eq(bank, k, y);
    tb_term *side = tb_mk_ite(bank, c, k1, ky);
    EXPECT_EQ(out, tb_mk_and(bank, atom, side)) << show(out);
}

TEST_F(PreprocessTest, WordIteGetsAWordConstant) {
    tb_term *a = tb_declare_word(bank, "a", 8);
    tb_term *b = tb_declare_word(bank, "b", 8);
    tb_term *d = tb_declare_word(bank, "d", 8);
    tb_term *ite = tb_mk_ite(bank, c, a, b);
    tb_term *root = tb_mk_eq(bank, ite, d);
    tb_term *out = pp_eliminate_ites(bank, root);
    int k_sym = sig_lookup(sig, dollar(ite).c_str());
    ASSERT_NE(k_sym, 0);
    // A word type is TB_WORD plus the width, so an 8-bit constant has type TB_WORD + 8.
    EXPECT_EQ(sig_type(sig, k_sym), TB_WORD + 8);
    EXPECT_EQ(count_symbol(out, "ITE(Boolean,Word8,Word8)"), 0);
    EXPECT_EQ(count_symbol(out, "ITE(Boolean,Boolean,Boolean)"), 1);
    // There are three word equalities: the original one with its if-then-else replaced by k, and k
    // = a and k = b inside the side constraint.
    EXPECT_EQ(count_symbol(out, "=(Word8,Word8)"), 3) << show(out);
}

TEST_F(PreprocessTest, SharedIteGivesOneConstantAndOneConstraint) {
    tb_term *ite = tb_mk_ite(bank, c, x, y);
    tb_term *a1 = tb_mk_eq(bank, ite, z);
    tb_term *a2 = tb_mk_lt(bank, ite, w);
    tb_term *root = tb_mk_and(bank, a1, a2);
    tb_term *out = pp_eliminate_ites(bank, root);
    // One Boolean if-then-else and one constant, although the term sits under two atoms: the
    // replacement is made once per distinct term.
    EXPECT_EQ(count_symbol(out, "ITE(Boolean,Boolean,Boolean)"), 1) << show(out);
    EXPECT_EQ(count_symbol(out, "ITE(Boolean,Int,Int)"), 0);
    EXPECT_EQ(count_symbol(out, dollar(ite)), 1);
    // The rebuilt conjunction keeps its argument order; the side constraint,
    // made while the walk was still below it, has the smaller id.
    std::string k = dollar(ite);
    EXPECT_EQ(show(out), "(ITE(c,(x = " + k + "),(y = " + k + ")) & ((z = " + k + ") & (" + k + " < w)))");
}

TEST_F(PreprocessTest, NestedItesAreReplacedInsideOutAndConjoinedLastFirst) {
    tb_term *inner = tb_mk_ite(bank, p, x, y);
    tb_term *outer = tb_mk_ite(bank, c, inner, z);
    tb_term *root = tb_mk_eq(bank, outer, w);
    // The inner term is replaced first, so the outer side constraint ties ko to the constant ki
    // rather than to the inner if-then-else.
    tb_term *out = pp_eliminate_ites(bank, root);

    tb_term *ki = tb_declare_int(bank, dollar(inner).c_str());
    tb_term *ko = tb_declare_int(bank, dollar(outer).c_str());
    tb_term *kix = tb_mk_eq(bank, ki, x);
    tb_term *kiy = tb_mk_eq(bank, ki, y);
    tb_term *c_inner = tb_mk_ite(bank, p, kix, kiy);
    tb_term *koi = tb_mk_eq(bank, ko, ki);
    tb_term *koz = tb_mk_eq(bank, ko, z);
    tb_term *c_outer = tb_mk_ite(bank, c, koi, koz);
    tb_term *atom = tb_mk_eq(bank, ko, w);
    // The outer constraint was pushed last, so it is conjoined first.
    tb_term *first = tb_mk_and(bank, atom, c_outer);
    EXPECT_EQ(out, tb_mk_and(bank, first, c_inner)) << show(out);
}

TEST_F(PreprocessTest, FormulaWithoutTermItesComesBackUnchanged) {
    tb_term *bool_ite = tb_mk_ite(bank, c, p, q);
    tb_term *atom = tb_mk_le(bank, x, y);
    tb_term *root = tb_mk_and(bank, bool_ite, atom);
    int count = bank->count;
    EXPECT_EQ(pp_eliminate_ites(bank, root), root);
    // An unchanged term count shows that no term, not even a temporary one, was created. The
    // Boolean if-then-else is left as it is.
    EXPECT_EQ(bank->count, count);
}

TEST_F(PreprocessTest, UnknownIteOperatorIsAnInternalError) {
    // The fatal error ends the process, so it runs in a child whose exit code and standard error
    // text are checked.
    ChildResult res = run_fatal_in_child([&] {
        // The symbol has three arguments and a name in the if-then-else style, but its operand
        // types match no known form.
        int odd = sig_declare(sig, "ITE(Boolean,Odd)", 3, 0x12, TB_INT);
        tb_term *t = tb_intern(bank, tb_make_term(odd, 3, 0, c, x, y));
        tb_term *root = tb_mk_eq(bank, t, z);
        pp_eliminate_ites(bank, root);
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_EQ(res.err, "quennar: ../../Preprocessor/pp_ite_eliminate:173: Unknown ITE operator ITE(Boolean,Odd)\n");
}
