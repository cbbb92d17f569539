// Constraints: construction from expressions, satisfaction, printing.
#include "simplex/cl_constraint.h"

#include <ostream>

#include "simplex/cl_errors.h"

// Serials start at 1 because the constructor pre-increments this counter, so a serial of 0 never
// belongs to a constructed constraint.
long ClConstraint::constraintCounter = 0;

bool ClConstraintOrder::operator()(const ClConstraint *a, const ClConstraint *b) const {
    // A null pointer ranks as serial 0, so it sorts before every constructed constraint.
    long sa = a ? a->Serial() : 0;
    long sb = b ? b->Serial() : 0;
    return sa < sb;
}

ClConstraint::ClConstraint(const ClStrength &strength, const mpq_class &weight)
    : strength_(strength), weight_(weight), serial_(++constraintCounter) {}

ClConstraint::~ClConstraint() = default;

// The strength's levels become one rational, so constraints of every strength can share a single
// objective row.
mpq_class ClConstraint::FoldedWeight() const { return weight_ * strength_.SymbolicWeight().AsRational(); }

std::ostream &ClConstraint::Print(std::ostream &os) const {
    strength_.Print(os);
    os << " w{" << weight_ << "} ta{" << times_added_ << "} RO" << read_only_vars_ << " (";
    // Linear constraints print their stored expression without copying it; edit and stay
    // constraints have none, so theirs is built from the variable's current value.
    if (const ClLinearExpression *e = StoredExpression())
        e->Print(os);
    else
        Expression().Print(os);
    // The parenthesis is left open; each subclass's Print appends its suffix and closes it.
    return os;
}

std::ostream &operator<<(std::ostream &os, const ClConstraint &c) { return c.Print(os); }

ClLinearEquation::ClLinearEquation(const ClLinearExpression &e1, const ClLinearExpression &e2,
                                   const ClStrength &strength, const mpq_class &weight)
    : ClLinearConstraint(e1, strength, weight) {
    // e1 = e2 is stored as e1 - e2 = 0; for example, x = 5 becomes x - 5.
    expression_.AddExpression(e2, mpq_class(-1));
}

std::ostream &ClLinearEquation::Print(std::ostream &os) const {
    ClConstraint::Print(os);
    return os << " = 0 )";
}

// Rationals are exact, so the test against zero involves no tolerance.
bool ClLinearEquation::IsSatisfied() const { return sgn(expression_.Evaluate()) == 0; }

ClLinearInequality::ClLinearInequality(ClVariable v, int op, const ClLinearExpression &e,
                                       const ClStrength &strength, const mpq_class &weight)
    : ClLinearConstraint(e, strength, weight) {
    switch (op) {
    case OpLessOrEqual:
    case OpLess:
        // v <= e is stored as e - v >= 0; for example, x <= 10 becomes 10 - x.
        expression_.AddVariable(v, mpq_class(-1));
        break;
    case OpGreaterOrEqual:
    case OpGreater:
        // v >= e is stored as v - e >= 0.
        expression_.ScaleBy(mpq_class(-1));
        expression_.AddVariable(v, mpq_class(1));
        break;
    default:
        throw ExCLEditMisuse("Cannot use that operator for ClLinearInequality objects");
    }
    strict_ = (op == OpLess || op == OpGreater);
}

ClLinearInequality::ClLinearInequality(const ClLinearExpression &e1, int op, const ClLinearExpression &e2,
                                       const ClStrength &strength, const mpq_class &weight)
    : ClLinearConstraint(e2, strength, weight) {
    switch (op) {
    case OpGreaterOrEqual:
    case OpGreater:
        // e1 >= e2 becomes e1 - e2, and e1 <= e2 becomes e2 - e1.
        expression_.ScaleBy(mpq_class(-1));
        expression_.AddExpression(e1, mpq_class(1));
        break;
    case OpLessOrEqual:
    case OpLess:
        expression_.AddExpression(e1, mpq_class(-1));
        break;
    default:
        // Any other code keeps e2 as the expression and leaves the constraint non-strict.
        break;
    }
    strict_ = (op == OpLess || op == OpGreater);
}

std::ostream &ClLinearInequality::Print(std::ostream &os) const {
    ClConstraint::Print(os);
    return os << " >= 0 )";
}

bool ClLinearInequality::IsSatisfied() const {
    int s = sgn(expression_.Evaluate());
    // A strict inequality needs a positive value; a value of exactly zero fails it.
    return strict_ ? s > 0 : s >= 0;
}

ClLinearExpression ClEditOrStayConstraint::Expression() const {
    // With a current value of 7, the expression vanishes only while the variable stays at 7.
    return ClLinearExpression(variable_, mpq_class(-1), variable_->Value());
}

std::ostream &ClStayConstraint::Print(std::ostream &os) const {
    ClConstraint::Print(os);
    return os << " STAY)";
}

std::ostream &ClEditConstraint::Print(std::ostream &os) const {
    ClConstraint::Print(os);
    return os << " EDIT)";
}
