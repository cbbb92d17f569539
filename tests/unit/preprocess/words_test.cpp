// Word expansion: every word operator's circuit checked exhaustively against
// modular arithmetic, bit names, functions over bits and the error paths.
#include "fixture.h"

#include <cstdint>
#include <random>

namespace {

struct WordVar {
    tb_term *term;
    int width;  // a Boolean variable counts as one bit of its own
};

// Width 64 or more returns all ones because shifting 1ull by 64 is undefined; otherwise the low
// `width` bits are set, e.g. width 3 gives 7.
std::uint64_t mask(int width) { return width >= 64 ? ~0ull : (1ull << width) - 1; }

}  // namespace

// Word-expansion fixture: declares word variables, asserts that no word term survives expansion,
// and compares an expanded formula against a reference predicate over every assignment of its
// variables.
struct PreprocessWordsTest : PreprocessTest {
    tb_term *word(const std::string &name, int width) { return tb_declare_word(bank, name.c_str(), width); }

    // No term of the expanded formula is a word.
    void expect_wordless(tb_term *f, const std::string &what) {
        // tb_word_width is treated as zero for non-word terms, so each subterm with a nonzero
        // width is reported on its own.
        for (tb_term *t : subterms(f)) EXPECT_FALSE(tb_word_width(bank, t)) << what << ": " << show(t);
    }

    // Evaluates the expanded formula under every assignment of the variables
    // and compares it with `expected` over their values. Word bits are read
    // from the Boolean variables "#<id>_<bit>".
    void check_all(tb_term *f, const std::vector<WordVar> &vars,
                   const std::function<bool(const std::vector<std::uint64_t> &)> &expected,
                   const std::string &what) {
        // The enumeration covers 2^total assignments, so total must stay below 64; three 4-bit
        // words give 12 bits and 4096 assignments.
        int total = 0;
        for (const WordVar &v : vars) total += v.width;
        std::vector<std::uint64_t> values(vars.size());
        // The counter packs every variable's value, with the first variable in the lowest bits.
        for (std::uint64_t all = 0; all < (1ull << total); ++all) {
            // The counter is sliced low bits first; with widths {2, 3} and all = 0b10110,
            // values[0] = 2 and values[1] = 5.
            std::uint64_t rest = all;
            for (std::size_t k = 0; k < vars.size(); ++k) {
                values[k] = rest & mask(vars[k].width);
                rest >>= vars[k].width;
            }
            // Leaves are resolved in two ways: a listed term itself, which is how a Boolean
            // variable such as p is read as bit 0, or a bit variable named after a listed term's
            // id.
            bool got = eval(f, [&](tb_term *t) -> bool {
                for (std::size_t k = 0; k < vars.size(); ++k)
                    if (vars[k].term == t) return values[k] & 1;
                // A bit variable "#<id>_<bit>" gives that bit of the listed variable whose term id
                // matches; a leaf matching neither form is a failure.
                int id = 0, bit = 0;
                if (std::sscanf(name(t).c_str(), "#%d_%d", &id, &bit) == 2)
                    for (std::size_t k = 0; k < vars.size(); ++k)
                        if (vars[k].term->id == id) return (values[k] >> bit) & 1;
                ADD_FAILURE() << what << ": unexpected leaf " << show(t);
                return false;
            });
            // Only the first mismatching assignment is reported, with all variable values, and the
            // check stops there.
            if (got != expected(values)) {
                std::string vals;
                for (std::uint64_t v : values) vals += " " + std::to_string(v);
                ADD_FAILURE() << what << ": wrong value " << got << " for" << vals;
                return;
            }
        }
    }
};

// Every arithmetic operator, relation, extraction, rotation and concatenation at widths 1 to 4,
// each compared with its reference over all assignments.
TEST_F(PreprocessWordsTest, EveryOperatorMatchesModularArithmeticForWidthsOneToFour) {
    typedef std::function<tb_term *(tb_term *, tb_term *)> binary;
    typedef std::function<std::uint64_t(std::uint64_t, std::uint64_t, int)> arith;
    typedef std::function<bool(std::uint64_t, std::uint64_t)> relation;
    // `value` returns the unmasked 64-bit result; the caller masks it to the width, and no case
    // reads the width argument.
    struct ArithCase {
        const char *what;
        binary build;  // a word of the operands' width
        arith value;
    } arith_cases[] = {
        {"x + y", [&](tb_term *a, tb_term *b) { return tb_mk_add(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b, int) { return a + b; }},
        {"x - y", [&](tb_term *a, tb_term *b) { return tb_mk_sub(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b, int) { return a - b; }},
        {"x * y", [&](tb_term *a, tb_term *b) { return tb_mk_mul(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b, int) { return a * b; }},
        {"-x", [&](tb_term *a, tb_term *) { return tb_mk_neg(bank, a); },
         [](std::uint64_t a, std::uint64_t, int) { return 0 - a; }},
    };
    // Relations are checked as unsigned comparisons, since the reference operates on uint64_t
    // values.
    struct RelationCase {
        const char *what;
        binary build;  // a Boolean atom
        relation holds;
    } relation_cases[] = {
        {"x = y", [&](tb_term *a, tb_term *b) { return tb_mk_eq(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a == b; }},
        {"x != y (typed atom)", [&](tb_term *a, tb_term *b) { return tb_mk_relation(bank, "!=", a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a != b; }},
        {"!(x = y)", [&](tb_term *a, tb_term *b) { return tb_mk_ne(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a != b; }},
        {"x <= y", [&](tb_term *a, tb_term *b) { return tb_mk_le(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a <= b; }},
        {"x >= y", [&](tb_term *a, tb_term *b) { return tb_mk_ge(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a >= b; }},
        {"x < y", [&](tb_term *a, tb_term *b) { return tb_mk_lt(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a < b; }},
        {"x > y", [&](tb_term *a, tb_term *b) { return tb_mk_gt(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a > b; }},
    };

    // At width 4 an arithmetic case enumerates three 4-bit words, i.e. 4096 assignments.
    for (int n = 1; n <= 4; ++n) {
        std::string wn = std::to_string(n);
        // Names carry the width, so each width declares its own variables.
        tb_term *X = word("x" + wn, n), *Y = word("y" + wn, n), *Z = word("z" + wn, n);
        std::uint64_t m = mask(n);
        // A word result is tested by expanding t = Z for a fresh Z, so the expanded formula must
        // hold exactly when Z's bits equal the result.
        for (auto &k : arith_cases) {
            std::string what = std::string(k.what) + " width " + wn;
            tb_term *t = k.build(X, Y);
            tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, t, Z));
            expect_wordless(f, what);
            check_all(f, {{X, n}, {Y, n}, {Z, n}},
                      [&](const std::vector<std::uint64_t> &v) { return (k.value(v[0], v[1], n) & m) == v[2]; },
                      what);
        }
        // Relations are Boolean atoms, so they are expanded directly with no result variable.
        for (auto &k : relation_cases) {
            std::string what = std::string(k.what) + " width " + wn;
            tb_term *f = pp_expand_words(bank, k.build(X, Y));
            expect_wordless(f, what);
            check_all(f, {{X, n}, {Y, n}}, [&](const std::vector<std::uint64_t> &v) { return k.holds(v[0], v[1]); },
                      what);
        }
        // Every bit range.
        for (int high = 0; high < n; ++high)
            for (int low = 0; low <= high; ++low) {
                // The expected extract is (x >> low) masked to high - low + 1 bits; at n = 4,
                // x[2,1] of 0b1101 is (13 >> 1) & 3 = 2.
                std::string what = "x[" + std::to_string(high) + "," + std::to_string(low) + "] width " + wn;
                // The result word has exactly the extracted width, and its name encodes width and
                // range so each is declared once.
                tb_term *E = word("e" + wn + "_" + std::to_string(high) + "_" + std::to_string(low), high - low + 1);
                tb_term *t = tb_mk_extract(bank, X, high, low);
                tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, t, E));
                expect_wordless(f, what);
                check_all(f, {{X, n}, {E, high - low + 1}},
                          [&](const std::vector<std::uint64_t> &v) {
                              return ((v[0] >> low) & mask(high - low + 1)) == v[1];
                          },
                          what);
            }
        // Rotations by every amount, beyond the width included.
        for (int amount = 1; amount <= n + 1; ++amount) {
            if (amount % n == 0) continue;  // the constructor returns the word itself
            // Amounts are reduced mod n, so amount n + 1 must behave like amount 1; at width 1
            // every amount is skipped, so no rotation is checked there.
            int k = amount % n;
            std::string what = " by " + std::to_string(amount) + " width " + wn;
            tb_term *R = tb_mk_rotr(bank, X, amount);
            tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, R, Z));
            expect_wordless(f, "rotr" + what);
            check_all(f, {{X, n}, {Z, n}},
                      [&](const std::vector<std::uint64_t> &v) {
                          // Right rotation at n = 4, k = 1: x = 0b0011 gives (1 | 24) & 15 =
                          // 0b1001.
                          return (((v[0] >> k) | (v[0] << (n - k))) & m) == v[1];
                      },
                      "rotr" + what);
            tb_term *L = tb_mk_rotl(bank, X, amount);
            f = pp_expand_words(bank, tb_mk_eq(bank, L, Z));
            expect_wordless(f, "rotl" + what);
            check_all(f, {{X, n}, {Z, n}},
                      [&](const std::vector<std::uint64_t> &v) {
                          // Left rotation at n = 4, k = 1: x = 0b1001 gives (18 | 1) & 15 =
                          // 0b0011.
                          return (((v[0] << k) | (v[0] >> (n - k))) & m) == v[1];
                      },
                      "rotl" + what);
        }
        // Concatenations: a Boolean and a word, two words, Booleans only.
        {
            // Across these cases, the argument pushed last is expected in the top bits, so x
            // pushed first then p gives (p << n) | x over n + 1 bits.
            tb_term *W1 = word("c" + wn + "_1", n + 1);
            vec *args = vec_new();
            vec_push(args, X);
            vec_push(args, p);  // p is the first argument: the top bit
            tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, tb_mk_word(bank, args), W1));
            expect_wordless(f, "p ++ x width " + wn);
            // Enumeration order matches the lambda: v[0] is p, v[1] is x and v[2] the
            // concatenation, 2n + 2 bits in all.
            check_all(f, {{p, 1}, {X, n}, {W1, n + 1}},
                      [&](const std::vector<std::uint64_t> &v) { return ((v[0] << n) | v[1]) == v[2]; },
                      "p ++ x width " + wn);

            // Two n-bit words concatenate to 2n bits, and this case enumerates 4n bits, 65536
            // assignments at width 4.
            tb_term *W2 = word("c" + wn + "_2", 2 * n);
            args = vec_new();
            vec_push(args, Y);
            // X is pushed last, so it is expected in the top half: (x << n) | y.
            vec_push(args, X);
            f = pp_expand_words(bank, tb_mk_eq(bank, tb_mk_word(bank, args), W2));
            expect_wordless(f, "x ++ y width " + wn);
            check_all(f, {{X, n}, {Y, n}, {W2, 2 * n}},
                      [&](const std::vector<std::uint64_t> &v) { return ((v[0] << n) | v[1]) == v[2]; },
                      "x ++ y width " + wn);
        }
    }

    // Concatenating Booleans only: q pushed first is bit 0 and p pushed last is bit 1.
    tb_term *W2 = word("pq", 2);
    vec *args = vec_new();
    vec_push(args, q);
    vec_push(args, p);
    tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, tb_mk_word(bank, args), W2));
    expect_wordless(f, "p ++ q");
    check_all(f, {{p, 1}, {q, 1}, {W2, 2}},
              [&](const std::vector<std::uint64_t> &v) { return ((v[0] << 1) | v[1]) == v[2]; }, "p ++ q");
}

// Wider words, where a circuit has rows and carries that widths 1 to 4
// never reach: every operator at widths 5 and 8 with the same operand on
// both sides and with constant operands (which the constructors fold),
// checked against modular arithmetic for every value of the variable.
TEST_F(PreprocessWordsTest, WideCircuitsWithRepeatedAndConstantOperands) {
    typedef std::function<std::uint64_t(std::uint64_t, std::uint64_t)> arith;
    typedef std::function<bool(std::uint64_t, std::uint64_t)> relation;
    typedef std::function<tb_term *(tb_term *, tb_term *)> binary;
    // Exactly one of `value` and `holds` is set per operator; a non-null `value` marks a word
    // result that is compared through Z.
    struct Op {
        const char *what;
        binary build;
        arith value;        // for a word result
        relation holds;     // for a Boolean result
    } ops[] = {
        {"+", [&](tb_term *a, tb_term *b) { return tb_mk_add(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a + b; }, nullptr},
        {"-", [&](tb_term *a, tb_term *b) { return tb_mk_sub(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a - b; }, nullptr},
        {"*", [&](tb_term *a, tb_term *b) { return tb_mk_mul(bank, a, b); },
         [](std::uint64_t a, std::uint64_t b) { return a * b; }, nullptr},
        {"neg", [&](tb_term *a, tb_term *) { return tb_mk_neg(bank, a); },
         [](std::uint64_t a, std::uint64_t) { return 0 - a; }, nullptr},
        {"=", [&](tb_term *a, tb_term *b) { return tb_mk_eq(bank, a, b); }, nullptr,
         [](std::uint64_t a, std::uint64_t b) { return a == b; }},
        {"!=", [&](tb_term *a, tb_term *b) { return tb_mk_relation(bank, "!=", a, b); }, nullptr,
         [](std::uint64_t a, std::uint64_t b) { return a != b; }},
        {"<=", [&](tb_term *a, tb_term *b) { return tb_mk_le(bank, a, b); }, nullptr,
         [](std::uint64_t a, std::uint64_t b) { return a <= b; }},
        {">=", [&](tb_term *a, tb_term *b) { return tb_mk_ge(bank, a, b); }, nullptr,
         [](std::uint64_t a, std::uint64_t b) { return a >= b; }},
        {"<", [&](tb_term *a, tb_term *b) { return tb_mk_lt(bank, a, b); }, nullptr,
         [](std::uint64_t a, std::uint64_t b) { return a < b; }},
        {">", [&](tb_term *a, tb_term *b) { return tb_mk_gt(bank, a, b); }, nullptr,
         [](std::uint64_t a, std::uint64_t b) { return a > b; }},
    };
    // The word constant `v` of width n: Boolean constants, bit 0 last.
    auto constant = [&](std::uint64_t v, int n) {
        // Bit k is pushed k-th, so bit 0 goes in first and, by the concatenation order above, ends
        // up lowest; v = 5 at n = 4 pushes true, false, true, false.
        vec *args = vec_new();
        for (int k = 0; k < n; ++k) vec_push(args, (v >> k) & 1 ? tb_mk_true(bank) : tb_mk_false(bank));
        return tb_mk_word(bank, args);
    };
    // At width 8 each operand pair is evaluated for all 256 values of x.
    for (int n : {5, 8}) {
        std::uint64_t m = mask(n);
        tb_term *X = word("wx" + std::to_string(n), n), *Z = word("wz" + std::to_string(n), n);
        // Operand pairs: x with x, x with a constant on either side, two
        // constants. -1 stands for x.
        std::vector<std::pair<long, long>> pairs = {{-1, -1}};
        // Each constant is paired with x on both sides, so non-commutative operators are checked
        // in both argument positions.
        for (std::uint64_t c : std::vector<std::uint64_t>{0, 1, 2, 0x13, m >> 1, (m >> 1) + 1, m - 1, m}) {
            pairs.push_back({-1, (long)c});
            pairs.push_back({(long)c, -1});
        }
        // Two pairs with no variable; at n = 5 these are (29, 3) and (9, 15).
        pairs.push_back({(long)(m - 2), 3});
        pairs.push_back({9, (long)(m >> 1)});
        for (const Op &op : ops) {
            for (auto [l, r] : pairs) {
                std::string what = std::string(op.what) + " width " + std::to_string(n) + " operands " +
                                   (l < 0 ? "x" : std::to_string(l)) + ", " + (r < 0 ? "x" : std::to_string(r));
                tb_term *a = l < 0 ? X : constant((std::uint64_t)l, n);
                tb_term *b = r < 0 ? X : constant((std::uint64_t)r, n);
                tb_term *t = op.build(a, b);
                // Word results are constrained through t = Z; Boolean results are expanded as they
                // stand.
                tb_term *f = pp_expand_words(bank, op.value ? tb_mk_eq(bank, t, Z) : t);
                expect_wordless(f, what);
                // xv is 64-bit, so xv <= m terminates even at m = 255.
                for (std::uint64_t xv = 0; xv <= m; ++xv) {
                    std::uint64_t av = l < 0 ? xv : (std::uint64_t)l, bv = r < 0 ? xv : (std::uint64_t)r;
                    // Evaluates the expanded formula with x's bits from xv and Z's bits from zv;
                    // constant operands contribute no leaves, so any other leaf is a failure.
                    auto value_of = [&](std::uint64_t zv) {
                        return eval(f, [&](tb_term *leaf) -> bool {
                            int id = 0, bit = 0;
                            if (std::sscanf(name(leaf).c_str(), "#%d_%d", &id, &bit) == 2) {
                                if (id == X->id) return (xv >> bit) & 1;
                                if (id == Z->id) return (zv >> bit) & 1;
                            }
                            ADD_FAILURE() << what << ": unexpected leaf " << show(leaf);
                            return false;
                        });
                    };
                    bool ok;
                    if (op.value) {
                        // The right value, and not a value one bit off at either end.
                        std::uint64_t want = op.value(av, bv) & m;
                        // Beyond accepting the right value, the formula must reject the value with
                        // bit 0 flipped and the value with the top bit flipped; at n = 5, want = 6
                        // also checks that 7 and 22 are rejected.
                        ok = value_of(want) && !value_of(want ^ 1) && !value_of(want ^ (1ull << (n - 1)));
                    } else {
                        // A Boolean result contains no Z, so zv is arbitrary and 0 is used.
                        ok = value_of(0) == op.holds(av, bv);
                    }
                    if (!ok) {
                        ADD_FAILURE() << what << ": wrong for x = " << xv;
                        // One failure per operand pair is enough; the remaining values of x are
                        // skipped.
                        break;
                    }
                    // With two constants the formula does not depend on x, so one evaluation
                    // suffices.
                    if (l >= 0 && r >= 0) break;  // no variable: one check does
                }
            }
        }
    }
}

// Expanding a = b must declare Boolean constants "#<id>_<k>" of arity 0 for k below the width and
// none beyond it.
TEST_F(PreprocessWordsTest, WordVariablesBecomeBitsNamedAfterTheirId) {
    tb_term *a = word("a", 4);
    tb_term *b = word("b", 4);
    tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, a, b));
    for (int k = 0; k < 4; ++k) {
        std::string bit_a = "#" + std::to_string(a->id) + "_" + std::to_string(k);
        int n = sig_lookup(sig, bit_a.c_str());
        ASSERT_NE(n, 0) << bit_a;
        EXPECT_EQ(sig_type(sig, n), TB_BOOLEAN);
        EXPECT_EQ(sig_arity(sig, n), 0);
        // Each bit of a occurs exactly once, as count_symbol counts it, in the expansion of a = b.
        EXPECT_EQ(count_symbol(f, bit_a), 1);
    }
    EXPECT_EQ(sig_lookup(sig, ("#" + std::to_string(a->id) + "_4").c_str()), 0);
}

TEST_F(PreprocessWordsTest, SmallCircuitsHaveTheirTextbookShape) {
    tb_term *a = word("a", 2), *b = word("b", 2), *d = word("d", 2);
    // Declares the bit names the expansion is expected to use; the EXPECT_EQs below compare
    // pointers, so they rely on the bank returning the same term for the same name and structure.
    auto bit = [&](tb_term *v, int k) {
        return tb_declare_bool(bank, ("#" + std::to_string(v->id) + "_" + std::to_string(k)).c_str());
    };
    tb_term *sum = tb_mk_add(bank, a, b);
    tb_term *f_sum = pp_expand_words(bank, tb_mk_eq(bank, sum, d));
    tb_term *prod = tb_mk_mul(bank, a, b);
    tb_term *f_prod = pp_expand_words(bank, tb_mk_eq(bank, prod, d));
    tb_term *a0 = bit(a, 0), *a1 = bit(a, 1), *b0 = bit(b, 0), *b1 = bit(b, 1), *d0 = bit(d, 0), *d1 = bit(d, 1);

    // Sum: bit 0 = a0 xor b0, bit 1 = (a1 xor b1) xor (a0 & b0).
    tb_term *s0 = tb_mk_xor(bank, a0, b0);
    tb_term *s1 = tb_mk_xor(bank, a1, b1);
    // g0 is the carry out of bit 0 and is reused as bit 0 of the product.
    tb_term *g0 = tb_mk_and(bank, a0, b0);
    tb_term *sum1 = tb_mk_xor(bank, s1, g0);
    tb_term *e0 = tb_mk_iff(bank, s0, d0);
    tb_term *e1 = tb_mk_iff(bank, sum1, d1);
    // Pointer equality checks the exact shape of the expanded formula, not only its meaning.
    EXPECT_EQ(f_sum, tb_mk_and(bank, e0, e1)) << show(f_sum);

    // Product: bit 0 = a0 & b0, bit 1 = (a0 & b1) xor (a1 & b0).
    tb_term *p01 = tb_mk_and(bank, a0, b1);
    tb_term *p10 = tb_mk_and(bank, a1, b0);
    tb_term *prod1 = tb_mk_xor(bank, p01, p10);
    tb_term *f0 = tb_mk_iff(bank, g0, d0);
    tb_term *f1 = tb_mk_iff(bank, prod1, d1);
    EXPECT_EQ(f_prod, tb_mk_and(bank, f0, f1)) << show(f_prod);

    // Swapped comparisons share one circuit.
    tb_term *ge = tb_mk_ge(bank, a, b), *le = tb_mk_le(bank, b, a);
    // a >= b and b <= a must expand to the very same term, and likewise a > b and b < a.
    EXPECT_EQ(pp_expand_words(bank, ge), pp_expand_words(bank, le));
    tb_term *gt = tb_mk_gt(bank, a, b), *lt = tb_mk_lt(bank, b, a);
    EXPECT_EQ(pp_expand_words(bank, gt), pp_expand_words(bank, lt));
}

TEST_F(PreprocessWordsTest, FunctionsAndPredicatesGoOverBits) {
    // The declared type lists suggest arguments first and result last: f takes (Word2, Int) to
    // Word2, g takes Word2 to Int, and P takes (Boolean, Word2) to Boolean.
    int f = declare_fun("f", {TB_WORD + 2, TB_INT}, TB_WORD + 2);
    int g = declare_fun("g", {TB_WORD + 2}, TB_INT);
    int P = declare_fun("P", {TB_BOOLEAN, TB_WORD + 2}, TB_BOOLEAN);
    tb_term *a = word("a", 2), *b = word("b", 2);
    tb_term *fa = app("f", {a, x});
    tb_term *fb = app("f", {b, x});
    tb_term *e1 = tb_mk_eq(bank, fa, b);
    tb_term *ga = app("g", {a});
    tb_term *e2 = tb_mk_le(bank, ga, y);
    tb_term *Pa = app("P", {p, a});
    tb_term *e3 = tb_mk_eq(bank, fb, a);
    tb_term *c1 = tb_mk_and(bank, e1, e2);
    tb_term *c2 = tb_mk_and(bank, c1, Pa);
    tb_term *root = tb_mk_and(bank, c2, e3);
    tb_term *out = pp_expand_words(bank, root);
    expect_wordless(out, "functions");

    std::string fs = std::to_string(f);
    for (int k = 0; k < 2; ++k) {
        // Each result bit of f becomes a predicate "#f<symbol>_<k>" over the word argument's two
        // bits and the Int argument, so arity 3 with types Boolean, Boolean, Int.
        std::string bit = "#f" + fs + "_" + std::to_string(k);
        int n = sig_lookup(sig, bit.c_str());
        ASSERT_NE(n, 0) << bit;
        EXPECT_EQ(sig_arity(sig, n), 3);
        EXPECT_EQ(sig_flags(sig, n), SIG_PREDICATE);
        EXPECT_EQ(sig_type(sig, n), TB_BOOLEAN);
        EXPECT_EQ(sig_arg_type(sig, n, 0), TB_BOOLEAN);
        EXPECT_EQ(sig_arg_type(sig, n, 1), TB_BOOLEAN);
        EXPECT_EQ(sig_arg_type(sig, n, 2), TB_INT);
        EXPECT_EQ(count_symbol(out, bit), 2) << bit;  // over a's bits and over b's bits
    }
    // g returns a non-word, so it is kept as one function "#<symbol>" over a's two bits, arity 2,
    // still returning Int.
    int gn = sig_lookup(sig, ("#" + std::to_string(g)).c_str());
    ASSERT_NE(gn, 0);
    EXPECT_EQ(sig_flags(sig, gn), SIG_FUNCTION);
    EXPECT_EQ(sig_type(sig, gn), TB_INT);
    EXPECT_EQ(sig_arity(sig, gn), 2);
    // P becomes predicate "#<symbol>" over p and a's two bits, arity 3.
    int Pn = sig_lookup(sig, ("#" + std::to_string(P)).c_str());
    ASSERT_NE(Pn, 0);
    EXPECT_EQ(sig_flags(sig, Pn), SIG_PREDICATE);
    EXPECT_EQ(sig_arity(sig, Pn), 3);
    EXPECT_EQ(sig_arg_type(sig, Pn, 0), TB_BOOLEAN);
    // None of the original symbols may remain after expansion.
    EXPECT_EQ(count_symbol(out, "f") + count_symbol(out, "g") + count_symbol(out, "P"), 0);
}

TEST_F(PreprocessWordsTest, FunctionBitsNeverMeetVariableBits) {
    // A word variable whose term id equals the function's symbol number:
    // both would be named "#<n>_<k>" without a distinct prefix.
    int f = declare_fun("f", {TB_WORD + 2}, TB_WORD + 2);
    // Interns numerals until the bank holds f - 1 terms, so the next term interned gets an id
    // equal to f's symbol number, as asserted below.
    for (int k = 0; bank->count < f - 1; ++k) i(1000 + k);
    tb_term *v = word("v", 2);
    ASSERT_EQ(v->id, f);
    tb_term *fv = app("f", {v});
    tb_term *out = pp_expand_words(bank, tb_mk_eq(bank, fv, v));
    expect_wordless(out, "f(v) = v");
    std::string n = std::to_string(f);
    // Same number, different prefixes: "#n_0" is v's bit with arity 0, "#fn_0" is f's bit
    // predicate over v's two bits with arity 2.
    EXPECT_EQ(sig_arity(sig, sig_lookup(sig, ("#" + n + "_0").c_str())), 0);
    EXPECT_EQ(sig_arity(sig, sig_lookup(sig, ("#f" + n + "_0").c_str())), 2);
}

// A word-valued function of an Int argument gets one bit predicate per result bit, each with just
// the Int argument.
TEST_F(PreprocessWordsTest, WordValuedFunctionOfNonWordArgumentsGoesOverBits) {
    int h = declare_fun("h", {TB_INT}, TB_WORD + 2);
    tb_term *v = word("v", 2);
    tb_term *hx = app("h", {x});
    tb_term *hy = app("h", {y});
    tb_term *e1 = tb_mk_eq(bank, hx, v);
    tb_term *e2 = tb_mk_eq(bank, hy, v);
    tb_term *out = pp_expand_words(bank, tb_mk_and(bank, e1, e2));
    expect_wordless(out, "h(x) = v & h(y) = v");
    for (int k = 0; k < 2; ++k) {
        std::string bit = "#f" + std::to_string(h) + "_" + std::to_string(k);
        EXPECT_EQ(sig_arity(sig, sig_lookup(sig, bit.c_str())), 1) << bit;
        EXPECT_EQ(count_symbol(out, bit), 2) << bit;  // h(x) and h(y)
    }
}

// A formula with no word term must come back as the identical root, and no new term may be
// interned, as the unchanged bank->count shows.
TEST_F(PreprocessWordsTest, FormulaWithoutWordsComesBackUnchanged) {
    declare_fun("g", {TB_INT}, TB_INT);
    tb_term *gx = app("g", {x});
    tb_term *atom = tb_mk_le(bank, gx, y);
    tb_term *ite = tb_mk_ite(bank, c, p, q);
    tb_term *root = tb_mk_and(bank, atom, ite);
    int count = bank->count;
    EXPECT_EQ(pp_expand_words(bank, root), root);
    EXPECT_EQ(bank->count, count);
}

TEST_F(PreprocessWordsTest, UnknownWordOperatorsAreInternalErrors) {
    // Runs in a child process because the expander aborts; the test expects exit code 5 and the
    // exact message naming the operator and its argument types.
    ChildResult res = run_fatal_in_child([&] {
        tb_term *a = word("a", 8), *b = word("b", 8);
        tb_term *ite = tb_mk_ite(bank, c, a, b);
        pp_expand_words(bank, tb_mk_eq(bank, ite, a));
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_EQ(res.err,
              "quennar: ../../Preprocessor/pp_word_expand:219: Unknown operator ITE(Boolean,Word8,Word8) on words\n");

    res = run_fatal_in_child([&] {
        // Declares an arity-1 word-valued symbol that the expander does not recognize, then
        // applies it to p.
        int odd = sig_declare(sig, "@Odd", 1, 0x12, TB_WORD + 2);
        tb_term *t = tb_intern(bank, tb_make_term(odd, 1, 0, p));
        pp_expand_words(bank, tb_mk_eq(bank, t, word("a", 2)));
    });
    EXPECT_EQ(res.exit_code, 5);
    EXPECT_EQ(res.err, "quennar: ../../Preprocessor/pp_word_expand:255: Unknown operator @Odd on words\n");
}

// Checks that a 4096-bit ripple-carry sum expands and evaluates correctly, and that a wrong top
// bit is rejected.
TEST_F(PreprocessWordsTest, WideAdditionExpandsWithoutDeepRecursion) {
    // The carry chain of a 4096-bit sum is 4096 connectives deep.
    const int n = 4096;
    tb_term *a = word("a", n), *b = word("b", n), *d = word("d", n);
    tb_term *sum = tb_mk_add(bank, a, b);
    tb_term *f = pp_expand_words(bank, tb_mk_eq(bank, sum, d));
    // The expanded formula must be larger than 5n by pp_formula_size.
    EXPECT_GT(pp_formula_size(bank, f), (unsigned long)(5 * n));

    // The fixed seed makes the random operands reproducible.
    std::mt19937_64 rng(7);
    std::vector<int> va(n), vb(n), vd(n);
    for (int k = 0; k < n; ++k) {
        va[k] = (int)(rng() & 1);
        vb[k] = (int)(rng() & 1);
    }
    // Setting bit 0 of both operands guarantees a carry out of bit 0.
    va[0] = vb[0] = 1;  // a carry from the bottom
    // Reference sum mod 2^n: a bitwise ripple carry with the final carry dropped.
    for (int k = 0, carry = 0; k < n; ++k) {
        int t = va[k] + vb[k] + carry;
        vd[k] = t & 1;
        carry = t >> 1;
    }
    auto leaf = [&](tb_term *t) -> bool {
        int id = 0, bit = 0;
        if (std::sscanf(name(t).c_str(), "#%d_%d", &id, &bit) != 2) {
            ADD_FAILURE() << show(t);
            return false;
        }
        // Any id other than a's or b's is read as d's.
        return id == a->id ? va[bit] : id == b->id ? vb[bit] : vd[bit];
    };
    EXPECT_TRUE(eval(f, leaf));
    // Flipping d's top bit, which depends on the whole carry chain, must falsify the formula.
    vd[n - 1] ^= 1;
    EXPECT_FALSE(eval(f, leaf));
}
