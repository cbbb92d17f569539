// Integral polynomials in the variables x1, x2, ... as the quantifier-
// elimination adapter hands them to the qepcad program.
//
// A QePoly is a sparse sum of terms, each an arbitrary-precision integer
// coefficient times a power product. It is a plain value: copies are
// independent. The writer produces the program's input syntax, which is also
// the form the adapter's traces show: terms by descending powers of the
// highest variable first (the recursive order with x_r outermost), each term
// as its coefficient followed by its powers in increasing variable order,
// juxtaposed with single blanks: 1 - x1*x2 prints as "-x1 x2 + 1".
#pragma once

#include <gmpxx.h>
#include <string>
#include <vector>

// One term. Invariant: coef != 0; exps[k] is the exponent of x_(k+1) and the
// list never ends in a zero (the constant term has the empty list).
struct QeTerm {
    std::vector<int> exps;
    mpz_class coef;
};

// Invariant: no two terms share their exponent list, and the terms are in
// writer order (qe_term_order below, greatest first); the zero polynomial
// has no terms.
struct QePoly {
    std::vector<QeTerm> terms;
};

// Three-way comparison of two exponent lists in writer order: the exponents
// are compared from the highest variable down; the list with the larger
// exponent at the first difference is the greater. Returns <0, 0, >0.
int qe_exps_compare(const std::vector<int> &a, const std::vector<int> &b);

QePoly qe_poly_integer(const mpz_class &a);
// a * x_i^d for i >= 1 and d >= 0 (the caller checks both).
QePoly qe_poly_monomial(const mpz_class &a, int i, int d);
QePoly qe_poly_sum(const QePoly &a, const QePoly &b);
QePoly qe_poly_difference(const QePoly &a, const QePoly &b);
QePoly qe_poly_negate(const QePoly &a);
// Ends the run with an internal error when an exponent would overflow int.
QePoly qe_poly_product(const QePoly &a, const QePoly &b);
// a^n for n >= 0 (1 for n = 0).
QePoly qe_poly_power(const QePoly &a, int n);
bool qe_poly_is_zero(const QePoly &a);
// The highest variable index that occurs, 0 for a constant.
int qe_poly_highest_variable(const QePoly &a);

// The polynomial in the writer format, variable x_k named names[k] (names[0]
// is unused; names must cover the highest variable). Zero is "0".
std::string qe_poly_write(const QePoly &a, const std::vector<std::string> &names);
// The same with the generated names "x1", "x2", ....
std::string qe_poly_write(const QePoly &a);
