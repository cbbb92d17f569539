// Helpers of the simplex sub-solver tests: rows of a constraint store
// written as text ("2x1 - 1/3x2 + 4 <= x3") and an exact reference for the
// sub-solver's reading of a stack of rows; captured output comes from
// support/capture.h.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "arith_core/constraint_store.h"
#include "arith_core/polynomial.h"
#include "util/msg.h"

#include "../support/capture.h"

// A linear form sum coefficient * x_var + constant.
struct LinForm {
    std::map<int, mpq_class> a;
    mpq_class c;
};

// Parses "3x1 - x2 + 1/2 - 2/3x4" (spaces optional, "*" allowed before x).
inline LinForm parse_form(const std::string &s) {
    LinForm f;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    skip();
    while (i < s.size()) {
        int sign = 1;
        while (i < s.size() && (s[i] == '+' || s[i] == '-' || std::isspace(static_cast<unsigned char>(s[i])))) {
            if (s[i] == '-') sign = -sign;
            ++i;
        }
        std::string num;
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '/')) num += s[i++];
        mpq_class q(num.empty() ? std::string("1") : num);
        q.canonicalize();
        q *= sign;
        skip();
        if (i < s.size() && s[i] == '*') ++i;
        skip();
        if (i < s.size() && s[i] == 'x') {
            ++i;
            std::string v;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v += s[i++];
            f.a[std::stoi(v)] += q;
        } else {
            EXPECT_FALSE(num.empty()) << "bad form " << s;
            f.c += q;
        }
        skip();
    }
    return f;
}

inline Polynomial *poly_of(const LinForm &f) {
    Polynomial *p = poly_new();
    poly_set_rational(p, f.c);
    for (const auto &t : f.a) {
        Polynomial *x = poly_new();
        Polynomial *k = poly_new();
        poly_set_variable(x, t.first);
        poly_set_rational(k, t.second);
        EXPECT_TRUE(poly_mul(x, x, k));
        poly_add(p, p, x);
        poly_free(x);
        poly_free(k);
    }
    return p;
}

// Adds the row written as "lhs REL rhs" with REL one of < <= = != >= >.
inline int add_row(ConstraintStorage *store, const std::string &text) {
    static const char *const ops[] = {"<=", ">=", "!=", "<", ">", "="};
    static const int codes[] = {MS_LE, MS_GE, MS_NE, MS_LT, MS_GT, MS_EQ};
    for (int k = 0; k < 6; ++k) {
        std::size_t at = text.find(ops[k]);
        if (at == std::string::npos) continue;
        Polynomial *l = poly_of(parse_form(text.substr(0, at)));
        Polynomial *r = poly_of(parse_form(text.substr(at + std::string(ops[k]).size())));
        int row = msx_add(store, l, codes[k], r);
        poly_free(l);
        poly_free(r);
        return row;
    }
    ADD_FAILURE() << "no relation in " << text;
    return 0;
}

// ---------------------------------------------------------------- reference
//
// A row as the sub-solver reads it: over the reals p REL 0 exactly; on an
// all-integer row (scaled to integral coefficients) "<" is p + 1 <= 0 and
// "!=" is p <= -1 or p >= 1. Both readings are implied by the row at every
// point where the row's variables are integral.

// g >= 0, g > 0 (strict) or g = 0.
struct RefIneq {
    std::vector<mpq_class> a;  // indexed by variable number, entry 0 unused
    mpq_class c;
    bool strict = false;
    bool equation = false;
};

// Exact feasibility over the rationals: equations are solved out, then
// Fourier-Motzkin elimination with strictness (a combination is strict when
// either side is).
inline bool ref_feasible(std::vector<RefIneq> cs, std::size_t n) {
    std::vector<RefIneq> ineqs, eqs;
    for (auto &c : cs) (c.equation ? eqs : ineqs).push_back(c);
    while (!eqs.empty()) {
        RefIneq e = eqs.back();
        eqs.pop_back();
        std::size_t j = 1;
        while (j <= n && sgn(e.a[j]) == 0) ++j;
        if (j > n) {
            if (sgn(e.c) != 0) return false;
            continue;
        }
        auto sub = [&](RefIneq &f) {
            if (sgn(f.a[j]) == 0) return;
            mpq_class m = f.a[j] / e.a[j];
            for (std::size_t i = 1; i <= n; ++i) f.a[i] -= m * e.a[i];
            f.c -= m * e.c;
        };
        for (auto &f : eqs) sub(f);
        for (auto &f : ineqs) sub(f);
    }
    for (std::size_t j = 1; j <= n; ++j) {
        std::vector<RefIneq> pos, neg, rest;
        for (auto &f : ineqs) {
            int s = sgn(f.a[j]);
            (s > 0 ? pos : s < 0 ? neg : rest).push_back(f);
        }
        for (auto &p : pos)
            for (auto &q : neg) {
                RefIneq r;
                r.a.resize(n + 1);
                mpq_class fp = -q.a[j], fq = p.a[j];
                for (std::size_t i = 1; i <= n; ++i) r.a[i] = fp * p.a[i] + fq * q.a[i];
                r.c = fp * p.c + fq * q.c;
                r.strict = p.strict || q.strict;
                rest.push_back(r);
            }
        ineqs.swap(rest);
    }
    for (auto &f : ineqs)
        if (f.strict ? sgn(f.c) <= 0 : sgn(f.c) < 0) return false;
    return true;
}

// Row r of the store: p (scaled when all-integer) and its relation.
struct RefRow {
    std::vector<mpq_class> a;
    mpq_class c;
    int relation;
    bool integer;
};

inline RefRow ref_row(const ConstraintStorage *store, int r, std::size_t n) {
    RefRow x;
    x.a.assign(n + 1, mpq_class(0));
    for (int i = 1; i <= msx_row_length(store, r); ++i) msx_copy_coefficient(x.a[i], store, r, i);
    msx_copy_constant(x.c, store, r);
    x.relation = msx_relation(store, r);
    x.integer = msx_is_integer(store, r);
    if (x.integer) {
        mpz_class l = x.c.get_den();
        for (auto &q : x.a) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), q.get_den_mpz_t());
        for (auto &q : x.a) q *= l;
        x.c *= l;
    }
    return x;
}

// The reading of row r as one inequality; for "!=" side -1 gives the lower
// half and side 1 the upper one.
inline RefIneq ref_reading(const RefRow &x, int side) {
    RefIneq g;
    g.a = x.a;
    g.c = x.c;
    auto negate = [&] {
        for (auto &q : g.a) q = -q;
        g.c = -g.c;
    };
    switch (x.relation) {
    case MS_LT:
        negate();
        if (x.integer) g.c -= 1;
        else g.strict = true;
        break;
    case MS_EQ: g.equation = true; break;
    case MS_LE: negate(); break;
    case MS_NE:
        if (side < 0) negate();
        if (x.integer) g.c -= 1;
        else g.strict = true;
        break;
    default: ADD_FAILURE() << "relation " << x.relation;
    }
    return g;
}

// Whether the rows have a common solution under the reading above: every
// choice of halves of the disequalities is tried.
inline bool ref_rows_feasible(const ConstraintStorage *store, const std::vector<int> &rows, std::size_t n) {
    std::vector<RefRow> all;
    std::vector<int> ne;
    for (int r : rows) {
        all.push_back(ref_row(store, r, n));
        if (all.back().relation == MS_NE) ne.push_back(static_cast<int>(all.size()) - 1);
    }
    for (unsigned long mask = 0; mask < (1ul << ne.size()); ++mask) {
        std::vector<RefIneq> cs;
        std::size_t k = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            int side = 0;
            if (all[i].relation == MS_NE) side = (mask >> k++) & 1 ? 1 : -1;
            cs.push_back(ref_reading(all[i], side));
        }
        if (ref_feasible(cs, n)) return true;
    }
    return false;
}

// Whether the point satisfies row r exactly (p REL 0 on the store's p).
inline bool row_holds_at(const ConstraintStorage *store, int r, const std::vector<mpq_class> &point) {
    mpq_class v;
    msx_copy_constant(v, store, r);
    for (int i = 1; i <= msx_row_length(store, r); ++i) {
        mpq_class a;
        msx_copy_coefficient(a, store, r, i);
        if (sgn(a) == 0) continue;
        if (static_cast<std::size_t>(i) >= point.size()) return false;
        v += a * point[static_cast<std::size_t>(i)];
    }
    int s = sgn(v);
    switch (msx_relation(store, r)) {
    case MS_LT: return s < 0;
    case MS_EQ: return s == 0;
    case MS_LE: return s <= 0;
    case MS_NE: return s != 0;
    default: return false;
    }
}
