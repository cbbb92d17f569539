// Variable declaration with reuse and its conflicts, and the term predicates.
#include "fixture.h"

#include <functional>

TEST_F(TermsTest, DeclaringAgainReturnsTheSameTerm) {
    // Declaring a fixture variable again returns the same interned term. A word can be redeclared
    // by width or as TB_WORD | 8. The flags show the kinds used: Boolean variables are predicates,
    // integer variables are theory variables, and object variables have no flags.
    EXPECT_EQ(tb_declare_bool(bank, "p"), p);
    EXPECT_EQ(tb_declare_var(bank, "x", TB_INT), x);
    EXPECT_EQ(tb_declare_real(bank, "r"), r);
    EXPECT_EQ(tb_declare_object(bank, "o1"), o1);
    EXPECT_EQ(tb_declare_word(bank, "w8", 8), w8);
    EXPECT_EQ(tb_declare_var(bank, "w8", TB_WORD | 8), w8);
    EXPECT_EQ(sig_flags(sig, p->symbol), SIG_PREDICATE);
    EXPECT_EQ(sig_flags(sig, x->symbol), SIG_THEORY_VAR);
    EXPECT_EQ(sig_flags(sig, o1->symbol), 0u);
    EXPECT_EQ(sig_type(sig, w16->symbol), TB_WORD | 16);
    EXPECT_EQ(p->flags & (TB_ATOM | TB_NUMERAL), 0u);

    // The input reader declares variables itself; a pass reusing the name
    // gets the reader's term.
    int n = sig_declare(sig, "#7_0", 0, SIG_PREDICATE, TB_BOOLEAN);
    // An existing nullary Boolean predicate is taken over, not reported as a conflict, and the
    // term carries the reader's symbol number.
    tb_term *bit = tb_declare_bool(bank, "#7_0");
    EXPECT_EQ(bit->symbol, n);

    // The first fresh object in this bank gets counter 1 and is typed object. Each call makes a
    // new term.
    tb_term *fresh = tb_mk_fresh_object(bank);
    EXPECT_EQ(name(fresh), "fresh_object_1_0");
    EXPECT_EQ(sig_term_type(sig, fresh), TB_OBJECT);
    EXPECT_NE(tb_mk_fresh_object(bank), fresh);
}

// Each clashing declaration ends the child with exit code 5 and a message carrying a fixed tbapi
// position. Positions are paired with cases by index through i, so both arrays must keep the same
// order and length. A word over a word name of another width gets its own message; over a non-word
// name it gets the generic one. TB_INT | TB_REAL is not a single type.
TEST_F(TermsTest, DeclarationConflictsNameTheFixedSourceLines) {
    // f exists only so that the real-variable case has a function name to collide with.
    sig_declare(sig, "f", 1, SIG_FUNCTION, TB_INT);
    struct Case {
        std::function<void()> declare;
        const char *message;
    } cases[] = {
        {[&] { tb_declare_bool(bank, "x"); },
         "x already declared as something else as Boolean variable"},
        {[&] { tb_declare_bool(bank, "true"); },
         "true already declared as something else as Boolean variable"},
        {[&] { tb_declare_int(bank, "r"); }, "r already declared as something else as integer variable"},
        {[&] { tb_declare_real(bank, "f"); }, "f already declared as something else as real variable"},
        {[&] { tb_declare_object(bank, "a"); }, "a already declared as something else as object variable"},
        {[&] { tb_declare_word(bank, "w16", 8); }, "w16 already declared as word variable of different width"},
        {[&] { tb_declare_word(bank, "x", 8); }, "x already declared as something else as word variable"},
        {[&] { tb_declare_var(bank, "z", TB_INT | TB_REAL); }, "Unknown variable type"},
    };
    const int lines[] = {1139, 1139, 1184, 1161, 1206, 1237, 1235, 1257};
    int i = 0;
    for (const Case &c : cases) {
        ChildResult res = run_fatal_in_child(c.declare);
        EXPECT_EQ(res.exit_code, 5) << c.message;
        EXPECT_EQ(res.err, "quennar: ../../DATATYPE_LIB/tbapi:" + std::to_string(lines[i++]) + ": " +
                               c.message + "\n");
    }
}

// One sample term is built per constructor, and each predicate is checked against terms it must
// accept (exactly 1) and terms it must reject (exactly 0). The fresh object counts as an
// uninterpreted function application, not as a variable or constant.
TEST_F(TermsTest, TermPredicates) {
    int f = sig_declare(sig, "f", 1, SIG_FUNCTION, TB_INT);
    int P = sig_declare(sig, "P", 1, SIG_PREDICATE, TB_BOOLEAN);
    tb_term *fx = tb_intern(bank, tb_make_term(f, 1, 0, x));
    tb_term *Px = tb_intern(bank, tb_make_term(P, 1, 0, x));
    tb_term *T = tb_mk_true(bank);
    tb_term *F = tb_mk_false(bank);
    tb_term *one = num("1");
    tb_term *pq = tb_mk_and(bank, p, q);
    tb_term *eq = tb_mk_eq(bank, x, y);
    tb_term *weq = tb_mk_eq(bank, w8, v8);
    // Built on the bare "=" symbol, this equality is rejected by tb_is_eq. The builders produce
    // the typed overloads instead.
    tb_term *untyped_eq = tb_intern(bank, tb_make_term(sig_lookup(sig, "="), 2, 0, x, y));
    tb_term *fresh = tb_mk_fresh_object(bank);

    using pred = int (*)(const tb_bank *, const tb_term *);
    struct Case {
        const char *what;
        pred test;
        std::vector<tb_term *> yes, no;
    } cases[] = {
        {"true", tb_is_true, {T}, {F, p, one}},
        {"false", tb_is_false, {F}, {T, one}},
        {"not", tb_is_not, {tb_mk_not(bank, p)}, {p, one}},
        {"and", tb_is_and, {pq}, {tb_mk_or(bank, p, q)}},
        {"or", tb_is_or, {tb_mk_or(bank, p, q)}, {pq}},
        {"xor", tb_is_xor, {tb_mk_xor(bank, p, q)}, {pq}},
        {"iff", tb_is_iff, {tb_mk_iff(bank, p, q)}, {pq}},
        {"implies", tb_is_implies, {tb_mk_implies(bank, p, q)}, {pq}},
        {"nand", tb_is_nand, {tb_mk_nand(bank, p, q)}, {pq}},
        {"bool ite", tb_is_bool_ite, {tb_mk_ite(bank, p, q, tb_mk_not(bank, q))}, {tb_mk_ite(bank, p, x, y)}},
        {"eq", tb_is_eq, {eq, weq, tb_mk_eq(bank, o1, o2)}, {untyped_eq, one}},
        {"ne", tb_is_ne, {tb_mk_relation(bank, "!=", x, y)}, {eq}},
        {"le", tb_is_le, {tb_mk_le(bank, x, y)}, {tb_mk_lt(bank, x, y)}},
        {"ge", tb_is_ge, {tb_mk_ge(bank, x, y)}, {tb_mk_gt(bank, x, y)}},
        {"lt", tb_is_lt, {tb_mk_lt(bank, x, y), tb_mk_lt(bank, w8, v8)}, {tb_mk_le(bank, x, y)}},
        {"gt", tb_is_gt, {tb_mk_gt(bank, r, s)}, {tb_mk_ge(bank, r, s)}},
        {"add", tb_is_add, {tb_mk_add(bank, x, y)}, {tb_mk_sub(bank, x, y)}},
        {"sub", tb_is_sub, {tb_mk_sub(bank, x, y)}, {tb_mk_neg(bank, x)}},
        {"neg", tb_is_neg, {tb_mk_neg(bank, x), tb_mk_neg(bank, w8)}, {tb_mk_sub(bank, x, y)}},
        {"mul", tb_is_mul, {tb_mk_mul(bank, x, y)}, {tb_mk_add(bank, x, y)}},
        {"pow", tb_is_pow, {tb_mk_pow(bank, r, one)}, {tb_mk_mul(bank, x, y)}},
        {"numeral", tb_is_numeral, {one, num("0.5")}, {x, T}},
        {"var", tb_is_var, {p, x, r, o1, w8}, {a, one, T, F, pq, fx}},
        {"bool var", tb_is_bool_var, {p}, {x, T, Px}},
        {"int var", tb_is_int_var, {x}, {r, one}},
        {"real var", tb_is_real_var, {r}, {x, one}},
        {"word var", tb_is_word_var, {w8, w16}, {x, tb_mk_neg(bank, w8)}},
        {"object var", tb_is_object_var, {o1}, {a, fresh}},
        {"theory var", tb_is_theory_var, {x, r, w8}, {p, o1, one}},
        {"object constant", tb_is_object_constant, {a, b}, {o1, fresh}},
        {"uif app", tb_is_uif_app, {fx, fresh}, {Px, x}},
        {"uip app", tb_is_uip_app, {Px}, {fx, p}},
        {"propositional", tb_is_propositional,
         {pq, p, T, F, tb_mk_not(bank, p), tb_mk_ite(bank, p, q, tb_mk_not(bank, q))},
         {eq, Px, x, one}},
    };
    for (const Case &c : cases) {
        for (tb_term *t : c.yes) EXPECT_EQ(c.test(bank, t), 1) << c.what << " of " << show(t);
        for (tb_term *t : c.no) EXPECT_EQ(c.test(bank, t), 0) << c.what << " of " << show(t);
    }

    // tb_word_width returns 1 and stores the width for word terms. For other terms it returns 0
    // and leaves the output untouched, hence the -1 sentinel. Extracting bits 11 to 2 of w16 gives
    // 11 - 2 + 1 = 10. The width argument can also be left out.
    int width = -1;
    EXPECT_EQ(tb_word_width(bank, x, &width), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(tb_word_width(bank, tb_mk_extract(bank, w16, 11, 2), &width), 1);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(tb_word_width(bank, w8), 1);
}
