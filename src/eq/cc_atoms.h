// Atom index: connects the problem's atoms with the congruence closure.
//
// For every atom whose relation is "=", "<" or "<=" (by the relation bits of
// its symbol) it prepares once the equation records that an assignment of
// the atom asserts, and it lists, for every Curry node, the atoms that have
// that node as one of their two sides. Any other atom (Boolean variables,
// ">", ">=", predicates) is kind 0 and asserts nothing.
#pragma once

#include <cstdio>

#include "eq/cc_flatten.h"

// Relation kinds (the SIG_REL_MASK bits of the atom's symbol).
constexpr int CC_KIND_EQ = 64;
constexpr int CC_KIND_LT = 128;
constexpr int CC_KIND_LE = 192;

struct CcAtomSlot {
    int assigned;    // the literal (+i or -i) atom i is assigned under, 0 when unassigned
    int implied;     // 1 when already reported as implied in the current state
    int kind;        // 64, 128, 192, or 0 for any other atom
    CcEquation *equality;     // {d, 0} = {c, 0}, LitSource +i (kind != 0)
    CcEquation *disequality;  // {d, 0} != {c, 0}, LitSource -i (+i for kind 128)
    CcEquation *when_true;    // asserted when the atom becomes true, or null
    CcEquation *when_false;   // asserted when the atom becomes false, or null
};

struct CcAtomIndex {
    int slot_count;       // the input bank's index-table size (atom numbers 0 .. count - 1)
    CcAtomSlot *slots;    // indexed by atom number; slot 0 unused
    int list_count;       // the Curry bank's last id + 1
    // The atoms of node g are atoms[first[g]] .. atoms[first[g + 1] - 1], in
    // decreasing atom number. An atom whose two sides are one node is listed
    // once under it.
    int *first;           // list_count + 1 offsets
    int *atoms;
};

// Builds the index for every atom of the flattening's input bank.
CcAtomIndex *cc_atoms_create(CurryFlattening *f);
// Frees the records of every indexed slot, the slots, the lists and the index.
void cc_atoms_destroy(CcAtomIndex *x);

// 1 when i is an atom number covered by the index.
inline bool cc_atom_in_range(const CcAtomIndex *x, int i) { return i > 0 && i < x->slot_count; }

// The when-true record of atom abs(l) for l > 0, else its when-false
// record; null when the atom asserts nothing in that polarity or lies
// outside the index.
CcEquation *cc_atom_record(const CcAtomIndex *x, int l);
// The equality record of atom abs(l) (the atom's two sides), whatever the
// sign; null for an atom of kind 0 or outside the index.
CcEquation *cc_atom_equation(const CcAtomIndex *x, int l);

// Debugging dump: "Atoms  Positive   Negative", a line per atom with a
// when-true record, then "Constant  Indexed atoms" and a line per node with
// a non-empty atom list.
void cc_atoms_print(FILE *out, const CcAtomIndex *x);
