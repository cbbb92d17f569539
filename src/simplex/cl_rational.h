// In-place rational arithmetic for the pivoting loops.
//
// Rows of difference and integer problems hold integral numbers almost
// throughout. For them a rational operation reduces to one operation on the
// numerators: the denominator stays 1 and no gcd is needed, and the result
// is the canonical rational GMP's own operation would give. Any other
// operand goes through GMP's rational operations. Every result is written
// into an existing number, reusing its limbs, so that the loops allocate
// only when a number grows.
#pragma once

#include <gmpxx.h>

namespace clq {

inline bool is_integer(const mpq_class &q) {
    const __mpz_struct *d = mpq_denref(q.get_mpq_t());
    return d->_mp_size == 1 && d->_mp_d[0] == 1;
}

inline mpz_ptr num(mpq_class &q) { return mpq_numref(q.get_mpq_t()); }
inline mpz_srcptr num(const mpq_class &q) { return mpq_numref(q.get_mpq_t()); }

// Integers whose numerator has at most one limb, the common case of the
// rows of difference and integer problems, are added and multiplied in
// machine words and written straight into the numerator's limb, with no
// call into GMP; a result that does not fit one limb, or a numerator with
// no limb allocated yet, takes GMP's path. The numbers written are the
// canonical ones GMP would produce.
inline bool is_word(mpz_srcptr z) { return z->_mp_size >= -1 && z->_mp_size <= 1; }
inline bool word_negative(mpz_srcptr z) { return z->_mp_size < 0; }
inline mp_limb_t word_magnitude(mpz_srcptr z) { return z->_mp_size == 0 ? 0 : z->_mp_d[0]; }

// z := (-1 if neg) * mag when z has a limb; false, z unchanged, otherwise.
inline bool store_word(mpz_ptr z, bool neg, mp_limb_t mag) {
    if (z->_mp_alloc < 1) return false;
    if (mag == 0) {
        z->_mp_size = 0;
    } else {
        z->_mp_d[0] = mag;
        z->_mp_size = neg ? -1 : 1;
    }
    return true;
}

// The signed sum of two word magnitudes, false when it overflows a word.
inline bool word_sum(bool xneg, mp_limb_t x, bool yneg, mp_limb_t y, bool &neg, mp_limb_t &mag) {
    if (xneg == yneg) {
        neg = xneg;
        return !__builtin_add_overflow(x, y, &mag);
    }
    if (x >= y) {
        neg = xneg;
        mag = x - y;
    } else {
        neg = yneg;
        mag = y - x;
    }
    return true;
}

// 1 or -1 when q is that number, else 0.
inline int unit(const mpq_class &q) {
    const __mpz_struct *n = num(q);
    if ((n->_mp_size != 1 && n->_mp_size != -1) || n->_mp_d[0] != 1 || !is_integer(q)) return 0;
    return n->_mp_size;
}

// r := a * b
inline void mul(mpq_class &r, const mpq_class &a, const mpq_class &b) {
    if (is_integer(a) && is_integer(b)) {
        mpz_srcptr an = num(a), bn = num(b);
        if (is_word(an) && is_word(bn) && is_integer(r)) {
            mp_limb_t mag;
            if (!__builtin_mul_overflow(word_magnitude(an), word_magnitude(bn), &mag) &&
                store_word(num(r), word_negative(an) != word_negative(bn), mag))
                return;
        }
        mpz_mul(num(r), num(a), num(b));
        if (!is_integer(r)) mpz_set_ui(mpq_denref(r.get_mpq_t()), 1);
    } else if (int u = unit(a)) {
        // A product with 1 or -1 is the other factor, already canonical.
        if (u > 0)
            mpq_set(r.get_mpq_t(), b.get_mpq_t());
        else
            mpq_neg(r.get_mpq_t(), b.get_mpq_t());
    } else if (int v = unit(b)) {
        if (v > 0)
            mpq_set(r.get_mpq_t(), a.get_mpq_t());
        else
            mpq_neg(r.get_mpq_t(), a.get_mpq_t());
    } else {
        mpq_mul(r.get_mpq_t(), a.get_mpq_t(), b.get_mpq_t());
    }
}

// r += a
inline void add(mpq_class &r, const mpq_class &a) {
    if (is_integer(r) && is_integer(a)) {
        mpz_srcptr rn = num(r), an = num(a);
        if (is_word(rn) && is_word(an)) {
            bool neg;
            mp_limb_t mag;
            if (word_sum(word_negative(rn), word_magnitude(rn), word_negative(an), word_magnitude(an), neg, mag) &&
                store_word(num(r), neg, mag))
                return;
        }
        mpz_add(num(r), num(r), num(a));
    } else
        mpq_add(r.get_mpq_t(), r.get_mpq_t(), a.get_mpq_t());
}

// r += a * b; t is scratch.
inline void addmul(mpq_class &r, const mpq_class &a, const mpq_class &b, mpq_class &t) {
    if (is_integer(r) && is_integer(a) && is_integer(b)) {
        mpz_srcptr rn = num(r), an = num(a), bn = num(b);
        if (is_word(rn) && is_word(an) && is_word(bn)) {
            mp_limb_t p, mag;
            bool neg;
            if (!__builtin_mul_overflow(word_magnitude(an), word_magnitude(bn), &p) &&
                word_sum(word_negative(rn), word_magnitude(rn), word_negative(an) != word_negative(bn), p, neg, mag) &&
                store_word(num(r), neg, mag))
                return;
        }
        mpz_addmul(num(r), num(a), num(b));
    } else if (int u = unit(a)) {
        if (u > 0)
            mpq_add(r.get_mpq_t(), r.get_mpq_t(), b.get_mpq_t());
        else
            mpq_sub(r.get_mpq_t(), r.get_mpq_t(), b.get_mpq_t());
    } else if (int v = unit(b)) {
        if (v > 0)
            mpq_add(r.get_mpq_t(), r.get_mpq_t(), a.get_mpq_t());
        else
            mpq_sub(r.get_mpq_t(), r.get_mpq_t(), a.get_mpq_t());
    } else {
        mul(t, a, b);
        mpq_add(r.get_mpq_t(), r.get_mpq_t(), t.get_mpq_t());
    }
}

// r := a / b, b not 0.
inline void div(mpq_class &r, const mpq_class &a, const mpq_class &b) {
    const __mpz_struct *bn = num(b);
    if (is_integer(a) && is_integer(b) && (bn->_mp_size == 1 || bn->_mp_size == -1) && bn->_mp_d[0] == 1) {
        if (bn->_mp_size == 1)
            mpz_set(num(r), num(a));
        else
            mpz_neg(num(r), num(a));
        if (!is_integer(r)) mpz_set_ui(mpq_denref(r.get_mpq_t()), 1);
    } else {
        mpq_div(r.get_mpq_t(), a.get_mpq_t(), b.get_mpq_t());
    }
}

// a == b; integers of at most one limb compare without a call.
inline bool equal(const mpq_class &a, const mpq_class &b) {
    const __mpz_struct *an = num(a), *bn = num(b);
    if (an->_mp_size != bn->_mp_size) return false;
    if (an->_mp_size >= -1 && an->_mp_size <= 1 && is_integer(a) && is_integer(b))
        return an->_mp_size == 0 || an->_mp_d[0] == bn->_mp_d[0];
    return mpq_equal(a.get_mpq_t(), b.get_mpq_t()) != 0;
}

// r := a, skipped when r already equals a.
inline void assign(mpq_class &r, const mpq_class &a) {
    if (!equal(r, a)) mpq_set(r.get_mpq_t(), a.get_mpq_t());
}

}  // namespace clq
