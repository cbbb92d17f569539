// Linear expressions over exact rationals: a constant plus coefficient times
// variable terms. They are the rows of the tableau, the bodies of
// constraints and the working values of the simplex solver.
//
// Terms are kept in a vector sorted by variable order (serial number), one
// term per variable, so walks follow the handle order and adding one
// expression to another is a linear merge. The combining operations
// (AddVariable, AddExpression, ReplaceVariable and what is built on them)
// never leave a term whose coefficient became 0; the constructors,
// SetCoefficient, ScaleBy and Times store zeros as given.
//
// The forms that take a subject and a tableau report every term they add to
// or remove from the row of that subject, which keeps the tableau's column
// index in step.
//
// Allocation: the term vector keeps constructed spare terms beyond the
// logical end of the row. An erased term becomes a spare and keeps the limbs
// of its coefficient; a new term takes a spare and writes into those limbs.
// A destroyed expression hands its term vector, spares included, and the
// number of its constant to a small pool that the next constructed
// expression takes them from. So the row
// operations of the simplex allocate only when a number or a row grows past
// what was held before.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <new>
#include <vector>

#include <gmpxx.h>

#include "simplex/cl_variable.h"

class ClTableau;

// A term: variable and coefficient. Moving a term hands the coefficient's
// number over bitwise and leaves the source empty (it is only destroyed or
// assigned to afterwards), so that vectors of terms grow and shift without
// making or freeing a single number.
template <class T>
struct ClTerm {
    ClVariable var;
    union {
        T coeff;
    };

    ClTerm() : var(nullptr), live_(true) { new (&coeff) T(); }
    ClTerm(ClVariable v, const T &c) : var(v), live_(true) { new (&coeff) T(c); }
    ClTerm(const ClTerm &o) : var(o.var), live_(true) { new (&coeff) T(o.coeff); }
    ClTerm(ClTerm &&o) noexcept : var(o.var), live_(o.live_) {
        std::memcpy(static_cast<void *>(&coeff), static_cast<const void *>(&o.coeff), sizeof(T));
        o.live_ = false;
    }
    ClTerm &operator=(const ClTerm &o) {
        var = o.var;
        if (live_)
            coeff = o.coeff;
        else
            new (&coeff) T(o.coeff);
        live_ = true;
        return *this;
    }
    ClTerm &operator=(ClTerm &&o) noexcept {
        var = o.var;
        if (live_ && o.live_) {
            coeff.swap(o.coeff);
        } else if (o.live_) {
            std::memcpy(static_cast<void *>(&coeff), static_cast<const void *>(&o.coeff), sizeof(T));
            live_ = true;
            o.live_ = false;
        }
        return *this;
    }
    ~ClTerm() {
        if (live_) coeff.~T();
    }

private:
    bool live_;
};

// Scratch numbers and lists of the merging operations. A tableau owns one
// for the rows it holds; the operations without a tableau use their own.
template <class T>
struct ClExpressionScratch {
    T prod;
    T factor;
    std::vector<ClVariable> zeroed;
};

// A read-only view of the terms of an expression: sorted by variable, no
// duplicates. It stays valid until the expression changes.
template <class T>
class ClTermsView {
public:
    using value_type = ClTerm<T>;
    using const_iterator = const ClTerm<T> *;
    using iterator = const_iterator;

    ClTermsView(const ClTerm<T> *first, std::size_t count) : first_(first), count_(count) {}
    const_iterator begin() const { return first_; }
    const_iterator end() const { return first_ + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const ClTerm<T> &operator[](std::size_t i) const { return first_[i]; }

private:
    const ClTerm<T> *first_;
    std::size_t count_;
};

template <class T>
class ClGenericLinearExpression {
public:
    using Term = ClTerm<T>;
    using TermsView = ClTermsView<T>;

    explicit ClGenericLinearExpression(const T &constant = T(0));
    // One term v with coefficient a (also when a is 0).
    ClGenericLinearExpression(ClVariable v, const T &a = T(1), const T &constant = T(0));
    ClGenericLinearExpression(const ClGenericLinearExpression &o);
    // The source is left without terms.
    ClGenericLinearExpression(ClGenericLinearExpression &&o) noexcept;
    ClGenericLinearExpression &operator=(const ClGenericLinearExpression &o);
    ClGenericLinearExpression &operator=(ClGenericLinearExpression &&o) noexcept;
    virtual ~ClGenericLinearExpression();

    // --- in place ---
    ClGenericLinearExpression &ScaleBy(const T &x);
    void AddToConstant(const T &x) { constant_.coeff += x; }
    void SetConstant(const T &x) { constant_.coeff = x; }
    ClGenericLinearExpression &SetCoefficient(ClVariable v, const T &a);
    ClGenericLinearExpression &AddVariable(ClVariable v, const T &a);
    ClGenericLinearExpression &AddVariable(ClVariable v, const T &a, ClVariable subject, ClTableau &tableau);
    ClGenericLinearExpression &AddExpression(const ClGenericLinearExpression &e, const T &n);
    ClGenericLinearExpression &AddExpression(const ClGenericLinearExpression &e, const T &n, ClVariable subject,
                                             ClTableau &tableau);
    // The form without reports, working in the caller's scratch.
    ClGenericLinearExpression &AddExpression(const ClGenericLinearExpression &e, const T &n,
                                             ClExpressionScratch<T> &scratch);
    // Substitutes e for the term v (which must be present); reports the
    // terms it adds and removes, but not the removal of v itself.
    void ReplaceVariable(ClVariable v, const ClGenericLinearExpression &e, ClVariable subject, ClTableau &tableau);
    // Rewrites the row 0 = this as v = this; v must be a term. Returns 1/a,
    // a being the old coefficient of v.
    T SolveFor(ClVariable v);
    // Rewrites the row old_subject = this as new_subject = this;
    // new_subject must be a term.
    void SwitchSubject(ClVariable old_subject, ClVariable new_subject);
    // Erases the term of v without any report or zero test; false when absent.
    bool EraseTerm(ClVariable v);

    // --- new expressions ---
    ClGenericLinearExpression Times(const T &x) const;
    // Throws ExCLNonlinearExpression when both expressions have terms.
    ClGenericLinearExpression TimesExpression(const ClGenericLinearExpression &e) const;
    ClGenericLinearExpression Plus(const ClGenericLinearExpression &e) const;
    ClGenericLinearExpression Minus(const ClGenericLinearExpression &e) const;
    ClGenericLinearExpression ReverseMinus(const ClGenericLinearExpression &e) const;
    // Throw ExCLNonlinearExpression for a zero divisor or one with terms.
    ClGenericLinearExpression Divide(const T &x) const;
    ClGenericLinearExpression Divide(const ClGenericLinearExpression &e) const;
    ClGenericLinearExpression ReverseDivide(const ClGenericLinearExpression &e) const;
    // As above in a new heap object that the caller owns.
    ClGenericLinearExpression *TimesNew(const T &x) const { return new ClGenericLinearExpression(Times(x)); }
    ClGenericLinearExpression *PlusNew(const ClGenericLinearExpression &e) const {
        return new ClGenericLinearExpression(Plus(e));
    }
    ClGenericLinearExpression *MinusNew(const ClGenericLinearExpression &e) const {
        return new ClGenericLinearExpression(Minus(e));
    }
    ClGenericLinearExpression *DivideNew(const T &x) const { return new ClGenericLinearExpression(Divide(x)); }

    // --- queries ---
    bool IsConstant() const { return count_ == 0; }
    const T &Constant() const { return constant_.coeff; }
    // The coefficient of v, 0 when v is not a term.
    const T &CoefficientFor(ClVariable v) const;
    // The term of v, or null.
    const Term *FindTerm(ClVariable v) const;
    TermsView Terms() const { return TermsView(terms_.data(), count_); }
    // The first pivotable term variable, clvNil when none; throws
    // ExCLInternalError when there are no terms.
    ClVariable FirstPivotableVariable() const;
    // constant plus coefficient times current value, exactly.
    T Evaluate() const;
    virtual std::ostream &Print(std::ostream &os) const;

private:
    // The index of the term of v, or count_ when absent.
    std::size_t Find(ClVariable v) const;
    // The index of the first term whose variable is not before v.
    std::size_t LowerBound(ClVariable v) const;
    // Makes sure that at least `spares` spare terms follow the logical end.
    void ReserveSpares(std::size_t spares);
    // Inserts the term (v, a) at index pos, in a spare's limbs.
    void InsertAt(std::size_t pos, ClVariable v, const T &a);
    // Moves the first spare to index pos as the term of v, keeping the
    // coefficient it holds.
    void InsertSpareAt(std::size_t pos, ClVariable v);
    // Takes the term at index pos out of the row; it becomes the first spare.
    void EraseAt(std::size_t pos);
    // Copies the terms of o over this expression's.
    void AssignTerms(const ClGenericLinearExpression &o);
    // this += n * src's terms (not its constant), with reports when tableau
    // is not null.
    void AddTermsScaled(TermsView src, const T &n, ClVariable subject, ClTableau *tableau,
                        ClExpressionScratch<T> &scratch);
    void AddVariableImpl(ClVariable v, const T &a, ClVariable subject, ClTableau *tableau);
    void AddScaledImpl(const ClGenericLinearExpression &e, const T &n, ClVariable subject, ClTableau *tableau,
                       ClExpressionScratch<T> &scratch);

    // The constant, in a term whose variable is unused: a term can be
    // handed over without allocating, so that the constant's number too
    // comes from the pool and goes back to it.
    Term constant_;
    // [0, count_) are the terms; the rest are spares with live numbers.
    std::vector<Term> terms_;
    std::size_t count_ = 0;
};

using ClLinearExpression = ClGenericLinearExpression<mpq_class>;

template <class T>
std::ostream &operator<<(std::ostream &os, const ClGenericLinearExpression<T> &e) {
    return e.Print(os);
}

extern template class ClGenericLinearExpression<mpq_class>;
