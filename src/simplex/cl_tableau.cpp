// The tableau: rows, the column index and the external-variable sets.
#include "simplex/cl_tableau.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

// Identities of tableaus: a slot left behind by a destroyed tableau never
// matches a later one.
unsigned long next_tableau_id = 0;

}  // namespace

// Each tableau takes the next value of the counter, starting at 1. Variables' slots compare their
// owner field against this id.
ClTableau::ClTableau() : id_(++next_tableau_id) {}

// The tableau owns its row expressions and deletes them here. Columns hold only variable sets.
ClTableau::~ClTableau() {
    for (auto &r : rows) delete r.second;
}

// A variable's slot caches its row and column pointers for one tableau. When the slot last served
// another tableau, both pointers are rebuilt from the maps, so later lookups need no hashing.
ClTableauSlot &ClTableau::Claim(ClVariable v) {
    ClTableauSlot &slot = v->TableauSlot();
    if (slot.owner != id_) {
        slot.owner = id_;
        auto r = rows.find(v);
        slot.row = r == rows.end() ? nullptr : r->second;
        auto c = columns.find(v);
        slot.column = c == columns.end() ? nullptr : &c->second;
    }
    return slot;
}

void ClTableau::SetRow(ClVariable v, ClLinearExpression *e) {
    // The map and the slot cache are updated together, and every row change must keep them in
    // step.
    rows[v] = e;
    Claim(v).row = e;
}

void ClTableau::EraseRow(ClVariable v) {
    rows.erase(v);
    Claim(v).row = nullptr;
}

namespace {

// Columns whose storage is kept for reuse: at most this many slots each, and
// at most this many kept.
constexpr std::size_t kSpareColumnSlots = 64;
constexpr std::size_t kSpareColumns = 256;

}  // namespace

ClColumn &ClTableau::Column(ClVariable v) {
    ClTableauSlot &slot = Claim(v);
    if (slot.column == nullptr) {
        // Caching a pointer into the unordered_map works because its elements do not move when the
        // map rehashes or grows.
        slot.column = &columns[v];
        // A freshly made column has no storage, so it takes the most recently recycled buffer
        // instead of allocating one.
        if (!spare_columns_.empty() && slot.column->Capacity() == 0) {
            slot.column->AdoptStorage(std::move(spare_columns_.back()));
            spare_columns_.pop_back();
        }
    }
    return *slot.column;
}

void ClTableau::Recycle(ClColumn &col) {
    // Only storage of 1 to 64 slots is kept, and at most 256 buffers. Anything else is freed
    // together with the column.
    if (col.Capacity() == 0 || col.Capacity() > kSpareColumnSlots || spare_columns_.size() >= kSpareColumns) return;
    spare_columns_.push_back(col.TakeStorage());
}

// The slot is cleared even when v had no column, so the cache never points at an erased map
// element.
void ClTableau::EraseColumn(ClVariable v) {
    auto it = columns.find(v);
    if (it != columns.end()) {
        Recycle(it->second);
        columns.erase(it);
    }
    Claim(v).column = nullptr;
}

// v becomes basic. Each variable in its row records v in its column, and any external variable
// there that is not basic joins the parametric set.
void ClTableau::AddRow(ClVariable v, ClLinearExpression *e) {
    SetRow(v, e);
    NoteRowChange(v);
    for (const auto &t : e->Terms()) {
        Column(t.var).insert(v);
        if (t.var->IsExternal() && !IsBasicVar(t.var)) NoteParametric(t.var);
    }
    if (v->IsExternal()) externalBasicVars.insert(v);
}

// Ownership of the expression passes back to the caller; nothing is deleted here. The result is
// nullptr when v has no row.
ClLinearExpression *ClTableau::RemoveRow(ClVariable v) {
    ClLinearExpression *e = RowExpression(v);
    if (e == nullptr) return nullptr;
    for (const auto &t : e->Terms()) {
        ClColumn *col = ColumnOf(t.var);
        if (col == nullptr) continue;
        col->erase(v);
        // A variable left in no row is no longer parametric, so its column and its parametric
        // entry go together.
        if (col->empty()) {
            EraseColumn(t.var);
            externalParametricVars.erase(t.var);
        }
    }
    infeasibleRows.erase(v);
    if (v->IsExternal()) {
        externalBasicVars.erase(v);
        externalParametricVars.erase(v);
    }
    EraseRow(v);
    return e;
}

// Drops the term in v from each row that mentions it, without substituting anything, so those rows
// lose v outright.
ClVariable ClTableau::RemoveColumn(ClVariable v) {
    ClColumn *col = ColumnOf(v);
    if (col == nullptr) return v;
    for (ClVariable b : *col) {
        if (ClLinearExpression *row = RowExpression(b)) row->EraseTerm(v);
    }
    if (v->IsExternal()) {
        externalBasicVars.erase(v);
        externalParametricVars.erase(v);
    }
    EraseColumn(v);
    return v;
}

// Substitutes e for v in each row that mentions v. For example, row s = 2 - x with x = 5 + y
// becomes s = -3 - y, and since s is sign-restricted it joins infeasibleRows for the dual simplex.
void ClTableau::EliminateVariable(ClVariable v, const ClLinearExpression &e) {
    ClColumn *col = ColumnOf(v);
    if (col == nullptr) return;
    // The column is dropped in any case; taking it out first keeps the walk
    // safe while the substitutions update other columns (e never mentions v).
    ClColumn members = std::move(*col);
    EraseColumn(v);
    for (ClVariable b : members) {
        ClLinearExpression *row = RowExpression(b);
        row->ReplaceVariable(v, e, b, *this);
        NoteRowChange(b);
        if (b->IsSignRestricted() && sgn(row->Constant()) < 0) infeasibleRows.insert(b);
    }
    Recycle(members);
    if (v->IsExternal()) externalParametricVars.erase(v);
}

// Called as a row gains a term, so that the column index keeps matching the rows.
void ClTableau::RecordTermAdded(ClVariable v, ClVariable subject) {
    Column(v).insert(subject);
    if (v->IsExternal() && !IsBasicVar(v)) NoteParametric(v);
}

void ClTableau::RecordTermRemoved(ClVariable v, ClVariable subject) {
    ClColumn *col = ColumnOf(v);
    if (col == nullptr) return;
    col->erase(subject);
    // When v's last occurrence goes, both the column and v's entries in the external sets are
    // dropped.
    if (col->empty()) {
        EraseColumn(v);
        externalBasicVars.erase(v);
        externalParametricVars.erase(v);
    }
}

namespace {

// Print uses sorted keys so that the dump does not depend on hash iteration order.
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
    // ncns leaves out one row: the objective row that the solver holds from its construction on.
    return os << "ncns:" << static_cast<unsigned long>(rows.size() - 1)
              << "; cols:" << static_cast<unsigned long>(columns.size())
              << "; infrows:" << static_cast<unsigned long>(infeasibleRows.size())
              << "; ebvars:" << static_cast<unsigned long>(externalBasicVars.size())
              << "; epvars:" << static_cast<unsigned long>(externalParametricVars.size());
}

// The sets are printed in hash iteration order, unsorted.
std::ostream &ClTableau::PrintExternalVariables(std::ostream &os) const {
    os << "Parametric: ";
    for (ClVariable v : externalParametricVars) os << v << " ";
    os << "\nBasic: ";
    for (ClVariable v : externalBasicVars) os << v << " ";
    return os << std::endl;
}

std::ostream &operator<<(std::ostream &os, const ClTableau &t) { return t.Print(os); }
