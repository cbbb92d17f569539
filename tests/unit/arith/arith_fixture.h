// Helpers shared by the arithmetic tests: rows of a constraint store built
// from coefficient lists, an owning polynomial handle with the operators,
// for writing polynomials as expressions, and names of parameterised tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "arith_core/constraint_store.h"
#include "arith_core/polynomial.h"

// ---------------------------------------------------------------- rows

// Coefficients of a linear form: (variable, rational text such as "1/2").
using Terms = std::vector<std::pair<int, const char *>>;

// The row sum(coefficient * x_var) + constant REL 0.
struct RowDef {
    Terms terms;
    const char *constant;
    int relation;
};

// The rational written as `text` ("3", "-1/2"), in canonical form.
inline mpq_class rational(const char *text) {
    mpq_class q(text);
    q.canonicalize();
    return q;
}

// Coefficients of a linear form as numbers: (variable, coefficient).
using RationalTerms = std::vector<std::pair<int, mpq_class>>;

// Adds the row sum(coefficient * x_var) + constant REL 0 to the store and
// returns its number.
inline int add_linear_row(ConstraintStorage *store, const RationalTerms &terms, const mpq_class &constant,
                          int relation) {
    Polynomial *lhs = poly_new(), *term = poly_new(), *c = poly_new(), *zero = poly_new();
    for (const auto &t : terms) {
        poly_set_variable(term, t.first);
        poly_set_rational(c, t.second);
        EXPECT_TRUE(poly_mul(term, term, c));
        poly_add(lhs, lhs, term);
    }
    poly_set_rational(c, constant);
    poly_add(lhs, lhs, c);
    int row = msx_add(store, lhs, relation, zero);
    poly_free(lhs);
    poly_free(term);
    poly_free(c);
    poly_free(zero);
    return row;
}

// The same with the numbers written as text.
inline int add_row(ConstraintStorage *store, const Terms &terms, const char *constant, int relation) {
    RationalTerms numbers;
    for (const auto &t : terms) numbers.emplace_back(t.first, rational(t.second));
    return add_linear_row(store, numbers, rational(constant), relation);
}

inline int add_row(ConstraintStorage *store, const RowDef &row) {
    return add_row(store, row.terms, row.constant, row.relation);
}

// ---------------------------------------------------------- polynomials

// Owning polynomial handle.
struct P {
    Polynomial *p;
    P() { poly_new(&p); }
    explicit P(long c) : P() { poly_set_int(p, c); }
    P(const P &o) : P() { poly_assign(p, o.p); }
    P &operator=(const P &o) {
        poly_assign(p, o.p);
        return *this;
    }
    ~P() { poly_free(p); }
    std::string str() const { return poly_sprint(p); }
};

// The variable x_n.
inline P x(int n) {
    P r;
    poly_set_variable(r.p, n);
    return r;
}
// The constant written as `text` ("-1/2").
inline P rat(const char *text) {
    P r;
    poly_set_rational(r.p, rational(text));
    return r;
}
inline P operator+(const P &a, const P &b) {
    P r;
    poly_add(r.p, a.p, b.p);
    return r;
}
inline P operator-(const P &a, const P &b) {
    P r;
    poly_sub(r.p, a.p, b.p);
    return r;
}
inline P operator*(const P &a, const P &b) {
    P r;
    EXPECT_TRUE(poly_mul(r.p, a.p, b.p));
    return r;
}
inline P pow(const P &a, long n) {
    P r;
    EXPECT_TRUE(poly_pow(r.p, a.p, n));
    return r;
}

// The name of a parameterised test's instance: the parameter's `name` with
// every character that GoogleTest does not accept in a name made '_'.
template <class Param>
std::string param_name(const ::testing::TestParamInfo<Param> &info) {
    std::string s = info.param.name;
    for (char &ch : s)
        if (!std::isalnum((unsigned char)ch)) ch = '_';
    return s;
}
