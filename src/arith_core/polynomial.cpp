// Exact polynomials: canonical sorted monomial lists and their arithmetic.
#include "arith_core/polynomial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <queue>

#include "util/msg.h"

// Gives the helpers below direct access to the private monomial list of a Polynomial, since
// PolyAccess is its friend; every operation in this file reads or swaps that list.
struct PolyAccess {
    static std::vector<Monomial> &terms(Polynomial *p) { return p->terms_; }
    static const std::vector<Monomial> &terms(const Polynomial *p) { return p->terms_; }
};

namespace {

using Terms = std::vector<Monomial>;

Terms &terms_of(Polynomial *p) { return PolyAccess::terms(p); }
const Terms &terms_of(const Polynomial *p) { return PolyAccess::terms(p); }

// Lexicographic comparison of two sparse power lists, a missing entry read
// as exponent 0.
int compare_powers(const std::vector<MonoPower> &a, const std::vector<MonoPower> &b) {
    std::size_t i = 0;
    for (;; ++i) {
        bool a_end = i == a.size(), b_end = i == b.size();
        if (a_end || b_end) {
            if (a_end && b_end) return 0;
            return a_end ? -1 : 1;  // the other has a later non-zero entry
        }
        // Example: x1 is [{1,1}] and x2 is [{2,1}]; at position 0 variable 1 < 2, so x1 compares
        // greater, matching x2 < x1 in the polynomial order.
        if (a[i].var != b[i].var) {
            // At the smaller index one list has a non-zero exponent and the
            // other has 0: the one with 0 there is the smaller.
            return a[i].var < b[i].var ? 1 : -1;
        }
        // Same variable at this position: the lower exponent is the smaller, so x2 < x2^2.
        if (a[i].exp != b[i].exp) return a[i].exp < b[i].exp ? -1 : 1;
    }
}

// Power product of two monomials (coefficient left to the caller).
void multiply_powers(const Monomial &x, const Monomial &y, Monomial &out) {
    // Merges the two ascending factor lists, adding exponents of a shared variable, so the result
    // stays ascending with every exponent at least 1. Clearing first lets multiply reuse a head's
    // monomial. Example: x1^2*x3 times x1*x2 gives x1^3*x2*x3 with degree 3 + 2 = 5.
    out.powers.clear();
    out.powers.reserve(x.powers.size() + y.powers.size());
    std::size_t i = 0, j = 0;
    while (i < x.powers.size() || j < y.powers.size()) {
        if (j == y.powers.size() || (i < x.powers.size() && x.powers[i].var < y.powers[j].var)) {
            out.powers.push_back(x.powers[i++]);
        } else if (i == x.powers.size() || y.powers[j].var < x.powers[i].var) {
            out.powers.push_back(y.powers[j++]);
        } else {
            out.powers.push_back({x.powers[i].var, x.powers[i].exp + y.powers[j].exp});
            ++i;
            ++j;
        }
    }
    out.degree = x.degree + y.degree;
}

// a + b (or a - b) of two canonical lists, by one merge pass.
Terms merge(const Terms &a, const Terms &b, bool subtract) {
    Terms out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        int c = compare_powers(a[i].powers, b[j].powers);
        if (c < 0) {
            out.push_back(a[i++]);
        } else if (c > 0) {
            out.push_back(b[j++]);
            if (subtract) out.back().coef = -out.back().coef;
        } else {
            // Equal power products are combined, and a sum of zero is dropped so the
            // no-zero-coefficient invariant holds; monomials taken only from b are negated when
            // subtracting. Example: (x1 + 1) - x1 leaves just the constant 1.
            mpq_class sum = subtract ? mpq_class(a[i].coef - b[j].coef) : mpq_class(a[i].coef + b[j].coef);
            if (sgn(sum) != 0) {
                out.push_back(a[i]);
                out.back().coef = sum;
            }
            ++i;
            ++j;
        }
    }
    for (; i < a.size(); ++i) out.push_back(a[i]);
    for (; j < b.size(); ++j) {
        out.push_back(b[j]);
        if (subtract) out.back().coef = -out.back().coef;
    }
    return out;
}

// a * b, the products gathered in order by a heap over the |a| sorted
// streams a[i] * b (multiplying by a monomial keeps the order), so that
// memory stays proportional to the result and not to |a| * |b|.
Terms multiply(const Terms &a, const Terms &b) {
    Terms out;
    if (a.empty() || b.empty()) return out;
    // Putting the shorter list in a keeps the heap at min(|a|, |b|) entries; exact rational
    // products do not depend on the order of the operands.
    if (a.size() > b.size()) return multiply(b, a);
    struct Head {
        std::size_t i, j;
        Monomial m;  // power product of a[i] * b[j]
    };
    std::vector<Head> heads(a.size());
    // priority_queue keeps on top the element no other beats under this comparator, so the top is
    // the smallest pending power product, ties going to the lower row i; products therefore come
    // out in ascending order.
    auto later = [&heads](std::size_t x, std::size_t y) {
        int c = compare_powers(heads[x].m.powers, heads[y].m.powers);
        if (c != 0) return c > 0;
        return heads[x].i > heads[y].i;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
    for (std::size_t i = 0; i < a.size(); ++i) {
        heads[i].i = i;
        heads[i].j = 0;
        // Row i starts at b[0]; each time its head is consumed it advances to the next entry of b
        // and re-enters the heap.
        multiply_powers(a[i], b[0], heads[i].m);
        heap.push(i);
    }
    while (!heap.empty()) {
        std::size_t h = heap.top();
        heap.pop();
        Head &hd = heads[h];
        mpq_class c = a[hd.i].coef * b[hd.j].coef;
        // Equal power products arrive one after another, so they are summed into the last output
        // monomial.
        if (!out.empty() && compare_powers(out.back().powers, hd.m.powers) == 0) {
            out.back().coef += c;
        } else {
            // A finished sum that cancelled to zero is removed before the next monomial starts,
            // and once more after the loop for the last one.
            if (!out.empty() && sgn(out.back().coef) == 0) out.pop_back();
            out.push_back(hd.m);
            out.back().coef = c;
        }
        if (++hd.j < b.size()) {
            multiply_powers(a[hd.i], b[hd.j], hd.m);
            heap.push(h);
        }
    }
    if (!out.empty() && sgn(out.back().coef) == 0) out.pop_back();
    return out;
}

// Starts at -1 so the empty list, the zero polynomial, has degree -1.
int degree_of(const Terms &t) {
    int d = -1;
    for (const Monomial &m : t) d = std::max(d, m.degree);
    return d;
}

Terms power(const Terms &a, long n) {
    // Square-and-multiply; n <= 0 gives the constant 1 whatever a is. Example: n = 5 is a * a^4,
    // a^4 squares a^2, and a^2 squares a.
    if (n <= 0) {
        Terms one(1);
        one[0].coef = 1;
        return one;
    }
    if (n == 1) return a;
    if (n % 2 == 1) return multiply(a, power(a, n - 1));
    Terms t = power(a, n / 2);
    return multiply(t, t);
}

// Upper bound on the monomials of a^n for t monomials: the number of
// multisets of size n from t, C(n + t - 1, t - 1); true when it exceeds
// `limit`.
bool power_terms_exceed(long t, long n, long limit) {
    // One monomial, or none, raised to any power is still at most one monomial.
    if (t <= 1) return false;
    // With m = n + t - 1 and k = min(t - 1, n), C(m, k) equals C(n + t - 1, t - 1) and the loop
    // runs the shorter way.
    unsigned __int128 m = (unsigned __int128)n + (unsigned long)(t - 1);
    unsigned __int128 k = (unsigned long)(t - 1) < (unsigned long)n ? (unsigned long)(t - 1) : (unsigned long)n;
    // The first step's value is m - k + 1, so a count already above limit returns before the loop.
    if (m - k + 1 > (unsigned __int128)limit) return true;
    unsigned __int128 c = 1;
    // Example: t = 3, n = 4 gives m = 6, k = 2, then c = 5 and c = 5 * 6 / 2 = 15, the number of
    // degree-4 monomials in three variables. c is at most limit before each multiplication, which
    // keeps the product within 128 bits.
    for (unsigned __int128 i = 1; i <= k; ++i) {
        c = c * (m - k + i) / i;  // C(m - k + i, i), exact at every step
        if (c > (unsigned __int128)limit) return true;
    }
    return false;
}

// get_str writes an integer as "3" and a fraction as "-1/2".
std::string coef_text(const mpq_class &q) { return q.get_str(); }

// Truncating rational-to-double conversion.
double to_double(const mpq_class &q) { return mpq_get_d(q.get_mpq_t()); }

}  // namespace

// The factors ascend by variable, so the scan stops at the first variable beyond k.
int Monomial::exponent(int k) const {
    for (const MonoPower &p : powers) {
        if (p.var == k) return p.exp;
        if (p.var > k) break;
    }
    return 0;
}

int poly_monomial_compare(const Monomial &a, const Monomial &b) { return compare_powers(a.powers, b.powers); }

void poly_new(Polynomial **p) { *p = new Polynomial(); }

Polynomial *poly_new() { return new Polynomial(); }

void poly_free(Polynomial *p) { delete p; }

void poly_set_variable(Polynomial *p, int n) {
    // Variable indexes start at 1; anything lower stops with an internal error.
    if (n < 1) msg_internal("arith_core/polynomial.cpp", __LINE__, "variable index %d out of range", n);
    Terms t(1);
    t[0].coef = 1;
    t[0].powers.push_back({n, 1});
    t[0].degree = 1;
    terms_of(p).swap(t);
}

void poly_set_int(Polynomial *p, long value) { poly_set_rational(p, mpq_class(value)); }

void poly_set_rational(Polynomial *p, const mpq_class &value) {
    Terms t;
    // Zero becomes the empty list, never a monomial with coefficient 0.
    if (sgn(value) != 0) {
        t.resize(1);
        t[0].coef = value;
    }
    terms_of(p).swap(t);
}

void poly_assign(Polynomial *p, const Polynomial *q) {
    if (p != q) terms_of(p) = terms_of(q);
}

bool poly_equal(const Polynomial *p, const Polynomial *q) {
    // Both lists are canonical, so equal polynomials have identical lists and an element-wise
    // comparison decides equality.
    const Terms &a = terms_of(p), &b = terms_of(q);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].coef != b[i].coef || compare_powers(a[i].powers, b[i].powers) != 0) return false;
    return true;
}

void poly_add(Polynomial *d, const Polynomial *a, const Polynomial *b) {
    // The sum is built in a new list before the swap, so d may be a or b.
    Terms t = merge(terms_of(a), terms_of(b), false);
    terms_of(d).swap(t);
}

void poly_sub(Polynomial *d, const Polynomial *a, const Polynomial *b) {
    Terms t = merge(terms_of(a), terms_of(b), true);
    terms_of(d).swap(t);
}

void poly_negate(Polynomial *d, const Polynomial *a) {
    // Negates a copy and then swaps, so d may be a.
    Terms t = terms_of(a);
    for (Monomial &m : t) m.coef = -m.coef;
    terms_of(d).swap(t);
}

bool poly_mul(Polynomial *d, const Polynomial *a, const Polynomial *b) {
    const Terms &x = terms_of(a), &y = terms_of(b);
    // A zero operand skips the checks and yields the zero polynomial.
    if (!x.empty() && !y.empty()) {
        // |a| * |b| bounds the product's monomials; e.g. 1100 by 1000 terms is 1,100,000 >
        // 1,048,576 and is refused before any work.
        if ((long)x.size() * (long)y.size() > POLY_MAX_TERMS) return false;
        // Degrees add under multiplication, so the sum of the two largest degrees bounds the
        // product's degree.
        if ((long)degree_of(x) + degree_of(y) > POLY_MAX_DEGREE) return false;
    }
    Terms t = multiply(x, y);
    terms_of(d).swap(t);
    return true;
}

bool poly_pow(Polynomial *d, const Polynomial *a, long n) {
    const Terms &x = terms_of(a);
    if (n > 1 && !x.empty()) {
        long deg = degree_of(x);
        // Dividing avoids forming n * deg; e.g. deg 3 allows n up to 1048576 / 3 = 349525. A
        // constant (deg 0) skips this check.
        if (deg > 0 && n > POLY_MAX_DEGREE / deg) return false;
        if (power_terms_exceed((long)x.size(), n, POLY_MAX_TERMS)) return false;
        // Coefficients of a^n: products of n coefficients times multinomial
        // factors of at most n * log2(t) bits.
        double bits = 0;
        for (const Monomial &m : x) {
            // A coefficient's size is its numerator bits plus denominator bits. Example: the
            // constant 1023 (10 bits, t = 1) gives 10 + 0 + 1 = 11 bits per factor, so n =
            // 2,000,000 estimates 22,000,000 bits, above 2^24, and is refused.
            double b = (double)mpz_sizeinbase(m.coef.get_num_mpz_t(), 2) +
                       (double)mpz_sizeinbase(m.coef.get_den_mpz_t(), 2);
            bits = std::max(bits, b);
        }
        bits += std::ceil(std::log2((double)x.size())) + 1;
        if ((double)n * bits > (double)POLY_MAX_BITS) return false;
    }
    // Zero to a positive power is zero; for n <= 0 a zero base falls through to power, which
    // returns 1.
    if (n >= 1 && x.empty()) {
        terms_of(d).clear();
        return true;
    }
    Terms t = power(x, n);
    terms_of(d).swap(t);
    return true;
}

std::string poly_sprint(const Polynomial *p) {
    const Terms &t = terms_of(p);
    if (t.empty()) return "0";
    std::string s;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i > 0) s += '+';
        s += coef_text(t[i].coef);
        if (t[i].degree > 0) {
            s += '*';
            for (const MonoPower &pw : t[i].powers) {
                s += 'x';
                s += std::to_string(pw.var);
                // An exponent of 1 prints as the bare variable.
                if (pw.exp != 1) {
                    s += '^';
                    s += std::to_string(pw.exp);
                }
            }
        }
    }
    return s;
}

void poly_print(const Polynomial *p) {
    std::string s = poly_sprint(p);
    std::fputs(s.c_str(), msg_out);
}

int poly_degree(const Polynomial *p) { return degree_of(terms_of(p)); }

bool poly_is_constant(const Polynomial *p) { return poly_degree(p) <= 0; }

bool poly_is_linear(const Polynomial *p) { return poly_degree(p) < 2; }

bool poly_is_difference(const Polynomial *p) {
    // Example: x1 - x2 + 3 counts one of each sign and qualifies; x1 + x2, 2*x1 and a constant
    // alone do not.
    int plus = 0, minus = 0;
    for (const Monomial &m : terms_of(p)) {
        if (m.degree > 1) return false;
        if (m.degree == 1) {
            if (m.coef == 1)
                ++plus;
            else if (m.coef == -1)
                ++minus;
            else
                return false;
        }
    }
    return plus <= 1 && minus <= 1 && plus + minus >= 1;
}

bool poly_is_bound(const Polynomial *p) {
    // Example: -x3 + 5 qualifies, x1 - x2 fails at its second degree-1 monomial, and the zero
    // polynomial passes because the loop never runs.
    int linear = 0;
    for (const Monomial &m : terms_of(p)) {
        if (m.degree > 1) return false;
        if (m.degree == 1) {
            if (++linear > 1) return false;
            if (m.coef != 1 && m.coef != -1) return false;
        }
    }
    return true;
}

static int signed_variable(const Polynomial *p, int sign) {
    for (const Monomial &m : terms_of(p))
        if (m.degree == 1 && m.coef == sign) return m.powers[0].var;
    return 0;
}

int poly_plus_variable(const Polynomial *p) { return signed_variable(p, 1); }

int poly_minus_variable(const Polynomial *p) { return signed_variable(p, -1); }

int poly_highest_variable(const Polynomial *p) {
    const Terms &t = terms_of(p);
    if (t.empty()) return -1;
    int h = 0;
    // length() is the last, highest variable of a monomial; the constant monomial contributes 0,
    // which is why a non-zero constant gives 0.
    for (const Monomial &m : t) h = std::max(h, m.length());
    return h;
}

void poly_constant(mpq_class &out, const Polynomial *p) {
    const Terms &t = terms_of(p);
    // The constant monomial sorts first, so only the front needs checking.
    if (!t.empty() && t[0].degree == 0)
        out = t[0].coef;
    else
        out = 0;
}

double poly_constant_double(const Polynomial *p) {
    const Terms &t = terms_of(p);
    return !t.empty() && t[0].degree == 0 ? to_double(t[0].coef) : 0.0;
}

static const mpq_class *find_coefficient(const Polynomial *p, int i) {
    for (const Monomial &m : terms_of(p)) {
        if (m.degree > 1) break;
        if (m.degree == 1 && m.powers[0].var == i) return &m.coef;
    }
    return nullptr;
}

void poly_coefficient(mpq_class &out, const Polynomial *p, int i) {
    const mpq_class *c = find_coefficient(p, i);
    if (c)
        out = *c;
    else
        out = 0;
}

double poly_coefficient_double(const Polynomial *p, int i) {
    const mpq_class *c = find_coefficient(p, i);
    return c ? to_double(*c) : 0.0;
}

int poly_exponent(const Polynomial *p, int i) {
    const Terms &t = terms_of(p);
    // When p has a constant term it sorts first, so the answer is 0 for every i.
    return t.empty() ? 0 : t[0].exponent(i);
}

double poly_value_double(const Polynomial *p, const double *values) {
    double sum = 0.0;
    for (const Monomial &m : terms_of(p)) {
        double v = to_double(m.coef);
        for (const MonoPower &pw : m.powers)
            for (int e = 0; e < pw.exp; ++e) v *= values[pw.var];
        sum += v;
    }
    return sum;
}

void poly_split_first(const Polynomial *p, Polynomial *first, Polynomial *rest) {
    if (first == rest) msg_internal("arith_core/polynomial.cpp", __LINE__, "split into one polynomial");
    // p's list is copied before either destination is written, so p may be first or rest; the
    // remaining monomials keep their order, so rest stays canonical.
    Terms t = terms_of(p);
    Terms f;
    if (!t.empty()) {
        f.push_back(std::move(t.front()));
        t.erase(t.begin());
    }
    terms_of(first).swap(f);
    terms_of(rest).swap(t);
}

void poly_split_coefficient(const Polynomial *m, Polynomial *c, Polynomial *pp) {
    if (c == pp) msg_internal("arith_core/polynomial.cpp", __LINE__, "split into one polynomial");
    const Terms &t = terms_of(m);
    // ct and pt are built from m's first monomial before either swap, so m may be c or pp; pt
    // copies the power list and degree, then its coefficient becomes 1.
    Terms ct, pt(1);
    if (t.empty()) {
        // For zero m, ct stays empty (the constant 0) and pt is the constant 1.
        pt[0].coef = 1;
    } else {
        ct.resize(1);
        ct[0].coef = t[0].coef;
        pt[0] = t[0];
        pt[0].coef = 1;
    }
    terms_of(c).swap(ct);
    terms_of(pp).swap(pt);
}
