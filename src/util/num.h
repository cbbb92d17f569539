// Typed exact numbers: the value of every numeral term. An exact rational
// (always canonical: lowest terms, positive denominator) with a type tag,
// TB_INT or TB_REAL. Sums, differences and products of two TB_INT numbers
// are TB_INT, anything with a TB_REAL operand is TB_REAL, quotients are
// always TB_REAL, negation keeps the type. The output of every two-operand
// operation may be one of the operands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <gmp.h>
#include <string>

#include "type_codes.h"

struct num_value {
    tb_type type;
    mpq_t q;
};

void num_init(num_value *n);
void num_clear(num_value *n);
// Parses base-10 digits, a decimal "d.d" or a fraction "d/d"; returns 0, or
// -1 when the text is not a number (a zero denominator included).
int num_parse(num_value *n, const char *text);
void num_set_type(num_value *n, tb_type type);
tb_type num_type(const num_value *n);
void num_set_int(num_value *n, int value);
void num_set_zero(num_value *n);
void num_copy(const num_value *src, num_value *dst);
void num_add(const num_value *a, const num_value *b, num_value *out);
void num_sub(const num_value *a, const num_value *b, num_value *out);
void num_mul(const num_value *a, const num_value *b, num_value *out);
// b must not be zero (callers check).
void num_div(const num_value *a, const num_value *b, num_value *out);
void num_neg(const num_value *src, num_value *dst);
int num_sign(const num_value *n);
// Exact comparison of the values; the type tags are not compared.
int num_cmp(const num_value *a, const num_value *b);
// Nearest double (ties to even).
double num_to_double(const num_value *n);
// The nearest double truncated toward zero, saturated to the int64 range.
std::int64_t num_to_int64(const num_value *n);
void num_print(FILE *out, const num_value *n);   // "%g" of the double
std::string num_sprint(const num_value *n);

// Correctly rounded conversions of a GMP rational (mpq_get_d truncates):
// the nearest double, or the nearest single-precision number, ties to the
// even significand, subnormals included. A value whose rounding reaches the
// next power of two beyond the largest finite number is infinity of its sign
// (for single precision, from 2^128 - 2^103 up).
double qn_mpq_to_double(const mpq_t q);
float qn_mpq_to_float(const mpq_t q);
