// The solver interface's no-throw forms.
#include "simplex/cl_solver.h"

#include <ostream>

#include "simplex/cl_errors.h"

ClSolver::~ClSolver() = default;

// A false result carries no explanation. A caller that needs the responsible constraints must call
// AddConstraint itself and catch the exception.
bool ClSolver::AddConstraintNoThrow(ClConstraint *c) {
    try {
        AddConstraint(c);
        return true;
    } catch (const ExCLRequiredFailure &) {
        return false;
    } catch (const ExCLTooDifficult &) {
        return false;
    }
}

bool ClSolver::RemoveConstraintNoThrow(ClConstraint *c) {
    try {
        RemoveConstraint(c);
        return true;
    } catch (const ExCLConstraintNotFound &) {
        return false;
    }
}

// The base Solve only returns *this, so this reports false only when an override of Solve throws
// one of the two caught failures.
bool ClSolver::SolveNoThrow() {
    try {
        Solve();
        return true;
    } catch (const ExCLTooDifficult &) {
        return false;
    } catch (const ExCLRequiredFailure &) {
        return false;
    }
}

// The call goes through the virtual Print, so a ClSimplexSolver seen as a ClSolver still prints
// its own full dump.
std::ostream &operator<<(std::ostream &os, const ClSolver &s) { return s.Print(os); }
