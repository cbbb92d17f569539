// Linear expressions: sorted term vectors, merges with column reports.
#include "simplex/cl_linear_expression.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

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
// The mpq_class overloads are exact matches, so overload resolution prefers them to the templates
// for rational rows.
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

// r := 1 / r (r not 0) and r := -a, in place.
template <class T>
inline void invert(T &r) {
    r = T(1) / r;
}
// Works in place, so the result stays in the same limbs; GMP divides by zero when r is 0.
inline void invert(mpq_class &r) { mpq_inv(r.get_mpq_t(), r.get_mpq_t()); }
template <class T>
inline void negate_to(T &r, const T &a) {
    r = -a;
}
// In place as well; r and a may be the same number.
inline void negate_to(mpq_class &r, const mpq_class &a) { mpq_neg(r.get_mpq_t(), a.get_mpq_t()); }

// Asks for the limbs of a number ahead of their use; nothing for other
// number types.
constexpr std::size_t kPrefetchAhead = 4;
template <class T>
inline void prefetch_number(const T &) {}
inline void prefetch_number(const mpq_class &q) {
    // Only the first limb of the numerator and of the denominator is requested; __builtin_prefetch
    // is a hint and does not fault on any address.
    __builtin_prefetch(mpq_numref(q.get_mpq_t())->_mp_d);
    __builtin_prefetch(mpq_denref(q.get_mpq_t())->_mp_d);
}

// Comparator for std::lower_bound: true while the term's variable orders before v.
template <class Term>
inline bool term_before(const Term &t, const ClVariable &v) {
    return t.var < v;
}

// Exchanges two terms, variable and number, without allocating.
template <class Term>
inline void swap_terms(Term &x, Term &y) {
    std::swap(x.var, y.var);
    // The mpq_class swap exchanges the numbers' internals, so no number is copied.
    x.coeff.swap(y.coeff);
}

// Moves the term at `from` into the slot `to` (whose old content is
// scratch), without allocating.
template <class Term>
inline void relocate(Term *terms, std::ptrdiff_t from, std::ptrdiff_t to) {
    // In the merge this happens once every new term is placed and the remaining old terms already
    // sit in their slots.
    if (from == to) return;
    terms[to].var = terms[from].var;
    // The spare's old number moves to `from`, which becomes the scratch slot for the next
    // relocation.
    terms[to].coeff.swap(terms[from].coeff);
}

// Term vectors and constants of destroyed expressions, for the next
// expressions made; last in, first out. The program is single-threaded.
// The pool is never destroyed, so that expressions destroyed during the
// program's exit can still hand their storage over.
template <class Term>
class ExpressionStoragePool {
public:
    static ExpressionStoragePool &Get() {
        // A function-local static initialized on the first call, so expressions made during static
        // initialization still find the pool.
        static ExpressionStoragePool *pool = new ExpressionStoragePool;
        return *pool;
    }
    void TakeVector(std::vector<Term> &into) {
        if (vectors_.empty()) return;
        // `into` is empty in every constructor, so the swap takes the whole pooled vector and
        // parks the empty one, which pop_back destroys. All of the taken elements become spares,
        // since the taker's count_ is 0.
        into.swap(vectors_.back());
        vectors_.pop_back();
        // terms_ counts the elements held across all pooled vectors, former terms and spares
        // alike.
        terms_ -= into.size();
    }
    void GiveVector(std::vector<Term> &from) {
        // A vector that would push the total past kMaxTerms stays in `from` and is freed with its
        // expression.
        if (from.empty() || terms_ + from.size() > kMaxTerms) return;
        terms_ += from.size();
        vectors_.emplace_back();
        vectors_.back().swap(from);
    }
    // A term holding value, in a pooled number when there is one.
    template <class T>
    Term TakeNumber(const T &value) {
        // Nothing is pooled, so this makes a fresh number, with the null variable of every
        // constant term.
        if (numbers_.empty()) return Term(ClVariable(nullptr), value);
        // The move hands the number over bitwise and marks the pooled slot dead, so pop_back frees
        // no limbs. The assignment then writes value into the reused limbs.
        Term t(std::move(numbers_.back()));
        numbers_.pop_back();
        t.coeff = value;
        return t;
    }
    void GiveNumber(Term &from) {
        // The move marks `from` dead, so its destructor leaves the number to the pool. When the
        // pool is full, the number stays in `from` and is freed with it.
        if (numbers_.size() < kMaxNumbers) numbers_.push_back(std::move(from));
    }

private:
    // Bounds on what the pool holds, enough for the rows that come and go
    // when a backtrack removes constraints and the search adds them again.
    static constexpr std::size_t kMaxTerms = std::size_t(1) << 18;
    static constexpr std::size_t kMaxNumbers = std::size_t(1) << 14;
    std::vector<std::vector<Term>> vectors_;
    std::size_t terms_ = 0;
    std::vector<Term> numbers_;
};

}  // namespace

template <class T>
ClGenericLinearExpression<T>::ClGenericLinearExpression(const T &constant)
    : constant_(ExpressionStoragePool<Term>::Get().TakeNumber(constant)) {
    // When nothing is pooled, the vector just starts empty.
    ExpressionStoragePool<Term>::Get().TakeVector(terms_);
}

template <class T>
ClGenericLinearExpression<T>::ClGenericLinearExpression(ClVariable v, const T &a, const T &constant)
    : constant_(ExpressionStoragePool<Term>::Get().TakeNumber(constant)) {
    ExpressionStoragePool<Term>::Get().TakeVector(terms_);
    // The term is stored even when a is 0.
    InsertAt(0, v, a);
}

template <class T>
ClGenericLinearExpression<T>::ClGenericLinearExpression(const ClGenericLinearExpression &o)
    : constant_(ExpressionStoragePool<Term>::Get().TakeNumber(o.constant_.coeff)) {
    ExpressionStoragePool<Term>::Get().TakeVector(terms_);
    // The pooled vector's elements serve as slots for o's terms as far as they reach.
    AssignTerms(o);
}

template <class T>
ClGenericLinearExpression<T>::ClGenericLinearExpression(ClGenericLinearExpression &&o) noexcept
    : constant_(ExpressionStoragePool<Term>::Get().TakeNumber(o.constant_.coeff)),
      terms_(std::move(o.terms_)),
      count_(o.count_) {
    // A moved-from vector is only valid but unspecified, so it is cleared to match count_ = 0.
    o.terms_.clear();
    o.count_ = 0;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::operator=(const ClGenericLinearExpression &o) {
    if (this != &o) {
        // Assigning into the existing number reuses its limbs where they are large enough.
        constant_.coeff = o.constant_.coeff;
        AssignTerms(o);
    }
    return *this;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::operator=(ClGenericLinearExpression &&o) noexcept {
    if (this != &o) {
        // Swapping rather than copying, so o ends up holding this expression's old constant.
        constant_.coeff.swap(o.constant_.coeff);
        // o keeps this expression's old vector as spares.
        terms_.swap(o.terms_);
        count_ = o.count_;
        o.count_ = 0;
    }
    return *this;
}

template <class T>
ClGenericLinearExpression<T>::~ClGenericLinearExpression() {
    ExpressionStoragePool<Term> &pool = ExpressionStoragePool<Term>::Get();
    // The whole vector goes back, live terms included; the next taker treats them all as spares.
    pool.GiveVector(terms_);
    // When the pool takes the number, constant_ is left dead and its member destructor frees
    // nothing.
    pool.GiveNumber(constant_);
}

template <class T>
void ClGenericLinearExpression<T>::AssignTerms(const ClGenericLinearExpression &o) {
    const std::size_t n = o.count_;
    // Slots below the smaller count are overwritten in place, reusing their limbs; further terms
    // are appended as copies. Example: with 5 slots here and 3 terms in o, slots 0 to 2 are
    // overwritten, and slots 3 and 4 stay as spares.
    const std::size_t reuse = std::min(n, terms_.size());
    for (std::size_t i = 0; i < reuse; ++i) {
        terms_[i].var = o.terms_[i].var;
        terms_[i].coeff = o.terms_[i].coeff;
    }
    if (n > reuse) {
        terms_.reserve(n);
        for (std::size_t i = reuse; i < n; ++i) terms_.push_back(o.terms_[i]);
    }
    count_ = n;
}

template <class T>
std::size_t ClGenericLinearExpression<T>::LowerBound(ClVariable v) const {
    const Term *first = terms_.data();
    // Binary search over the logical terms only; spares past count_ are never looked at.
    return static_cast<std::size_t>(std::lower_bound(first, first + count_, v, term_before<Term>) - first);
}

template <class T>
std::size_t ClGenericLinearExpression<T>::Find(ClVariable v) const {
    std::size_t i = LowerBound(v);
    return (i < count_ && terms_[i].var == v) ? i : count_;
}

template <class T>
void ClGenericLinearExpression<T>::ReserveSpares(std::size_t spares) {
    // Spares already present count. Example: with count_ 4, size 5 and spares 2, want is 6, so one
    // term is appended.
    const std::size_t want = count_ + spares;
    if (terms_.size() >= want) return;
    // Growing by at least half keeps the vector's own regrowth rare.
    if (terms_.capacity() < want) terms_.reserve(std::max(want, terms_.capacity() + terms_.capacity() / 2));
    while (terms_.size() < want) terms_.emplace_back();
}

template <class T>
void ClGenericLinearExpression<T>::InsertSpareAt(std::size_t pos, ClVariable v) {
    Term *t = terms_.data();
    // The first spare, at count_, is swapped down to pos, shifting each term of [pos, count_) up
    // one slot. The spare keeps the number written into it beforehand.
    for (std::size_t k = count_; k > pos; --k) swap_terms(t[k], t[k - 1]);
    t[pos].var = v;
    ++count_;
}

template <class T>
void ClGenericLinearExpression<T>::InsertAt(std::size_t pos, ClVariable v, const T &a) {
    // Only with no spare left and the vector at capacity can ReserveSpares reallocate. std::less
    // on void pointers gives a total order even between unrelated objects.
    if (count_ == terms_.size() && terms_.size() == terms_.capacity() && !terms_.empty() &&
        std::less_equal<const void *>()(terms_.data(), &a) &&
        std::less<const void *>()(&a, terms_.data() + terms_.size())) {
        // a is a number of this row, which the growth below would move.
        const T copy(a);
        InsertAt(pos, v, copy);
        return;
    }
    ReserveSpares(1);
    // The value goes into the spare's limbs before the spare is moved into place.
    terms_[count_].coeff = a;
    InsertSpareAt(pos, v);
}

template <class T>
void ClGenericLinearExpression<T>::EraseAt(std::size_t pos) {
    Term *t = terms_.data();
    // The erased term bubbles to the last logical slot, which the decrement turns into the first
    // spare, with its number kept.
    for (std::size_t k = pos; k + 1 < count_; ++k) swap_terms(t[k], t[k + 1]);
    --count_;
}

template <class T>
const typename ClGenericLinearExpression<T>::Term *ClGenericLinearExpression<T>::FindTerm(ClVariable v) const {
    std::size_t i = Find(v);
    return i < count_ ? &terms_[i] : nullptr;
}

template <class T>
const T &ClGenericLinearExpression<T>::CoefficientFor(ClVariable v) const {
    // A shared static zero, so absent terms can be returned by reference.
    static const T zero(0);
    const Term *t = FindTerm(v);
    return t ? t->coeff : zero;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::ScaleBy(const T &x) {
    // The constant is scaled too, while spares past count_ are left alone; an x of 0 leaves terms
    // with coefficient 0.
    mul_to(constant_.coeff, constant_.coeff, x);
    Term *t = terms_.data();
    for (std::size_t i = 0; i < count_; ++i) mul_to(t[i].coeff, t[i].coeff, x);
    return *this;
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::SetCoefficient(ClVariable v, const T &a) {
    // Unlike AddVariable, this stores a coefficient of 0 as given.
    std::size_t i = LowerBound(v);
    if (i < count_ && terms_[i].var == v)
        terms_[i].coeff = a;
    else
        InsertAt(i, v, a);
    return *this;
}

template <class T>
void ClGenericLinearExpression<T>::AddVariableImpl(ClVariable v, const T &a, ClVariable subject,
                                                   ClTableau *tableau) {
    std::size_t i = LowerBound(v);
    if (i < count_ && terms_[i].var == v) {
        // A sum of 0 removes the term. Example: x with 2 plus x with -2 reports the removal of x
        // from subject's row, then erases it.
        add_to(terms_[i].coeff, a);
        if (sgn(terms_[i].coeff) == 0) {
            if (tableau) tableau->RecordTermRemoved(v, subject);
            EraseAt(i);
        }
    } else if (sgn(a) != 0) {
        InsertAt(i, v, a);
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
// ones, a backward pass spreads the old terms out over the spares and writes
// the new ones into the gaps, and a last pass moves the terms that became 0
// behind the logical end, where they serve as spares.
template <class T>
void ClGenericLinearExpression<T>::AddTermsScaled(TermsView src, const T &n, ClVariable subject,
                                                  ClTableau *tableau, ClExpressionScratch<T> &scratch) {
    if (src.empty()) return;
    // When src is this expression's own terms, as in e.AddExpression(e, n), the passes below would
    // rewrite terms while reading them. So the source is copied first.
    if (src.begin() == terms_.data()) {
        const std::vector<Term> copy(src.begin(), src.end());
        AddTermsScaled(TermsView(copy.data(), copy.size()), n, subject, tableau, scratch);
        return;
    }
    T &prod = scratch.prod;
    // A zero factor also goes term by term. The merge would count nonzero source terms as new and
    // write products of 0 into the row, while AddVariableImpl drops them.
    if (src.size() <= 2 || sgn(n) == 0) {
        for (const Term &s : src) {
            mul_to(prod, n, s.coeff);
            AddVariableImpl(s.var, prod, subject, tableau);
        }
        return;
    }
    std::vector<ClVariable> &zeroed = scratch.zeroed;
    // Cleared because the scratch is shared between calls.
    zeroed.clear();
    std::size_t new_count = 0;
    {
        Term *it = terms_.data();
        Term *const end = it + count_;
        // The limbs of the numbers lie apart on the heap: ask for those of
        // the terms a few places ahead while this one is worked on.
        for (std::size_t k = 0; k < count_ && k < kPrefetchAhead; ++k) prefetch_number(terms_[k].coeff);
        for (std::size_t k = 0; k < src.size() && k < kPrefetchAhead; ++k) prefetch_number(src[k].coeff);
        std::size_t k = 0;
        // Both lists are sorted, so `it` only moves forward and this pass is linear in the two
        // lengths together.
        for (const Term &s : src) {
            if (k + kPrefetchAhead < src.size()) prefetch_number(src[k + kPrefetchAhead].coeff);
            ++k;
            while (it != end && it->var < s.var) ++it;
            if (end - it > static_cast<std::ptrdiff_t>(kPrefetchAhead)) prefetch_number(it[kPrefetchAhead].coeff);
            if (it != end && it->var == s.var) {
                // A common term is updated in place. A sum of 0 is only recorded and the term
                // stays put, so the backward pass sees the old layout.
                addmul_to(it->coeff, n, s.coeff, prod);
                if (sgn(it->coeff) == 0) {
                    // Recorded in source order, which is ascending variable order, as the
                    // compaction below relies on.
                    zeroed.push_back(s.var);
                    if (tableau) tableau->RecordTermRemoved(s.var, subject);
                }
                ++it;
            } else if (sgn(s.coeff) != 0) {
                ++new_count;
                // The reports all come from this pass, before the row itself changes.
                if (tableau) tableau->RecordTermAdded(s.var, subject);
            }
        }
    }
    if (new_count > 0) {
        ReserveSpares(new_count);
        Term *t = terms_.data();
        // i walks the old terms, w the slots of the merged row and j the source, all from the
        // back.
        std::ptrdiff_t i = static_cast<std::ptrdiff_t>(count_) - 1;
        std::ptrdiff_t w = static_cast<std::ptrdiff_t>(count_ + new_count) - 1;
        std::ptrdiff_t j = static_cast<std::ptrdiff_t>(src.size()) - 1;
        // Slots (i, w] hold spares throughout.
        while (j >= 0) {
            // Example: row [a, c], source [b, c, d], new_count 2. d, after c, is written to slot
            // 3; c matches and moves from slot 1 to 2; b, after a, is written to slot 1; then j
            // runs out with i = w = 0.
            const Term &s = src[static_cast<std::size_t>(j)];
            if (i >= 0 && s.var < t[i].var) {
                relocate(t, i--, w--);
            } else if (i >= 0 && t[i].var == s.var) {
                relocate(t, i--, w--);
                --j;
            } else {
                // A new term takes the spare at w. Source coefficients of 0 were not counted, so
                // they are skipped here.
                if (sgn(s.coeff) != 0) {
                    t[w].var = s.var;
                    mul_to(t[w].coeff, n, s.coeff);
                    --w;
                }
                --j;
            }
        }
        // Each new term placed closes the gap between w and i by one. So once the source is used
        // up, w equals i and the old terms still unvisited are already in place.
        count_ += new_count;
    }
    if (!zeroed.empty()) {
        Term *t = terms_.data();
        std::size_t k = 0, z = 0;
        for (std::size_t idx = 0; idx < count_; ++idx) {
            // The row is sorted like zeroed, so one index into zeroed suffices. The survivors keep
            // their order, and zeroed terms end up behind count_ as spares. Example: [a, b, c]
            // with b zeroed becomes [a, c], with b's number in slot 2.
            if (z < zeroed.size() && t[idx].var == zeroed[z]) {
                ++z;
                continue;
            }
            if (idx != k) swap_terms(t[idx], t[k]);
            ++k;
        }
        count_ = k;
    }
}

template <class T>
void ClGenericLinearExpression<T>::AddScaledImpl(const ClGenericLinearExpression &e, const T &n, ClVariable subject,
                                                 ClTableau *tableau, ClExpressionScratch<T> &scratch) {
    // The constant gains n times e's constant before the terms are merged, with prod as the
    // temporary.
    addmul_to(constant_.coeff, n, e.constant_.coeff, scratch.prod);
    AddTermsScaled(e.Terms(), n, subject, tableau, scratch);
}

template <class T>
ClGenericLinearExpression<T> &ClGenericLinearExpression<T>::AddExpression(const ClGenericLinearExpression &e,
                                                                          const T &n) {
    // A fresh scratch for this call; the overload taking a scratch lets a caller reuse one.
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
    std::size_t i = Find(v);
    // An absent v leaves the row unchanged and reports nothing.
    if (i == count_) return;
    ClExpressionScratch<T> &scratch = tableau.Scratch();
    T &m = scratch.factor;
    // v's coefficient is swapped into the scratch rather than referenced, since the merge moves
    // the row's numbers. The erased slot keeps factor's old number as a spare.
    m.swap(terms_[i].coeff);
    EraseAt(i);
    // Example: row 3 + 2v + x with e = 1 - (1/2)x gives 5. The x term cancels, and its removal
    // from subject's row is reported.
    AddScaledImpl(e, m, subject, &tableau, scratch);
}

// SolveFor and SwitchSubject compute 1/a in the number of the term of the
// new subject, which then drops out of the row as the first spare; -1/a
// goes into the second spare.
template <class T>
T ClGenericLinearExpression<T>::SolveFor(ClVariable v) {
    std::size_t i = Find(v);
    // Example: 0 = 6 + 2v + 4x. The coefficient becomes 1/2 in place, and the row is scaled by
    // -1/2 to -3 - 2x, so v = -3 - 2x and 1/2 is returned.
    invert(terms_[i].coeff);
    EraseAt(i);
    // A possible reallocation here moves the terms, which is why r is bound only afterwards.
    ReserveSpares(2);
    const T &r = terms_[count_].coeff;
    T &neg = terms_[count_ + 1].coeff;
    negate_to(neg, r);
    // ScaleBy touches only the constant and the terms below count_, so the spares holding 1/a and
    // -1/a keep their values.
    ScaleBy(neg);
    return r;
}

template <class T>
void ClGenericLinearExpression<T>::SwitchSubject(ClVariable old_subject, ClVariable new_subject) {
    std::size_t i = Find(new_subject);
    // Example: x = 6 + 2y + 4z switched to y. 1/2 lands in the first spare, the row is scaled by
    // -1/2 to -3 - 2z, and x enters with 1/2, giving y = -3 + (1/2)x - 2z.
    invert(terms_[i].coeff);
    EraseAt(i);
    ReserveSpares(2);
    T &neg = terms_[count_ + 1].coeff;
    negate_to(neg, terms_[count_].coeff);
    ScaleBy(neg);
    // If old_subject already has a term, its coefficient becomes 1/a. Otherwise the first spare,
    // still holding 1/a, moves into place without copying the number.
    std::size_t pos = LowerBound(old_subject);
    if (pos < count_ && terms_[pos].var == old_subject)
        terms_[pos].coeff = terms_[count_].coeff;
    else
        InsertSpareAt(pos, old_subject);
}

template <class T>
bool ClGenericLinearExpression<T>::EraseTerm(ClVariable v) {
    std::size_t i = Find(v);
    if (i == count_) return false;
    EraseAt(i);
    return true;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Times(const T &x) const {
    // A copy scaled in place; an x of 0 keeps the terms with coefficient 0.
    ClGenericLinearExpression r(*this);
    r.ScaleBy(x);
    return r;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::TimesExpression(const ClGenericLinearExpression &e) const {
    // At least one side must be constant. The side with terms is scaled by the other's constant,
    // and two constants go through e.Times.
    if (!IsConstant() && !e.IsConstant()) throw ExCLNonlinearExpression();
    if (!IsConstant()) return Times(e.constant_.coeff);
    return e.Times(constant_.coeff);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Plus(const ClGenericLinearExpression &e) const {
    ClGenericLinearExpression r(*this);
    // Goes through AddExpression, so terms that cancel are dropped rather than kept with 0.
    r.AddExpression(e, T(1));
    return r;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Minus(const ClGenericLinearExpression &e) const {
    ClGenericLinearExpression r(*this);
    // Example: (x + 1).Minus(x) yields the constant 1 with no terms.
    r.AddExpression(e, T(-1));
    return r;
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::ReverseMinus(const ClGenericLinearExpression &e) const {
    // e minus this, not this minus e.
    return e.Minus(*this);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Divide(const T &x) const {
    // A zero divisor is reported as a nonlinear expression. Otherwise the reciprocal is computed
    // once and every number is multiplied by it.
    if (sgn(x) == 0) throw ExCLNonlinearExpression();
    return Times(T(1) / x);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::Divide(const ClGenericLinearExpression &e) const {
    if (!e.IsConstant()) throw ExCLNonlinearExpression();
    return Divide(e.constant_.coeff);
}

template <class T>
ClGenericLinearExpression<T> ClGenericLinearExpression<T>::ReverseDivide(const ClGenericLinearExpression &e) const {
    // Here this is the divisor: it must be a constant other than 0, and e is divided by it.
    if (!IsConstant() || sgn(constant_.coeff) == 0) throw ExCLNonlinearExpression();
    return e.Divide(constant_.coeff);
}

template <class T>
ClVariable ClGenericLinearExpression<T>::FirstPivotableVariable() const {
    // Only a row without terms throws; a row whose terms are all unpivotable yields clvNil.
    if (count_ == 0) throw ExCLInternalError("(ExCLInternalError) No pivotable variables in Constant expression");
    // Terms are sorted, so the earliest pivotable variable in variable order is returned.
    for (const Term &t : Terms())
        if (t.var->IsPivotable()) return t.var;
    return clvNil;
}

template <class T>
T ClGenericLinearExpression<T>::Evaluate() const {
    // An exact rational sum; prod is reused for every product.
    T sum = constant_.coeff;
    T prod;
    for (const Term &t : Terms()) {
        mul_to(prod, t.coeff, t.var->Value());
        add_to(sum, prod);
    }
    return sum;
}

template <class T>
std::ostream &ClGenericLinearExpression<T>::Print(std::ostream &os) const {
    bool first = true;
    // The constant is printed when nonzero or when there are no terms, so an empty expression
    // prints 0.
    if (sgn(constant_.coeff) != 0 || count_ == 0) {
        os << constant_.coeff;
        first = false;
    }
    for (const Term &t : Terms()) {
        // Every term is joined with " + ", negative ones included: 2x - y prints as 2*x + -1*y.
        if (!first) os << " + ";
        os << t.coeff << "*" << t.var;
        first = false;
    }
    return os;
}

// Explicit instantiation for rational rows, matching the extern template declaration in the
// header, so other files do not instantiate these members themselves.
template class ClGenericLinearExpression<mpq_class>;
