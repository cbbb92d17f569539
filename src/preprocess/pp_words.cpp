// Word expansion: every fixed-width word becomes a vector of Boolean terms,
// one per bit (bit 0 the least significant), and every word operation a
// Boolean circuit over those bits, so that no word-typed term leaves the
// pass. Word variables become the Boolean variables "#<id>_<bit>"; the
// assignment printer reads the words back from those names.
//
// The circuits are built bit by bit with the folding Boolean constructors;
// the order of the constructor calls is fixed (it decides the term ids), as
// noted with each circuit.
#include <cstdio>
#include <cstring>
#include <vector>

#include "preprocess/passes.h"
#include "preprocess/pp_walk.h"

namespace {

const char MODULE[] = "../../Preprocessor/pp_word_expand";

typedef std::vector<tb_term *> bits_t;

enum word_kind : unsigned char {
    WK_UNKNOWN = 0,  // not classified yet
    WK_MUL, WK_ADD, WK_SUB, WK_NEG,
    WK_EQ, WK_NE, WK_LE, WK_GE, WK_LT, WK_GT,
    WK_EXTRACT, WK_ROTR, WK_ROTL, WK_CONCAT,
    WK_OTHER
};

struct word_op {
    word_kind kind;
    int width;  // width named by the symbol (the operand's; the result's for a constructor)
    int a, b;   // extraction: high, low; rotation: amount
    int types;  // constructor: offset of the argument-type list in the name
};

// sscanf of `fmt` (which ends in "%n") matched the whole name.
#define WHOLE(conv, ...) (std::sscanf(name, __VA_ARGS__, &end) == (conv) && end > 0 && name[end] == '\0')

word_op classify(const char *name) {
    word_op op = {WK_OTHER, 0, 0, 0, 0};
    int w1 = 0, w2 = 0, end = 0;
    if (WHOLE(2, "*(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_MUL;
    else if (WHOLE(2, "+(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_ADD;
    else if (WHOLE(2, "-(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_SUB;
    else if (WHOLE(1, "-(Word%d)%n", &w1)) op.kind = WK_NEG;
    else if (WHOLE(2, "=(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_EQ;
    else if (WHOLE(2, "!=(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_NE;
    else if (WHOLE(2, "<=(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_LE;
    else if (WHOLE(2, ">=(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_GE;
    else if (WHOLE(2, "<(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_LT;
    else if (WHOLE(2, ">(Word%d,Word%d)%n", &w1, &w2)) op.kind = WK_GT;
    else if (WHOLE(3, "@Word%d[%d,%d]%n", &w1, &op.a, &op.b)) op.kind = WK_EXTRACT;
    else if (WHOLE(2, "@Word%d>>%d%n", &w1, &op.a)) op.kind = WK_ROTR;
    else if (WHOLE(2, "@Word%d<<%d%n", &w1, &op.a)) op.kind = WK_ROTL;
    else if (std::sscanf(name, "@Word%d<%n", &w1, &end) == 1 && end > 0) {
        op.kind = WK_CONCAT;
        op.types = end;
    }
    op.width = w1;
    return op;
}

#undef WHOLE

struct expander {
    tb_bank *bank;
    signature *sig;
    // The bit vector of each finished node, by term id: bits[off[id] - 1 ..
    // off[id] - 1 + wid[id] - 1]; off 0 = not finished. A node that is not
    // a word has one cell, its rewritten term.
    std::vector<int> off;
    std::vector<int> wid;
    std::vector<tb_term *> bits;
    std::vector<word_op> ops;  // by symbol number
    char name[64];

    bool done(const tb_term *t) const { return off[(std::size_t)t->id] != 0; }
    int width_of(const tb_term *t) const { return wid[(std::size_t)t->id]; }
    tb_term *bit(const tb_term *t, int i) const {
        return bits[(std::size_t)(off[(std::size_t)t->id] - 1 + i)];
    }
    bits_t vector_of(const tb_term *t) const {
        auto first = bits.begin() + (off[(std::size_t)t->id] - 1);
        return bits_t(first, first + width_of(t));
    }
    void store(const tb_term *t, const bits_t &v) {
        off[(std::size_t)t->id] = (int)bits.size() + 1;
        wid[(std::size_t)t->id] = (int)v.size();
        bits.insert(bits.end(), v.begin(), v.end());
    }
    const word_op &op_of(const tb_term *t) {
        std::size_t s = (std::size_t)t->symbol;
        if (s >= ops.size()) ops.resize((std::size_t)sig->count + 1, word_op{WK_UNKNOWN, 0, 0, 0, 0});
        if (ops[s].kind == WK_UNKNOWN) ops[s] = classify(sig_name(sig, t->symbol));
        return ops[s];
    }

    // ---- Circuits ------------------------------------------------------

    // Ripple-carry sum modulo 2^w. Per bit i: s = A_i xor B_i, g = A_i & B_i;
    // bit 0 is s and the carry is g; above, the bit is s xor c and the carry
    // becomes (s & c) | g (also after the top bit, where it is dropped).
    bits_t sum(const bits_t &A, const bits_t &B) {
        std::size_t w = A.size();
        bits_t r(w);
        tb_term *c = nullptr;
        for (std::size_t i = 0; i < w; ++i) {
            tb_term *s = tb_mk_xor(bank, A[i], B[i]);
            tb_term *g = tb_mk_and(bank, A[i], B[i]);
            if (i == 0) {
                r[0] = s;
                c = g;
            } else {
                r[i] = tb_mk_xor(bank, s, c);
                tb_term *sc = tb_mk_and(bank, s, c);
                c = tb_mk_or(bank, sc, g);
            }
        }
        return r;
    }

    // A - B as A + !B + 1. Per bit i: n = !B_i, s = A_i xor n, g = A_i & n;
    // bit 0 is !s and the carry s | g; above as in the sum.
    bits_t difference(const bits_t &A, const bits_t &B) {
        std::size_t w = A.size();
        bits_t r(w);
        tb_term *c = nullptr;
        for (std::size_t i = 0; i < w; ++i) {
            tb_term *n = tb_mk_not(bank, B[i]);
            tb_term *s = tb_mk_xor(bank, A[i], n);
            tb_term *g = tb_mk_and(bank, A[i], n);
            if (i == 0) {
                r[0] = tb_mk_not(bank, s);
                c = tb_mk_or(bank, s, g);
            } else {
                r[i] = tb_mk_xor(bank, s, c);
                tb_term *sc = tb_mk_and(bank, s, c);
                c = tb_mk_or(bank, sc, g);
            }
        }
        return r;
    }

    // -A as !A + 1: bit 0 is A_0 with the carry !A_0; above, with n = !A_i,
    // the bit is n xor c and the carry n & c.
    bits_t negation(const bits_t &A) {
        std::size_t w = A.size();
        bits_t r(w);
        r[0] = A[0];
        tb_term *c = tb_mk_not(bank, A[0]);
        for (std::size_t i = 1; i < w; ++i) {
            tb_term *n = tb_mk_not(bank, A[i]);
            r[i] = tb_mk_xor(bank, n, c);
            c = tb_mk_and(bank, n, c);
        }
        return r;
    }

    // Shift and add modulo 2^w: row 0 is A_0 & B_j; row i has false below
    // bit i and A_i & B_(j-i) from bit i up, and is added to the running sum.
    bits_t product(const bits_t &A, const bits_t &B) {
        std::size_t w = A.size();
        bits_t P(w);
        for (std::size_t j = 0; j < w; ++j) P[j] = tb_mk_and(bank, A[0], B[j]);
        bits_t row(w);
        for (std::size_t i = 1; i < w; ++i) {
            for (std::size_t j = 0; j < i; ++j) row[j] = tb_mk_false(bank);
            for (std::size_t j = i; j < w; ++j) row[j] = tb_mk_and(bank, A[i], B[j - i]);
            P = sum(P, row);
        }
        return P;
    }

    // A < B as unsigned numbers: L_0 = !A_0 & B_0, L_i = (!A_i & B_i) |
    // ((A_i <-> B_i) & L_(i-1)); the highest differing bit decides.
    tb_term *less(const bits_t &A, const bits_t &B) {
        tb_term *n = tb_mk_not(bank, A[0]);
        tb_term *L = tb_mk_and(bank, n, B[0]);
        for (std::size_t i = 1; i < A.size(); ++i) {
            n = tb_mk_not(bank, A[i]);
            tb_term *lt = tb_mk_and(bank, n, B[i]);
            tb_term *eq = tb_mk_iff(bank, A[i], B[i]);
            tb_term *rest = tb_mk_and(bank, eq, L);
            L = tb_mk_or(bank, lt, rest);
        }
        return L;
    }

    // (A_0 <-> B_0) & (A_1 <-> B_1) & ..., nested from bit 0 upward.
    tb_term *equal(const bits_t &A, const bits_t &B) {
        tb_term *E = tb_mk_iff(bank, A[0], B[0]);
        for (std::size_t i = 1; i < A.size(); ++i) {
            tb_term *e = tb_mk_iff(bank, A[i], B[i]);
            E = tb_mk_and(bank, E, e);
        }
        return E;
    }

    tb_term *less_or_equal(const bits_t &A, const bits_t &B) {
        tb_term *L = less(A, B);
        tb_term *E = equal(A, B);
        return tb_mk_or(bank, L, E);
    }

    // The word constructor: the first argument supplies the most significant
    // bits. The argument types are read from the symbol name.
    bits_t concatenation(const tb_term *n, const word_op &op) {
        int W = op.width;
        bits_t r((std::size_t)W, nullptr);
        const char *types = sig_name(sig, n->symbol) + op.types;
        int p = W - 1;
        for (int i = 0; i < n->arity; ++i) {
            int k = 0, end = 0;
            if (std::strncmp(types, "Boolean", 7) == 0) {
                if (p < 0) msg_internal(MODULE, 824, "Unknown argument type %s to word constructor", types);
                r[(std::size_t)p] = bit(n->args[i], 0);
                p -= 1;
            } else if (std::sscanf(types, "Word%d%n", &k, &end) == 1 && end > 0 && k > 0 && p - k + 1 >= 0 &&
                       width_of(n->args[i]) == k) {
                for (int j = 0; j < k; ++j) r[(std::size_t)(p - k + 1 + j)] = bit(n->args[i], j);
                p -= k;
            } else {
                msg_internal(MODULE, 824, "Unknown argument type %s to word constructor", types);
            }
            const char *next = std::strchr(types, ',');
            types = next ? next + 1 : types + std::strlen(types);
        }
        if (p != -1) msg_internal(MODULE, 824, "Unknown argument type %s to word constructor", types);
        return r;
    }

    // The flat argument list of an application: each word argument replaced
    // by its bits 0 .. width - 1 (Boolean), every other argument by its
    // rewritten term (its own type).
    void flatten(const tb_term *n, bits_t &args, std::vector<tb_type> &types) {
        for (int i = 0; i < n->arity; ++i) {
            const tb_term *a = n->args[i];
            if (tb_word_width(bank, a)) {
                for (int j = 0; j < width_of(a); ++j) {
                    args.push_back(bit(a, j));
                    types.push_back(TB_BOOLEAN);
                }
            } else {
                tb_term *b = bit(a, 0);
                args.push_back(b);
                types.push_back(pp::type_of(bank, b));
            }
        }
    }

    tb_term *apply(const char *fresh, std::uint32_t flags, tb_type type, const bits_t &args,
                   const std::vector<tb_type> &types) {
        int arity = (int)args.size();
        int s = sig_declare(sig, fresh, arity, flags, type);
        for (int i = 0; i < arity; ++i) sig_set_arg_type(sig, s, i, types[(std::size_t)i]);
        return tb_intern(bank, tb_make_term_args(s, arity, 0, args.data()));
    }

    // An uninterpreted function or predicate over the bits of its word
    // arguments. A word-valued function becomes one Boolean function per
    // result bit, "#f<symbol>_<bit>"; any other result one symbol "#<symbol>".
    bits_t over_bits(const tb_term *n, bool predicate) {
        bits_t args;
        std::vector<tb_type> types;
        flatten(n, args, types);
        int w = 0;
        if (!predicate && tb_word_width(bank, n, &w)) {
            bits_t r((std::size_t)w);
            for (int k = 0; k < w; ++k) {
                std::snprintf(name, sizeof name, "#f%ld_%d", (long)n->symbol, k);
                r[(std::size_t)k] = apply(name, SIG_PREDICATE, TB_BOOLEAN, args, types);
            }
            return r;
        }
        std::snprintf(name, sizeof name, "#%ld", (long)n->symbol);
        if (predicate) return bits_t{apply(name, SIG_PREDICATE, TB_BOOLEAN, args, types)};
        return bits_t{apply(name, SIG_FUNCTION, pp::type_of(bank, n), args, types)};
    }

    // The vector of a node with at least one word argument.
    bits_t word_operation(const tb_term *n) {
        const word_op &op = op_of(n);
        switch (op.kind) {
        case WK_MUL: return product(vector_of(n->args[0]), vector_of(n->args[1]));
        case WK_ADD: return sum(vector_of(n->args[0]), vector_of(n->args[1]));
        case WK_SUB: return difference(vector_of(n->args[0]), vector_of(n->args[1]));
        case WK_NEG: return negation(vector_of(n->args[0]));
        case WK_EQ: return bits_t{equal(vector_of(n->args[0]), vector_of(n->args[1]))};
        case WK_NE: {
            tb_term *e = equal(vector_of(n->args[0]), vector_of(n->args[1]));
            return bits_t{tb_mk_not(bank, e)};
        }
        case WK_LE: return bits_t{less_or_equal(vector_of(n->args[0]), vector_of(n->args[1]))};
        case WK_GE: return bits_t{less_or_equal(vector_of(n->args[1]), vector_of(n->args[0]))};
        case WK_LT: return bits_t{less(vector_of(n->args[0]), vector_of(n->args[1]))};
        case WK_GT: return bits_t{less(vector_of(n->args[1]), vector_of(n->args[0]))};
        case WK_EXTRACT: {
            bits_t r;
            for (int k = 0; k <= op.a - op.b; ++k) r.push_back(bit(n->args[0], op.b + k));
            return r;
        }
        case WK_ROTR: {
            int w = width_of(n->args[0]);
            bits_t r((std::size_t)w);
            for (int i = 0; i < w; ++i) r[(std::size_t)i] = bit(n->args[0], (op.a + i) % w);
            return r;
        }
        case WK_ROTL: {
            int w = width_of(n->args[0]);
            bits_t r((std::size_t)w);
            for (int i = 0; i < w; ++i) r[(std::size_t)((op.a + i) % w)] = bit(n->args[0], i);
            return r;
        }
        case WK_CONCAT: return concatenation(n, op);
        default: break;
        }
        if (tb_is_uif_app(bank, n)) return over_bits(n, false);
        if (tb_is_uip_app(bank, n)) return over_bits(n, true);
        msg_internal(MODULE, 219, "Unknown operator %s on words", sig_name(sig, n->symbol));
    }

    // The vector of a finished node whose arguments all have theirs.
    bits_t build(tb_term *n, bool word_argument) {
        if (word_argument) return word_operation(n);
        int w = 0;
        if (tb_word_width(bank, n, &w)) {
            if (n->arity > 0) {
                if (op_of(n).kind == WK_CONCAT) return concatenation(n, op_of(n));
                // A word-valued function of non-word arguments.
                if (tb_is_uif_app(bank, n)) return over_bits(n, false);
                msg_internal(MODULE, 255, "Unknown operator %s on words", sig_name(sig, n->symbol));
            }
            bits_t r((std::size_t)w);
            for (int i = 0; i < w; ++i) {
                std::snprintf(name, sizeof name, "#%ld_%d", (long)n->id, i);
                r[(std::size_t)i] = tb_declare_bool(bank, name);
            }
            return r;
        }
        if (n->arity == 0) return bits_t{n};
        bits_t args((std::size_t)n->arity);
        for (int i = 0; i < n->arity; ++i) args[(std::size_t)i] = bit(n->args[i], 0);
        return bits_t{tb_rebuild(bank, n, args.data())};
    }
};

}  // namespace

tb_term *pp_expand_words(tb_bank *bank, tb_term *root) {
    expander x;
    x.bank = bank;
    x.sig = bank->sig;
    x.off.assign((std::size_t)bank->count + 1, 0);
    x.wid.assign((std::size_t)bank->count + 1, 0);

    vec *stack = vec_new();
    vec_push(stack, root);
    while (stack->count > 0) {
        tb_term *n = static_cast<tb_term *>(stack->items[stack->count - 1]);
        if (x.done(n)) {
            --stack->count;
            continue;
        }
        bool word_argument = false, pushed = false;
        for (int i = 0; i < n->arity; ++i) {
            tb_term *a = n->args[i];
            if (tb_word_width(bank, a)) word_argument = true;
            if (!x.done(a)) {
                vec_push(stack, a);
                pushed = true;
            }
        }
        if (pushed) continue;
        --stack->count;
        x.store(n, x.build(n, word_argument));
    }
    vec_free(stack);
    return x.bit(root, 0);
}
