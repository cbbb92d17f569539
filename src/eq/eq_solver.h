// The equality theory solver.
//
// An EqSolver owns a Curry flattening of the problem's atoms, an atom index
// and a congruence closure. It takes signed literals one at a time, merges
// equalities at once and keeps disequalities aside, checks whether an
// asserted disequality has become violated, produces conflict sets and
// explanations from the proof forest, enumerates the literals implied by
// the current classes, saves and restores backtrack points, and gives model
// values for terms.
//
// Literal lists (the conflict set, the implied list, explanations) are vecs
// whose items are solver literals stored as intptr_t; read them with
// eq_literal_at.
#pragma once

#include <cstdint>

#include "eq/cc_atoms.h"
#include "eq/cc_closure.h"
#include "eq/cc_flatten.h"
#include "util/solver_values.h"
#include "terms/terms.h"
#include "util/vec.h"

// What eq_first_violated answers when two interpreted classes were merged.
constexpr int EQ_VIOLATED_CLOSURE = 2147483647;

// The state saved by eq_set_bt: list counts, the closure's saved state and
// the solver's trail height.
struct EqBacktrackPoint {
    int assigned;
    int disequalities;
    int implied;
    CcSavedState closure;
    int trail;
};

struct EqSolver {
    CongruenceClosure *closure;
    CurryFlattening *flattening;
    CcAtomIndex *atoms;
    vec *disequalities;   // CcEquation* asserted disequality records, in order
    // LitSource of the first asserted disequality found violated, 0 when
    // none was found; a logged write.
    int violated;
    UndoTrail *trail;     // logs the writes to the atom slots and to `violated`
    vec *assigned;        // every literal asserted, in order
    vec *points;          // EqBacktrackPoint*, the open backtrack points, oldest first
    vec *conflict;        // the last conflict set built by eq_conflict_set
    vec *implied;         // implied literals of the current state, in order of discovery
};

// Item i of a literal list.
inline int eq_literal_at(const vec *list, int i) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(list->items[i]));
}

// Prints "# Allocating Congruence Closure based equational reasoner.\n" at
// output level 2 and builds the flattening of every atom of the bank's index
// table, the atom index and the closure. The bank must outlive the solver;
// atoms numbered later are not handled (their literals are accepted and
// ignored).
EqSolver *eq_create(tb_bank *bank);
// Destroys the closure, the atom index and the flattening, every list, every
// open backtrack point and the record.
void eq_destroy(EqSolver *s);

// Asserts one literal: records it, then (unless the solver is already
// inconsistent) merges an equality at once or keeps a disequality for the
// check. A literal of an atom that asserts nothing is only recorded.
void eq_assert(EqSolver *s, int literal);
// EQ_VIOLATED_CLOSURE when the closure holds a conflict pair; else the
// LitSource of the first asserted disequality whose sides now share a class
// (remembered until backtracking); 0 when none.
int eq_first_violated(EqSolver *s);
// 1 consistent, 0 inconsistent; traces "eq:cc_pos" / "eq:cc_neg" and
// "# Violated: %d" at output level 4.
int eq_check(EqSolver *s);
// After an inconsistent check: the literals whose conjunction is
// inconsistent, the violated literal first, then the explanation in walk
// order. The vec stays owned by the solver and is rebuilt by each call;
// it is empty when the solver is consistent.
vec *eq_conflict_set(EqSolver *s);
// The value of atom `atom` under the current classes: 1 true, 0 false, 2
// undecided (always 2 for an atom that asserts nothing).
int eq_literal_value(EqSolver *s, int atom);
// The i-th implied literal of the current state, finding more lazily from
// the nodes whose class changed; 0 when there is none.
int eq_implied_literal(EqSolver *s, int i);
// Every implied literal of the current state (the solver's own list).
vec *eq_implied_all(EqSolver *s);
// Empties `out` and fills it with literals whose conjunction implies
// `literal`, which eq_implied_literal returned in the current state.
void eq_explain_literal(EqSolver *s, int literal, vec *out);
// Pushes a backtrack point; returns the new number of open points.
int eq_set_bt(EqSolver *s);
// Returns to the point that eq_set_bt returned as `level` (1 .. open
// points) and discards it and every newer point, so level - 1 points stay
// open. Empties the conflict set.
void eq_bt(EqSolver *s, int level);
// Numbers the classes without numeral or object constant 1, 2, 3, ... in
// node order, skipping values that a numeral of the problem has.
void eq_number_classes(EqSolver *s);
// Numbers the classes for a model in which other solvers have already
// valued some terms: terms[i] has values[i] (kinds 2 and 3 count; others
// are passed over). A class without numeral or object constant that holds
// one of these terms takes the value of the first of them, so that the
// equality solver's terms agree with their class; the other such classes
// are numbered as by eq_number_classes, skipping every given value too, so
// that no two classes print alike. Terms the solver never saw only keep
// their values out of the numbering.
void eq_number_classes_given(EqSolver *s, int count, tb_term *const *terms, const ts_value *values);
// The model value of a term of the problem: the object constant of its
// class (kind 4), a fresh object constant for an object class without one
// (made once, kept across backtracking), the numeral of the class, or the
// class number (kind 2). Kind 0 for a term the solver never saw.
ts_value EqGetValue(EqSolver *s, const tb_term *t);
