// Powers of two as exact rationals, for tests of rounding at the edges of
// the floating-point formats.
#pragma once

#include <gmpxx.h>

// 2^e exactly.
inline mpq_class pow2(long e) {
    mpq_class q(1);
    if (e >= 0)
        mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), (mp_bitcnt_t)e);
    else
        mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), (mp_bitcnt_t)-e);
    return q;
}
