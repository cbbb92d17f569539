// The interactive side of the simplex solver: resolving with the dual
// simplex, edit variables and suggested values, stay constraints, strength
// and weight changes, consistency checks and the text dumps.
#include <algorithm>
#include <iostream>
#include <ostream>
#include <sstream>

#include "simplex/cl_simplex_solver.h"

// Runs the dual simplex over the rows that ShiftEditConstant queued as having negative constants,
// then publishes the values. The queue is cleared afterwards. When _resetStaysOnResolve is set,
// each stay's error-variable row gets a zero constant.
void ClSimplexSolver::Resolve() {
    DualSimplex();
    UpdateExternalValues();
    infeasibleRows.clear();
    if (_resetStaysOnResolve) RefreshStayConstants();
}

// Values are paired with edit entries by position, and any surplus on either side is ignored: with
// 3 values and 2 entries, only the first two values are used. An entry for a variable edited twice
// shares its variable with an earlier entry, so SuggestValue applies that value to the earlier
// entry.
void ClSimplexSolver::ResolveWithValues(const std::vector<mpq_class> &values) {
    std::size_t n = std::min(values.size(), _editInfoList.size());
    for (std::size_t i = 0; i < n; ++i) SuggestValue(_editInfoList[i].variable, values[i]);
    Resolve();
}

// Only the first entry for the variable is used. The shift is relative to the last suggestion: if
// the previous value was 10 and the new one is 13, the rows move by a delta of 3.
void ClSimplexSolver::SuggestValue(ClVariable v, const mpq_class &x) {
    for (ClEditEntry &entry : _editInfoList) {
        if (entry.variable != v) continue;
        mpq_class delta = x - entry.previousConstant;
        entry.previousConstant = x;
        ShiftEditConstant(delta, entry.plusErrorVar, entry.minusErrorVar);
        return;
    }
    std::ostringstream text;
    text << "SuggestValue for variable " << v << ", but var is not an edit variable";
    throw ExCLEditMisuse(text.str());
}

// The plus and minus error variables enter the row with opposite signs. So a delta raises the
// constant of the plus variable's row, or lowers that of the minus variable's row. When both are
// parametric, every row that mentions the minus variable is shifted by delta times its coefficient
// there. A row whose constant turns negative is queued for DualSimplex.
void ClSimplexSolver::ShiftEditConstant(const mpq_class &delta, ClVariable plusErrorVar, ClVariable minusErrorVar) {
    // Row constants change here without a rewrite of the rows.
    publishAll = true;
    if (ClLinearExpression *row = RowExpression(plusErrorVar)) {
        row->AddToConstant(delta);
        if (sgn(row->Constant()) < 0) infeasibleRows.insert(plusErrorVar);
        return;
    }
    if (ClLinearExpression *row = RowExpression(minusErrorVar)) {
        row->AddToConstant(-delta);
        if (sgn(row->Constant()) < 0) infeasibleRows.insert(minusErrorVar);
        return;
    }
    const ClColumn *col = ColumnOf(minusErrorVar);
    // No column means no row mentions the variable, so there is nothing to shift.
    if (col == nullptr) return;
    for (ClVariable b : *col) {
        ClLinearExpression *row = RowExpression(b);
        row->AddToConstant(delta * row->CoefficientFor(minusErrorVar));
        if (b->IsSignRestricted() && sgn(row->Constant()) < 0) infeasibleRows.insert(b);
    }
}

void ClSimplexSolver::RemoveEditVarsBeyond(std::size_t n) {
    std::vector<ClVariable> beyond, kept;
    // The first n entries are kept and the rest are candidates for removal.
    for (std::size_t i = 0; i < _editInfoList.size(); ++i)
        (i < n ? kept : beyond).push_back(_editInfoList[i].variable);
    for (ClVariable v : beyond) {
        // The variable is still edited within the first n entries, so its constraint must survive.
        if (std::find(kept.begin(), kept.end(), v) != kept.end()) continue;
        auto it = std::find_if(_editInfoList.begin(), _editInfoList.end(),
                               [v](const ClEditEntry &e) { return e.variable == v; });
        if (it == _editInfoList.end()) throw ExCLEditMisuse("Removing edit variable that was not found");
        ClConstraint *c = it->constraint;
        if (c == nullptr) {
            // An extra entry for a variable edited twice carries no constraint.
            _editInfoList.erase(it);
            continue;
        }
        // RemoveConstraint takes the variable's edit entry out of _editInfoList and decrements the
        // constraint's added count. The constraint is then deleted here, so nothing may refer to
        // it afterwards.
        RemoveConstraint(c);
        delete c;
    }
    // Entries past n that were skipped because their variable is kept are trimmed here.
    if (_editInfoList.size() > n) _editInfoList.resize(n);
}

// The weight doubles with each point, 1, 2, 4 and so on, so the stays of later points weigh more.
void ClSimplexSolver::AddStaysForPoints(const std::vector<const ClPoint *> &points, const ClStrength &strength) {
    static const mpq_class two(2);
    mpq_class weight(1);
    for (const ClPoint *p : points) {
        AddStaysForPoint(*p, strength, weight);
        weight *= two;
    }
}

void ClSimplexSolver::AddStaysForPoint(const ClPoint &point, const ClStrength &strength, const mpq_class &weight) {
    // Both coordinates get a stay. The stays are owned by _ownedStays.
    for (ClVariable v : {point.first, point.second}) {
        _ownedStays.emplace_back(new ClStayConstraint(v, strength, weight));
        AddConstraint(_ownedStays.back().get());
    }
}

void ClSimplexSolver::RefreshStayConstants() {
    static const mpq_class zero(0);
    // The two stay vectors are parallel by index. At most one error variable of a pair is basic,
    // so the plus row is zeroed when it exists, otherwise the minus row.
    for (std::size_t i = 0; i < _stayPlusErrorVars.size(); ++i) {
        if (ClLinearExpression *row = RowExpression(_stayPlusErrorVars[i]))
            row->SetConstant(zero);
        else if (ClLinearExpression *row2 = RowExpression(_stayMinusErrorVars[i]))
            row2->SetConstant(zero);
    }
}

// The objective holds each error variable scaled by the folded weight, with basic ones substituted
// by their rows. The old weight is taken out and the new one put in: going from 2 to 5 adds -2 and
// then +5 times each term.
void ClSimplexSolver::UpdateStrengthAndWeight(ClConstraint *c, const ClStrength &strength, const mpq_class &weight) {
    mpq_class oldWeight = c->FoldedWeight();
    c->ChangeStrength(strength);
    c->ChangeWeight(weight);
    mpq_class newWeight = c->FoldedWeight();
    // Strength and weight are already stored on the constraint; only the objective is left as it
    // is.
    if (newWeight == oldWeight) return;
    auto evars = _errorVarsOf.find(c);
    if (evars != _errorVarsOf.end()) {
        ClLinearExpression *zRow = RowExpression(_objectiveVar);
        mpq_class minusOld = -oldWeight;
        for (ClVariable v : evars->second) {
            if (const ClLinearExpression *row = RowExpression(v)) {
                zRow->AddExpression(*row, minusOld, _objectiveVar, *this);
                zRow->AddExpression(*row, newWeight, _objectiveVar, *this);
            } else {
                zRow->AddVariable(v, minusOld, _objectiveVar, *this);
                zRow->AddVariable(v, newWeight, _objectiveVar, *this);
            }
        }
    }
    if (_optimizeAfterChange) {
        Optimize(_objectiveVar);
        UpdateExternalValues();
    }
}

void ClSimplexSolver::UpdateStrength(ClConstraint *c, const ClStrength &strength) {
    UpdateStrengthAndWeight(c, strength, c->Weight());
}

void ClSimplexSolver::UpdateWeight(ClConstraint *c, const mpq_class &weight) {
    ClStrength strength = c->Strength();
    UpdateStrengthAndWeight(c, strength, weight);
}

// Throws when c was never added. Parametric error variables are 0, so only a basic error variable
// with a non-zero constant shows a violation. The solver's view is returned, and a disagreement
// with the constraint's own check is reported on stderr.
bool ClSimplexSolver::FIsConstraintSatisfied(ClConstraint *c) const {
    if (_markerOf.find(c) == _markerOf.end()) throw ExCLConstraintNotFound();
    bool satisfied = c->IsSatisfied();
    auto evars = _errorVarsOf.find(c);
    if (evars != _errorVarsOf.end()) {
        for (ClVariable v : evars->second) {
            const ClLinearExpression *row = RowExpression(v);
            if (row != nullptr && sgn(row->Constant()) != 0) {
                if (satisfied)
                    std::cerr << "FIsConstraintSatisfied" << ": constraint says satisfiable, but solver does not"
                              << std::endl;
                return false;
            }
        }
    }
    if (!satisfied)
        std::cerr << "FIsConstraintSatisfied" << ": solver says satisfiable, but constraint does not" << std::endl;
    return true;
}

std::ostream &ClSimplexSolver::Print(std::ostream &os) const {
    ClTableau::Print(os);
    os << "_stayPlusErrorVars: " << _stayPlusErrorVars << std::endl;
    os << "_stayMinusErrorVars: " << _stayMinusErrorVars << std::endl;
    os << "_editInfoList:\n" << _editInfoList;
    return os << std::endl;
}

std::ostream &ClSimplexSolver::PrintInternalInfo(std::ostream &os) const {
    ClTableau::PrintInternalInfo(os);
    os << "; edvars: " << static_cast<unsigned long>(_editInfoList.size()) << std::endl;
    return PrintExternalVariables(os);
}

std::ostream &operator<<(std::ostream &os, const ClSimplexSolver &s) { return s.Print(os); }

std::ostream &operator<<(std::ostream &os, const std::vector<ClVariable> &vars) {
    // Prints the count, then the list, for example 2:[ x, y ].
    os << vars.size() << ":" << "[ ";
    bool first = true;
    for (const ClVariable &v : vars) {
        if (!first) os << ", ";
        os << v;
        first = false;
    }
    return os << " ]";
}

std::ostream &operator<<(std::ostream &os, const ClSimplexSolver::ConstraintToVarSet &m) {
    // In creation order of the constraints; each constraint is named by its
    // serial number, which is the same on every run.
    std::vector<ClConstraint *> keys;
    for (const auto &kv : m) keys.push_back(kv.first);
    std::sort(keys.begin(), keys.end(), ClConstraintOrder());
    for (ClConstraint *c : keys) {
        os << "CN: " << c->Serial();
        c->Print(os);
        os << ":: " << m.find(c)->second << std::endl;
    }
    return os;
}

std::ostream &operator<<(std::ostream &os, const std::vector<ClEditEntry> &list) {
    for (const ClEditEntry &e : list) {
        os << e.variable << " -> [" << e.plusErrorVar << ", " << e.minusErrorVar << "](" << e.previousConstant
           << ")@" << " -- ";
        // A null constraint marks the extra entry of a variable edited twice.
        if (e.constraint)
            e.constraint->Print(os);
        else
            os << "NilConstraint";
        os << std::endl;
    }
    return os;
}
