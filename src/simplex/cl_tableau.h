// The simplex tableau in row form.
//
// Each basic variable owns one row, a linear expression over parametric
// variables (basic variable = expression); the objective's row is one of
// them. Beside the rows the tableau keeps the column index (for every
// parametric variable, the basic variables whose rows mention it) and three
// sets: rows found sign-restricted with a negative constant, and the
// external variables that are basic and parametric.
//
// Invariants, kept by the operations below and by the expression operations
// with tableau reports:
//   1. For every row of basic variable b and every term u of it, b is in
//      the column of u; every member of a column has a row containing that
//      column's variable.
//   2. No column entry is empty: an entry is erased when it empties.
//   3. An external variable with a row is in externalBasicVars; an external
//      variable that is a term of some row and owns none is in
//      externalParametricVars.
// Rows and columns are hash maps; every walk whose order can be observed
// goes through the ordered sets or sorts the keys first. Beside the maps,
// the tableau records each variable's row and column in the variable's own
// slot (ClTableauSlot) while it owns that slot, so that the lookups of the
// pivoting loops need no hashing; the maps stay complete, and a tableau
// whose slot another tableau took over reads the maps instead.
#pragma once

#include <iosfwd>
#include <unordered_map>

#include "simplex/cl_linear_expression.h"
#include "simplex/cl_variable.h"

class ClTableau {
public:
    using RowMap = std::unordered_map<ClVariable, ClLinearExpression *, ClVariableHash>;
    using ColumnMap = std::unordered_map<ClVariable, ClColumn, ClVariableHash>;

    ClTableau();
    // Deletes every row expression still held.
    virtual ~ClTableau();
    ClTableau(const ClTableau &) = delete;
    ClTableau &operator=(const ClTableau &) = delete;

    // The row of v, or null when v owns none.
    ClLinearExpression *RowExpression(ClVariable v) const {
        const ClTableauSlot &slot = v->TableauSlot();
        if (slot.owner == id_) return slot.row;
        auto it = rows.find(v);
        return it == rows.end() ? nullptr : it->second;
    }
    bool IsBasicVar(ClVariable v) const { return RowExpression(v) != nullptr; }
    // The basic variables whose rows mention v, or null when v has no column.
    ClColumn *ColumnOf(ClVariable v) const {
        const ClTableauSlot &slot = v->TableauSlot();
        if (slot.owner == id_) return slot.column;
        auto it = columns.find(v);
        return it == columns.end() ? nullptr : const_cast<ClColumn *>(&it->second);
    }
    bool HasColumn(ClVariable v) const { return ColumnOf(v) != nullptr; }

    // Makes v basic with the row e, which the tableau then owns.
    void AddRow(ClVariable v, ClLinearExpression *e);
    // Removes the row of v and hands it to the caller; null when v owns none.
    ClLinearExpression *RemoveRow(ClVariable v);
    // Erases the term v from every row and drops its column; returns v.
    ClVariable RemoveColumn(ClVariable v);
    // Substitutes e for v in every row that mentions v and drops v's column.
    void EliminateVariable(ClVariable v, const ClLinearExpression &e);
    // Reports from expression operations on the row of `subject`.
    void RecordTermAdded(ClVariable v, ClVariable subject);
    void RecordTermRemoved(ClVariable v, ClVariable subject);

    // The full dump: rows, columns, the three sets.
    virtual std::ostream &Print(std::ostream &os) const;
    // "ncns:" rows - 1 "; cols:" ... "; epvars:" ..., no line end.
    std::ostream &PrintInternalInfo(std::ostream &os) const;
    std::ostream &PrintExternalVariables(std::ostream &os) const;

    const RowMap &Rows() const { return rows; }
    const ColumnMap &Columns() const { return columns; }
    const ClVarSet &InfeasibleRows() const { return infeasibleRows; }
    const ClVarSet &ExternalBasicVars() const { return externalBasicVars; }
    const ClVarSet &ExternalParametricVars() const { return externalParametricVars; }
    // Scratch of the expression operations on this tableau's rows.
    ClExpressionScratch<mpq_class> &Scratch() { return scratch_; }

protected:
    // Map maintenance; every change of rows and columns goes through these.
    void SetRow(ClVariable v, ClLinearExpression *e);
    void EraseRow(ClVariable v);
    // The column of v, created empty when absent.
    ClColumn &Column(ClVariable v);
    void EraseColumn(ClVariable v);

    ClVarSet infeasibleRows;
    ClVarSet externalBasicVars;
    ClVarSet externalParametricVars;

    // What may have changed since the values were last published: external
    // variables that entered externalParametricVars (they need the value 0)
    // and float variables whose rows were added or rewritten (their row
    // constant may be new). publishAll says that the lists are incomplete
    // and every value is to be published.
    std::vector<ClVariable> enteredParametric;
    std::vector<ClVariable> touchedRows;
    bool publishAll = true;
    void NoteParametric(ClVariable v) {
        if (externalParametricVars.insert(v)) NoteChange(enteredParametric, v);
    }
    void NoteRowChange(ClVariable v) {
        if (v->IsFloatKind()) NoteChange(touchedRows, v);
    }
    void NoteChange(std::vector<ClVariable> &list, ClVariable v) {
        if (publishAll) return;
        if (list.size() >= kMaxNotedChanges) {
            publishAll = true;
            return;
        }
        list.push_back(v);
    }
    static constexpr std::size_t kMaxNotedChanges = 1u << 16;

private:
    // Takes over v's slot, filled from the maps.
    ClTableauSlot &Claim(ClVariable v);

    ColumnMap columns;
    RowMap rows;
    unsigned long id_;  // never 0, never reused
    ClExpressionScratch<mpq_class> scratch_;
    // Storage of erased small columns, reused by new ones: columns come and
    // go with every term that a pivot creates or cancels.
    std::vector<std::vector<ClVariable>> spare_columns_;
    void Recycle(ClColumn &col);
};

std::ostream &operator<<(std::ostream &os, const ClTableau &t);
