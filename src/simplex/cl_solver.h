// The abstract constraint-solver interface over simplex constraints: add,
// remove, solve, re-solve, print, and no-throw forms that turn the expected
// failures into a false result.
#pragma once

#include <iosfwd>

#include "simplex/cl_variable.h"

class ClConstraint;
class ClSolver;

using ClVariableChangedHook = void (*)(ClVariable, ClSolver *);

class ClSolver {
public:
    ClSolver() = default;
    virtual ~ClSolver();
    ClSolver(const ClSolver &) = delete;
    ClSolver &operator=(const ClSolver &) = delete;

    virtual void AddConstraint(ClConstraint *c) = 0;
    virtual void RemoveConstraint(ClConstraint *c) = 0;
    // False instead of ExCLRequiredFailure or ExCLTooDifficult (and their
    // subclasses); every other exception passes through.
    virtual bool AddConstraintNoThrow(ClConstraint *c);
    // False instead of ExCLConstraintNotFound.
    virtual bool RemoveConstraintNoThrow(ClConstraint *c);
    virtual ClSolver &Solve() { return *this; }
    // False instead of ExCLTooDifficult or ExCLRequiredFailure.
    virtual bool SolveNoThrow();
    virtual void Resolve() {}
    virtual std::ostream &Print(std::ostream &os) const = 0;

    void *ClientData() const { return client_data_; }
    void SetClientData(void *p) { client_data_ = p; }
    // When set (the default), adding and removing end by optimising the
    // objective and publishing the values of the external variables.
    void SetOptimizeAfterChange(bool f) { _optimizeAfterChange = f; }
    bool OptimizeAfterChange() const { return _optimizeAfterChange; }
    // Called for each external variable whose value is published.
    void SetVariableChangedHook(ClVariableChangedHook h) { _variableChangedHook = h; }

protected:
    void *client_data_ = nullptr;
    bool _optimizeAfterChange = true;
    ClVariableChangedHook _variableChangedHook = nullptr;
};

std::ostream &operator<<(std::ostream &os, const ClSolver &s);
