#include "num.h"

#include <cmath>
#include <cstring>

#include "pool.h"

void num_init(num_value *n) {
    mpq_init(n->q);
    n->type = TB_INT;
}

void num_clear(num_value *n) { mpq_clear(n->q); }

static bool all_digits(const char *s, std::size_t len) {
    if (len == 0) return false;
    for (std::size_t i = 0; i < len; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int num_parse(num_value *n, const char *text) {
    const char *body = text;
    bool negative = false;
    if (*body == '-') {
        negative = true;
        ++body;
    }
    const char *slash = std::strchr(body, '/');
    const char *point = std::strchr(body, '.');
    std::size_t len = std::strlen(body);
    if (slash && point) return -1;
    if (!slash && !point) {
        if (!all_digits(body, len)) return -1;
        n->type = TB_INT;
        mpz_set_str(mpq_numref(n->q), body, 10);
        mpz_set_ui(mpq_denref(n->q), 1);
    } else if (slash) {
        std::size_t nl = (std::size_t)(slash - body);
        if (!all_digits(body, nl) || !all_digits(slash + 1, len - nl - 1)) return -1;
        std::string num(body, nl);
        mpz_t den;
        mpz_init_set_str(den, slash + 1, 10);
        if (mpz_sgn(den) == 0) {  // refused here: GMP would raise SIGFPE
            mpz_clear(den);
            return -1;
        }
        n->type = TB_REAL;
        mpz_set_str(mpq_numref(n->q), num.c_str(), 10);
        mpz_set(mpq_denref(n->q), den);
        mpz_clear(den);
        mpq_canonicalize(n->q);
    } else {
        // "12.50" is read as 1250/100.
        std::size_t il = (std::size_t)(point - body);
        std::size_t fl = len - il - 1;
        if (!all_digits(body, il) || !all_digits(point + 1, fl)) return -1;
        std::string digits(body, il);
        digits.append(point + 1, fl);
        n->type = TB_REAL;
        mpz_set_str(mpq_numref(n->q), digits.c_str(), 10);
        mpz_ui_pow_ui(mpq_denref(n->q), 10, fl);
        mpq_canonicalize(n->q);
    }
    if (negative) mpq_neg(n->q, n->q);
    return 0;
}

void num_set_type(num_value *n, tb_type type) { n->type = type; }
tb_type num_type(const num_value *n) { return n->type; }

void num_set_int(num_value *n, int value) {
    mpq_set_si(n->q, value, 1);
    n->type = TB_INT;
}

void num_set_zero(num_value *n) { mpq_set_ui(n->q, 0, 1); }

void num_copy(const num_value *src, num_value *dst) {
    mpq_set(dst->q, src->q);
    dst->type = src->type;
}

static tb_type join(const num_value *a, const num_value *b) {
    return (a->type == TB_INT && b->type == TB_INT) ? TB_INT : TB_REAL;
}

void num_add(const num_value *a, const num_value *b, num_value *out) {
    tb_type t = join(a, b);
    mpq_add(out->q, a->q, b->q);
    out->type = t;
}

void num_sub(const num_value *a, const num_value *b, num_value *out) {
    tb_type t = join(a, b);
    mpq_sub(out->q, a->q, b->q);
    out->type = t;
}

void num_mul(const num_value *a, const num_value *b, num_value *out) {
    tb_type t = join(a, b);
    mpq_mul(out->q, a->q, b->q);
    out->type = t;
}

void num_div(const num_value *a, const num_value *b, num_value *out) {
    mpq_div(out->q, a->q, b->q);
    out->type = TB_REAL;
}

void num_neg(const num_value *src, num_value *dst) {
    mpq_neg(dst->q, src->q);
    dst->type = src->type;
}

int num_sign(const num_value *n) { return mpq_sgn(n->q); }

int num_cmp(const num_value *a, const num_value *b) { return mpq_cmp(a->q, b->q); }

namespace {

// A binary floating-point format: significands of `precision` bits, normal
// numbers in [2^min_exp, 2^(max_exp + 1)), and below them the subnormals,
// spaced 2^(min_exp - precision + 1) apart.
struct FloatFormat {
    long precision, min_exp, max_exp;
};

constexpr FloatFormat DOUBLE_FORMAT{53, -1022, 1023};
constexpr FloatFormat SINGLE_FORMAT{24, -126, 127};

// q rounded to the nearest number of format f, ties to the even
// significand; a rounded value of 2^(max_exp + 1) or more is infinity of
// q's sign. Formats of at most 53 bits only: the result, a number of the
// format, is then exactly a double.
double round_to_format(const mpq_t q, const FloatFormat &f) {
    int sign = mpq_sgn(q);
    if (sign == 0) return 0.0;
    mpz_t a, quot, rem, mant;
    mpz_init(a);
    mpz_init(quot);
    mpz_init(rem);
    mpz_init(mant);
    mpz_abs(a, mpq_numref(q));
    const mpz_srcptr b = mpq_denref(q);
    // Scale so that the quotient has precision + 3 or precision + 4 bits:
    // the significand, the rounding bit and room for the subnormal shift.
    long k = f.precision + 3 - ((long)mpz_sizeinbase(a, 2) - (long)mpz_sizeinbase(b, 2));
    if (k >= 0) {
        mpz_mul_2exp(a, a, (mp_bitcnt_t)k);
        mpz_tdiv_qr(quot, rem, a, b);
    } else {
        mpz_t bs;
        mpz_init(bs);
        mpz_mul_2exp(bs, b, (mp_bitcnt_t)(-k));
        mpz_tdiv_qr(quot, rem, a, bs);
        mpz_clear(bs);
    }
    // |q| = (quot + a fraction, non-zero exactly when sticky) * 2^-k, which
    // lies in [2^e, 2^(e+1)).
    bool sticky = mpz_sgn(rem) != 0;
    long nbits = (long)mpz_sizeinbase(quot, 2);
    long e = nbits - 1 - k;
    long precision = f.precision;
    if (e < f.min_exp) precision -= f.min_exp - e;  // subnormal: fewer bits
    long drop = nbits - precision;                  // at least 3
    // The first dropped bit and whether anything below it is set. A
    // precision below 0 leaves less than half the smallest subnormal: 0.
    bool half = drop <= nbits && mpz_tstbit(quot, (mp_bitcnt_t)(drop - 1));
    bool below = sticky || (long)mpz_scan1(quot, 0) < drop - 1;
    if (drop <= nbits) mpz_fdiv_q_2exp(mant, quot, (mp_bitcnt_t)drop);
    if (half && (below || mpz_odd_p(mant))) mpz_add_ui(mant, mant, 1);
    double result;
    if (mpz_sgn(mant) == 0)
        result = 0.0;
    else if ((long)mpz_sizeinbase(mant, 2) - 1 + drop - k > f.max_exp)
        result = HUGE_VAL;
    else
        result = std::ldexp((double)mpz_get_ui(mant), (int)(drop - k));  // at most 2^53: exact
    mpz_clear(a);
    mpz_clear(quot);
    mpz_clear(rem);
    mpz_clear(mant);
    return sign < 0 ? -result : result;
}

}  // namespace

double qn_mpq_to_double(const mpq_t q) { return round_to_format(q, DOUBLE_FORMAT); }

float qn_mpq_to_float(const mpq_t q) { return (float)round_to_format(q, SINGLE_FORMAT); }

double num_to_double(const num_value *n) { return qn_mpq_to_double(n->q); }

std::int64_t num_to_int64(const num_value *n) {
    double d = num_to_double(n);
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (std::int64_t)d;
}

void num_print(FILE *out, const num_value *n) { std::fprintf(out, "%g", num_to_double(n)); }

std::string num_sprint(const num_value *n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", num_to_double(n));
    return buf;
}
