// Exceptions of the exact simplex classes.
//
// Variables, expressions, constraints, the tableau and the simplex solver
// report every failure by throwing one of these; nothing returns an error
// code. Callers catch by category: ExCLRequiredFailure (an unsatisfiable
// required constraint, with or without an explanation), ExCLTooDifficult
// (requests the solver cannot handle), ExCLConstraintNotFound, and the
// programming errors ExCLEditMisuse and ExCLInternalError.
#pragma once

#include <exception>
#include <set>
#include <string>

class ClConstraint;

// Orders constraints by creation serial number, so that sets of constraints
// (explanations above all) iterate in creation order on every run.
struct ClConstraintOrder {
    bool operator()(const ClConstraint *a, const ClConstraint *b) const;
};
using ClConstraintSet = std::set<ClConstraint *, ClConstraintOrder>;

// Root of the family. `message` is optional: the constructor without a text
// leaves it absent. Description() of this class always gives its own text.
class ExCLError : public std::exception {
public:
    ExCLError() = default;
    explicit ExCLError(const std::string &message) : message_(message), has_message_(true) {}
    ~ExCLError() override;
    virtual std::string Description() const;

    bool HasMessage() const { return has_message_; }
    const std::string &Message() const { return message_; }

protected:
    // The message when one was given, otherwise `own`.
    std::string MessageOr(const char *own) const { return has_message_ ? message_ : std::string(own); }

private:
    std::string message_;
    bool has_message_ = false;
};

class ExCLEditMisuse : public ExCLError {
public:
    using ExCLError::ExCLError;
    std::string Description() const override;
};

class ExCLInternalError : public ExCLError {
public:
    using ExCLError::ExCLError;
    std::string Description() const override;
};

class ExCLNonlinearExpression : public ExCLError {
public:
    using ExCLError::ExCLError;
    std::string Description() const override;
};

class ExCLConstraintNotFound : public ExCLError {
public:
    using ExCLError::ExCLError;
    std::string Description() const override;
};

class ExCLRequiredFailure : public ExCLError {
public:
    using ExCLError::ExCLError;
    std::string Description() const override;
};

// A required failure that names constraints whose conjunction is
// unsatisfiable. The set does not own the constraints.
class ExCLRequiredFailureWithExplanation : public ExCLRequiredFailure {
public:
    using ExCLRequiredFailure::ExCLRequiredFailure;
    std::string Description() const override;
    // Inserts `c`; a constraint already present is not added again.
    virtual void AddConstraint(ClConstraint *c) { explanation_.insert(c); }
    virtual const ClConstraintSet &Explanation() const { return explanation_; }

private:
    ClConstraintSet explanation_;
};

// Category of the requests the solver cannot handle; only its subclasses
// are thrown.
class ExCLTooDifficult : public ExCLError {
public:
    using ExCLError::ExCLError;
};

class ExCLTooDifficultSpecial : public ExCLTooDifficult {
public:
    using ExCLTooDifficult::ExCLTooDifficult;
    std::string Description() const override;
};

class ExCLReadOnlyNotAllowed : public ExCLTooDifficult {
public:
    using ExCLTooDifficult::ExCLTooDifficult;
    std::string Description() const override;
};

class ExCLStrictInequalityNotAllowed : public ExCLTooDifficult {
public:
    using ExCLTooDifficult::ExCLTooDifficult;
    std::string Description() const override;
};
