// The input-language reader: precedence and associativity, sections and
// declarations, definitions, numbers and words, and the messages and exit
// statuses of syntax, declaration and type errors.
#include "frontend/input_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gmp.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/child.h"
#include "frontend_fixture.h"
#include "terms/term_api.h"
#include "util/msg.h"

namespace {

// The operators whose arguments the constructors order by id.
bool commutative(const std::string &name) {
    // Plain operator names must match whole.
    for (const char *op : {"&", "|", "xor", "<->", "nand"})
        if (name == op) return true;
    // Typed symbols match by prefix, so =(Int,Int), +(Real,Real) and the like count; other typed
    // names such as <(Int,Int) or -(Int,Int) keep their argument order.
    for (const char *prefix : {"=(", "+(", "*("})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// One run of the reader over a text, as the driver does it: a fresh bank
// over the predefined signature, the position printer as error hook.
struct Read {
    // A fresh signature and bank per read, made before the constructor body runs and freed in
    // reverse order by the destructor.
    signature *sig = sig_new_predefined();
    tb_bank *bank = tb_bank_new(sig);

    explicit Read(const std::string &text) {
        // The reader works through these driver globals; the program name appears in messages such
        // as 'quennar: Syntax error'.
        msg_program = "quennar";
        drv_bank = bank;
        drv_signature = sig;
        // Reset before each read so no variables or formula from an earlier Read carry over.
        drv_variables = vec_new();
        drv_formula = nullptr;
        // With the position printer as hook, constructor errors come out as 'line N, column M:
        // ...', the form the error tests expect.
        tb_set_error_hook(bank, pb_print_position);
        std::FILE *f = input_of(text);
        pb_restart(f);
        result = pb_parse();
        // The hook is detached before the stream closes, so it serves only this parse.
        tb_set_error_hook(bank, nullptr);
        std::fclose(f);
    }
    ~Read() {
        // The globals are cleared so nothing points into the freed bank afterwards.
        vec_free(drv_variables);
        drv_variables = nullptr;
        drv_formula = nullptr;
        tb_bank_free(bank);
        sig_free(sig);
    }
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;

    // pb_parse's return value; the tests expect 0 for a successful read.
    int result = -1;

    std::string show(const tb_term *t) const { return show_term(sig, t, commutative); }
    // The formula the parser left in the driver global.
    std::string formula() const { return show(drv_formula); }
    std::vector<std::string> variables() const {
        std::vector<std::string> names;
        for (int i = 0; i < drv_variables->count; ++i)
            names.push_back(sig_name(sig, static_cast<tb_term *>(drv_variables->items[i])->symbol));
        return names;
    }
};

// Reads the text in a child process; the read is expected to end the run.
ChildResult read_in_child(const std::string &text) {
    // Errors end the process, so the read runs in a child whose exit status, standard error and
    // standard output are returned.
    return run_in_child([&] { Read r(text); });
}


struct Case {
    std::string input;
    std::string expected;
};

void expect_formulas(const std::string &prefix, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        // A fresh Read per case, so no declarations carry over between inputs; each parse must
        // succeed and give the expected structure.
        Read r(prefix + c.input);
        EXPECT_EQ(r.result, 0) << c.input;
        EXPECT_EQ(r.formula(), c.expected) << c.input;
    }
}

TEST(Reader, PrecedenceAndAssociativity) {
    // Examples of the printed order: (& q r) sorts before p because '(' sorts before letters; p
    // <-> q <-> r groups to the right, giving (<-> (<-> q r) p), while a - b - c groups to the
    // left.
    expect_formulas("VAR p, q, r : BOOLEAN a, b, c : INTEGER x, y : REAL\nFORMULA ",
                    {
                        {"NOT a = b", "(! (=(Int,Int) a b))"},
                        {"NOT p AND q", "(& (! p) q)"},
                        {"p OR q AND r", "(| (& q r) p)"},
                        {"p XOR q OR r", "(| (xor p q) r)"},
                        {"p NAND q AND r", "(& (nand p q) r)"},
                        {"p -> q -> r", "(-> p (-> q r))"},
                        {"(p -> q) -> r", "(-> (-> p q) r)"},
                        {"p <-> q <-> r", "(<-> (<-> q r) p)"},
                        {"p <-> q -> r", "(<-> (-> q r) p)"},
                        {"p -> q | r", "(-> p (| q r))"},
                        {"a - b - c > 0", "(>(Int,Int) (-(Int,Int) (-(Int,Int) a b) c) 0:I)"},
                        {"a < b + 1 - c", "(<(Int,Int) a (-(Int,Int) (+(Int,Int) 1:I b) c))"},
                        {"a + b * c <= 0", "(<=(Int,Int) (+(Int,Int) (*(Int,Int) b c) a) 0:I)"},
                        {"-a * b < c", "(<(Int,Int) (*(Int,Int) (-(Int) a) b) c)"},
                        {"-a^2 >= 0", "(>=(Int,Int) (-(Int) (^(Int,Int) a 2:I)) 0:I)"},
                        {"- - a > 0", "(>(Int,Int) (-(Int) (-(Int) a)) 0:I)"},
                        {"x * 2 > -(y)", "(>(Real,Real) (*(Real,Real) 2:I x) (-(Real) y))"},
                        {"a != b", "(! (=(Int,Int) a b))"},
                        {"a <> b", "(! (=(Int,Int) a b))"},
                        {"p implies q iff r", "(<-> (-> p q) r)"},
                    });
}

TEST(Reader, SectionsComeInAnyOrderAndFormulasAreJoined) {
    {
        // A second declaration of x with the same type is accepted, and x is listed once.
        Read r("VAR x, y : INTEGER\nVAR x : INTEGER\nFORMULA x < y");
        EXPECT_EQ(r.variables(), (std::vector<std::string>{"x", "y"}));
        EXPECT_EQ(r.formula(), "(<(Int,Int) x y)");
    }
    {
        // Two FORMULA sections are joined by a conjunction; text after # is a comment.
        Read r("VAR p, q : BOOLEAN FORMULA p FORMULA q # two sections\n");
        EXPECT_EQ(r.formula(), "(& p q)");
    }
    {
        // TRUE joined with z > 0 leaves only z > 0.
        Read r("FORMULA TRUE\nVAR z : REAL\nFORMULA z > 0");
        EXPECT_EQ(r.formula(), "(>(Real,Real) z 0:I)");
    }
    {
        Read r("VAR p : BOOLEAN");
        // With no FORMULA section the formula is true.
        EXPECT_EQ(r.formula(), "true");
        EXPECT_EQ(r.variables(), (std::vector<std::string>{"p"}));
    }
    {
        // Keywords are accepted in lower case, and sections may be empty.
        Read r("var define formula false");
        EXPECT_EQ(r.formula(), "false");
        EXPECT_TRUE(r.variables().empty());
    }
}

TEST(Reader, VariableDeclarationsOfEveryType) {
    // A quoted name keeps its quotes as part of the name.
    Read r("VAR b : BOOLEAN i : INTEGER r : REAL w : WORD(8) o : OBJECT \"x y\" : INTEGER");
    EXPECT_EQ(r.variables(), (std::vector<std::string>{"b", "i", "r", "w", "o", "\"x y\""}));
    struct Expect {
        const char *name;
        std::uint32_t flags;
        tb_type type;
    };
    // Boolean variables are predicates, numeric and word ones theory variables, objects carry no
    // flag; the word type includes its width.
    for (const Expect &e : {Expect{"b", SIG_PREDICATE, TB_BOOLEAN}, Expect{"i", SIG_THEORY_VAR, TB_INT},
                            Expect{"r", SIG_THEORY_VAR, TB_REAL}, Expect{"w", SIG_THEORY_VAR, TB_WORD | 8},
                            Expect{"o", 0, TB_OBJECT}}) {
        int s = sig_lookup(r.sig, e.name);
        ASSERT_NE(s, 0) << e.name;
        EXPECT_EQ(sig_flags(r.sig, s), e.flags) << e.name;
        EXPECT_EQ(sig_type(r.sig, s), e.type) << e.name;
        EXPECT_EQ(sig_arity(r.sig, s), 0) << e.name;
    }
}

TEST(Reader, FunctionDeclarationsGiveEveryNameTheWholeType) {
    // f is declared twice with the same type, which is accepted.
    Read r("VAR f, g : INTEGER * REAL -> REAL h : OBJECT -> OBJECT\n"
           "VAR f : INTEGER * REAL -> REAL\n"
           "CONST a\nFORMULA f(1, 2) > g(3, 0.5) & h(a) = a");
    // Function symbols are not listed as variables.
    EXPECT_TRUE(r.variables().empty());
    for (const char *name : {"f", "g"}) {
        int s = sig_lookup(r.sig, name);
        EXPECT_EQ(sig_arity(r.sig, s), 2);
        EXPECT_EQ(sig_flags(r.sig, s), SIG_FUNCTION);
        EXPECT_EQ(sig_type(r.sig, s), TB_REAL);
        EXPECT_EQ(sig_arg_type(r.sig, s, 0), TB_INT);
        EXPECT_EQ(sig_arg_type(r.sig, s, 1), TB_REAL);
    }
    // An integer numeral passed for a real argument becomes the real numeral.
    EXPECT_EQ(r.formula(), "(& (=(Object,Object) (h a) a) (>(Real,Real) (f 1:I 2:R) (g 3:I 1/2:R)))");
}

TEST(Reader, ObjectConstantsArePairwiseDistinct) {
    // Equalities between distinct object constants fold to false and an equality of a term with
    // itself to true; one with an object variable stays.
    expect_formulas("CONST a, b\nVAR o : OBJECT\nFORMULA ", {
                                                              {"a = b", "false"},
                                                              {"a = a", "true"},
                                                              {"a != b", "true"},
                                                              {"o = a", "(=(Object,Object) a o)"},
                                                          });
    Read r("CONST a, b");
    EXPECT_TRUE(r.variables().empty());
    EXPECT_EQ(sig_flags(r.sig, sig_lookup(r.sig, "b")), SIG_OBJECT_CONSTANT);
}

TEST(Reader, DefinedNamesStandForTheirBodies) {
    {
        // d & d folds to d, which is replaced by its body; d itself is not a variable.
        Read r("VAR x : INTEGER\nDEFINE d : BOOLEAN := x > 0\nFORMULA d & d");
        EXPECT_EQ(r.formula(), "(>(Int,Int) x 0:I)");
        EXPECT_EQ(r.variables(), (std::vector<std::string>{"x"}));
        EXPECT_EQ(sig_flags(r.sig, sig_lookup(r.sig, "d")), SIG_PREDICATE | SIG_DEFINED);
    }
    {
        // An integer numeral defining a real name is stored as the real numeral.
        Read r("DEFINE r : REAL := 3 half : REAL := 0.5\nVAR y : REAL\nFORMULA y > r & y < half");
        // 3 defining a real name reads as 3:R, and the conjunction's arguments print sorted.
        EXPECT_EQ(r.formula(), "(& (<(Real,Real) y 1/2:R) (>(Real,Real) y 3:R))");
    }
    {
        Read r("CONST a\nDEFINE o : OBJECT := a w : WORD(4) := [TRUE, FALSE, TRUE, TRUE]\n"
               "VAR v : WORD(4)\nFORMULA o = a & v = w");
        EXPECT_EQ(r.formula(),
                  "(=(Word4,Word4) (@Word4<Boolean,Boolean,Boolean,Boolean> true false true true) v)");
    }
}

TEST(Reader, NumbersAndFractions) {
    // Fractions are reduced, decimals become exact rationals, leading zeros are dropped, and
    // arithmetic on numerals folds to one numeral.
    expect_formulas("VAR x : REAL i : INTEGER\nFORMULA ", {
                                                               {"x > FRAC(1, 3)", "(>(Real,Real) x 1/3:R)"},
                                                               {"x > frac(2, 4)", "(>(Real,Real) x 1/2:R)"},
                                                               {"x > FRAC(0, 5)", "(>(Real,Real) x 0:R)"},
                                                               {"x > 1.50", "(>(Real,Real) x 3/2:R)"},
                                                               {"x > 1 / 2", "(>(Real,Real) x 1/2:R)"},
                                                               {"i > 007", "(>(Int,Int) i 7:I)"},
                                                               {"i > 2 * 3 - 1", "(>(Int,Int) i 5:I)"},
                                                           });
}

TEST(Reader, WordsExtractionRotationAndConcatenation) {
    // Rotation amounts are taken modulo the width: 11 is 3 modulo 8, 16 is 0, and the 23-digit
    // amount is 7, since 10^23 is a multiple of 8; two rotations in a row are kept apart.
    expect_formulas("VAR w : WORD(8) v : WORD(4) p : BOOLEAN\nFORMULA ",
                    {
                        {"w[3:0] = v", "(=(Word4,Word4) (@Word8[3,0] w) v)"},
                        {"[p, v] = w[4:0]", "(=(Word5,Word5) (@Word5<Boolean,Word4> p v) (@Word8[4,0] w))"},
                        {"w >> 3 = w << 5", "(=(Word8,Word8) (@Word8<<5 w) (@Word8>>3 w))"},
                        {"w >> 11 = w >> 3", "true"},
                        {"w >> 16 = w", "true"},
                        {"w >> 99999999999999999999999 = w >> 7", "true"},
                        {"w >> 1 >> 2 = w", "(=(Word8,Word8) (@Word8>>2 (@Word8>>1 w)) w)"},
                        {"ITE(p, v, w[7:4]) = v", "(=(Word4,Word4) (ITE(Boolean,Word4,Word4) p v (@Word8[7,4] w)) v)"},
                    });
}

TEST(Reader, IfThenElse) {
    // ITE with a constant condition folds to the chosen branch.
    expect_formulas("VAR p : BOOLEAN a, b : INTEGER\nFORMULA ",
                    {
                        {"ITE(p, a, b) > 0", "(>(Int,Int) (ITE(Boolean,Int,Int) p a b) 0:I)"},
                        {"ite(TRUE, a, b) > 0", "(>(Int,Int) a 0:I)"},
                    });
}

// ---- Errors ----------------------------------------------------------------

TEST(Reader, SyntaxErrorsEndTheRunWithStatus255) {
    // Syntax errors end the run with status 255 and name the line and the token they stopped at;
    // at end of input the token is empty, and a final newline counts toward the line, as in the
    // second and seventh cases.
    const std::vector<Case> cases = {
        {"", "\nError: parse error at line 1 near .\n"},
        {"# only a comment\n", "\nError: parse error at line 2 near .\n"},
        {"VAR a, b : BOOLEAN FORMULA a = !b", "\nError: parse error at line 1 near !.\n"},
        {"VAR p : BOOLEAN FORMULA { p }", "\nError: parse error at line 1 near {.\n"},
        {"VAR x : INTEGER\nFORMULA x^2^3 > 0", "\nError: parse error at line 2 near ^.\n"},
        {"VAR x : WORD(4)\nFORMULA x >> 1 ^ 2 = x", "\nError: parse error at line 2 near ^.\n"},
        {"VAR x : INTEGER\nFORMULA (x > 0\n", "\nError: parse error at line 3 near .\n"},
        {"VAR x INTEGER", "\nError: parse error at line 1 near INTEGER.\n"},
        {"VAR x : INTEGER FORMULA x > -1.", "\nError: unknown character at line 1 near ..\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = read_in_child(c.input);
        EXPECT_EQ(r.exit_code, 255) << c.input;
        EXPECT_EQ(r.err, c.expected) << c.input;
    }
}

// n copies of first joined by sep; n of 1 or less gives first alone.
std::string repeated(const std::string &first, const std::string &sep, int n) {
    std::string s = first;
    for (int i = 1; i < n; ++i) s += sep + first;
    return s;
}

TEST(Reader, DeepInputsStopAtTheStackLimit) {
    std::string names;
    // 4000 names in one declaration fit the parser stack.
    for (int i = 0; i < 4000; ++i) names += (i ? ", v" : "v") + std::to_string(i);
    {
        Read r("VAR " + names + " : INTEGER");
        EXPECT_EQ(drv_variables->count, 4000);
    }
    const std::string overflow = "\nError: parser stack overflow at line 1 near ";
    std::vector<std::string> too_deep;
    std::string more;
    // Each input below nests or chains past the stack: 6000 names, 6000 arguments, 20000
    // parentheses, 20000 NOTs and 20000 right-grouped implications.
    for (int i = 0; i < 6000; ++i) more += (i ? ", v" : "v") + std::to_string(i);
    too_deep.push_back("VAR " + more + " : INTEGER");
    too_deep.push_back("VAR f : INTEGER -> INTEGER FORMULA f(" + repeated("1", ",", 6000) + ") > 0");
    too_deep.push_back("FORMULA " + std::string(20000, '(') + "TRUE" + std::string(20000, ')'));
    too_deep.push_back("FORMULA " + repeated("NOT", " ", 20000) + " TRUE");
    too_deep.push_back("VAR p : BOOLEAN FORMULA " + repeated("p", " -> ", 20000));
    for (const std::string &input : too_deep) {
        ChildResult r = read_in_child(input);
        EXPECT_EQ(r.exit_code, 255) << input.substr(0, 40);
        // Only the start of the message is checked, since the rest depends on the token reached.
        EXPECT_EQ(r.err.rfind(overflow, 0), 0u) << r.err;
    }
}

TEST(Reader, TypeErrorIsReportedAtTheOperatorPosition) {
    // Type errors end the run with status 2: a positioned message from the hook set in Read, then
    // the program's syntax error line, with nothing on standard output.
    ChildResult r = read_in_child("VAR p : BOOLEAN x : INTEGER FORMULA\np & x");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "line 2, column 2: A non-Boolean right-hand argument to '&'\nquennar: Syntax error\n");
    EXPECT_EQ(r.out, "");
}

// Every production that builds through a constructor records its own
// position: the operator, the prefix operator, the name or the keyword. The
// expected position is marked with a backquote in each formula; the
// operands are built before the failing constructor and record positions of
// their own, so a production that records none, or the wrong one, reports
// another place.
TEST(Reader, EveryOperatorReportsItsTypeErrorAtItsOwnPosition) {
    const std::string prefix = "VAR p : BOOLEAN i : INTEGER r : REAL w : WORD(4) o : OBJECT f : INTEGER -> INTEGER\n"
                               "FORMULA\n  ";
    const std::vector<Case> cases = {
        {"p `<-> i + 1", "A non-Boolean right-hand argument to '<->'"},
        {"i + 1 `<-> p", "A non-Boolean left-hand argument to '<->'"},
        {"p\n  `<-> i + 1", "A non-Boolean right-hand argument to '<->'"},
        {"p `-> i + 1", "A non-Boolean right-hand argument to '->'"},
        {"p `| i + 1", "A non-Boolean right-hand argument to '|'"},
        {"p `xor i + 1", "A non-Boolean right-hand argument to 'xor'"},
        {"p `& i + 1", "A non-Boolean right-hand argument to '&'"},
        {"p `nand i + 1", "A non-Boolean right-hand argument to 'nand'"},
        {"`NOT i + 1", "A non-Boolean argument to '!'"},
        {"i `= r + 1", "Illegal argument types 'integer' and 'real' to '='"},
        {"i + 1\n`= r", "Illegal argument types 'integer' and 'real' to '='"},
        {"i `!= r + 1", "Illegal argument types 'integer' and 'real' to '='"},
        {"i `<= r + 1", "Illegal argument types 'integer' and 'real' to '<='"},
        {"i `< r + 1", "Illegal argument types 'integer' and 'real' to '<'"},
        {"i `>= r + 1", "Illegal argument types 'integer' and 'real' to '>='"},
        {"i `> r + 1", "Illegal argument types 'integer' and 'real' to '>'"},
        {"p `+ -i > 0", "'+' cannot be applied to types 'boolean' and 'integer'"},
        {"p `- -i > 0", "'-' cannot be applied to types 'boolean' and 'integer'"},
        {"p `* -i > 0", "'*' cannot be applied to types 'boolean' and 'integer'"},
        {"r `/ (1 - 1) > 0", "Division by zero attempted"},
        {"`-(p & p) = i", "'-' cannot be applied to type 'boolean'"},
        {"(i + 1) `>> 1 = i", "Rotating right on non-word argument"},
        {"(i + 1) `<< 1 = i", "Rotating left on non-word argument"},
        {"p `^ 2 > 0", "'^' cannot be applied to types 'boolean' and 'integer'"},
        {"i + `zz > 0", "Variable/constant 'zz' undeclared"},
        {"i + `f > 0", "'f' is not a variable or constant"},
        {"`f(p & p) > 0", "Argument 1 to f has wrong type 'boolean', expected 'integer'"},
        {"`f(1, 2 + 3) > 0", "Wrong number of arguments to f"},
        {"`i[1:0] = w", "Subarray access on non-word argument"},
        {"`w[4:0] = w", "Accessing bits 4...0 in word of width 4"},
        {"`[i + 1] = w", "Word constructor operator cannot be applied to 'integer' (argument 1)"},
        {"`ITE(i + 1, p, p)", "First argument to ITE is not Boolean"},
        {"`ITE(p, p, i + 1)", "Types of then ('boolean') and else ('integer') arguments to ITE do not match"},
        {"p & `FRAC(1, 0) > r", "Division by zero attempted"},
    };
    for (const Case &c : cases) {
        const std::size_t mark = c.input.find('`');
        ASSERT_NE(mark, std::string::npos) << c.input;
        // The backquote is removed from the text that is read; the text before it gives the
        // expected position.
        const std::string text = prefix + c.input.substr(0, mark) + c.input.substr(mark + 1);
        const std::string before = prefix + c.input.substr(0, mark);
        // Worked example: for 'p `<-> i + 1' the text before the mark ends in the line '  p ', so
        // the line is 3 (two newlines, plus one) and the column is 4, the characters after the
        // last newline.
        const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        const int column = static_cast<int>(before.size() - before.rfind('\n') - 1);
        ChildResult r = read_in_child(text);
        EXPECT_EQ(r.exit_code, 2) << c.input;
        EXPECT_EQ(r.err, "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + c.expected +
                             "\nquennar: Syntax error\n")
            << c.input;
    }
}

// The first FORMULA section must be Boolean; a later one is the right-hand
// argument of the conjunction that joins it, and fails as that argument, at
// the position of its formula.
TEST(Reader, ANonBooleanLaterSectionIsTheConjunctionsError) {
    // Column 24 is the x after 'FORMULA ' in the first case; in the second, column 37 is the start
    // of x + 1, not its operator, since the whole later formula is the failing argument.
    const std::vector<Case> cases = {
        {"VAR x : INTEGER FORMULA x", "line 1, column 24: The formula of a FORMULA section is not Boolean\n"},
        {"VAR x : INTEGER FORMULA TRUE FORMULA x + 1",
         "line 1, column 37: A non-Boolean right-hand argument to '&'\n"},
        {"VAR p : BOOLEAN x : INTEGER FORMULA p\nFORMULA (p & p) <-> p FORMULA\n  x * 2",
         "line 3, column 2: A non-Boolean right-hand argument to '&'\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = read_in_child(c.input);
        EXPECT_EQ(r.exit_code, 2) << c.input;
        EXPECT_EQ(r.err, c.expected + "quennar: Syntax error\n") << c.input;
    }
}

// A NUL byte inside a quoted name would cut the name short, so that two
// names differing after it read as one: "a<NUL>x" & !"a<NUL>y" would be
// unsatisfiable. It is an unknown character, on its line.
TEST(Reader, ANulInsideAQuotedNameIsAnUnknownCharacter) {
    using namespace std::string_literals;
    // Both cases end as syntax errors with status 255 and an empty token; the second shows the
    // line of the NUL is the one reported.
    const std::vector<Case> cases = {
        {"VAR \"a\0x\", \"a\0y\" : BOOLEAN FORMULA \"a\0x\" & !\"a\0y\""s,
         "\nError: unknown character at line 1 near .\n"},
        {"VAR p : BOOLEAN\nFORMULA p &\n \"\0\""s, "\nError: unknown character at line 3 near .\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = read_in_child(c.input);
        EXPECT_EQ(r.exit_code, 255) << c.input;
        EXPECT_EQ(r.err, c.expected) << c.input;
        EXPECT_EQ(r.out, "") << c.input;
    }
}

TEST(Reader, DeclarationAndDefinitionErrorsArePositioned) {
    // Each position is that of the construct at fault; for 'CONST a, a' it is column 0, where
    // CONST begins.
    const std::vector<Case> cases = {
        {"FORMULA x > 0", "line 1, column 8: Variable/constant 'x' undeclared\n"},
        {"VAR f : INTEGER -> INTEGER FORMULA f > 0", "line 1, column 35: 'f' is not a variable or constant\n"},
        {"VAR p : INTEGER -> BOOLEAN", "line 1, column 6: Booleans are not allowed as function return types\n"},
        {"VAR f : REAL * BOOLEAN -> INTEGER",
         "line 1, column 6: Booleans are not allowed as arguments for predicates and functions\n"},
        {"CONST a, a", "line 1, column 0: 'a' declared twice\n"},
        {"VAR a : OBJECT CONST a", "line 1, column 15: 'a' declared twice\n"},
        {"VAR x : INTEGER DEFINE x : INTEGER := 1", "line 1, column 25: Defined symbol 'x' is already declared\n"},
        {"VAR x : INTEGER DEFINE r : REAL := x", "line 1, column 25: Type mismatch in definition of symbol 'r'\n"},
        {"VAR w : WORD(8) DEFINE v : WORD(4) := w", "line 1, column 25: Type mismatch in definition of symbol 'v'\n"},
        {"DEFINE i : INTEGER := 1.5", "line 1, column 9: Type mismatch in definition of symbol 'i'\n"},
        {"DEFINE d : REAL := 1\nFORMULA d > 0\nDEFINE d : REAL := 2",
         "line 3, column 9: Defined symbol 'd' is already declared\n"},
        {"VAR x : REAL FORMULA x > 1 / 0", "line 1, column 27: Division by zero attempted\n"},
        {"VAR x : REAL FORMULA x > 1 / FRAC(0, 3)", "line 1, column 27: Division by zero attempted\n"},
        {"VAR x : REAL FORMULA x > FRAC(1, 00)", "line 1, column 25: Division by zero attempted\n"},
        {"VAR w : WORD(0)", "line 1, column 8: Word width 0 is out of range (1 to 65535)\n"},
        {"VAR w : WORD(65536)", "line 1, column 8: Word width 65536 is out of range (1 to 65535)\n"},
        {"VAR w : WORD(8) FORMULA w[8:0] = w", "line 1, column 24: Accessing bits 8...0 in word of width 8\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = read_in_child(c.input);
        EXPECT_EQ(r.exit_code, 2) << c.input;
        EXPECT_EQ(r.err, c.expected + "quennar: Syntax error\n") << c.input;
    }
    // Absurd numbers are refused, never wrapped into range.
    for (const char *input : {"VAR w : WORD(99999999999999999999999)", "VAR w : WORD(4294967304)",
                              "VAR w : WORD(8) FORMULA w[4294967299:0] = w"}) {
        // Only the status and the trailing line are checked here, not the wording of the error.
        ChildResult r = read_in_child(input);
        EXPECT_EQ(r.exit_code, 2) << input;
        EXPECT_NE(r.err.find("quennar: Syntax error\n"), std::string::npos) << input;
    }
}

TEST(Reader, RedeclarationWithAnotherTypeIsInconsistent) {
    // A redeclaration with another type ends the run with status 2; the message has no position,
    // shows both type codes as numbers, and names the differing argument, counted from one.
    const std::vector<Case> cases = {
        {"VAR x : INTEGER\nVAR x : REAL", "quennar: Symbol x has inconsistent type (was 131072, now 262144).\n"},
        {"VAR f : INTEGER -> REAL\nVAR f : REAL -> REAL",
         "quennar: Symbol f has inconsistent type of argument 1 (was 131072, now 262144).\n"},
        {"VAR f : INTEGER * WORD(8) -> REAL\nVAR f : INTEGER * WORD(4) -> REAL",
         "quennar: Symbol f has inconsistent type of argument 2 (was 524296, now 524292).\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = read_in_child(c.input);
        EXPECT_EQ(r.exit_code, 2) << c.input;
        EXPECT_EQ(r.err, c.expected) << c.input;
    }
}

// ---- The sample inputs -------------------------------------------------------

TEST(Reader, EverySampleIsReadAndStatesItsVerdict) {
    // Every file in QN_EXAMPLES_DIR whose name ends in .qn is taken as a sample.
    DIR *dir = opendir(QN_EXAMPLES_DIR);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> files;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".qn") == 0) files.push_back(name);
    }
    closedir(dir);
    // Sorted so the samples, and any failures, come in a fixed order.
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 4u);
    for (const std::string &name : files) {
        std::ifstream in(std::string(QN_EXAMPLES_DIR) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        // The first line must state the expected verdict, optionally followed by ' with ' and more
        // text.
        const std::string first = s.substr(0, s.find('\n'));
        EXPECT_TRUE(std::regex_match(first, std::regex("# expected: (sat|unsat)( with [^ ].*)?")))
            << name << ": " << first;
        // Each sample is read in a child and must finish with status 0 and nothing on standard
        // error.
        ChildResult r = read_in_child(s);
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
    }
}

}  // namespace
