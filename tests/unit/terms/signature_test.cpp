// The signature: predefined symbols, declaration and its conflicts, fresh
// names, type names and the symbol-kind predicates.
#include "fixture.h"

#include <cstring>

namespace {

// Collects everything sig_dump writes to its stream and returns it as one string, so the dump test
// can search the listing.
std::string dump(const signature *s) {
    return printed_text([&](FILE *out) { sig_dump(s, out); });
}

}  // namespace

// Fixes the layout of the predefined signature: 48 entries numbered from 1, overloaded operators
// stored once bare and once per list of argument types, and entry 0 as a sentinel. Looking up a
// name that was never declared, such as "/", gives 0.
TEST(Signature, PredefinedSymbolsHaveFixedNumbersFlagsAndTypes) {
    signature *s = sig_new_predefined();
    EXPECT_EQ(s->count, 48);
    EXPECT_EQ(sig_lookup(s, "="), 10);
    // "- " with a trailing space is an entry of its own; it gets a different number from "-".
    EXPECT_EQ(sig_lookup(s, "- "), 33);
    EXPECT_EQ(sig_lookup(s, "-"), 31);
    EXPECT_EQ(sig_lookup(s, "<->"), 1);
    EXPECT_EQ(sig_lookup(s, "true"), 9);
    EXPECT_EQ(sig_lookup(s, "ITE(Boolean,Object,Object)"), 48);
    EXPECT_EQ(sig_lookup(s, "/"), 0);
    EXPECT_EQ(sig_flags(s, 12), 0xF1u);  // "<="
    EXPECT_EQ(sig_flags(s, 16), 0x71u);  // "=(Int,Int)"
    EXPECT_EQ(sig_flags(s, 45), 0x12u);
    // Among the typed overloads, the result type and each argument type are stored per entry. For
    // "^(Real,Int)" the result and argument 0 are Real and argument 1 is Int.
    int pow_ri = sig_lookup(s, "^(Real,Int)");
    EXPECT_EQ(pow_ri, 42);
    EXPECT_EQ(sig_type(s, pow_ri), TB_REAL);
    EXPECT_EQ(sig_arg_type(s, pow_ri, 0), TB_REAL);
    EXPECT_EQ(sig_arg_type(s, pow_ri, 1), TB_INT);
    EXPECT_EQ(sig_arg_type(s, 10, 0), 0u);  // untyped "=" has no argument types set
    // Every cache slot names the symbol of the same number.
    for (int k = 0; k < SK_COUNT; ++k) {
        // Slot k maps to symbol k + 1 because entry 0 is reserved. For k = 0 that is symbol 1, the
        // "<->" entry looked up above, and its stored name equals the cache's text for that slot.
        EXPECT_EQ(sig_known(s, (sig_known_name)k), k + 1);
        EXPECT_STREQ(sig_name(s, k + 1), sig_known_text((sig_known_name)k));
    }
    // Entry 0 reads as empty.
    EXPECT_STREQ(sig_name(s, 0), "");
    // Entry 0 answers every accessor with an empty or false value, so the 0 from a failed lookup
    // can be passed on to them.
    EXPECT_EQ(sig_arity(s, 0), 0);
    EXPECT_FALSE(sig_is_var(s, 0));
    EXPECT_FALSE(sig_is_add(s, 0));
    EXPECT_FALSE(sig_is_sub(s, 0));
    sig_free(s);
}

TEST(Signature, RedeclarationReturnsTheNumberAndGrowthKeepsNumbers) {
    // A plain signature starts with no entries and room for 16. Its known-name cache has nothing
    // to find, so SK_AND reads 0 until "&" exists.
    signature *s = sig_new();
    EXPECT_EQ(s->capacity, 16);
    EXPECT_EQ(sig_known(s, SK_AND), 0);
    int first = sig_declare(s, "f", 2, SIG_FUNCTION, TB_INT);
    sig_set_arg_type(s, first, 1, TB_REAL);
    // Declaring again with the same arity, flags and type returns the existing number and adds no
    // entry. The argument type set in between is kept.
    EXPECT_EQ(sig_declare(s, "f", 2, SIG_FUNCTION, TB_INT), first);
    EXPECT_EQ(s->count, 1);
    // Names v2 to v15 bring the count to 15 while the capacity stays 16.
    for (int i = 2; i <= 15; ++i) sig_declare(s, ("v" + std::to_string(i)).c_str(), 0, 0, TB_OBJECT);
    EXPECT_EQ(s->capacity, 16);
    // The sixteenth name, numbered 16, doubles the capacity to 32. The checks that follow show
    // that earlier numbers, names and argument types survive the growth.
    sig_declare(s, "v16", 0, 0, TB_OBJECT);
    EXPECT_EQ(s->capacity, 32);
    EXPECT_STREQ(sig_name(s, first), "f");
    EXPECT_EQ(sig_arg_type(s, first, 1), TB_REAL);
    EXPECT_EQ(sig_lookup(s, "v16"), 16);
    // A name declared after the first cache miss is found later.
    int amp = sig_declare(s, "&", 2, 0x31, TB_BOOLEAN);
    // After "&" is declared, sig_known returns its number even though the same slot read 0
    // earlier.
    EXPECT_EQ(sig_known(s, SK_AND), amp);
    // Changing the arity gives a fresh zeroed argument-type array.
    sig_set_arity(s, first, 3);
    EXPECT_EQ(sig_arity(s, first), 3);
    EXPECT_EQ(sig_arg_type(s, first, 1), 0u);
    // Arity 0 leaves no argument-type array at all, rather than an empty one.
    sig_set_arity(s, first, 0);
    EXPECT_EQ(sig_entry(s, first).arg_types, nullptr);
    sig_free(s);
}

// Each case redeclares a predefined name with exactly one property changed. The run ends with exit
// code 2 and a single message naming that property. Values appear in decimal: the existing "=" has
// flags 0x71, shown as 113, and the new 0x31 is shown as 49.
TEST(Signature, DeclarationConflictsEndTheRunWithCode2) {
    struct Case {
        const char *name;
        int arity;
        std::uint32_t flags;
        tb_type type;
        const char *message;
    } cases[] = {
        {"=", 2, 0x31, TB_BOOLEAN, "quennar: Symbol = has inconsistent properties (was 113, now 49).\n"},
        {"=", 3, 0x71, TB_BOOLEAN, "quennar: Symbol = used with inconsistent arities (was 2, now 3).\n"},
        {"true", 0, 0x11, TB_INT, "quennar: Symbol true has inconsistent type (was 65536, now 131072).\n"},
    };
    for (const Case &c : cases) {
        // Every case gets its own child and its own predefined signature, so one fatal declaration
        // cannot affect the next. msg_program supplies the name printed before the colon.
        ChildResult res = run_fatal_in_child([&] {
            signature *s = sig_new_predefined();
            msg_program = "quennar";
            sig_declare(s, c.name, c.arity, c.flags, c.type);
        });
        EXPECT_EQ(res.exit_code, 2) << c.message;
        EXPECT_EQ(res.err, c.message);
    }
}

// sig_fresh_object names its symbol fresh_object_<counter>_<argument> and skips names already
// declared. With fresh_object_1_0 taken, the first call gives fresh_object_2_0, and the next call
// with argument 2 continues at 3. The new symbol is a function with no type set, so it counts as
// an uninterpreted function.
TEST(Signature, FreshObjectSkipsNamesInUse) {
    signature *s = sig_new();
    sig_declare(s, "fresh_object_1_0", 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
    int n = sig_fresh_object(s, 0);
    EXPECT_STREQ(sig_name(s, n), "fresh_object_2_0");
    EXPECT_EQ(sig_flags(s, n), SIG_FUNCTION);
    EXPECT_EQ(sig_type(s, n), 0u);
    EXPECT_TRUE(sig_is_uif(s, n));
    EXPECT_STREQ(sig_name(s, sig_fresh_object(s, 2)), "fresh_object_3_2");
    sig_free(s);
}

// sig_type_suffix appends a short type code to its prefix: a width follows "W" for words, and type
// 0 gives "?". sig_print_type spells the type out in words.
TEST(Signature, TypeSuffixAndTypeWords) {
    EXPECT_STREQ(sig_type_suffix("", TB_WORD | 8), "W8");
    EXPECT_STREQ(sig_type_suffix("x", TB_BOOLEAN), "xB");
    EXPECT_STREQ(sig_type_suffix("", TB_INT), "I");
    EXPECT_STREQ(sig_type_suffix("", TB_REAL), "R");
    EXPECT_STREQ(sig_type_suffix("", TB_OBJECT), "O");
    EXPECT_STREQ(sig_type_suffix("", 0), "?");

    std::string words = printed_text([](FILE *out) {
        for (tb_type t : {TB_BOOLEAN, TB_INT, TB_REAL, TB_WORD | 8, TB_OBJECT}) {
            sig_print_type(out, t);
            std::fputc(' ', out);
        }
    });
    EXPECT_EQ(words, "boolean integer real word(8) object ");

    // A type value with an unknown bit such as 0x200 ends the run with exit code 8 and is reported
    // in decimal, as 512. Type 0, which sig_type_suffix accepts, ends sig_print_type with exit
    // code 5 and a located message.
    ChildResult unknown = run_fatal_in_child([] { sig_type_suffix("", 0x200); });
    EXPECT_EQ(unknown.exit_code, 8);
    EXPECT_NE(unknown.err.find("Unknown type: 512"), std::string::npos);

    ChildResult zero = run_fatal_in_child([] {
        msg_program = "quennar";
        sig_print_type(stdout, 0);
    });
    EXPECT_EQ(zero.exit_code, 5);
    EXPECT_EQ(zero.err, "quennar: ../../DATATYPE_LIB/symboltypes:82: Unknown type 0\n");
}

// The dump has two header rows, then one row per entry with number, name, arity, flags and types.
// A nullary entry shows only its type; others show the argument types, "-->", and the result.
// Untyped entries show "?". The footer row is 28 characters including the newline, which is why
// the last 28 are compared.
TEST(Signature, DumpListsEverySymbol) {
    signature *s = sig_new_predefined();
    std::string text = dump(s);
    EXPECT_EQ(text.rfind("# ------- Signature -------\n# -Enc--Symbol------Arity--Flags---\n", 0), 0u);
    EXPECT_NE(text.find("#   46  ITE(Boolean,Int,Int)    3  0x12  B I I --> I\n"), std::string::npos);
    EXPECT_NE(text.find("#    9  true            0  0x11  B\n"), std::string::npos);
    EXPECT_NE(text.find("#   30  +               2  0x32  ? ? --> ?\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 28), "# ---------- End ----------\n");
    sig_free(s);
}

TEST_F(TermsTest, SymbolKindPredicates) {
    // The fresh object is given the object type here; it is then checked as an uninterpreted
    // function next to f.
    int fresh = sig_fresh_object(sig, 0);
    sig_set_type(sig, fresh, TB_OBJECT);
    int f = sig_declare(sig, "f", 1, SIG_FUNCTION, TB_INT);
    int P = sig_declare(sig, "P", 1, SIG_PREDICATE, TB_BOOLEAN);
    int d = sig_declare(sig, "d", 0, SIG_THEORY_VAR | SIG_DEFINED, TB_INT);

    // The fixture terms p, x, r, o1 and w8 are variables of each type, while a is an object
    // constant. Functions, predicates and constants such as "true" are not variables.
    for (tb_term *v : {p, x, r, o1, w8}) EXPECT_TRUE(sig_is_var(sig, v->symbol)) << name(v);
    for (int n : {a->symbol, sig_lookup(sig, "true"), f, P}) EXPECT_FALSE(sig_is_var(sig, n));
    EXPECT_TRUE(sig_is_int_var(sig, x->symbol));
    EXPECT_FALSE(sig_is_int_var(sig, r->symbol));
    EXPECT_TRUE(sig_is_real_var(sig, r->symbol));
    EXPECT_TRUE(sig_is_word_var(sig, w8->symbol));
    EXPECT_TRUE(sig_is_object_var(sig, o1->symbol));
    EXPECT_FALSE(sig_is_object_var(sig, a->symbol));
    EXPECT_TRUE(sig_is_object_constant(sig, a->symbol));
    EXPECT_FALSE(sig_is_object_constant(sig, o1->symbol));
    EXPECT_TRUE(sig_is_uif(sig, f));
    EXPECT_TRUE(sig_is_uif(sig, fresh));
    EXPECT_FALSE(sig_is_uif(sig, P));
    EXPECT_TRUE(sig_is_uip(sig, P));
    EXPECT_FALSE(sig_is_uip(sig, p->symbol));  // arity 0
    EXPECT_TRUE(sig_is_defined(sig, d));
    EXPECT_TRUE(sig_is_not_symbol(sig, sig_lookup(sig, "!")));

    // The arithmetic and relation predicates accept only the typed overloads with the matching
    // operator and argument count. So bare "+" and "=" fail, "-(Int)" is not a subtraction,
    // "-(Real,Real)" is not a negation, "<=" is not "<" and ">=" is not ">".
    struct Prefix {
        const char *symbol;
        int (*test)(const signature *, int);
        bool expected;
    } prefixes[] = {
        {"+(Int,Int)", sig_is_add, true},   {"+", sig_is_add, false},
        {"-(Int,Int)", sig_is_sub, true},   {"-(Int)", sig_is_sub, false},
        {"-(Real)", sig_is_neg, true},      {"-(Real,Real)", sig_is_neg, false},
        {"*(Real,Real)", sig_is_mul, true}, {"^(Real,Int)", sig_is_pow, true},
        {"=(Object,Object)", sig_is_eq, true}, {"=", sig_is_eq, false},
        {"!=(Int,Int)", sig_is_ne, true},   {"<=(Real,Real)", sig_is_le, true},
        {">=(Int,Int)", sig_is_ge, true},   {"<(Int,Int)", sig_is_lt, true},
        {"<=(Int,Int)", sig_is_lt, false},  {">(Real,Real)", sig_is_gt, true},
        {">=(Real,Real)", sig_is_gt, false},
    };
    for (const Prefix &c : prefixes)
        EXPECT_EQ(c.test(sig, sig_lookup(sig, c.symbol)) != 0, c.expected) << c.symbol;
}
