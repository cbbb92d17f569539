// The input-language scanner: tokens, longest match, keywords, positions,
// and the "unknown character" errors.
#include "frontend/input_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "../support/child.h"
#include "frontend_fixture.h"
#include "input_grammar.hpp"
#include "util/msg.h"

namespace {

struct Token {
    int code;
    std::string text;  // the token value for identifiers and numerals, else ""
    int line;
    int column;
    bool operator==(const Token &o) const {
        return code == o.code && text == o.text && line == o.line && column == o.column;
    }
};

std::ostream &operator<<(std::ostream &os, const Token &t) {
    return os << "{" << t.code << " '" << t.text << "' " << t.line << ":" << t.column << "}";
}

// Restarts the scanner on the stream and calls pb_lex until it returns 0, recording each code with
// the start position taken from pb_token_location. When pb_token_value is set, its text is copied,
// the buffer freed and the pointer reset to null, so a later token that sets no value is not read
// from freed memory.
std::vector<Token> scan(const std::string &text) {
    std::FILE *f = input_of(text);
    pb_restart(f);
    std::vector<Token> tokens;
    while (int code = pb_lex()) {
        Token t{code, "", pb_token_location.first_line, pb_token_location.first_column};
        if (pb_token_value) {
            t.text = pb_token_value;
            std::free(pb_token_value);
            pb_token_value = nullptr;
        }
        tokens.push_back(t);
    }
    // The stream is closed only after the loop, because the scanner reads from it until it returns
    // 0.
    std::fclose(f);
    return tokens;
}

// Keeps only the token codes, for tests where text and positions do not matter.
std::vector<int> codes(const std::string &text) {
    std::vector<int> out;
    for (const Token &t : scan(text)) out.push_back(t.code);
    return out;
}

TEST(Scanner, LongestMatchSplitsOperatorsAndNumerals) {
    struct Case {
        const char *input;
        std::vector<Token> tokens;
    };
    // The scanner takes the longest match. "<->" is one IFF, while "x<-y" gives LT then MINUS.
    // "<<<" gives ROTL at column 0 and LT at column 2. "-3" is MINUS then INTNUM, so a sign never
    // belongs to a numeral. Dots and underscores continue an identifier. A quoted name keeps its
    // quotes and may hold '#'.
    const Case cases[] = {
        {"x<-y", {{PB_IDENT, "x", 1, 0}, {PB_LT, "", 1, 1}, {PB_MINUS, "", 1, 2}, {PB_IDENT, "y", 1, 3}}},
        {"a<->b", {{PB_IDENT, "a", 1, 0}, {PB_IFF, "", 1, 1}, {PB_IDENT, "b", 1, 4}}},
        {"1.5", {{PB_DECNUM, "1.5", 1, 0}}},
        {"12.250", {{PB_DECNUM, "12.250", 1, 0}}},
        {"9a", {{PB_INTNUM, "9", 1, 0}, {PB_IDENT, "a", 1, 1}}},
        {"a.b.c", {{PB_IDENT, "a.b.c", 1, 0}}},
        {"x_1.2", {{PB_IDENT, "x_1.2", 1, 0}}},
        {"_x", {{PB_IDENT, "_x", 1, 0}}},
        {"\"x y\"", {{PB_IDENT, "\"x y\"", 1, 0}}},
        {"\"\"", {{PB_IDENT, "\"\"", 1, 0}}},
        {"\"a#b\" c", {{PB_IDENT, "\"a#b\"", 1, 0}, {PB_IDENT, "c", 1, 6}}},
        {"-3", {{PB_MINUS, "", 1, 0}, {PB_INTNUM, "3", 1, 1}}},
        {"w>>2<<1", {{PB_IDENT, "w", 1, 0}, {PB_ROTR, "", 1, 1}, {PB_INTNUM, "2", 1, 3},
                     {PB_ROTL, "", 1, 4}, {PB_INTNUM, "1", 1, 6}}},
        {"<<<", {{PB_ROTL, "", 1, 0}, {PB_LT, "", 1, 2}}},
        {"", {}},
        {" \t\n# only a comment\n", {}},
    };
    // The input is attached to each failure because every case runs even after one fails.
    for (const Case &c : cases) EXPECT_EQ(scan(c.input), c.tokens) << "input: " << c.input;
}

TEST(Scanner, KeywordsOnlyInAllCapitalsOrAllLowerCase) {
    // Each keyword is listed in both accepted spellings, and both must give the same code.
    EXPECT_EQ(codes("VAR var DEFINE define CONST const FORMULA formula INTEGER integer WORD word "
                    "BOOLEAN boolean REAL real OBJECT object ITE ite FRAC frac"),
              (std::vector<int>{PB_VAR, PB_VAR, PB_DEFINE, PB_DEFINE, PB_CONST, PB_CONST, PB_FORMULA,
                                PB_FORMULA, PB_INTEGER, PB_INTEGER, PB_WORD, PB_WORD, PB_BOOLEAN,
                                PB_BOOLEAN, PB_REAL, PB_REAL, PB_OBJECT, PB_OBJECT, PB_ITE, PB_ITE,
                                PB_FRAC, PB_FRAC}));
    // Mixed case, and a keyword followed by identifier characters, are identifiers.
    for (const char *name : {"Var", "rEAL", "True", "VAR1", "true_", "variable", "ANDx", "not.a"}) {
        // Each name must come back as one identifier at 1:0 with its full text. So "VAR1" is not
        // split into VAR and 1, and "not.a" is not split at the dot.
        std::vector<Token> tokens = scan(name);
        ASSERT_EQ(tokens.size(), 1u) << name;
        EXPECT_EQ(tokens[0], (Token{PB_IDENT, name, 1, 0}));
    }
}

TEST(Scanner, OperatorSpellings) {
    // Word and symbol spellings share a code. For example, both "<>" and "!=" give NE, and "->",
    // "IMPLIES" and "implies" all give IMPLIES.
    EXPECT_EQ(codes(":= <= >= != <> -> IMPLIES implies <-> IFF iff & AND and | OR or ! NOT not "
                    "XOR xor NAND nand TRUE true FALSE false = >> << < > + - * / ^"),
              (std::vector<int>{PB_ASSIGN, PB_LE, PB_GE, PB_NE, PB_NE, PB_IMPLIES, PB_IMPLIES,
                                PB_IMPLIES, PB_IFF, PB_IFF, PB_IFF, PB_AND, PB_AND, PB_AND, PB_OR, PB_OR,
                                PB_OR, PB_NOT, PB_NOT, PB_NOT, PB_XOR, PB_XOR, PB_NAND, PB_NAND, PB_TRUE,
                                PB_TRUE, PB_FALSE, PB_FALSE, PB_EQ, PB_ROTR, PB_ROTL, PB_LT, PB_GT,
                                PB_PLUS, PB_MINUS, PB_TIMES, PB_DIV, PB_POW}));
    // Single-character punctuation comes back as the character's own value rather than a named
    // token code.
    EXPECT_EQ(codes("( ) , : [ ] { }"), (std::vector<int>{'(', ')', ',', ':', '[', ']', '{', '}'}));
}

TEST(Scanner, PositionsCountLinesFromOneAndColumnsFromZero) {
    EXPECT_EQ(scan("VAR x\n\tFORMULA  y # note\nz\n\n  w"),
              (std::vector<Token>{{PB_VAR, "", 1, 0},
                                  {PB_IDENT, "x", 1, 4},
                                  {PB_FORMULA, "", 2, 1},
                                  {PB_IDENT, "y", 2, 10},
                                  {PB_IDENT, "z", 3, 0},
                                  {PB_IDENT, "w", 5, 2}}));
}

TEST(Scanner, RestartReadsTheNewStreamFromLineOne) {
    // Only the first token of "a\nb c" is read before the stream is dropped. The next scan must
    // still give d at 1:0, with no leftover b or c and no carried-over line count.
    std::FILE *f = input_of("a\nb c");
    pb_restart(f);
    ASSERT_EQ(pb_lex(), PB_IDENT);
    // pb_lex left the value set, so it is freed and nulled here as scan does.
    std::free(pb_token_value);
    pb_token_value = nullptr;
    std::fclose(f);
    EXPECT_EQ(scan("d"), (std::vector<Token>{{PB_IDENT, "d", 1, 0}}));
}

TEST(Scanner, ErrorPositionIsRecordedAndPrinted) {
    std::FILE *f = input_of("");
    pb_restart(f);
    std::string printed = printed_text([](std::FILE *out) {
        // Before any error position is set, both numbers print as -1. After
        // pb_set_error_position({2, 2}) that pair is printed. Both prints go to one captured
        // stream, so the expected text is their concatenation.
        pb_print_position(out);
        pb_set_error_position({2, 2});
        pb_print_position(out);
    });
    EXPECT_EQ(printed, "line -1, column -1: line 2, column 2: ");
    std::fclose(f);
}

// Scans the whole input in a child; the scan must end with an unknown character.
ChildResult scan_in_child(const std::string &text) {
    // The unknown-character error ends the process, so the scan runs in a child whose exit status,
    // stderr and stdout come back in the result.
    return run_in_child([&] { scan(text); });
}

// Every case must exit with status 255, print nothing on stdout and report on stderr the line and
// the character where scanning failed. "1." fails at the dot, as does ".5". A carriage return, a
// final comment without its newline and an open or newline-broken quoted name fail at their first
// character. A NUL shows as nothing between "near " and the period.
TEST(Scanner, UnknownCharactersEndTheRunWithStatus255) {
    struct Case {
        std::string input;
        std::string err;
    };
    const Case cases[] = {
        {"x 1. y", "\nError: unknown character at line 1 near ..\n"},
        {"x\n.5", "\nError: unknown character at line 2 near ..\n"},
        {"VAR x : INTEGER\r\nFORMULA", "\nError: unknown character at line 1 near \r.\n"},
        {"x\n# a last comment without its newline", "\nError: unknown character at line 2 near #.\n"},
        {"\"open name", "\nError: unknown character at line 1 near \".\n"},
        {"\"broken\nname\"", "\nError: unknown character at line 1 near \".\n"},
        {"a $", "\nError: unknown character at line 1 near $.\n"},
        {"a ; b", "\nError: unknown character at line 1 near ;.\n"},
        {"x ~y", "\nError: unknown character at line 1 near ~.\n"},
        // A UTF-8 character is shown whole; a byte of no valid sequence alone.
        {"\xC3\xA9", "\nError: unknown character at line 1 near \xC3\xA9.\n"},
        {"a \xC3\xA9x", "\nError: unknown character at line 1 near \xC3\xA9.\n"},
        {"\xE2\x82\xAC", "\nError: unknown character at line 1 near \xE2\x82\xAC.\n"},
        {"\xF0\x9F\x98\x80", "\nError: unknown character at line 1 near \xF0\x9F\x98\x80.\n"},
        {"\xF4\x8F\xBF\xBF", "\nError: unknown character at line 1 near \xF4\x8F\xBF\xBF.\n"},
        {"\xE9 x", "\nError: unknown character at line 1 near \xE9.\n"},
        {"\xA9", "\nError: unknown character at line 1 near \xA9.\n"},
        {"x\n\xE2\x82", "\nError: unknown character at line 2 near \xE2.\n"},
        {"\xE2\x82x", "\nError: unknown character at line 1 near \xE2.\n"},
        {"\xC0\xAF", "\nError: unknown character at line 1 near \xC0.\n"},          // overlong
        {"\xED\xA0\x80", "\nError: unknown character at line 1 near \xED.\n"},      // a surrogate
        {"\xF4\x90\x80\x80", "\nError: unknown character at line 1 near \xF4.\n"},  // above U+10FFFF
        {"\f", "\nError: unknown character at line 1 near \f.\n"},
        {std::string("a\0b", 3), std::string("\nError: unknown character at line 1 near .\n")},
        // A NUL inside a quoted name would cut the name short.
        {std::string("\"a\0x\"", 5), "\nError: unknown character at line 1 near .\n"},
        {std::string("x\n\n\"ab \0", 8), "\nError: unknown character at line 3 near .\n"},
    };
    for (const Case &c : cases) {
        // Each case gets its own child, so one failing scan does not stop the others.
        ChildResult r = scan_in_child(c.input);
        EXPECT_EQ(r.exit_code, 255) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
        EXPECT_EQ(r.out, "") << c.input;
    }
}

// The scanner rescans a token after every read that happens inside it, so
// the reads must grow with the token for a long one to cost time linear in
// its length (with fixed reads, 2 M characters take about 3 s each).
TEST(Scanner, LongTokensAreScannedInLinearTime) {
    // n is 2u << 20, that is 2,097,152 characters per long token.
    const std::size_t n = 2u << 20;
    // Each long token kind appears once: an identifier of n 'a's, an integer of n sevens, a
    // comment of n characters, a quoted name of n spaces and a decimal "1." followed by n fives,
    // then a short z.
    const std::string text = std::string(n, 'a') + " " + std::string(n, '7') + "\n#" + std::string(n, 'c') +
                             "\n\"" + std::string(n, ' ') + "\" 1." + std::string(n, '5') + " z";
    ChildResult r = run_in_child([&] {
        // The 6-second CPU limit is set inside the child, so hitting it ends only the child and
        // shows up as a non-zero exit code.
        rlimit cpu = {6, 6};
        setrlimit(RLIMIT_CPU, &cpu);
        // Only the code, text length and position are printed, which keeps the captured output
        // small.
        for (const Token &t : scan(text))
            std::printf("%d %zu %d %d\n", t.code, t.text.size(), t.line, t.column);
    });
    EXPECT_EQ(r.exit_code, 0) << "killed by the time limit or failed: " << r.err;
    // Worked trace: the quoted name is n+2 long with its quotes and spans columns 0 to n+1. After
    // a space, the decimal starts at column n+3 and is n+2 long. After one more space, z is at
    // (n+3)+(n+2)+1 = 2n+6. The integer starts at n+1, after the identifier and a space.
    const std::string columns_after = std::to_string(n + 3);
    EXPECT_EQ(r.out, std::to_string(PB_IDENT) + " " + std::to_string(n) + " 1 0\n" +
                         std::to_string(PB_INTNUM) + " " + std::to_string(n) + " 1 " + std::to_string(n + 1) + "\n" +
                         std::to_string(PB_IDENT) + " " + std::to_string(n + 2) + " 3 0\n" +
                         std::to_string(PB_DECNUM) + " " + std::to_string(n + 2) + " 3 " + columns_after + "\n" +
                         std::to_string(PB_IDENT) + " 1 3 " + std::to_string(2 * n + 6) + "\n");
}

TEST(Scanner, EndOfInputHasEmptyTokenText) {
    std::FILE *f = input_of("x\n");
    pb_restart(f);
    ASSERT_EQ(pb_lex(), PB_IDENT);
    EXPECT_STREQ(pb_token_text(), "x");
    std::free(pb_token_value);
    pb_token_value = nullptr;
    // Once the input ends, pb_lex returns 0 and pb_token_text no longer holds "x" but the empty
    // string.
    EXPECT_EQ(pb_lex(), 0);
    EXPECT_STREQ(pb_token_text(), "");
    std::fclose(f);
}

TEST(Scanner, ReadErrorEndsTheRunInsteadOfEndingTheInput) {
    ChildResult r = run_in_child([] {
        // msg_program sets the prefix of both expected error lines.
        msg_program = "quennar";
        // Opening "/" as a stream can succeed while reading it fails. The scanner must then exit
        // with status 1 instead of returning end of input.
        std::FILE *dir = std::fopen("/", "r");
        // The distinct status 99 separates a failed fopen from the scanner's own exit code.
        if (!dir) std::_Exit(99);
        pb_restart(dir);
        pb_lex();
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "quennar: Error reading the input\nquennar: Is a directory\n");
}

}  // namespace
