// The readable, raw and atom printers, the node listing and the Graphviz dump.
#include "fixture.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A reader of the DOT language subset the dump may use: one digraph of node
// and edge statements with attribute lists; identifiers bare or quoted (with
// \" and \\ escapes). Anything outside the grammar fails the parse, so an
// unescaped quote in a label shows up as an error.
struct DotGraph {
    // Node name to its label attribute, "" when a node has none.
    std::map<std::string, std::string> labels;                   // node -> label
    // One entry per edge statement; duplicates are kept so the test can count them.
    std::vector<std::tuple<std::string, std::string, std::string>> edges;  // from, to, label
};

// Recursive-descent reader over the dump text; every error is thrown as a string and turned into a
// false return by parse.
class DotReader {
  public:
    // Keeps a reference, so the text must outlive the reader; the test uses it within one
    // expression.
    explicit DotReader(const std::string &text) : text_(text) {}

    // Accepts "digraph" name "{" statements "}" followed only by whitespace; the graph name is
    // read but not used.
    bool parse(DotGraph &g, std::string &error) {
        try {
            expect_id("digraph");
            std::string name = id();
            expect("{");
            while (peek() != "}") statement(g);
            expect("}");
            skip_space();
            if (pos_ != text_.size()) fail("text after the graph");
            (void)name;
            return true;
        } catch (const std::string &e) {
            error = e;
            return false;
        }
    }

  private:
    const std::string &text_;
    size_t pos_ = 0;

    [[noreturn]] void fail(const std::string &why) {
        throw why + " at offset " + std::to_string(pos_);
    }
    void skip_space() {
        while (pos_ < text_.size() && std::isspace((unsigned char)text_[pos_])) ++pos_;
    }
    // The next token without consuming it ("" at the end).
    std::string peek() {
        // Lookahead runs the tokenizer and rewinds pos_, so a bad token can still throw here.
        size_t saved = pos_;
        std::string t = token();
        pos_ = saved;
        return t;
    }
    std::string token() {
        skip_space();
        if (pos_ >= text_.size()) return "";
        char c = text_[pos_];
        // Single-character punctuation is its own token.
        if (std::strchr("{}[];,=", c)) {
            ++pos_;
            return std::string(1, c);
        }
        // Checked before bare identifiers, so "->" never lexes as an identifier starting with '-'.
        if (text_.compare(pos_, 2, "->") == 0) {
            pos_ += 2;
            return "->";
        }
        if (c == '"') {
            std::string value = "\"";
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"') {
                if (text_[pos_] == '\\' && pos_ + 1 < text_.size() &&
                    (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '\\'))
                    ++pos_;
                value += text_[pos_++];
            }
            // Reaching the end without a closing quote is an error, so a label broken by a raw
            // quote fails the parse.
            if (pos_ >= text_.size()) fail("unterminated string");
            ++pos_;
            return value;
        }
        // A bare identifier is letters, digits, '_' and '.', with '-' allowed only as the first
        // character, so -1 is one token.
        if (std::isalnum((unsigned char)c) || c == '_' || c == '.' || c == '-') {
            size_t start = pos_;
            while (pos_ < text_.size() &&
                   (std::isalnum((unsigned char)text_[pos_]) || text_[pos_] == '_' ||
                    text_[pos_] == '.' || (text_[pos_] == '-' && pos_ == start)))
                ++pos_;
            return text_.substr(start, pos_ - start);
        }
        fail(std::string("unexpected character '") + c + "'");
    }
    void expect(const std::string &t) {
        std::string got = token();
        if (got != t) fail("expected " + t + ", got " + got);
    }
    void expect_id(const std::string &t) {
        if (id() != t) fail("expected " + t);
    }
    // An identifier's value (quotes removed).
    std::string id() {
        std::string t = token();
        // Punctuation, "->" or the end of input where an identifier belongs fails.
        if (t.empty() || std::strchr("{}[];,=", t[0]) || t == "->") fail("expected an identifier");
        // Strips the quote marker left by token(): the token "\"ab" yields ab.
        return t[0] == '"' ? t.substr(1) : t;
    }
    // An optional bracketed list of key = value pairs, each optionally followed by ',' or ';'.
    std::map<std::string, std::string> attributes() {
        std::map<std::string, std::string> attrs;
        if (peek() != "[") return attrs;
        expect("[");
        while (peek() != "]") {
            std::string key = id();
            expect("=");
            attrs[key] = id();
            if (peek() == "," || peek() == ";") token();
        }
        expect("]");
        return attrs;
    }
    // A statement is either an edge "from -> to [attrs]" or a node "id [attrs]"; a second node
    // statement for the same id fails.
    void statement(DotGraph &g) {
        std::string from = id();
        if (peek() == "->") {
            token();
            std::string to = id();
            auto attrs = attributes();
            // operator[] yields "" when the edge has no label.
            g.edges.emplace_back(from, to, attrs["label"]);
        } else {
            auto attrs = attributes();
            if (g.labels.count(from)) fail("node " + from + " listed twice");
            g.labels[from] = attrs["label"];
        }
        if (peek() == ";") token();
    }
};

}  // namespace

// The readable form uses infix with blanks and bare operator names, the raw form the typed symbol
// names; each printer returns the number of characters it wrote, checked against the text.
TEST_F(TermsTest, ReadableAndRawForms) {
    int f = sig_declare(sig, "f", 2, SIG_FUNCTION, TB_OBJECT);
    tb_term *fab = tb_mk_app(bank, "f", reversed({a, b}));
    tb_term *xy = tb_mk_add(bank, x, y);
    tb_term *third = num("1/3");
    tb_term *ite = tb_mk_ite(bank, p, xy, tb_mk_neg(bank, x));
    tb_term *bool_ite = tb_mk_ite(bank, p, q, tb_mk_not(bank, q));
    struct Case {
        tb_term *t;
        const char *readable;
        const char *raw;
    } cases[] = {
        {xy, "(x + y)", "(x+(Int,Int)y)"},
        {tb_mk_and(bank, p, q), "(p & q)", "(p&q)"},
        {ite, "ITE(p,(x + y),-(x))", "ITE(Boolean,Int,Int)(p,(x+(Int,Int)y),-(Int)(x))"},
        {bool_ite, "ITE(p,q,!(q))", "ITE(Boolean,Boolean,Boolean)(p,q,!(q))"},
        {fab, "f(a,b)", "f(a,b)"},
        {third, "0.333333", "0.333333"},
        {num("12"), "12", "12"},
        {tb_mk_mul(bank, r, third), "(r * 0.333333)", "(r*(Real,Real)0.333333)"},
        {tb_mk_extract(bank, w8, 3, 0), "@Word8[3,0](w8)", "@Word8[3,0](w8)"},
        {tb_mk_fresh_object(bank), "fresh_object_1_0", "fresh_object_1_0"},
        {tb_mk_true(bank), "true", "true"},
    };
    for (const Case &c : cases) {
        int count = 0;
        EXPECT_EQ(text(tb_print_term, c.t, &count), c.readable);
        EXPECT_EQ(count, (int)std::strlen(c.readable)) << c.readable;
        EXPECT_EQ(text(tb_print_term_raw, c.t, &count), c.raw);
        EXPECT_EQ(count, (int)std::strlen(c.raw)) << c.raw;
    }
    (void)f;

    // A nullary term of an infix symbol (the equality solver declares
    // relation names as constants of its own signature) prints as a name.
    signature *other_sig = sig_new();
    // Only the printed lengths matter here, so output goes to /dev/null.
    int le = sig_declare(other_sig, "<=(Real,Real)", 0, 0xF1, 0);
    tb_term *node = tb_new_term(le, 0, 0);
    FILE *sink = std::fopen("/dev/null", "w");
    EXPECT_EQ(tb_print_term(sink, other_sig, node), 2);       // "<="
    EXPECT_EQ(tb_print_term_raw(sink, other_sig, node), 13);  // "<=(Real,Real)"
    EXPECT_EQ(tb_print_atom(sink, other_sig, node), 13);
    std::fclose(sink);
    // The node was made with tb_new_term and never interned in a bank, so it is freed directly,
    // before its signature.
    tb_free_term(node);
    sig_free(other_sig);
}

// Non-word =, < and <= print without parentheses or type suffix, while >=, >, != and word equality
// keep the raw typed form; terms that are not relations print as they are.
TEST_F(TermsTest, AtomForm) {
    tb_term *one = num("1");
    struct Case {
        tb_term *t;
        const char *atom;
    } cases[] = {
        {tb_mk_ge(bank, x, y), "(x>=(Int,Int)y)"},
        {tb_mk_gt(bank, r, s), "(r>(Real,Real)s)"},
        {tb_mk_eq(bank, o1, o2), "o1=o2"},
        {tb_mk_lt(bank, x, y), "x<y"},
        {tb_mk_le(bank, r, one), "r<=1"},
        {tb_mk_eq(bank, x, tb_mk_add(bank, y, one)), "x=(y+(Int,Int)1)"},
        {tb_mk_eq(bank, w8, v8), "(w8=(Word8,Word8)v8)"},
        {tb_mk_relation(bank, "!=", x, y), "(x!=(Int,Int)y)"},
        {p, "p"},
        {one, "1"},
    };
    for (const Case &c : cases) {
        int count = 0;
        EXPECT_EQ(text(tb_print_atom, c.t, &count), c.atom);
        EXPECT_EQ(count, (int)std::strlen(c.atom));
    }
}

// Each listing line is "# ", the id right-aligned in five columns, ": ", the raw form padded to 40
// columns, then the rule text; "(x+(Int,Int)y)" is 14 characters, so 26 blanks follow it.
TEST_F(TermsTest, NodeListingPadsTheRawFormTo40Columns) {
    tb_term *xy = tb_mk_add(bank, x, y);
    std::string listing = printed_text([&](FILE *out) { tb_print_nodes(out, bank, 0); });
    std::string line = "# " + std::string(5 - std::to_string(xy->id).size(), ' ') +
                       std::to_string(xy->id) + ": (x+(Int,Int)y)" + std::string(40 - 14, ' ') +
                       "not a rule\n";
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
    // p was declared first and has id 1, so the listing starts with "#     1: p".
    EXPECT_EQ(listing.rfind("#     1: p", 0), 0u);
}

namespace {

std::string dot_text(const signature *sig, const tb_term *root) {
    return printed_text([&](FILE *out) { tb_write_dot(out, sig, root); });
}

}  // namespace

// A numeral is a single node named "n" plus its id, labelled with its value.
TEST_F(TermsTest, GraphvizDumpOfANumeral) {
    tb_term *half = num("0.5");
    EXPECT_EQ(dot_text(sig, half),
              "digraph term {\nn" + std::to_string(half->id) + " [label=\"0.5\"];\n}\n");
}

TEST_F(TermsTest, GraphvizDumpIsValidDotWithOneNodePerSubterm) {
    // A quoted identifier keeps its quotes; this one also holds blanks and a
    // backslash, which must not break out of the label.
    tb_term *quoted = tb_declare_int(bank, "\"odd name \\ here\"");
    // xx is used in both sum and the <= relation, so it must appear as one node.
    tb_term *xx = tb_mk_add(bank, x, x);
    tb_term *sum = tb_mk_add(bank, xx, quoted);
    tb_term *root = tb_mk_and(bank, tb_mk_lt(bank, sum, num("3")), tb_mk_le(bank, xx, y));

    std::string text = dot_text(sig, root);
    DotGraph g;
    std::string error;
    ASSERT_TRUE(DotReader(text).parse(g, error)) << error << "\n" << text;

    auto node = [](const tb_term *t) { return "n" + std::to_string(t->id); };
    // Distinct subterms: root, <, <=, sum, xx, x, quoted, 3, y.
    EXPECT_EQ(g.labels.size(), 9u);
    EXPECT_EQ(g.labels[node(quoted)], "\"odd name \\ here\"");
    EXPECT_EQ(g.labels[node(xx)], "+(Int,Int)");
    EXPECT_EQ(g.labels[node(root)], "&");
    EXPECT_EQ(g.labels[node(num("3"))], "3");
    // Edges are labelled with the argument index; turning the list into a set detects a repeated
    // edge.
    std::set<std::tuple<std::string, std::string, std::string>> edges(g.edges.begin(), g.edges.end());
    EXPECT_EQ(edges.size(), g.edges.size());  // each argument position once
    EXPECT_TRUE(edges.count({node(xx), node(x), "0"}));
    EXPECT_TRUE(edges.count({node(xx), node(x), "1"}));
    // Ten edges, two for each of the five binary terms: &, <, <=, sum and xx.
    EXPECT_EQ(g.edges.size(), 10u);
    // No edge may point at a node without its own node statement.
    for (const auto &e : g.edges) {
        EXPECT_TRUE(g.labels.count(std::get<0>(e)));
        EXPECT_TRUE(g.labels.count(std::get<1>(e)));
    }
    // The same term dumps to the same text (names do not depend on addresses).
    EXPECT_EQ(dot_text(sig, root), text);

    // When Graphviz is installed, it must accept the file as well.
    if (access("/usr/bin/dot", X_OK) == 0) {
        // mkstemp replaces the X's with a unique name and opens the file, which then holds the
        // dump for Graphviz to check.
        char path[] = "/tmp/terms_dot_XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
        close(fd);
        std::string command = std::string("/usr/bin/dot -Tcanon -o /dev/null ") + path;
        // Graphviz must read the file and render it in canon format with exit status 0; its output
        // is discarded.
        EXPECT_EQ(std::system(command.c_str()), 0);
        unlink(path);
    }
}
