// The incremental simplex solver over exact rationals.
//
// It keeps a tableau of rows, takes linear constraints one at a time, keeps
// every sign-restricted basic variable non-negative after each addition,
// removes constraints again in any order, and, when a required constraint
// cannot hold together with those already added, throws
// ExCLRequiredFailureWithExplanation (explanations on) or
// ExCLRequiredFailure, after taking the new constraint out again.
//
// Every added constraint has exactly one marker variable: the slack "s" of
// an inequality, the dummy "d" of a required equation, the error variable
// "ep" of a weighted equation. Explanations are read off the markers and
// removal starts from them.
//
// Exceptions: an addition that throws leaves exactly the constraints added
// before in force and the constraint's times-added counter unchanged, for
// every exception raised by the solver's own operations. The solver owns
// the variables it makes (markers, error, artificial and objective
// variables) and deletes each when its constraint leaves; it never deletes
// the caller's constraints or external variables.
#pragma once

#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "simplex/cl_constraint.h"
#include "simplex/cl_errors.h"
#include "simplex/cl_linear_expression.h"
#include "simplex/cl_solver.h"
#include "simplex/cl_tableau.h"
#include "simplex/cl_variable.h"

class ClSimplexSolver;
using ClSolvedHook = void (*)(ClSolver *);

// A pair of variables (x, y), for the stay operations.
using ClPoint = std::pair<ClVariable, ClVariable>;

// One entry per edit constraint, in order of addition.
struct ClEditEntry {
    ClVariable variable = clvNil;
    ClConstraint *constraint = nullptr;
    ClVariable plusErrorVar = clvNil;
    ClVariable minusErrorVar = clvNil;
    mpq_class previousConstant;
};

// Scratch numbers of the ratio tests, one set per solver, reused across
// calls so that the pivoting loops allocate nothing of their own.
struct ClRatioScratch {
    mpq_class ratio;
    mpq_class best;
};

class ClSimplexSolver : public ClSolver, public ClTableau {
public:
    using ConstraintToVarSet = std::unordered_map<ClConstraint *, ClVarSet>;
    using ConstraintToVar = std::unordered_map<ClConstraint *, ClVariable>;
    using VarToConstraint = std::unordered_map<ClVariable, ClConstraint *, ClVariableHash>;

    // A solver holding the objective row "Z" alone.
    ClSimplexSolver();
    ~ClSimplexSolver() override;

    // Adds c or throws: ExCLTooDifficultSpecial, ExCLStrictInequalityNotAllowed,
    // ExCLReadOnlyNotAllowed, ExCLEditMisuse before any change;
    // ExCLRequiredFailure(WithExplanation) after taking c out again;
    // ExCLInternalError for a constraint already added to this solver or an
    // unbounded objective. Increments c's times-added counter on success.
    void AddConstraint(ClConstraint *c) override;
    // Removes c (ExCLConstraintNotFound when it is not added) and decrements
    // its times-added counter.
    void RemoveConstraint(ClConstraint *c) override;
    // Optimises and publishes values when an addition or removal is pending.
    ClSimplexSolver &Solve() override;
    // Dual simplex, publication, clearing of infeasible rows, stay refresh.
    void Resolve() override;
    std::ostream &Print(std::ostream &os) const override;

    // --- edit variables, stays, strengths ---
    void ResolveWithValues(const std::vector<mpq_class> &values);
    void SuggestValue(ClVariable v, const mpq_class &x);
    void RemoveEditVarsBeyond(std::size_t n);
    // Stays of weights 1, 2, 4, ... on both coordinates of every point. The
    // stay constraints belong to the solver and are deleted with it.
    void AddStaysForPoints(const std::vector<const ClPoint *> &points, const ClStrength &strength = WeakStrength());
    void AddStaysForPoint(const ClPoint &point, const ClStrength &strength = WeakStrength(),
                          const mpq_class &weight = mpq_class(1));
    void UpdateStrengthAndWeight(ClConstraint *c, const ClStrength &strength, const mpq_class &weight);
    void UpdateStrength(ClConstraint *c, const ClStrength &strength);
    void UpdateWeight(ClConstraint *c, const mpq_class &weight);
    // Whether the solver's error variables of c are 0; complains on the
    // error stream when that disagrees with c's own test at the current
    // values. Throws ExCLConstraintNotFound for a constraint not added.
    bool FIsConstraintSatisfied(ClConstraint *c) const;
    std::ostream &PrintInternalInfo(std::ostream &os) const;

    // --- settings and state ---
    // When set, unsatisfiable required constraints throw
    // ExCLRequiredFailureWithExplanation; off after construction.
    void SetExplainFailures(bool f) { _explainFailures = f; }
    bool ExplainFailures() const { return _explainFailures; }
    void SetResetStaysOnResolve(bool f) { _resetStaysOnResolve = f; }
    void SetSolvedHook(ClSolvedHook h) { _solvedHook = h; }
    bool SolvePending() const { return _solvePending; }
    ClVariable ObjectiveVar() const { return _objectiveVar; }
    // The marker of c, or nil when c is not added.
    ClVariable MarkerOf(const ClConstraint *c) const;
    const ConstraintToVarSet &ErrorVarsOf() const { return _errorVarsOf; }
    const std::vector<ClVariable> &StayPlusErrorVars() const { return _stayPlusErrorVars; }
    const std::vector<ClVariable> &StayMinusErrorVars() const { return _stayMinusErrorVars; }
    const std::vector<ClEditEntry> &EditInfoList() const { return _editInfoList; }

protected:
    // --- addition ---
    // The row of c over parametric variables, with its marker (and error
    // variables) recorded; the edit out-arguments are set for an edit
    // constraint only.
    ClLinearExpression *MakeRowExpression(ClConstraint *c, ClVariable &eplus, ClVariable &eminus,
                                          mpq_class &prevEConstant);
    // The variable to solve the row for, or nil when the artificial phase
    // is needed; throws a required failure for an all-dummy row with a
    // non-zero constant.
    ClVariable PickSubject(ClLinearExpression &expr);
    // Adds the row under its subject, taking ownership; false (ownership
    // kept by the caller) when there is no subject.
    bool AddDirectly(std::unique_ptr<ClLinearExpression> &expr);
    // First phase of the two-phase method; takes ownership of expr. On
    // false the responsible constraints are in ex.
    bool AddViaArtificialVariable(ClLinearExpression *expr, ExCLRequiredFailureWithExplanation &ex);

    // --- engine ---
    // Minimises the row of zVar (Bland's rule); ExCLInternalError when unbounded.
    void Optimize(ClVariable zVar);
    void Pivot(ClVariable entryVar, ClVariable exitVar);
    void DualSimplex();
    void UpdateExternalValues();
    void BuildExplanation(ExCLRequiredFailureWithExplanation &ex, ClVariable var,
                          const ClLinearExpression &expr) const;

    // --- removal ---
    // The removal itself. A parametric marker enters the basis in place of
    // the first basic dummy whose row mentions it (so that no equation is
    // left with a sign restriction only), else of the row chosen by the
    // ratio rules; then the marker's row is dropped. `optimize` false skips
    // the closing optimisation (used when undoing a failed addition).
    void DoRemoveConstraint(ClConstraint *c, bool optimize = true);

    // --- edit and stay support ---
    void ShiftEditConstant(const mpq_class &delta, ClVariable plusErrorVar, ClVariable minusErrorVar);
    void RefreshStayConstants();

private:
    // Deletes a variable the solver made, which must occur in no row.
    void ReleaseVariable(ClVariable v);
    void DropArtificialObjective(ClVariable az);
    void ReleaseFailedArtificial();

    std::vector<ClVariable> _stayMinusErrorVars;
    std::vector<ClVariable> _stayPlusErrorVars;
    ConstraintToVarSet _errorVarsOf;
    ConstraintToVar _markerOf;
    VarToConstraint _constraintOfMarker;
    ClVariable _objectiveVar;
    std::vector<ClEditEntry> _editInfoList;
    long _slackNumber = 0;
    long _artificialNumber = 0;
    long _dummyNumber = 0;
    bool _resetStaysOnResolve = true;
    bool _solvePending = false;
    bool _explainFailures = false;
    ClSolvedHook _solvedHook = nullptr;
    // The artificial variable of a failed artificial phase, released once
    // the failed constraint is removed.
    ClVariable _failedArtificial = clvNil;
    std::vector<std::unique_ptr<ClConstraint>> _ownedStays;
    ClRatioScratch ratio_;
    // The count of outside writes of values at the last publication.
    unsigned long _outsideWrites = 0;
};

// The solver's full dump (ClSolver::Print).
std::ostream &operator<<(std::ostream &os, const ClSimplexSolver &s);
// count ":" "[ " elements separated by ", " " ]".
std::ostream &operator<<(std::ostream &os, const std::vector<ClVariable> &vars);
// Per entry: "CN: " address, constraint, ":: ", set, line end.
std::ostream &operator<<(std::ostream &os, const ClSimplexSolver::ConstraintToVarSet &m);
// One line per edit entry.
std::ostream &operator<<(std::ostream &os, const std::vector<ClEditEntry> &list);
