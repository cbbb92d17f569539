// Curry flattening: node order, rules, maps, numerals by value, deep terms.
#include "fixture.h"

namespace {

// Prints the i-th rule with cc_equation_print into a string; the items of f->rules are CcEquation
// pointers.
std::string rule_text(const CurryFlattening *f, int i) {
    return printed_text([&](FILE *out) { cc_equation_print(out, static_cast<CcEquation *>(f->rules->items[i])); });
}

// Prints with the Curry bank's own signature, which holds "@" and the relation constants, so names
// come out as the flattening renders them.
std::string curry_raw(CurryFlattening *f, const tb_term *t) {
    return printed_text([&](FILE *out) { tb_print_term_raw(out, f->curry->sig, t); });
}

// With no atom numbered, flattening interns no Curry term and makes no rule, yet its signature
// already has the binary application symbol.
TEST(EqFlatten, EmptyIndexTableGivesOnlyTheApplicationSymbol) {
    EqBank p;
    p.var("x");  // a term, but no atom
    CurryFlattening *f = cc_flatten_create(p.bank);
    EXPECT_EQ(f->curry->count, 0);
    EXPECT_EQ(f->rules->count, 0);
    EXPECT_EQ(f->curry->sig->count, 1);
    EXPECT_STREQ(sig_name(f->curry->sig, f->app_symbol), "@");
    EXPECT_EQ(sig_arity(f->curry->sig, f->app_symbol), 2);
    cc_flatten_destroy(f);
}

// Trace for f(a) = f(b): node 2 is f and node 3 is a. Node 4 is @(f,a), and node 5 applies the "="
// constant (node 1) to it. Node 6 is b, node 7 is @(f,b), and node 8 is the atom.
TEST(EqFlatten, UnaryApplicationsShareTheirHeadConstant) {
    EqBank p;
    p.function("f", 1);
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *fa = p.app("f", {a});
    tb_term *fb = p.app("f", {b});
    int atom = p.eq(fa, fb);
    CurryFlattening *f = cc_flatten_create(p.bank);
    // Interning order: "=(Object,Object)", f, a, @(f,a), @(=,f(a)), b, @(f,b), the atom.
    ASSERT_EQ(f->curry->count, 8);
    EXPECT_EQ(curry_raw(f, tb_term_by_id(f->curry, 1)), "=(Object,Object)");
    EXPECT_EQ(curry_raw(f, tb_term_by_id(f->curry, 4)), "@(f,a)");
    EXPECT_EQ(curry_raw(f, tb_term_by_id(f->curry, 7)), "@(f,b)");
    EXPECT_EQ(curry_raw(f, tb_term_by_id(f->curry, 8)), "@(@(=(Object,Object),@(f,a)),@(f,b))");
    // One rule per "@" node (4, 5, 7, 8), read as "@(head, argument) == result"; node 2 is the
    // head of both rule 0 and rule 2.
    ASSERT_EQ(f->rules->count, 4);
    EXPECT_EQ(rule_text(f, 0), "@( 2, 3)== 4/* <= (  0,   0) LitSource =   0 */");
    EXPECT_EQ(rule_text(f, 1), "@( 1, 4)== 5/* <= (  0,   0) LitSource =   0 */");
    EXPECT_EQ(rule_text(f, 2), "@( 2, 6)== 7/* <= (  0,   0) LitSource =   0 */");
    EXPECT_EQ(rule_text(f, 3), "@( 5, 7)== 8/* <= (  0,   0) LitSource =   0 */");
    // Maps in both directions; head constants and partial applications have no input term.
    EXPECT_EQ(cc_curry_term(f, fa)->id, 4);
    EXPECT_EQ(cc_original_term(f, tb_term_by_id(f->curry, 4)), fa);
    // Node 8 maps back to the input atom, found by its atom number through tb_term_at.
    EXPECT_EQ(cc_node_input(f, 8), tb_term_at(p.bank, atom));
    EXPECT_EQ(cc_node_input(f, 2), nullptr);
    EXPECT_EQ(cc_node_input(f, 5), nullptr);
    cc_flatten_destroy(f);
}

// In g(a,b) = c and g(a,c) = b, each application is curried as @(@(g,a), x), so the inner @(g,a)
// is interned once.
TEST(EqFlatten, SharedSubtermsTranslateOnceAndRepeatedPrefixesRepeatTheirRule) {
    EqBank p;
    p.function("g", 2);
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    tb_term *gab = p.app("g", {a, b});
    tb_term *gac = p.app("g", {a, c});
    p.eq(gab, c);
    p.eq(gac, b);
    CurryFlattening *f = cc_flatten_create(p.bank);
    tb_term *cab = cc_curry_term(f, gab), *cac = cc_curry_term(f, gac);
    ASSERT_TRUE(cab && cac);
    EXPECT_EQ(cab->args[0], cac->args[0]);  // "@"(g, a) is one node
    // Counts rules whose head operand is the shared @(g,a) node: one builds g(a,b) and one builds
    // g(a,c).
    int prefix_rules = 0;
    for (int i = 0; i < f->rules->count; ++i) {
        const CcEquation *e = static_cast<CcEquation *>(f->rules->items[i]);
        if (e->rhs.a == cab->args[0]->id) ++prefix_rules;
    }
    EXPECT_EQ(prefix_rules, 2);
    // b is one node, as an atom side and as an argument.
    EXPECT_EQ(cc_curry_term(f, b)->id, cab->args[1]->id);
    cc_flatten_destroy(f);
}

// A Boolean variable used as an atom becomes one constant of arity 0. It keeps the atom flag, its
// symbol becomes a predicate, and no rule is made.
TEST(EqFlatten, BooleanVariableAtomIsAConstantWithoutRule) {
    EqBank p;
    tb_term *q = p.bool_var("q");
    p.atom(q);
    CurryFlattening *f = cc_flatten_create(p.bank);
    ASSERT_EQ(f->curry->count, 1);
    tb_term *c = cc_curry_term(f, q);
    EXPECT_EQ(c->arity, 0);
    EXPECT_TRUE(c->flags & TB_ATOM);
    EXPECT_STREQ(sig_name(f->curry->sig, c->symbol), "q");
    EXPECT_EQ(sig_flags(f->curry->sig, c->symbol), SIG_PREDICATE);
    EXPECT_EQ(f->rules->count, 0);
    cc_flatten_destroy(f);
}

// The numerals "1" and "1.0" are distinct input terms but share one node; "2" gets its own. The
// atom r = 1 is numbered first, so "1" is the original recorded.
TEST(EqFlatten, NumeralsOfOneValueShareANodeWhateverTheirType) {
    EqBank p;
    tb_term *r = p.real_var("r");
    tb_term *one = p.num("1"), *one_real = p.num("1.0"), *two = p.num("2");
    ASSERT_NE(one, one_real);
    p.eq(r, one);
    p.eq(r, one_real);
    p.eq(r, two);
    CurryFlattening *f = cc_flatten_create(p.bank);
    tb_term *c1 = cc_curry_term(f, one), *c2 = cc_curry_term(f, one_real), *c3 = cc_curry_term(f, two);
    ASSERT_TRUE(c1 && c2 && c3);
    EXPECT_EQ(c1, c2);
    EXPECT_NE(c1, c3);
    EXPECT_EQ(cc_original_term(f, c1), one);  // the first one met
    EXPECT_TRUE(c1->flags & TB_NUMERAL);
    cc_flatten_destroy(f);
}

TEST(EqFlatten, DeepTermsNeedNoRecursion) {
    EqBank p;
    p.function("f", 1);
    tb_term *a = p.var("a");
    tb_term *t = a;
    // The term is f applied 30000 times to a, so a walk that recursed per level would overflow the
    // 256 KiB stack of run_on_small_stack.
    const int depth = 30000;
    for (int i = 0; i < depth; ++i) t = p.app("f", {t});
    p.eq(t, a);
    run_on_small_stack([&] {
        CurryFlattening *f = cc_flatten_create(p.bank);
        // Per level: one application node; plus f, a, the relation constant,
        // the partial application of "=" and the atom.
        EXPECT_EQ(f->curry->count, depth + 5);
        // One rule per application node (depth), plus one for the partial application of "=" and
        // one for the atom.
        EXPECT_EQ(f->rules->count, depth + 2);
        cc_flatten_destroy(f);
    });
}

TEST(EqFlatten, DumpListsBothMapsAndTheRules) {
    EqBank p;
    p.function("f", 1);
    tb_term *a = p.var("a");
    tb_term *fa = p.app("f", {a});
    p.eq(fa, a);
    CurryFlattening *f = cc_flatten_create(p.bank);
    std::string dump = printed_text([&](FILE *out) { cc_flatten_dump(out, f); });
    // The term column is padded to 40 characters: "f(a)" is 4 long, so 36 spaces follow it.
    std::string pad(40 - 4, ' ');
    EXPECT_NE(dump.find("# Normal terms and Curry equivalents\n# ----------------------------------\n"),
              std::string::npos);
    EXPECT_NE(dump.find("f(a)" + pad + " <= @(f,a)\n"), std::string::npos);
    EXPECT_NE(dump.find("# Curry terms and originals\n"), std::string::npos);
    // The atom is "="(a, f(a)): "=", a, "@"("=", a), f, "@"(f, a), the atom.
    EXPECT_NE(dump.find("   4: f" + std::string(39, ' ') + " <no equivalent>\n"), std::string::npos);
    EXPECT_NE(dump.find("# Flattening rules\n# ----------------------------------\n"
                        "@( 1, 2)== 3/* <= (  0,   0) LitSource =   0 */\n@( 4, 2)== 5"),
              std::string::npos);
    // A node without an input term prints only its number. Node 5 prints its input term, its Curry
    // form and its id.
    EXPECT_EQ(printed_text([&](FILE *out) { cc_print_node_term(out, f, 4); }), "4\n");
    EXPECT_EQ(printed_text([&](FILE *out) { cc_print_node_term(out, f, 5); }), "f(a)" + pad + " <= @(f,a) === 5\n");
    cc_flatten_destroy(f);
}

}  // namespace
