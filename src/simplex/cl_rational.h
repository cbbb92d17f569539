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

// Integers of at most one limb below 2^63 are "small": their products and
// sums are formed in machine words with overflow checks, and written back
// without a call into GMP when the result fits; anything else takes GMP's
// own operations, so results are exact either way.
__attribute__((always_inline)) inline bool small(mpz_srcptr z, long long &v) {
    int n = z->_mp_size;
    if (n == 0) {
        v = 0;
        return true;
    }
    if ((n != 1 && n != -1) || z->_mp_d[0] > static_cast<mp_limb_t>(__LONG_LONG_MAX__)) return false;
    v = n > 0 ? static_cast<long long>(z->_mp_d[0]) : -static_cast<long long>(z->_mp_d[0]);
    return true;
}

// z := v, in place when z already has a limb.
__attribute__((always_inline)) inline void set_small(mpz_ptr z, long long v) {
    if (v == 0) {
        z->_mp_size = 0;
    } else if (z->_mp_alloc >= 1) {
        unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        z->_mp_d[0] = static_cast<mp_limb_t>(mag);
        z->_mp_size = v < 0 ? -1 : 1;
    } else {
        mpz_set_si(z, v);
    }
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
        long long x, y, p;
        if (small(num(a), x) && small(num(b), y) && !__builtin_mul_overflow(x, y, &p))
            set_small(num(r), p);
        else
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
        long long x, y, t;
        if (small(num(r), x) && small(num(a), y) && !__builtin_add_overflow(x, y, &t))
            set_small(num(r), t);
        else
            mpz_add(num(r), num(r), num(a));
    } else
        mpq_add(r.get_mpq_t(), r.get_mpq_t(), a.get_mpq_t());
}

// r += a * b; t is scratch.
inline void addmul(mpq_class &r, const mpq_class &a, const mpq_class &b, mpq_class &t) {
    if (is_integer(r) && is_integer(a) && is_integer(b)) {
        long long x, y, z, p, t;
        if (small(num(a), x) && small(num(b), y) && small(num(r), z) && !__builtin_mul_overflow(x, y, &p) &&
            !__builtin_add_overflow(z, p, &t))
            set_small(num(r), t);
        else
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
