// Linear expressions: sorted term vectors, merges with column reports.
#include "simplex/cl_linear_expression.h"

#include <ostream>

#include "simplex/cl_errors.h"
#include "simplex/cl_rational.h"
#include "simplex/cl_tableau.h"

namespace {

// r := a * b, r += a and r += a * b (t scratch), in place, so that the
// pivoting loops reuse the limbs of their operands instead of allocating
// temporaries; integral rationals take the numerator-only path.
template <class T>
inline void mul_to(T &r, const T &a, const T &b) {
    r = a * b;
}
inline void mul_to(mpq_class &r, const mpq_class &a, const mpq_class &b) { clq::mul(r, a, b); }
template <class T>
inline void add_to(T &r, const T &a) {
    r += a;
}
inline void add_to(mpq_class &r, const mpq_class &a) { clq::add(r, a); }
template <class T>
inline void addmul_to(T &r, const T &a, const T &b, T &) {
    r += a * b;
}
inline void addmul_to(mpq_class &r, const mpq_class &a, const mpq_class &b, mpq_class &t) {
    clq::addmul(r, a, b, t);
}

template <class Term>
inline bool term_before(const Term &t, const ClVariable &v) {
    return t.var < v;
}

// Moves the term at `from` into the slot `to` (whose old content is
// scratch), without allocating.
template <class Term>
inline void relocate(std::vector<Term> &terms, std::ptrdiff_t from, std::ptrdiff_t to) {
    if (from == to) return;
    terms[to].var = terms[from].var;
    terms[to].coeff.swap(terms[from].coeff);
}

}  // namespace

template <class T>
ClGenericLinearExpression<T>::ClGenericLinearExpression(const T &constant) : constant_(constant) {}

template <class T>
ClGenericLinearExpression<T>::ClGenericLinearExpression(ClVariable v, const T &a, const T &constant)
    : constant_(constant) {
    terms_.emplace_back(v, a);
}

template <class T>
ClGenericLinearExpression<T>::~ClGenericLinearExpression() = default;

template <class T>
typename ClGenericLinearExpression<T>::TermList::iterator ClGenericLinearExpression<T>::Find(ClVariable v) {
    auto it = std::lower_bound(terms_.begin(), terms_.end(), v, term_before<Term>);
    return (it != terms_.end() && it->var == v) ? it : terms_.end();
}

template <class T>
const typename ClGenericLinearExpression<T>::Term *ClGenericLinearExpression<T>::FindTerm(ClVariable v) const {
    auto it = std::lower_bound(terms_.begin(), terms_.end(), v, term_before<Term>);
    return (it != terms_.end() && it->var == v) ? &*it : nullptr;
}

template <class T>
const T &ClGenericLinearExpression<T>::CoefficientFor(ClVariable v) const {
    static const T zero(0);
    const Term *t = FindTerm(v);
    return t ? t->coeff : zero;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::ScaleBy(const T &x) {
    mul_to(constant_, constant_, x);
    for (Term &t : terms_) mul_to(t.coeff, t.coeff, x);
    return *this;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::SetCoefficient(ClVariable v, const T &a) {
    auto it = std::lower_bound(terms_.begin(), terms_.end(), v, term_before<Term>);
    if (it != terms_.end() && it->var == v)
        it->coeff = a;
    else
        terms_.insert(it, Term(v, a));
    return *this;
}

template <class T>
void ClGenericLinearExpression<T>::AddVariableImpl(ClVariable v, const T &a, ClVariable subject,
                                                   ClTableau *tableau) {
    auto it = std::lower_bound(terms_.begin(), terms_.end(), v, term_before<Term>);
    if (it != terms_.end() && it->var == v) {
        add_to(it->coeff, a);
        if (sgn(it->coeff) == 0) {
            if (tableau) tableau->RecordTermRemoved(v, subject);
            terms_.erase(it);
        }
    } else if (sgn(a) != 0) {
        terms_.insert(it, Term(v, a));
        if (tableau) tableau->RecordTermAdded(v, subject);
    }
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::AddVariable(ClVariable v, const T &a) {
    AddVariableImpl(v, a, clvNil, nullptr);
    return *this;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::AddVariable(ClVariable v, const T &a,
                                                                        ClVariable subject, ClTableau &tableau) {
    AddVariableImpl(v, a, subject, &tableau);
    return *this;
}

// Adds n times the terms of src. Short sources go term by term; longer ones
// are merged in place: one pass updates the common terms and counts the new
// ones, a backward pass spreads the old terms out and writes the new ones
// into the gaps, and a last pass drops the terms that became 0.
template <class T>
void ClGenericLinearExpression<T>::AddTermsScaled(const TermList &src, const T &n, ClVariable subject,
                                                  ClTableau *tableau, ClExpressionScratch<T> &scratch) {
    if (src.empty()) return;
    if (&src == &terms_) {
        const TermList copy(src);
        AddTermsScaled(copy, n, subject, tableau, scratch);
        return;
    }
    T &prod = scratch.prod;
    if (src.size() <= 2 || sgn(n) == 0) {
        for (const Term &s : src) {
            mul_to(prod, n, s.coeff);
            AddVariableImpl(s.var, prod, subject, tableau);
        }
        return;
    }
    std::vector<ClVariable> &zeroed = scratch.zeroed;
    zeroed.clear();
    std::size_t new_count = 0;
    auto it = terms_.begin();
    const auto end = terms_.end();
    for (const Term &s : src) {
        while (it != end && it->var < s.var) ++it;
        if (it != end && it->var == s.var) {
            addmul_to(it->coeff, n, s.coeff, prod);
            if (sgn(it->coeff) == 0) {
                zeroed.push_back(s.var);
                if (tableau) tableau->RecordTermRemoved(s.var, subject);
            }
            ++it;
        } else if (sgn(s.coeff) != 0) {
            ++new_count;
            if (tableau) tableau->RecordTermAdded(s.var, subject);
        }
    }
    if (new_count > 0) {
        std::ptrdiff_t i = static_cast<std::ptrdiff_t>(terms_.size()) - 1;
        terms_.resize(terms_.size() + new_count);
        std::ptrdiff_t w = static_cast<std::ptrdiff_t>(terms_.size()) - 1;
        std::ptrdiff_t j = static_cast<std::ptrdiff_t>(src.size()) - 1;
        // Slots (i, w] hold scratch values throughout.
        while (j >= 0) {
            const Term &s = src[j];
            if (i >= 0 && s.var < terms_[i].var) {
                relocate(terms_, i--, w--);
            } else if (i >= 0 && terms_[i].var == s.var) {
                relocate(terms_, i--, w--);
                --j;
            } else {
                if (sgn(s.coeff) != 0) {
                    terms_[w].var = s.var;
                    mul_to(terms_[w].coeff, n, s.coeff);
                    --w;
                }
                --j;
            }
        }
    }
    if (!zeroed.empty()) {
        std::size_t k = 0, z = 0;
        for (std::size_t idx = 0; idx < terms_.size(); ++idx) {
            if (z < zeroed.size() && terms_[idx].var == zeroed[z]) {
                ++z;
                continue;
            }
            relocate(terms_, static_cast<std::ptrdiff_t>(idx), static_cast<std::ptrdiff_t>(k));
            ++k;
        }
        terms_.erase(terms_.begin() + static_cast<std::ptrdiff_t>(k), terms_.end());
    }
}

template <class T>
void ClGenericLinearExpression<T>::AddScaledImpl(const ClGenericLinearExpression &e, const T &n, ClVariable subject,
                                                 ClTableau *tableau, ClExpressionScratch<T> &scratch) {
    addmul_to(constant_, n, e.constant_, scratch.prod);
    AddTermsScaled(e.terms_, n, subject, tableau, scratch);
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::AddExpression(const ClGenericLinearExpression &e,
                                                                          const T &n) {
    ClExpressionScratch<T> scratch;
    AddScaledImpl(e, n, clvNil, nullptr, scratch);
    return *this;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::AddExpression(const ClGenericLinearExpression &e,
                                                                          const T &n,
                                                                          ClExpressionScratch<T> &scratch) {
    AddScaledImpl(e, n, clvNil, nullptr, scratch);
    return *this;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::AddExpression(const ClGenericLinearExpression &e,
                                                                          const T &n, ClVariable subject,
                                                                          ClTableau &tableau) {
    AddScaledImpl(e, n, subject, &tableau, tableau.Scratch());
    return *this;
}

template <class T>
void ClGenericLinearExpression<T>::ReplaceVariable(ClVariable v, const ClGenericLinearExpression &e,
                                                   ClVariable subject, ClTableau &tableau) {
    auto it = Find(v);
    if (it == terms_.end()) return;
    ClExpressionScratch<T> &scratch = tableau.Scratch();
    T &m = scratch.factor;
    m.swap(it->coeff);
    terms_.erase(it);
    AddScaledImpl(e, m, subject, &tableau, scratch);
}

template <class T>
T ClGenericLinearExpression<T>::SolveFor(ClVariable v) {
    auto it = Find(v);
    T r = T(1) / it->coeff;
    terms_.erase(it);
    T neg = -r;
    ScaleBy(neg);
    return r;
}

template <class T>
void ClGenericLinearExpression<T>::SwitchSubject(ClVariable old_subject, ClVariable new_subject) {
    auto it = Find(new_subject);
    T r = T(1) / it->coeff;
    terms_.erase(it);
    T neg = -r;
    ScaleBy(neg);
    SetCoefficient(old_subject, r);
}

template <class T>
bool ClGenericLinearExpression<T>::EraseTerm(ClVariable v) {
    auto it = Find(v);
    if (it == terms_.end()) return false;
    terms_.erase(it);
    return true;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Times(const T &x) const {
    ClGenericLinearExpression r(*this);
    r.ScaleBy(x);
    return r;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::TimesExpression(const ClGenericLinearExpression &e) const {
    if (!IsConstant() && !e.IsConstant()) throw ExCLNonlinearExpression();
    if (!IsConstant()) return Times(e.constant_);
    return e.Times(constant_);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Plus(const ClGenericLinearExpression &e) const {
    ClGenericLinearExpression r(*this);
    r.AddExpression(e, T(1));
    return r;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Minus(const ClGenericLinearExpression &e) const {
    ClGenericLinearExpression r(*this);
    r.AddExpression(e, T(-1));
    return r;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::ReverseMinus(const ClGenericLinearExpression &e) const {
    return e.Minus(*this);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Divide(const T &x) const {
    if (sgn(x) == 0) throw ExCLNonlinearExpression();
    return Times(T(1) / x);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Divide(const ClGenericLinearExpression &e) const {
    if (!e.IsConstant()) throw ExCLNonlinearExpression();
    return Divide(e.constant_);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::ReverseDivide(const ClGenericLinearExpression &e) const {
    if (!IsConstant() || sgn(constant_) == 0) throw ExCLNonlinearExpression();
    return e.Divide(constant_);
}

template <class T>
ClVariable ClGenericLinearExpression<T>::FirstPivotableVariable() const {
    if (terms_.empty()) throw ExCLInternalError("(ExCLInternalError) No pivotable variables in Constant expression");
    for (const Term &t : terms_)
        if (t.var->IsPivotable()) return t.var;
    return clvNil;
}

template <class T>
T ClGenericLinearExpression<T>::Evaluate() const {
    T sum = constant_;
    T prod;
    for (const Term &t : terms_) {
        mul_to(prod, t.coeff, t.var->Value());
        add_to(sum, prod);
    }
    return sum;
}

template <class T>
std::ostream &ClGenericLinearExpression<T>::Print(std::ostream &os) const {
    bool first = true;
    if (sgn(constant_) != 0 || terms_.empty()) {
        os << constant_;
        first = false;
    }
    for (const Term &t : terms_) {
        if (!first) os << " + ";
        os << t.coeff << "*" << t.var;
        first = false;
    }
    return os;
}

template class ClGenericLinearExpression<mpq_class>;
