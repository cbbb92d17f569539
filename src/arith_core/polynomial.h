// Exact polynomials over the arithmetic variables x1, x2, ...
//
// A Polynomial is the left-hand side p of every stored row p REL 0: a sum of
// Monomial terms, each an exact rational coefficient (GMP, canonical) times a
// power product of variables. The math-solver front builds polynomials from
// arithmetic terms, the constraint store keeps one per row and classifies it,
// the difference-logic sub-solver reads the variables and the constant of a
// difference row, and the nonlinear translation takes polynomials apart
// monomial by monomial. Doubles appear only in the conversion operations,
// which truncate as GMP's rational-to-double conversion does.
//
// Polynomials are handled through pointers made by poly_new and released by
// poly_free. Every operation that produces a polynomial writes into a
// destination the caller made; the destination may be one of the operands.
#pragma once

#include <gmpxx.h>

#include <string>
#include <vector>

// One factor x_var^exp of a power product.
struct MonoPower {
    int var;  // variable index, >= 1
    int exp;  // exponent, >= 1
};

// A coefficient times a power product. Conceptually the exponent list of the
// monomial has entry k (from 1) equal to the exponent of x_k and never ends
// in a zero; it is stored sparsely: only the factors with a non-zero
// exponent, by ascending variable index (so x1000 costs one factor, not a
// thousand zeros). The constant monomial has no factors.
class Monomial {
public:
    mpq_class coef;                 // never zero inside a polynomial
    std::vector<MonoPower> powers;  // ascending var, every exp >= 1
    int degree = 0;                 // sum of the exponents

    // Exponent of x_k (0 when x_k does not occur).
    int exponent(int k) const;
    // Length of the exponent list: the highest variable index, 0 if none.
    int length() const { return powers.empty() ? 0 : powers.back().var; }
};

// Three-way comparison of the exponent lists of two monomials in the
// polynomial order: lexicographic from x1 onward (a missing entry reads as
// 0), so the constant monomial is the smallest and, for example,
// x3 < x2 < x2^2 < x1 < x1*x3 < x1^2. The coefficients are not compared.
int poly_monomial_compare(const Monomial &a, const Monomial &b);

// Limits on the size of polynomials. An operation whose result would exceed
// one of them is refused (see poly_mul and poly_pow), so that no input can
// make the arithmetic layer allocate without bound.
constexpr int POLY_MAX_DEGREE = 1 << 20;   // total degree of a monomial
constexpr long POLY_MAX_TERMS = 1L << 20;  // monomials of a product or power
constexpr long POLY_MAX_BITS = 1L << 24;   // estimated bits of a power's coefficients

// An ordered list of monomials. Invariants, kept by every operation:
//  - no monomial has a zero coefficient (the zero polynomial is empty);
//  - no two monomials have the same exponent list;
//  - the monomials ascend in the order of poly_monomial_compare, so the
//    constant monomial, when present, comes first.
class Polynomial {
public:
    const std::vector<Monomial> &monomials() const { return terms_; }

private:
    std::vector<Monomial> terms_;

    friend struct PolyAccess;
};

// A new zero polynomial, stored through `p` or returned. Never null.
void poly_new(Polynomial **p);
Polynomial *poly_new();

// Frees p and its monomials; null is ignored.
void poly_free(Polynomial *p);

// p := x_n (n >= 1).
void poly_set_variable(Polynomial *p, int n);

// p := the constant (the zero polynomial for 0).
void poly_set_int(Polynomial *p, long value);
void poly_set_rational(Polynomial *p, const mpq_class &value);

// p := q, copying the monomials.
void poly_assign(Polynomial *p, const Polynomial *q);

// True when p - q is the zero polynomial.
bool poly_equal(const Polynomial *p, const Polynomial *q);

// d := a + b, d := a - b, d := -a.
void poly_add(Polynomial *d, const Polynomial *a, const Polynomial *b);
void poly_sub(Polynomial *d, const Polynomial *a, const Polynomial *b);
void poly_negate(Polynomial *d, const Polynomial *a);

// d := a * b. Refused (false, d unchanged) when the product could hold more
// than POLY_MAX_TERMS monomials or a monomial of degree above
// POLY_MAX_DEGREE.
[[nodiscard]] bool poly_mul(Polynomial *d, const Polynomial *a, const Polynomial *b);

// d := a^n; n <= 0 gives the constant 1 (also for the zero polynomial).
// Refused (false, d unchanged) when the result could exceed POLY_MAX_DEGREE,
// POLY_MAX_TERMS or POLY_MAX_BITS; callers range-check exponents from the
// input before and report their own error.
[[nodiscard]] bool poly_pow(Polynomial *d, const Polynomial *a, long n);

// Prints p on the output stream (msg_out): "0" for the zero polynomial,
// otherwise the monomials in order separated by "+", each as its GMP
// rational coefficient followed, when its degree is above 0, by "*" and the
// powers "x<k>" or "x<k>^<e>" by ascending k, e.g. "-2*x2x3^2+1*x1".
void poly_print(const Polynomial *p);
// The text poly_print prints.
std::string poly_sprint(const Polynomial *p);

// Largest monomial degree; -1 for the zero polynomial.
int poly_degree(const Polynomial *p);
bool poly_is_constant(const Polynomial *p);  // degree <= 0
bool poly_is_linear(const Polynomial *p);    // degree < 2

// Difference form: only monomials of degree <= 1, every degree-1 monomial
// with coefficient 1 or -1, at most one of each sign, and at least one of
// them; a constant may be present (x - y + k, x + k, -y + k).
bool poly_is_difference(const Polynomial *p);

// Bound form: only monomials of degree <= 1 and at most one of degree 1,
// with coefficient 1 or -1. Every constant (zero included) qualifies.
bool poly_is_bound(const Polynomial *p);

// Index k of the first monomial (in list order) that is x_k with
// coefficient 1 (poly_plus_variable) or -1 (poly_minus_variable); 0 if none.
int poly_plus_variable(const Polynomial *p);
int poly_minus_variable(const Polynomial *p);

// Highest variable index over all monomials; 0 for a non-zero constant, -1
// for the zero polynomial.
int poly_highest_variable(const Polynomial *p);

// The coefficient of the constant monomial (0 when absent).
void poly_constant(mpq_class &out, const Polynomial *p);
double poly_constant_double(const Polynomial *p);

// The coefficient of x_i: the monomials are scanned in order while their
// degree is at most 1, and the first one that is exactly x_i gives it; the
// scan answers 0 at the end or at the first monomial of degree 2 or more.
// On a linear polynomial this is the true coefficient.
void poly_coefficient(mpq_class &out, const Polynomial *p, int i);
double poly_coefficient_double(const Polynomial *p, int i);

// Exponent of x_i in the first monomial of p (0 for a constant p).
int poly_exponent(const Polynomial *p, int i);

// Value of p with x_k := values[k] (indexed from 1, room for at least
// poly_highest_variable(p) + 1 entries): the sum over the monomials of the
// coefficient as a double times the powers, each formed by repeated
// multiplication.
double poly_value_double(const Polynomial *p, const double *values);

// first := the first monomial of p as a polynomial (zero for zero p),
// rest := p - first. first and rest must be two different polynomials; p
// may be either of them.
void poly_split_first(const Polynomial *p, Polynomial *first, Polynomial *rest);

// From the first monomial of m: c := its coefficient as a constant, pp := its
// power product with coefficient 1. For zero m: c := 0 and pp := 1. c and pp
// must be two different polynomials; m may be either of them.
void poly_split_coefficient(const Polynomial *m, Polynomial *c, Polynomial *pp);
