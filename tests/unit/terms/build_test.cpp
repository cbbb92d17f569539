// The typed constructors: folding, argument order by id, typed symbol
// choice, words, applications, and the type-error protocol.
#include "fixture.h"

#include <functional>

namespace {

// Error hook for the type-error tests; it writes a fixed position prefix, and the expected stderr
// shows that prefix before the message and the fatal line.
void print_position(FILE *err) { std::fputs("line 3, column 7: ", err); }

}  // namespace

// Each case pairs a constructor call with the term it should fold to and compares pointers; this
// works because building the same term twice gives back the same pointer, as the word and
// application tests also check.
TEST_F(TermsTest, FoldingRules) {
    using make = std::function<tb_term *()>;
    tb_term *T = tb_mk_true(bank);
    tb_term *F = tb_mk_false(bank);
    tb_term *not_p = tb_mk_not(bank, p);
    tb_term *zero_int = tb_mk_int(bank, 0);
    // Written as "0.0" so the zero is a real numeral, which is what r - r must fold to, as opposed
    // to zero_int for x - x.
    tb_term *zero_real = num("0.0");
    tb_term *p_and_q = tb_mk_and(bank, p, q);
    tb_term *p_or_q = tb_mk_or(bank, p, q);
    // Expected for ITE(p, false, q): when p holds the result is false, otherwise q, which is !p &
    // q; likewise ITE(p, q, true) is !p | q.
    tb_term *not_p_and_q = tb_mk_and(bank, not_p, q);
    tb_term *not_p_or_q = tb_mk_or(bank, not_p, q);
    struct Case {
        const char *what;
        make build;
        make expected;
    } cases[] = {
        {"p & true", [&] { return tb_mk_and(bank, p, T); }, [&] { return p; }},
        {"true & p", [&] { return tb_mk_and(bank, T, p); }, [&] { return p; }},
        {"p & false", [&] { return tb_mk_and(bank, p, F); }, [&] { return F; }},
        {"false & p", [&] { return tb_mk_and(bank, F, p); }, [&] { return F; }},
        {"p & p", [&] { return tb_mk_and(bank, p, p); }, [&] { return p; }},
        {"p | false", [&] { return tb_mk_or(bank, p, F); }, [&] { return p; }},
        {"false | p", [&] { return tb_mk_or(bank, F, p); }, [&] { return p; }},
        {"p | true", [&] { return tb_mk_or(bank, p, T); }, [&] { return T; }},
        {"p | p", [&] { return tb_mk_or(bank, p, p); }, [&] { return p; }},
        {"p xor false", [&] { return tb_mk_xor(bank, p, F); }, [&] { return p; }},
        {"false xor p", [&] { return tb_mk_xor(bank, F, p); }, [&] { return p; }},
        {"true xor p", [&] { return tb_mk_xor(bank, T, p); }, [&] { return not_p; }},
        {"p xor true", [&] { return tb_mk_xor(bank, p, T); }, [&] { return not_p; }},
        {"p xor p", [&] { return tb_mk_xor(bank, p, p); }, [&] { return F; }},
        {"false <-> p", [&] { return tb_mk_iff(bank, F, p); }, [&] { return not_p; }},
        {"p <-> false", [&] { return tb_mk_iff(bank, p, F); }, [&] { return not_p; }},
        {"true <-> p", [&] { return tb_mk_iff(bank, T, p); }, [&] { return p; }},
        {"p <-> true", [&] { return tb_mk_iff(bank, p, T); }, [&] { return p; }},
        {"p <-> p", [&] { return tb_mk_iff(bank, p, p); }, [&] { return T; }},
        {"true nand p", [&] { return tb_mk_nand(bank, T, p); }, [&] { return not_p; }},
        {"p nand true", [&] { return tb_mk_nand(bank, p, T); }, [&] { return not_p; }},
        {"p nand false", [&] { return tb_mk_nand(bank, p, F); }, [&] { return T; }},
        {"p nand p", [&] { return tb_mk_nand(bank, p, p); }, [&] { return not_p; }},
        {"false -> p", [&] { return tb_mk_implies(bank, F, p); }, [&] { return T; }},
        {"true -> p", [&] { return tb_mk_implies(bank, T, p); }, [&] { return p; }},
        {"p -> false", [&] { return tb_mk_implies(bank, p, F); }, [&] { return not_p; }},
        {"p -> true", [&] { return tb_mk_implies(bank, p, T); }, [&] { return T; }},
        {"p -> p", [&] { return tb_mk_implies(bank, p, p); }, [&] { return T; }},
        {"!true", [&] { return tb_mk_not(bank, T); }, [&] { return F; }},
        {"!false", [&] { return tb_mk_not(bank, F); }, [&] { return T; }},
        {"!!p", [&] { return tb_mk_not(bank, not_p); }, [&] { return p; }},
        {"x = x", [&] { return tb_mk_eq(bank, x, x); }, [&] { return T; }},
        {"x <= x", [&] { return tb_mk_le(bank, x, x); }, [&] { return T; }},
        {"x >= x", [&] { return tb_mk_ge(bank, x, x); }, [&] { return T; }},
        {"x < x", [&] { return tb_mk_lt(bank, x, x); }, [&] { return F; }},
        {"x > x", [&] { return tb_mk_gt(bank, x, x); }, [&] { return F; }},
        {"x != x", [&] { return tb_mk_ne(bank, x, x); }, [&] { return F; }},
        {"w8 = w8", [&] { return tb_mk_eq(bank, w8, w8); }, [&] { return T; }},
        {"2 < 3", [&] { return tb_mk_lt(bank, num("2"), num("3")); }, [&] { return T; }},
        {"3 <= 2", [&] { return tb_mk_le(bank, num("3"), num("2")); }, [&] { return F; }},
        {"1 = 1.0", [&] { return tb_mk_eq(bank, num("1"), num("1.0")); }, [&] { return T; }},
        {"1/2 != 0.5", [&] { return tb_mk_relation(bank, "!=", num("1/2"), num("0.5")); },
         [&] { return F; }},
        {"2 > 1.5", [&] { return tb_mk_gt(bank, num("2"), num("1.5")); }, [&] { return T; }},
        {"a = b", [&] { return tb_mk_eq(bank, a, b); }, [&] { return F; }},
        {"a = a", [&] { return tb_mk_eq(bank, a, a); }, [&] { return T; }},
        {"2 + 3", [&] { return tb_mk_add(bank, num("2"), num("3")); }, [&] { return num("5"); }},
        {"2 * 1.5", [&] { return tb_mk_mul(bank, num("2"), num("1.5")); }, [&] { return num("3.0"); }},
        {"2 / 4", [&] { return tb_mk_div(bank, num("2"), num("4")); }, [&] { return num("1/2"); }},
        {"4 / 2", [&] { return tb_mk_div(bank, num("4"), num("2")); }, [&] { return num("2.0"); }},
        {"1 - 3", [&] { return tb_mk_sub(bank, num("1"), num("3")); }, [&] { return tb_mk_int(bank, -2); }},
        {"-(3)", [&] { return tb_mk_neg(bank, num("3")); }, [&] { return tb_mk_int(bank, -3); }},
        {"x - x", [&] { return tb_mk_sub(bank, x, x); }, [&] { return zero_int; }},
        {"r - r", [&] { return tb_mk_sub(bank, r, r); }, [&] { return zero_real; }},
        {"ITE(true, x, y)", [&] { return tb_mk_ite(bank, T, x, y); }, [&] { return x; }},
        {"ITE(false, x, y)", [&] { return tb_mk_ite(bank, F, x, y); }, [&] { return y; }},
        {"ITE(p, x, x)", [&] { return tb_mk_ite(bank, p, x, x); }, [&] { return x; }},
        {"ITE(p, false, q)", [&] { return tb_mk_ite(bank, p, F, q); }, [&] { return not_p_and_q; }},
        {"ITE(p, true, q)", [&] { return tb_mk_ite(bank, p, T, q); }, [&] { return p_or_q; }},
        {"ITE(p, q, false)", [&] { return tb_mk_ite(bank, p, q, F); }, [&] { return p_and_q; }},
        {"ITE(p, q, true)", [&] { return tb_mk_ite(bank, p, q, T); }, [&] { return not_p_or_q; }},
        {"ITE(p, true, false)", [&] { return tb_mk_ite(bank, p, T, F); }, [&] { return p; }},
        {"ITE(p, w8, w8)", [&] { return tb_mk_ite(bank, p, w8, w8); }, [&] { return w8; }},
    };
    // Numeric cases fold by value across integer, rational and decimal numerals: 1 = 1.0 and 1/2
    // != 0.5 compare equal values, 2 / 4 yields the rational 1/2, and 4 / 2 yields 2.0, not the
    // integer 2.
    for (const Case &c : cases) {
        tb_term *got = c.build();
        tb_term *want = c.expected();
        // show() prints the readable form of both terms, so a failing case reports what the
        // constructor built next to what was expected.
        EXPECT_EQ(got, want) << c.what << ": got " << show(got) << ", want " << show(want);
    }
    // Checks the type directly, since a pointer match alone would not show that the real zero
    // differs from the integer one.
    EXPECT_EQ(zero_real->value.type, TB_REAL);
}

// These inputs look foldable, but the constructors must keep them as built terms, checked through
// their top symbol names.
TEST_F(TermsTest, TermsThatAreNotFolded) {
    // A word difference of a term with itself stays a word term.
    tb_term *d = tb_mk_sub(bank, w8, w8);
    // The symbol name carries the argument types, so the word subtraction picks the Word8 form and
    // keeps both operands.
    EXPECT_EQ(name(d), "-(Word8,Word8)");
    EXPECT_EQ(d->args[0], w8);
    EXPECT_EQ(d->args[1], w8);
    // A word type is TB_WORD or-ed with the width, so an 8-bit result reads TB_WORD | 8.
    EXPECT_EQ(sig_term_type(sig, d), TB_WORD | 8);
    // No double-minus folding; the untyped "!=" is never built.
    tb_term *nx = tb_mk_neg(bank, x);
    // -(-x) is not reduced to x: the outer negation is a new -(Int) term over nx.
    EXPECT_EQ(name(tb_mk_neg(bank, nx)), "-(Int)");
    // Inequality is built as a negation of an equality, so the top symbol is "!" rather than a
    // typed "!=".
    EXPECT_EQ(name(tb_mk_ne(bank, x, y)), "!");
    // A relation on a word with itself folds; "!=" does not.
    EXPECT_EQ(name(tb_mk_relation(bank, "!=", x, x)), "!=(Int,Int)");
    // Boolean ITE without constant branches stays an ITE.
    tb_term *ite = tb_mk_ite(bank, p, q, tb_mk_not(bank, q));
    // Both branches are non-constant Boolean terms, so none of the Boolean ITE rewrites from
    // FoldingRules apply.
    EXPECT_EQ(name(ite), "ITE(Boolean,Boolean,Boolean)");
    // With object branches the ITE symbol is chosen by the branch type, Object.
    EXPECT_EQ(name(tb_mk_ite(bank, p, o1, o2)), "ITE(Boolean,Object,Object)");
}

// Building each term with its arguments in both orders shows whether the constructor sorts them by
// term id, smaller id first, and so yields one shared term.
TEST_F(TermsTest, CommutativeArgumentsAreOrderedById) {
    struct Case {
        const char *what;
        tb_term *(*mk)(tb_bank *, tb_term *, tb_term *);
        tb_term *first;
        tb_term *second;
        // True for commutative operators; ->, - and the orderings must keep the caller's order.
        bool ordered;
    } cases[] = {
        {"&", tb_mk_and, q, p, true},      {"|", tb_mk_or, q, p, true},
        {"xor", tb_mk_xor, q, p, true},    {"<->", tb_mk_iff, q, p, true},
        {"nand", tb_mk_nand, q, p, true},  {"->", tb_mk_implies, q, p, false},
        {"=", tb_mk_eq, y, x, true},       {"+", tb_mk_add, y, x, true},
        {"*", tb_mk_mul, s, r, true},      {"-", tb_mk_sub, y, x, false},
        {"<", tb_mk_lt, y, x, false},      {"<=", tb_mk_le, y, x, false},
    };
    for (const Case &c : cases) {
        // Precondition: first has the larger id, relying on SetUp declaring p before q, x before y
        // and r before s, so a sorting constructor has to swap.
        ASSERT_GT(c.first->id, c.second->id);
        tb_term *t = c.mk(bank, c.first, c.second);
        tb_term *u = c.mk(bank, c.second, c.first);
        if (c.ordered) {
            // Sorted: both orders give the same pointer and the smaller-id term comes first.
            EXPECT_EQ(t, u) << c.what;
            EXPECT_EQ(t->args[0], c.second) << c.what;
        } else {
            // Unsorted: the two orders are different terms and the first argument stays where it
            // was passed.
            EXPECT_NE(t, u) << c.what;
            EXPECT_EQ(t->args[0], c.first) << c.what;
        }
    }
    // The numeral of a mixed sum is ordered by id too.
    tb_term *one = num("1");
    // The numeral is made in this test, after r was declared in SetUp; the expectations put r
    // first, so the sum follows the same id order as for variables.
    tb_term *sum = tb_mk_add(bank, one, r);
    EXPECT_EQ(sum->args[0], r);
    EXPECT_EQ(sum->args[1], one);
}

// Arithmetic, relations and ITE pick a symbol whose name lists the operand types; an integer
// numeral next to a real operand selects the Real form.
TEST_F(TermsTest, TypedSymbolSelection) {
    tb_term *one = num("1");
    tb_term *half = num("0.5");
    struct Case {
        const char *what;
        tb_term *t;
        const char *symbol;
    } cases[] = {
        {"x + y", tb_mk_add(bank, x, y), "+(Int,Int)"},
        {"r + 1", tb_mk_add(bank, r, one), "+(Real,Real)"},
        {"1 - r", tb_mk_sub(bank, one, r), "-(Real,Real)"},
        {"r * 0.5", tb_mk_mul(bank, r, half), "*(Real,Real)"},
        {"x ^ 2", tb_mk_pow(bank, x, num("2")), "^(Int,Int)"},
        {"r ^ 2", tb_mk_pow(bank, r, num("2")), "^(Real,Real)"},
        {"-x", tb_mk_neg(bank, x), "-(Int)"},
        {"-r", tb_mk_neg(bank, r), "-(Real)"},
        {"-w8", tb_mk_neg(bank, w8), "-(Word8)"},
        {"w8 * v8", tb_mk_mul(bank, w8, v8), "*(Word8,Word8)"},
        {"x < 1", tb_mk_lt(bank, x, one), "<(Int,Int)"},
        {"r >= 1", tb_mk_ge(bank, r, one), ">=(Real,Real)"},
        {"0.5 > r", tb_mk_gt(bank, half, r), ">(Real,Real)"},
        {"o1 = o2", tb_mk_eq(bank, o1, o2), "=(Object,Object)"},
        {"a = o1", tb_mk_eq(bank, a, o1), "=(Object,Object)"},
        {"w8 <= v8", tb_mk_le(bank, w8, v8), "<=(Word8,Word8)"},
        {"ITE(p, x, y)", tb_mk_ite(bank, p, x, y), "ITE(Boolean,Int,Int)"},
        {"ITE(p, r, s)", tb_mk_ite(bank, p, r, s), "ITE(Boolean,Real,Real)"},
        {"ITE(p, w8, v8)", tb_mk_ite(bank, p, w8, v8), "ITE(Boolean,Word8,Word8)"},
    };
    // The chosen symbol is checked by its full name, types included.
    for (const Case &c : cases) EXPECT_EQ(name(c.t), c.symbol) << c.what;

    // The integer numeral of a real sum keeps its integer type.
    tb_term *sum = cases[1].t;
    // The integer numeral is kept as it is inside the real sum, unlike the promotion done for
    // declared function arguments.
    EXPECT_EQ(sum->args[1], one);
    EXPECT_EQ(sig_term_type(sig, one), TB_INT);
    // The sum is real-typed from its symbol even though one operand is integer-typed.
    EXPECT_EQ(sig_term_type(sig, sum), TB_REAL);
    // Atoms carry TB_ATOM, other terms do not.
    EXPECT_TRUE(cases[10].t->flags & TB_ATOM);
    EXPECT_FALSE(sum->flags & TB_ATOM);
    EXPECT_TRUE(tb_mk_true(bank)->flags & TB_ATOM);

    // Word symbols are declared once, on first use, with their types.
    int le = sig_lookup(sig, "<=(Word8,Word8)");
    // The exact flag words of the word symbols are pinned, so any change in how they are declared
    // on first use fails here.
    EXPECT_EQ(sig_flags(sig, le), 0x31u);
    EXPECT_EQ(sig_type(sig, le), TB_BOOLEAN);
    // Argument index 1 of <=(Word8,Word8) is a Word8, while the result is Boolean.
    EXPECT_EQ(sig_arg_type(sig, le, 1), TB_WORD | 8);
    int mul = sig_lookup(sig, "*(Word8,Word8)");
    EXPECT_EQ(sig_flags(sig, mul), 0x32u);
    EXPECT_EQ(sig_type(sig, mul), TB_WORD | 8);
    int ite = sig_lookup(sig, "ITE(Boolean,Word8,Word8)");
    // The word ITE symbol takes a Boolean condition at index 0 and Word8 branches.
    EXPECT_EQ(sig_flags(sig, ite), 0x12u);
    EXPECT_EQ(sig_arg_type(sig, ite, 0), TB_BOOLEAN);
    // Building <= with swapped operands makes a new term but reuses the existing symbol, so the
    // signature's symbol count stays the same.
    int count = sig->count;
    tb_mk_le(bank, v8, w8);
    EXPECT_EQ(sig->count, count);
}

TEST_F(TermsTest, WordExtractRotateAndConcatenate) {
    // Extracting bits 3 down to 0 gives width 3 - 0 + 1 = 4; the symbol name holds the source
    // width and bounds, and its argument keeps type Word8.
    tb_term *bits = tb_mk_extract(bank, w8, 3, 0);
    EXPECT_EQ(name(bits), "@Word8[3,0]");
    EXPECT_EQ(sig_term_type(sig, bits), TB_WORD | 4);
    EXPECT_EQ(sig_arg_type(sig, bits->symbol, 0), TB_WORD | 8);
    // A single bit, 7..7, gives a one-bit word.
    EXPECT_EQ(sig_term_type(sig, tb_mk_extract(bank, w8, 7, 7)), TB_WORD | 1);

    // Rotation is taken modulo the width, so amounts 8, 0 and 16 on an 8-bit word return the
    // operand itself with no new term.
    EXPECT_EQ(tb_mk_rotr(bank, w8, 8), w8);
    EXPECT_EQ(tb_mk_rotr(bank, w8, 0), w8);
    EXPECT_EQ(tb_mk_rotl(bank, w8, 16), w8);
    // 11 mod 8 = 3, so the symbol is named with the reduced amount.
    tb_term *rr = tb_mk_rotr(bank, w8, 11);
    EXPECT_EQ(name(rr), "@Word8>>3");
    EXPECT_EQ(sig_term_type(sig, rr), TB_WORD | 8);
    EXPECT_EQ(name(tb_mk_rotl(bank, w8, 3)), "@Word8<<3");
    // A negative amount rotates the other way round: right by -3 is right by 5.
    EXPECT_EQ(tb_mk_rotr(bank, w8, -3), tb_mk_rotr(bank, w8, 5));

    // tb_mk_word takes its parts reversed; the result lists p then w8 as arguments, and a Boolean
    // counts as one bit, so the width is 1 + 8 = 9.
    tb_term *cat = tb_mk_word(bank, reversed({p, w8}));
    EXPECT_EQ(name(cat), "@Word9<Boolean,Word8>");
    EXPECT_EQ(sig_term_type(sig, cat), TB_WORD | 9);
    EXPECT_EQ(cat->args[0], p);
    EXPECT_EQ(cat->args[1], w8);
    EXPECT_EQ(sig_arity(sig, cat->symbol), 2);
    EXPECT_EQ(sig_arg_type(sig, cat->symbol, 0), TB_BOOLEAN);
    EXPECT_EQ(sig_arg_type(sig, cat->symbol, 1), TB_WORD | 8);
    // Building the same concatenation again returns the same pointer, so its symbol and term are
    // reused.
    EXPECT_EQ(tb_mk_word(bank, reversed({p, w8})), cat);
    // Three parts give 16 + 1 + 8 = 25 bits, with w8 as the last argument.
    tb_term *three = tb_mk_word(bank, reversed({w16, q, w8}));
    EXPECT_EQ(name(three), "@Word25<Word16,Boolean,Word8>");
    EXPECT_EQ(three->args[2], w8);
}

// Applications look up the named symbol, check arity and argument types against its declaration,
// and adapt integer numerals to real parameters.
TEST_F(TermsTest, ApplicationsCheckTheirDeclaration) {
    // f takes (Int, Real) and returns Real; P takes an Object and is a predicate.
    int f = sig_declare(sig, "f", 2, SIG_FUNCTION, TB_REAL);
    sig_set_arg_type(sig, f, 0, TB_INT);
    sig_set_arg_type(sig, f, 1, TB_REAL);
    int P = sig_declare(sig, "P", 1, SIG_PREDICATE, TB_BOOLEAN);
    sig_set_arg_type(sig, P, 0, TB_OBJECT);

    tb_term *one = num("1");
    // The numeral 1 goes to both parameters: position 0 is Int and takes it unchanged, position 1
    // is Real and gets the numeral 1.0 instead.
    tb_term *app = tb_mk_app(bank, "f", reversed({one, one}));
    EXPECT_EQ(app->symbol, f);
    EXPECT_EQ(app->args[0], one);
    EXPECT_EQ(app->args[1], num("1.0"));  // an integer numeral passed as a real
    // The promotion builds a separate numeral; the integer one itself keeps type Int.
    EXPECT_EQ(sig_term_type(sig, one), TB_INT);
    // Equal applications are shared.
    EXPECT_EQ(tb_mk_app(bank, "f", reversed({x, r})), tb_mk_app(bank, "f", reversed({x, r})));
    tb_term *pa = tb_mk_app(bank, "P", reversed({a}));
    // Unlike relations, a predicate application is Boolean-typed but not flagged TB_ATOM.
    EXPECT_FALSE(pa->flags & TB_ATOM);
    EXPECT_EQ(sig_term_type(sig, pa), TB_BOOLEAN);
}

// Each type error ends the process, so each case runs in a child; the expected stderr is the
// hook's prefix, the message, then the program name with "Syntax error", with exit code 2 and
// nothing on stdout.
TEST_F(TermsTest, TypeErrorsPrintTheHookTheMessageAndSyntaxError) {
    int f = sig_declare(sig, "f", 1, SIG_FUNCTION, TB_INT);
    sig_set_arg_type(sig, f, 0, TB_INT);
    // A 40000-bit word is in range alone, but concatenating two gives 80000, over the 65535 limit.
    tb_term *w40000 = tb_declare_word(bank, "big", 40000);
    struct Case {
        const char *message;
        std::function<void()> build;
    } cases[] = {
        {"A non-Boolean left-hand argument to '&'\n", [&] { tb_mk_and(bank, x, p); }},
        {"A non-Boolean right-hand argument to '->'\n", [&] { tb_mk_implies(bank, p, x); }},
        {"A non-Boolean right-hand argument to 'xor'\n", [&] { tb_mk_xor(bank, tb_mk_true(bank), r); }},
        {"A non-Boolean argument to '!'\n", [&] { tb_mk_not(bank, x); }},
        {"Illegal argument types 'integer' and 'real' to '<'\n", [&] { tb_mk_lt(bank, x, num("1.5")); }},
        {"Illegal argument types 'object' and 'object' to '<='\n", [&] { tb_mk_le(bank, o1, o2); }},
        {"Illegal argument types 'boolean' and 'boolean' to '='\n", [&] { tb_mk_eq(bank, p, q); }},
        {"Different width word arguments (8 and 16) to '='\n", [&] { tb_mk_eq(bank, w8, w16); }},
        {"Different width word arguments (16 and 8) to '+'\n", [&] { tb_mk_add(bank, w16, w8); }},
        {"'+' cannot be applied to types 'integer' and 'real'\n", [&] { tb_mk_add(bank, x, num("1.5")); }},
        {"'*' cannot be applied to types 'boolean' and 'integer'\n", [&] { tb_mk_mul(bank, p, x); }},
        {"'-' cannot be applied to type 'object'\n", [&] { tb_mk_neg(bank, o1); }},
        {"First argument to ITE is not Boolean\n", [&] { tb_mk_ite(bank, x, p, q); }},
        {"Types of then ('integer') and else ('real') arguments to ITE do not match\n",
         [&] { tb_mk_ite(bank, p, x, r); }},
        {"Types of then ('word(8)') and else ('word(16)') arguments to ITE do not match\n",
         [&] { tb_mk_ite(bank, p, w8, w16); }},
        {"Function g undeclared\n", [&] { tb_mk_app(bank, "g", reversed({x})); }},
        {"Wrong number of arguments to f\n", [&] { tb_mk_app(bank, "f", reversed({x, y})); }},
        {"x is not an UIF or UIP\n", [&] { tb_mk_app(bank, "x", reversed({})); }},
        {"Argument 1 to f has wrong type 'real', expected 'integer'\n",
         [&] { tb_mk_app(bank, "f", reversed({num("1.5")})); }},
        {"Subarray access on non-word argument\n", [&] { tb_mk_extract(bank, x, 0, 0); }},
        {"Accessing bits 8...0 in word of width 8\n", [&] { tb_mk_extract(bank, w8, 8, 0); }},
        {"Accessing bits 2...3 in word of width 8\n", [&] { tb_mk_extract(bank, w8, 2, 3); }},
        {"Accessing bits 2...-1 in word of width 8\n", [&] { tb_mk_extract(bank, w8, 2, -1); }},
        {"Rotating right on non-word argument\n", [&] { tb_mk_rotr(bank, p, 1); }},
        {"Rotating left on non-word argument\n", [&] { tb_mk_rotl(bank, r, 1); }},
        {"Word constructor operator cannot be applied to 'integer' (argument 2)\n",
         [&] { tb_mk_word(bank, reversed({p, x, w8})); }},
        {"Word width 80000 is out of range (1 to 65535)\n",
         [&] { tb_mk_word(bank, reversed({w40000, w40000})); }},
        {"Word width 0 is out of range (1 to 65535)\n", [&] { tb_mk_word(bank, reversed({})); }},
        {"Word width 65536 is out of range (1 to 65535)\n",
         [&] { tb_declare_word(bank, "huge", 65536); }},
        {"Word width 0 is out of range (1 to 65535)\n",
         [&] { tb_declare_var(bank, "empty", TB_WORD); }},
    };
    // The extract cases reject high bit 8 in an 8-bit word, a high bound below the low one (2...3)
    // and a negative low bound (2...-1).
    for (const Case &c : cases) {
        ChildResult res = run_fatal_in_child([&] {
            tb_set_error_hook(bank, print_position);
            c.build();
        });
        // Type errors exit with code 2, unlike the internal errors tested below.
        EXPECT_EQ(res.exit_code, 2) << c.message;
        EXPECT_EQ(res.err, std::string("line 3, column 7: ") + c.message + "quennar: Syntax error\n");
        EXPECT_EQ(res.out, "");
    }
    // Without a hook only the message and the fatal line are written.
    ChildResult plain = run_fatal_in_child([&] { tb_mk_not(bank, x); });
    // With no hook set, nothing comes before the message.
    EXPECT_EQ(plain.err, "A non-Boolean argument to '!'\nquennar: Syntax error\n");
}

// Calls the constructors do not support, or symbols missing from the signature, end with exit code
// 5 and a message prefixed by the program name.
TEST_F(TermsTest, InternalErrorsOfTheConstructorsExitWith5) {
    struct Case {
        const char *message;
        std::function<void()> build;
    } cases[] = {
        {"quennar: Evaluation of ^ not handled\n", [&] { tb_mk_pow(bank, num("2"), num("3")); }},
        {"quennar: Operator / supported only for constants\n", [&] { tb_mk_div(bank, x, num("2")); }},
        {"quennar: Evaluation of ~ not handled\n", [&] { tb_mk_relation(bank, "~", num("2"), num("3")); }},
        {"quennar: Relational operator ~(Int,Int) undeclared\n", [&] { tb_mk_relation(bank, "~", x, y); }},
        {"quennar: Boolean operator foo undeclared\n", [&] { tb_mk_bool_op(bank, "foo", p, q); }},
        {"quennar: Wrong number of arguments to !\n", [&] { tb_mk_bool_op(bank, "!", p, q); }},
        {"quennar: Evaluation of + not handled\n", [&] { tb_mk_arith1(bank, "+", num("2")); }},
        {"quennar: Arithmetic operator +(Int) undeclared\n", [&] { tb_mk_arith1(bank, "+", x); }},
        {"quennar: Division by zero in /\n", [&] { tb_mk_div(bank, num("1"), num("0")); }},
        {"quennar: Invalid numeral 1/0\n", [&] { tb_mk_number(bank, "1/0"); }},
    };
    for (const Case &c : cases) {
        ChildResult res = run_fatal_in_child([&] {
            tb_set_error_hook(bank, print_position);
            c.build();
        });
        EXPECT_EQ(res.exit_code, 5) << c.message;
        // All of stderr equals the message, so the position hook set in the child is not called
        // for these errors.
        EXPECT_EQ(res.err, c.message);
    }
    // A signature without the predefined symbols cannot build connectives.
    ChildResult bare = run_fatal_in_child([] {
        // The child sets its own program name and builds a bank over an empty signature from
        // sig_new, which lacks the predefined Boolean constants.
        msg_program = "quennar";
        signature *s = sig_new();
        tb_bank *b = tb_bank_new(s);
        tb_mk_true(b);
    });
    EXPECT_EQ(bare.exit_code, 5);
    // The first constructor that needs a predefined symbol reports it as undeclared.
    EXPECT_EQ(bare.err, "quennar: Boolean constant true undeclared\n");
}
