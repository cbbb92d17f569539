// Integral polynomials of the quantifier-elimination adapter: arithmetic on
// sorted sparse term lists and the writer of the program's input syntax.
#include "qe_poly.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "util/msg.h"

namespace {

const char *const kModule = "arith/qe_poly.cpp";

// A missing position reads as exponent 0, so vectors of different lengths compare and add as if
// padded with zeros.
int exp_at(const std::vector<int> &e, std::size_t k) { return k < e.size() ? e[k] : 0; }

// Dropping trailing zeros keeps a term's vector length equal to the highest variable that occurs
// in it.
void trim(std::vector<int> &e) {
    while (!e.empty() && e.back() == 0) e.pop_back();
}

// Merges b (negated when `negate`) into a copy of a; both are in order.
QePoly merge(const QePoly &a, const QePoly &b, bool negate) {
    // Both inputs must be in the decreasing order of qe_exps_compare with no repeated exponent
    // vector; the output keeps that order and leaves out terms whose coefficients cancel, so a - a
    // is the empty term list. When a is used up, c = -1 takes the rest from b; when b is used up,
    // c = 1 takes the rest from a.
    QePoly out;
    out.terms.reserve(a.terms.size() + b.terms.size());
    std::size_t i = 0, j = 0;
    while (i < a.terms.size() || j < b.terms.size()) {
        int c;
        if (i == a.terms.size())
            c = -1;
        else if (j == b.terms.size())
            c = 1;
        else
            c = qe_exps_compare(a.terms[i].exps, b.terms[j].exps);
        if (c > 0) {
            out.terms.push_back(a.terms[i++]);
        } else if (c < 0) {
            out.terms.push_back(b.terms[j++]);
            if (negate) out.terms.back().coef = -out.terms.back().coef;
        } else {
            mpz_class s = negate ? mpz_class(a.terms[i].coef - b.terms[j].coef)
                                 : mpz_class(a.terms[i].coef + b.terms[j].coef);
            if (s != 0) out.terms.push_back(QeTerm{a.terms[i].exps, s});
            ++i;
            ++j;
        }
    }
    return out;
}

}  // namespace

int qe_exps_compare(const std::vector<int> &a, const std::vector<int> &b) {
    std::size_t n = std::max(a.size(), b.size());
    // Scanning from the highest variable down makes the highest-numbered variable most
    // significant: x2 ({0, 1}) ranks above x1^5 ({5}) because position 1 holds 1 against 0.
    for (std::size_t k = n; k-- > 0;) {
        int ea = exp_at(a, k), eb = exp_at(b, k);
        if (ea != eb) return ea > eb ? 1 : -1;
    }
    return 0;
}

QePoly qe_poly_integer(const mpz_class &a) {
    QePoly p;
    // Zero is the empty term list, never a term with coefficient 0.
    if (a != 0) p.terms.push_back(QeTerm{{}, a});
    return p;
}

QePoly qe_poly_monomial(const mpz_class &a, int i, int d) {
    QePoly p;
    if (a == 0) return p;
    QeTerm t{{}, a};
    // For d > 0, i must be at least 1: (3, 2, 4) gives exps {0, 4}, the term 3 x2^4. A degree of 0
    // or less gives the constant a.
    if (d > 0) {
        t.exps.assign(static_cast<std::size_t>(i), 0);
        t.exps[static_cast<std::size_t>(i) - 1] = d;
    }
    p.terms.push_back(std::move(t));
    return p;
}

QePoly qe_poly_sum(const QePoly &a, const QePoly &b) { return merge(a, b, false); }

QePoly qe_poly_difference(const QePoly &a, const QePoly &b) { return merge(a, b, true); }

QePoly qe_poly_negate(const QePoly &a) {
    QePoly out = a;
    for (QeTerm &t : out.terms) t.coef = -t.coef;
    return out;
}

QePoly qe_poly_product(const QePoly &a, const QePoly &b) {
    std::vector<QeTerm> all;
    all.reserve(a.terms.size() * b.terms.size());
    for (const QeTerm &s : a.terms) {
        for (const QeTerm &t : b.terms) {
            QeTerm u;
            u.exps.resize(std::max(s.exps.size(), t.exps.size()));
            for (std::size_t k = 0; k < u.exps.size(); ++k) {
                long long e = static_cast<long long>(exp_at(s.exps, k)) + exp_at(t.exps, k);
                // The sum is formed in long long so that a value past INT_MAX is caught before it
                // is stored.
                if (e > INT_MAX) msg_internal(kModule, __LINE__, "exponent of x%zu too large", k + 1);
                u.exps[k] = static_cast<int>(e);
            }
            trim(u.exps);
            u.coef = s.coef * t.coef;
            all.push_back(std::move(u));
        }
    }
    // Equal exponent vectors become adjacent and are added below; a coefficient that reaches 0 is
    // dropped when the next exponent begins or at the end. For (x1 + 1)(x1 - 1) the two x1
    // products cancel, leaving x1^2 - 1.
    std::stable_sort(all.begin(), all.end(), [](const QeTerm &x, const QeTerm &y) {
        return qe_exps_compare(x.exps, y.exps) > 0;
    });
    QePoly out;
    for (QeTerm &t : all) {
        if (!out.terms.empty() && qe_exps_compare(out.terms.back().exps, t.exps) == 0) {
            out.terms.back().coef += t.coef;
        } else {
            if (!out.terms.empty() && out.terms.back().coef == 0) out.terms.pop_back();
            out.terms.push_back(std::move(t));
        }
    }
    if (!out.terms.empty() && out.terms.back().coef == 0) out.terms.pop_back();
    return out;
}

// Square-and-multiply over the bits of n: for n = 5 (binary 101) result takes a, base is squared
// to a^4, and result becomes a * a^4, with no squaring after the last bit. Any n <= 0 gives 1.
QePoly qe_poly_power(const QePoly &a, int n) {
    QePoly result = qe_poly_integer(1);
    QePoly base = a;
    while (n > 0) {
        if (n & 1) result = qe_poly_product(result, base);
        n >>= 1;
        if (n > 0) base = qe_poly_product(base, base);
    }
    return result;
}

bool qe_poly_is_zero(const QePoly &a) { return a.terms.empty(); }

// The length of the longest exponent vector; 0 for a constant or the zero polynomial.
int qe_poly_highest_variable(const QePoly &a) {
    std::size_t h = 0;
    for (const QeTerm &t : a.terms) h = std::max(h, t.exps.size());
    return static_cast<int>(h);
}

// names[k + 1] names x_{k+1}, so names must reach the highest variable. A magnitude 1 is left out
// before variables, constants are always written, and terms come in stored order: {0,1}:3, {2}:-1,
// {}:-1 gives "3 x2 - x1^2 - 1".
std::string qe_poly_write(const QePoly &a, const std::vector<std::string> &names) {
    if (a.terms.empty()) return "0";
    std::string out;
    bool first = true;
    for (const QeTerm &t : a.terms) {
        bool negative = sgn(t.coef) < 0;
        if (first)
            out += negative ? "-" : "";
        else
            out += negative ? " - " : " + ";
        first = false;
        mpz_class mag = abs(t.coef);
        bool has_vars = !t.exps.empty();
        if (!has_vars || mag != 1) {
            out += mag.get_str();
            if (has_vars) out += ' ';
        }
        bool first_var = true;
        for (std::size_t k = 0; k < t.exps.size(); ++k) {
            if (t.exps[k] == 0) continue;
            if (!first_var) out += ' ';
            first_var = false;
            out += names[k + 1];
            if (t.exps[k] != 1) {
                out += '^';
                out += std::to_string(t.exps[k]);
            }
        }
    }
    return out;
}

std::string qe_poly_write(const QePoly &a) {
    std::vector<std::string> names(static_cast<std::size_t>(qe_poly_highest_variable(a)) + 1);
    for (std::size_t k = 1; k < names.size(); ++k) names[k] = "x" + std::to_string(k);
    return qe_poly_write(a, names);
}
