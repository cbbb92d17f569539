// The simplex solver: construction, addition of constraints with the
// artificial phase, optimisation and pivoting, the dual simplex, publishing
// of values, explanations of infeasibility and removal of constraints.
#include "simplex/cl_simplex_solver.h"

#include <ostream>

#include "simplex/cl_rational.h"
#include "util/msg.h"

namespace {

// Whether the candidate b with ratio s.ratio comes before `least`, the
// holder of s.best: a smaller ratio, or an equal one and a smaller serial
// number. Columns are walked in table order, so ties are broken by serial
// number to pick the same row as a walk in serial order would.
inline bool better_ratio(const ClRatioScratch &s, ClVariable b, ClVariable least) {
    int c = cmp(s.ratio, s.best);
    return c < 0 || (c == 0 && b < least);
}

// The ratio test over a column: of the basic variables in `basics` that
// `eligible` accepts and whose rows give `var` a negative coefficient k, the
// one whose row constant c makes -c/k least (on a tie the one of least
// serial number); nil when there is none.
template <class Eligible>
ClVariable least_ratio_row(const ClTableau &tableau, ClRatioScratch &s, const ClColumn &basics, ClVariable var,
                           Eligible eligible) {
    ClVariable least = clvNil;
    for (ClVariable b : basics) {
        if (!eligible(b)) continue;
        const ClLinearExpression *row = tableau.RowExpression(b);
        const mpq_class &k = row->CoefficientFor(var);
        if (sgn(k) >= 0) continue;
        clq::div(s.ratio, row->Constant(), k);
        mpq_neg(s.ratio.get_mpq_t(), s.ratio.get_mpq_t());
        if (least.IsNil() || better_ratio(s, b, least)) {
            s.best.swap(s.ratio);
            least = b;
        }
    }
    return least;
}

// The least member of `col` that `pick` accepts, by serial number; nil when
// there is none.
template <class Pick>
ClVariable least_member(const ClColumn &col, Pick pick) {
    ClVariable least = clvNil;
    for (ClVariable b : col)
        if (pick(b) && (least.IsNil() || b < least)) least = b;
    return least;
}

}  // namespace

ClSimplexSolver::ClSimplexSolver() : _objectiveVar(new ClObjectiveVariable("Z")) {
    SetRow(_objectiveVar, new ClLinearExpression(mpq_class(0)));
}

ClSimplexSolver::~ClSimplexSolver() {
    ClVarSet owned;
    for (auto &kv : _markerOf) owned.insert(kv.second);
    for (auto &kv : _errorVarsOf)
        for (ClVariable v : kv.second) owned.insert(v);
    if (!_failedArtificial.IsNil()) owned.insert(_failedArtificial);
    // The rows still held are deleted by the tableau; they are not read
    // again, so the variables can go first.
    for (ClVariable v : owned) v.Delete();
    _objectiveVar.Delete();
}

ClVariable ClSimplexSolver::MarkerOf(const ClConstraint *c) const {
    auto it = _markerOf.find(const_cast<ClConstraint *>(c));
    return it == _markerOf.end() ? clvNil : it->second;
}

void ClSimplexSolver::ReleaseVariable(ClVariable v) {
    if (IsBasicVar(v) || HasColumn(v))
        msg_internal("simplex/cl_simplex_solver.cpp", __LINE__, "solver variable %s released while in the tableau",
                     v->Name().c_str());
    v.Delete();
}

// ---------------------------------------------------------------- addition

void ClSimplexSolver::AddConstraint(ClConstraint *c) {
    if (!c->IsSimplexCompatible()) throw ExCLTooDifficultSpecial("SimplexSolver cannot handle this constraint object");
    if (c->IsStrictInequality()) throw ExCLStrictInequalityNotAllowed();
    if (!c->ReadOnlyVars().empty()) throw ExCLReadOnlyNotAllowed();
    // A second marker for the same constraint could never be removed again.
    if (_markerOf.count(c)) throw ExCLInternalError("(ExCLInternalError) Constraint added twice to one solver");

    ClVariable edited = clvNil;
    if (c->IsEditConstraint()) {
        auto *ec = dynamic_cast<ClEditOrStayConstraint *>(c);
        if (ec == nullptr) throw ExCLTooDifficultSpecial("SimplexSolver cannot handle this constraint object");
        edited = ec->Variable();
        if (!edited->IsExternal() || (!IsBasicVar(edited) && !HasColumn(edited)))
            throw ExCLEditMisuse("(ExCLEditMisuse) Edit constraint on variable not in tableau.");
        for (const ClEditEntry &entry : _editInfoList) {
            if (entry.variable == edited) {
                _editInfoList.push_back(ClEditEntry{edited, nullptr, clvNil, clvNil, mpq_class(0)});
                return;
            }
        }
    }

    // Placeholders for the error variables of an edit constraint, which
    // MakeRowExpression replaces; made like any float variable, so that the
    // automatic names of later variables follow.
    ClFloatVariable plusPlaceholder, minusPlaceholder;
    ClVariable eplus(&plusPlaceholder), eminus(&minusPlaceholder);
    mpq_class prevEConstant(0);
    std::unique_ptr<ClLinearExpression> expr(MakeRowExpression(c, eplus, eminus, prevEConstant));
    try {
        bool added;
        try {
            added = AddDirectly(expr);
        } catch (const ExCLRequiredFailure &) {
            expr.reset();
            DoRemoveConstraint(c);
            throw;
        }
        if (!added) {
            ExCLRequiredFailureWithExplanation collected;
            if (!AddViaArtificialVariable(expr.release(), collected)) {
                DoRemoveConstraint(c);
                ReleaseFailedArtificial();
                if (_explainFailures) throw ExCLRequiredFailureWithExplanation(collected);
                throw ExCLRequiredFailure();
            }
        }
    } catch (const ExCLRequiredFailure &) {
        throw;
    } catch (...) {
        expr.reset();
        if (_markerOf.count(c)) DoRemoveConstraint(c, false);
        ReleaseFailedArtificial();
        throw;
    }

    _solvePending = true;
    if (c->IsEditConstraint()) _editInfoList.push_back(ClEditEntry{edited, c, eplus, eminus, prevEConstant});
    if (_optimizeAfterChange) {
        try {
            Optimize(_objectiveVar);
            UpdateExternalValues();
        } catch (...) {
            DoRemoveConstraint(c, false);
            throw;
        }
    }
    c->ChangeTimesAdded(1);
}

ClLinearExpression *ClSimplexSolver::MakeRowExpression(ClConstraint *c, ClVariable &eplus, ClVariable &eminus,
                                                       mpq_class &prevEConstant) {
    ClLinearExpression computed;
    const ClLinearExpression *cexpr = c->StoredExpression();
    if (cexpr == nullptr) {
        computed = c->Expression();
        cexpr = &computed;
    }
    auto *expr = new ClLinearExpression(cexpr->Constant());
    for (const auto &t : cexpr->Terms()) {
        if (const ClLinearExpression *row = RowExpression(t.var))
            expr->AddExpression(*row, t.coeff, Scratch());
        else
            expr->AddVariable(t.var, t.coeff);
    }

    static const mpq_class one(1), minus_one(-1);
    ClVariable marker = clvNil;
    if (c->IsInequality()) {
        ++_slackNumber;
        ClVariable slack(new ClSlackVariable(_slackNumber, "s"));
        expr->SetCoefficient(slack, minus_one);
        marker = slack;
        if (!c->IsRequired()) {
            ++_slackNumber;
            ClVariable eminusVar(new ClSlackVariable(_slackNumber, "em"));
            expr->SetCoefficient(eminusVar, one);
            RowExpression(_objectiveVar)->SetCoefficient(eminusVar, c->FoldedWeight());
            RecordTermAdded(eminusVar, _objectiveVar);
            _errorVarsOf[c].insert(eminusVar);
        }
    } else if (c->IsRequired()) {
        ++_dummyNumber;
        ClVariable dummy(new ClDummyVariable(_dummyNumber, "d"));
        expr->SetCoefficient(dummy, one);
        marker = dummy;
    } else {
        ++_slackNumber;
        ClVariable eplusVar(new ClSlackVariable(_slackNumber, "ep"));
        ClVariable eminusVar(new ClSlackVariable(_slackNumber, "em"));
        expr->SetCoefficient(eplusVar, minus_one);
        expr->SetCoefficient(eminusVar, one);
        marker = eplusVar;
        ClLinearExpression *zRow = RowExpression(_objectiveVar);
        mpq_class w = c->FoldedWeight();
        zRow->SetCoefficient(eplusVar, w);
        RecordTermAdded(eplusVar, _objectiveVar);
        zRow->SetCoefficient(eminusVar, w);
        RecordTermAdded(eminusVar, _objectiveVar);
        ClVarSet &evars = _errorVarsOf[c];
        evars.insert(eplusVar);
        evars.insert(eminusVar);
        if (c->IsStayConstraint()) {
            _stayPlusErrorVars.push_back(eplusVar);
            _stayMinusErrorVars.push_back(eminusVar);
        } else if (c->IsEditConstraint()) {
            eplus = eplusVar;
            eminus = eminusVar;
            prevEConstant = cexpr->Constant();
        }
    }
    _markerOf.insert_or_assign(c, marker);
    _constraintOfMarker[marker] = c;

    if (sgn(expr->Constant()) < 0) expr->ScaleBy(minus_one);
    return expr;
}

ClVariable ClSimplexSolver::PickSubject(ClLinearExpression &expr) {
    ClVariable subject = clvNil;
    bool foundUnrestricted = false;
    bool foundNewRestricted = false;
    for (const auto &t : expr.Terms()) {
        ClVariable v = t.var;
        if (foundUnrestricted) {
            if (!v->IsSignRestricted() && !HasColumn(v)) return v;
        } else if (!v->IsSignRestricted()) {
            subject = v;
            foundUnrestricted = true;
        } else if (!foundNewRestricted && !v->IsDummy() && sgn(t.coeff) < 0 && !HasColumn(v)) {
            subject = v;
            foundNewRestricted = true;
        }
    }
    if (!subject.IsNil()) return subject;

    // Only restricted variables with columns, or dummies: a dummy without a
    // column can serve when every variable of the row is a dummy.
    int coeffSign = 0;
    for (const auto &t : expr.Terms()) {
        if (!t.var->IsDummy()) return clvNil;
        if (!HasColumn(t.var)) {
            subject = t.var;
            coeffSign = sgn(t.coeff);
        }
    }
    if (sgn(expr.Constant()) != 0) {
        // The row is a combination of required equations with a non-zero
        // constant: they contradict each other.
        if (_explainFailures) {
            ExCLRequiredFailureWithExplanation collected;
            BuildExplanation(collected, clvNil, expr);
            throw ExCLRequiredFailureWithExplanation(collected);
        }
        throw ExCLRequiredFailure();
    }
    if (coeffSign > 0) {
        static const mpq_class minus_one(-1);
        expr.ScaleBy(minus_one);
    }
    return subject;
}

bool ClSimplexSolver::AddDirectly(std::unique_ptr<ClLinearExpression> &expr) {
    ClVariable subject = PickSubject(*expr);
    if (subject.IsNil()) return false;
    expr->SolveFor(subject);
    if (HasColumn(subject)) EliminateVariable(subject, *expr);
    AddRow(subject, expr.release());
    return true;
}

void ClSimplexSolver::DropArtificialObjective(ClVariable az) {
    delete RemoveRow(az);
    ReleaseVariable(az);
}

void ClSimplexSolver::ReleaseFailedArtificial() {
    if (_failedArtificial.IsNil()) return;
    ClVariable av = _failedArtificial;
    _failedArtificial = clvNil;
    // The removal of the failed constraint normally pivots its marker in for
    // the artificial variable; a row left under it would be a stray bound.
    if (IsBasicVar(av)) delete RemoveRow(av);
    ReleaseVariable(av);
}

bool ClSimplexSolver::AddViaArtificialVariable(ClLinearExpression *expr, ExCLRequiredFailureWithExplanation &ex) {
    ++_artificialNumber;
    ClVariable av(new ClSlackVariable(_artificialNumber, "a"));
    ClVariable az(new ClObjectiveVariable("az"));
    AddRow(az, new ClLinearExpression(*expr));
    AddRow(av, expr);
    try {
        Optimize(az);
        const ClLinearExpression *azRow = RowExpression(az);
        if (sgn(azRow->Constant()) != 0) {
            BuildExplanation(ex, az, *azRow);
            DropArtificialObjective(az);
            _failedArtificial = av;
            return false;
        }
        if (const ClLinearExpression *q = RowExpression(av)) {
            if (q->IsConstant()) {
                delete RemoveRow(av);
                DropArtificialObjective(az);
                ReleaseVariable(av);
                return true;
            }
            ClVariable entry = q->FirstPivotableVariable();
            if (entry.IsNil()) {
                BuildExplanation(ex, av, *q);
                DropArtificialObjective(az);
                _failedArtificial = av;
                return false;
            }
            Pivot(entry, av);
        }
        RemoveColumn(av);
        ReleaseVariable(av);
        DropArtificialObjective(az);
        return true;
    } catch (...) {
        if (IsBasicVar(az)) DropArtificialObjective(az);
        _failedArtificial = av;
        throw;
    }
}

// ------------------------------------------------------------------ engine

void ClSimplexSolver::Optimize(ClVariable zVar) {
    ClLinearExpression *zRow = RowExpression(zVar);
    for (;;) {
        ClVariable entryVar = clvNil;
        for (const auto &t : zRow->Terms()) {
            if (sgn(t.coeff) < 0 && t.var->IsPivotable()) {
                entryVar = t.var;
                break;
            }
        }
        if (entryVar.IsNil()) return;

        ClVariable exitVar = clvNil;
        if (const ClColumn *col = ColumnOf(entryVar))
            exitVar = least_ratio_row(*this, ratio_, *col, entryVar, [](ClVariable b) { return b->IsPivotable(); });
        if (exitVar.IsNil()) throw ExCLInternalError("objective function is unbounded!");
        Pivot(entryVar, exitVar);
    }
}

void ClSimplexSolver::Pivot(ClVariable entryVar, ClVariable exitVar) {
    ClLinearExpression *expr = RemoveRow(exitVar);
    expr->SwitchSubject(exitVar, entryVar);
    EliminateVariable(entryVar, *expr);
    if (entryVar->IsExternal()) externalParametricVars.erase(entryVar);
    AddRow(entryVar, expr);
}

void ClSimplexSolver::DualSimplex() {
    const ClLinearExpression *zRow = RowExpression(_objectiveVar);
    ClRatioScratch &s = ratio_;
    while (!infeasibleRows.empty()) {
        ClVariable exitVar = infeasibleRows.front();
        infeasibleRows.pop_front();
        const ClLinearExpression *expr = RowExpression(exitVar);
        if (expr == nullptr || sgn(expr->Constant()) >= 0) continue;
        ClVariable entryVar = clvNil;
        for (const auto &t : expr->Terms()) {
            if (sgn(t.coeff) <= 0 || !t.var->IsPivotable()) continue;
            clq::div(s.ratio, zRow->CoefficientFor(t.var), t.coeff);
            if (entryVar.IsNil() || s.ratio < s.best) {
                s.best.swap(s.ratio);
                entryVar = t.var;
            }
        }
        if (entryVar.IsNil()) throw ExCLInternalError("ratio == nil (DBL_MAX)");
        Pivot(entryVar, exitVar);
    }
}

void ClSimplexSolver::UpdateExternalValues() {
    static const mpq_class zero(0);
    // External variables are float variables (the only kind that says so),
    // so the values are written without a virtual call per variable.
    auto assign = [](ClVariable v, const mpq_class &value) {
        if (v->IsFloatKind())
            static_cast<ClFloatVariable *>(v.get_pclv())->Publish(value);
        else
            v->AssignValue(value);
    };
    // Since the last publication only the noted variables can have changed
    // value: a parametric variable that stayed parametric still holds 0,
    // and a basic one whose row was neither added nor rewritten still holds
    // its row constant. Every value is published again when the notes are
    // incomplete, when a value was written from outside meanwhile, and when
    // a hook wants to see every variable.
    if (publishAll || _variableChangedHook || _outsideWrites != ClFloatVariable::writes_from_outside) {
        for (ClVariable v : externalParametricVars) {
            assign(v, zero);
            if (_variableChangedHook) _variableChangedHook(v, this);
        }
        for (ClVariable v : externalBasicVars) {
            assign(v, RowExpression(v)->Constant());
            if (_variableChangedHook) _variableChangedHook(v, this);
        }
    } else {
        for (ClVariable v : enteredParametric)
            if (externalParametricVars.contains(v)) assign(v, zero);
        for (ClVariable v : touchedRows)
            if (externalBasicVars.contains(v)) assign(v, RowExpression(v)->Constant());
    }
    enteredParametric.clear();
    touchedRows.clear();
    publishAll = false;
    _outsideWrites = ClFloatVariable::writes_from_outside;
    _solvePending = false;
    if (_solvedHook) _solvedHook(this);
}

void ClSimplexSolver::BuildExplanation(ExCLRequiredFailureWithExplanation &ex, ClVariable var,
                                       const ClLinearExpression &expr) const {
    if (!var.IsNil()) {
        auto it = _constraintOfMarker.find(var);
        if (it != _constraintOfMarker.end()) ex.AddConstraint(it->second);
    }
    for (const auto &t : expr.Terms()) {
        auto it = _constraintOfMarker.find(t.var);
        if (it != _constraintOfMarker.end()) ex.AddConstraint(it->second);
    }
}

ClSimplexSolver &ClSimplexSolver::Solve() {
    if (_solvePending) {
        Optimize(_objectiveVar);
        UpdateExternalValues();
    }
    return *this;
}

// ----------------------------------------------------------------- removal

void ClSimplexSolver::RemoveConstraint(ClConstraint *c) {
    DoRemoveConstraint(c);
    c->ChangeTimesAdded(-1);
}

void ClSimplexSolver::DoRemoveConstraint(ClConstraint *c, bool optimize) {
    _solvePending = true;
    RefreshStayConstants();

    ClLinearExpression *zRow = RowExpression(_objectiveVar);
    auto evars = _errorVarsOf.find(c);
    if (evars != _errorVarsOf.end()) {
        mpq_class minusWeight = -c->FoldedWeight();
        for (ClVariable v : evars->second) {
            if (const ClLinearExpression *row = RowExpression(v))
                zRow->AddExpression(*row, minusWeight, _objectiveVar, *this);
            else
                zRow->AddVariable(v, minusWeight, _objectiveVar, *this);
        }
    }

    auto markerIt = _markerOf.find(c);
    if (markerIt == _markerOf.end()) throw ExCLConstraintNotFound();
    ClVariable marker = markerIt->second;
    _markerOf.erase(markerIt);
    _constraintOfMarker.erase(marker);

    if (!IsBasicVar(marker)) {
        ClVariable exitVar = clvNil;
        if (const ClColumn *col = ColumnOf(marker)) {
            // A basic dummy stands for a required equation; pivoting the
            // marker in for any other row would leave that dummy's row with
            // a sign restriction only, turning the equation into an
            // inequality. So a basic dummy that mentions the marker leaves.
            exitVar = least_member(*col, [](ClVariable b) { return b->IsDummy(); });
            if (exitVar.IsNil())
                exitVar = least_ratio_row(*this, ratio_, *col, marker,
                                          [](ClVariable b) { return b->IsSignRestricted(); });
            if (exitVar.IsNil()) {
                ClRatioScratch &s = ratio_;
                for (ClVariable b : *col) {
                    if (!b->IsSignRestricted()) continue;
                    const ClLinearExpression *row = RowExpression(b);
                    const mpq_class &k = row->CoefficientFor(marker);
                    clq::div(s.ratio, row->Constant(), k);
                    if (exitVar.IsNil() || better_ratio(s, b, exitVar)) {
                        s.best.swap(s.ratio);
                        exitVar = b;
                    }
                }
            }
            if (exitVar.IsNil()) {
                const ClVariable objective = _objectiveVar;
                exitVar = least_member(*col, [objective](ClVariable b) { return b != objective; });
            }
        }
        if (!exitVar.IsNil()) Pivot(marker, exitVar);
    }

    if (IsBasicVar(marker)) delete RemoveRow(marker);

    if (evars != _errorVarsOf.end()) {
        for (ClVariable v : evars->second) {
            if (v != marker) RemoveColumn(v);
        }
    }

    if (c->IsStayConstraint()) {
        if (evars != _errorVarsOf.end()) {
            for (std::size_t i = 0; i < _stayPlusErrorVars.size();) {
                if (evars->second.contains(_stayPlusErrorVars[i]) || evars->second.contains(_stayMinusErrorVars[i])) {
                    _stayPlusErrorVars.erase(_stayPlusErrorVars.begin() + static_cast<std::ptrdiff_t>(i));
                    _stayMinusErrorVars.erase(_stayMinusErrorVars.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
        }
    } else if (c->IsEditConstraint()) {
        auto *ec = dynamic_cast<ClEditOrStayConstraint *>(c);
        for (auto it = _editInfoList.begin(); ec && it != _editInfoList.end(); ++it) {
            if (it->variable == ec->Variable()) {
                if (!it->minusErrorVar.IsNil() && !IsBasicVar(it->minusErrorVar)) RemoveColumn(it->minusErrorVar);
                _editInfoList.erase(it);
                break;
            }
        }
    }

    ClVarSet released;
    released.insert(marker);
    if (evars != _errorVarsOf.end()) {
        for (ClVariable v : evars->second) released.insert(v);
        _errorVarsOf.erase(evars);
    }
    for (ClVariable v : released) ReleaseVariable(v);

    if (optimize && _optimizeAfterChange) {
        Optimize(_objectiveVar);
        UpdateExternalValues();
    }
}
