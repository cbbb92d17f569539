// Descriptions of the simplex exceptions: fixed texts, or the message first.
#include "simplex/cl_errors.h"

// Defined out of line, so this file is where the compiler emits the virtual table of ExCLError.
ExCLError::~ExCLError() = default;

// Any message given at construction is ignored here: the fixed text is returned either way.
std::string ExCLError::Description() const { return "(ExCLError) An error has occured in CL"; }

std::string ExCLEditMisuse::Description() const {
    // A message given at construction replaces the fixed text entirely. For example,
    // ExCLEditMisuse("bad edit") describes itself as "bad edit", without the class prefix.
    return MessageOr("(ExCLEditMisuse) Edit protocol usage violation");
}

std::string ExCLInternalError::Description() const {
    return MessageOr("(ExCLInternalError) An internal error has occurred");
}

std::string ExCLNonlinearExpression::Description() const {
    return "(ExCLNonlinearExpression) The resulting expression would be nonlinear";
}

std::string ExCLConstraintNotFound::Description() const {
    return "(ExCLConstraintNotFound) Tried to remove a constraint that was never added";
}

std::string ExCLRequiredFailure::Description() const {
    return "(ExCLRequiredFailure) A required constraint cannot be satisfied";
}

// Same text as ExCLRequiredFailure; the constraints of the explanation do not appear in it.
std::string ExCLRequiredFailureWithExplanation::Description() const {
    return "(ExCLRequiredFailureWithExplanation) A required constraint cannot be satisfied";
}

std::string ExCLTooDifficultSpecial::Description() const {
    return MessageOr("(ExCLTooDifficultSpecial) Solver requirements are not satisfied");
}

// A given message is ignored, as in the remaining fixed-text classes.
std::string ExCLReadOnlyNotAllowed::Description() const {
    return "(ExCLReadOnlyNotAllowed) The read-only annotation is not permitted by the solver";
}

std::string ExCLStrictInequalityNotAllowed::Description() const {
    return "(ExCLStrictInequalityNotAllowed) The strict inequality is not permitted by the solver";
}
