// Constraints of the simplex solver: linear equations and inequalities
// compared with zero, and the stay and edit constraints on one variable,
// each with its own strength, a rational weight and the bookkeeping the
// solver needs.
//
// Every constraint takes a creation serial number from a program-wide
// counter of its own; sets of constraints (explanations) are ordered by it.
#pragma once

#include <iosfwd>

#include <gmpxx.h>

#include "simplex/cl_linear_expression.h"
#include "simplex/cl_strength.h"
#include "simplex/cl_variable.h"

// Operator codes of the inequality constructors.
enum ClInequalityOperator : int {
    OpLessOrEqual = 2,
    OpGreaterOrEqual = -2,
    OpLess = 3,
    OpGreater = -3,
};

class ClConstraint {
public:
    ClConstraint(const ClStrength &strength = RequiredStrength(), const mpq_class &weight = mpq_class(1));
    virtual ~ClConstraint();

    // The expression the constraint compares with 0, as a new copy.
    virtual ClLinearExpression Expression() const = 0;
    virtual bool IsEditConstraint() const { return false; }
    virtual bool IsInequality() const { return false; }
    virtual bool IsStrictInequality() const { return false; }
    virtual bool IsRequired() const { return strength_.IsRequired(); }
    virtual bool IsStayConstraint() const { return false; }
    virtual const ClStrength &Strength() const { return strength_; }
    virtual mpq_class Weight() const { return weight_; }
    // Strength, " w{" weight "} ta{" times added "} RO" read-only set, " (",
    // expression; each concrete class appends its suffix.
    virtual std::ostream &Print(std::ostream &os) const;
    // Whether the expression holds at the current values of its variables.
    virtual bool IsSatisfied() const { return false; }
    virtual bool IsAdded() const { return times_added_ != 0; }
    virtual bool IsSimplexCompatible() const { return true; }

    // The stored expression of a linear constraint, read without a copy;
    // null for constraints whose expression is computed.
    virtual const ClLinearExpression *StoredExpression() const { return nullptr; }

    // Weight times the strength's levels folded into one rational: the
    // coefficient of the constraint's error variables in the objective.
    mpq_class FoldedWeight() const;

    void ChangeStrength(const ClStrength &s) { strength_ = s; }
    void ChangeWeight(const mpq_class &w) { weight_ = w; }
    const ClVarSet &ReadOnlyVars() const { return read_only_vars_; }
    void AddReadOnlyVar(ClVariable v) { read_only_vars_.insert(v); }
    int TimesAdded() const { return times_added_; }
    void ChangeTimesAdded(int delta) { times_added_ += delta; }
    void *ClientData() const { return client_data_; }
    void SetClientData(void *p) { client_data_ = p; }
    long Serial() const { return serial_; }

    // The key under which the simplex sub-solver knows the constraint: its
    // store row, or minus the row for the "< 0" half of a disequality.
    // 0 until the sub-solver sets it.
    int _rowKey = 0;

    static long constraintCounter;

private:
    ClStrength strength_;
    ClVarSet read_only_vars_;
    mpq_class weight_;
    void *client_data_ = nullptr;
    int times_added_ = 0;
    long serial_;
};

std::ostream &operator<<(std::ostream &os, const ClConstraint &c);

// A constraint with a stored expression; abstract.
class ClLinearConstraint : public ClConstraint {
public:
    ClLinearConstraint(const ClLinearExpression &expression, const ClStrength &strength = RequiredStrength(),
                       const mpq_class &weight = mpq_class(1))
        : ClConstraint(strength, weight), expression_(expression) {}
    ClLinearExpression Expression() const override { return expression_; }
    const ClLinearExpression *StoredExpression() const override { return &expression_; }
    virtual void SetExpression(const ClLinearExpression &e) { expression_ = e; }

protected:
    ClLinearExpression expression_;
};

// expression = 0; built from e1 = e2 as e1 - e2.
class ClLinearEquation : public ClLinearConstraint {
public:
    ClLinearEquation(const ClLinearExpression &e1, const ClLinearExpression &e2,
                     const ClStrength &strength = RequiredStrength(), const mpq_class &weight = mpq_class(1));
    // expression = 0 directly.
    explicit ClLinearEquation(const ClLinearExpression &e, const ClStrength &strength = RequiredStrength(),
                              const mpq_class &weight = mpq_class(1))
        : ClLinearConstraint(e, strength, weight) {}
    std::ostream &Print(std::ostream &os) const override;
    bool IsSatisfied() const override;
};

// expression >= 0, or > 0 when strict.
class ClLinearInequality : public ClLinearConstraint {
public:
    // v op e. Throws ExCLEditMisuse for an operator code other than the four.
    ClLinearInequality(ClVariable v, int op, const ClLinearExpression &e,
                       const ClStrength &strength = RequiredStrength(), const mpq_class &weight = mpq_class(1));
    // e1 op e2.
    ClLinearInequality(const ClLinearExpression &e1, int op, const ClLinearExpression &e2,
                       const ClStrength &strength = RequiredStrength(), const mpq_class &weight = mpq_class(1));
    // expression >= 0 directly.
    explicit ClLinearInequality(const ClLinearExpression &e, const ClStrength &strength = RequiredStrength(),
                                const mpq_class &weight = mpq_class(1))
        : ClLinearConstraint(e, strength, weight) {}
    bool IsInequality() const override { return true; }
    bool IsStrictInequality() const override { return strict_; }
    std::ostream &Print(std::ostream &os) const override;
    bool IsSatisfied() const override;

private:
    bool strict_ = false;
};

// A constraint on one variable whose expression is the variable's current
// value minus the variable; abstract.
class ClEditOrStayConstraint : public ClConstraint {
public:
    ClEditOrStayConstraint(ClVariable v, const ClStrength &strength, const mpq_class &weight)
        : ClConstraint(strength, weight), variable_(v) {}
    ClLinearExpression Expression() const override;
    ClVariable Variable() const { return variable_; }

protected:
    ClVariable variable_;
};

class ClStayConstraint : public ClEditOrStayConstraint {
public:
    ClStayConstraint(ClVariable v, const ClStrength &strength = WeakStrength(), const mpq_class &weight = mpq_class(1))
        : ClEditOrStayConstraint(v, strength, weight) {}
    bool IsStayConstraint() const override { return true; }
    std::ostream &Print(std::ostream &os) const override;
};

class ClEditConstraint : public ClEditOrStayConstraint {
public:
    ClEditConstraint(ClVariable v, const ClStrength &strength = StrongStrength(), const mpq_class &weight = mpq_class(1))
        : ClEditOrStayConstraint(v, strength, weight) {}
    bool IsEditConstraint() const override { return true; }
    std::ostream &Print(std::ostream &os) const override;
};
