// The tableau: rows, the column index and the external-variable sets.
#include "simplex/cl_tableau.h"

#include <algorithm>
#include <ostream>
#include <vector>

ClTableau::ClTableau() = default;

ClTableau::~ClTableau() {
    for (auto &r : rows) delete r.second;
}

void ClTableau::AddRow(ClVariable v, ClLinearExpression *e) {
    rows[v] = e;
    for (const auto &t : e->Terms()) {
        columns[t.var].insert(v);
        if (t.var->IsExternal() && !IsBasicVar(t.var)) externalParametricVars.insert(t.var);
    }
    if (v->IsExternal()) externalBasicVars.insert(v);
}

ClLinearExpression *ClTableau::RemoveRow(ClVariable v) {
    auto row = rows.find(v);
    if (row == rows.end()) return nullptr;
    ClLinearExpression *e = row->second;
    for (const auto &t : e->Terms()) {
        auto col = columns.find(t.var);
        if (col == columns.end()) continue;
        col->second.erase(v);
        if (col->second.empty()) {
            columns.erase(col);
            externalParametricVars.erase(t.var);
        }
    }
    infeasibleRows.erase(v);
    if (v->IsExternal()) {
        externalBasicVars.erase(v);
        externalParametricVars.erase(v);
    }
    rows.erase(row);
    return e;
}

ClVariable ClTableau::RemoveColumn(ClVariable v) {
    auto col = columns.find(v);
    if (col == columns.end()) return v;
    for (ClVariable b : col->second) {
        auto row = rows.find(b);
        if (row != rows.end()) row->second->EraseTerm(v);
    }
    if (v->IsExternal()) {
        externalBasicVars.erase(v);
        externalParametricVars.erase(v);
    }
    columns.erase(col);
    return v;
}

void ClTableau::EliminateVariable(ClVariable v, const ClLinearExpression &e) {
    auto col = columns.find(v);
    if (col == columns.end()) return;
    // The column is dropped in any case; taking it out first keeps the walk
    // safe while the substitutions update other columns (e never mentions v).
    ClVarSet members = std::move(col->second);
    columns.erase(col);
    for (ClVariable b : members) {
        ClLinearExpression *row = rows.find(b)->second;
        row->ReplaceVariable(v, e, b, *this);
        if (b->IsSignRestricted() && sgn(row->Constant()) < 0) infeasibleRows.insert(b);
    }
    if (v->IsExternal()) externalParametricVars.erase(v);
}

void ClTableau::RecordTermAdded(ClVariable v, ClVariable subject) {
    columns[v].insert(subject);
    if (v->IsExternal() && !IsBasicVar(v)) externalParametricVars.insert(v);
}

void ClTableau::RecordTermRemoved(ClVariable v, ClVariable subject) {
    auto col = columns.find(v);
    if (col == columns.end()) return;
    col->second.erase(subject);
    if (col->second.empty()) {
        columns.erase(col);
        externalBasicVars.erase(v);
        externalParametricVars.erase(v);
    }
}

namespace {

template <class Map>
std::vector<ClVariable> sorted_keys(const Map &m) {
    std::vector<ClVariable> keys;
    keys.reserve(m.size());
    for (const auto &kv : m) keys.push_back(kv.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

std::ostream &ClTableau::Print(std::ostream &os) const {
    os << "Tableau:\n";
    for (ClVariable v : sorted_keys(rows)) {
        const ClLinearExpression *e = rows.find(v)->second;
        os << v << " <-=-> ";
        if (e)
            e->Print(os);
        else
            os << "NilExpr";
        os << std::endl;
    }
    os << std::endl;
    os << "Columns:\n";
    for (ClVariable v : sorted_keys(columns)) os << v << " -> " << columns.find(v)->second << std::endl;
    os << std::endl;
    os << "Infeasible rows: " << infeasibleRows << std::endl;
    os << "External basic variables: " << externalBasicVars << std::endl;
    os << "External parametric variables: " << externalParametricVars << std::endl;
    return os;
}

std::ostream &ClTableau::PrintInternalInfo(std::ostream &os) const {
    return os << "ncns:" << static_cast<unsigned long>(rows.size() - 1)
              << "; cols:" << static_cast<unsigned long>(columns.size())
              << "; infrows:" << static_cast<unsigned long>(infeasibleRows.size())
              << "; ebvars:" << static_cast<unsigned long>(externalBasicVars.size())
              << "; epvars:" << static_cast<unsigned long>(externalParametricVars.size());
}

std::ostream &ClTableau::PrintExternalVariables(std::ostream &os) const {
    os << "Parametric: ";
    for (ClVariable v : externalParametricVars) os << v << " ";
    os << "\nBasic: ";
    for (ClVariable v : externalBasicVars) os << v << " ";
    return os << std::endl;
}

std::ostream &operator<<(std::ostream &os, const ClTableau &t) { return t.Print(os); }
