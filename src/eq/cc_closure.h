// Backtrackable, proof-producing congruence closure over the Curry nodes.
//
// Node numbers are the ids of the Curry terms (1..n); 0 means no node. The
// only function symbol is the application "@": asserting an equation between
// two constants merges their classes; an application equation "@"(a, b) = c
// is registered in a lookup table keyed by the classes of a and b, so that
// two applications whose arguments fall into the same classes are found
// congruent and their results merged. A class is interpreted when it holds a
// numeral or an object constant; merging two interpreted classes records the
// conflict pair (the merge still happens). Each merge adds an edge to the
// proof forest, from which explanations are read, and puts every node whose
// class changed on the touched list.
//
// Every change is a logged write on an undo trail, so a state is saved by
// recording a few counts and trail heights and restored exactly by
// cc_backtrack.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eq/cc_flatten.h"
#include "util/num.h"
#include "util/splay.h"
#include "util/vec.h"

// ---- Undo trails ----------------------------------------------------------
//
// A log of (address, old value) pairs, one per logged write; the low bit of
// the stored address tells a 32-bit int (1) from a pointer (0). The height
// of a trail is its number of writes. The entry array grows through the
// system allocator (realloc), since trails reach millions of writes.

struct UndoTrail {
    struct entry {
        std::uintptr_t addr;
        std::intptr_t old;
    };
    entry *items;
    int count;
    int capacity;
};

UndoTrail *cc_trail_new();
void cc_trail_free(UndoTrail *t);
void cc_trail_grow(UndoTrail *t);

// Logs the old value of *addr, then writes `value` there.
inline void cc_trail_int(UndoTrail *t, int *addr, int value) {
    if (t->count == t->capacity) cc_trail_grow(t);
    t->items[t->count++] = {reinterpret_cast<std::uintptr_t>(addr) | 1u, *addr};
    *addr = value;
}

template <typename T>
inline void cc_trail_ptr(UndoTrail *t, T **addr, T *value) {
    if (t->count == t->capacity) cc_trail_grow(t);
    t->items[t->count++] = {reinterpret_cast<std::uintptr_t>(addr), reinterpret_cast<std::intptr_t>(*addr)};
    *addr = value;
}

// Undoes the logged writes above `height`, newest first; returns the number
// of writes undone.
int cc_trail_undo(UndoTrail *t, int height);

// ---- Lookup table -----------------------------------------------------------

// The application of class a to class b equals the constant c, by the
// equation with index `eq` on the equation stack.
struct CcLookupEntry {
    int a;
    int b;
    int c;
    int eq;
};

struct CcLookupTable {
    vec *entries;      // CcLookupEntry*, in creation order
    UndoTrail *trail;  // logs the writes to c and eq
    // Index of the entries by key (a, b): open addressing with linear
    // probing over `capacity` slots (a power of 2; null marks a free slot).
    // Entries leave only by backtracking, each closing up its probe run.
    CcLookupEntry **slots;
    std::size_t capacity;
};

CcLookupTable *cc_lookup_new();
void cc_lookup_free(CcLookupTable *t);
// The entry with key (a, b), or null.
CcLookupEntry *cc_lookup_find(CcLookupTable *t, int a, int b);
// Inserts the key when absent, then sets c and eq as logged writes.
CcLookupEntry *cc_lookup_set(CcLookupTable *t, int a, int b, int c, int eq);
// Undoes the trail to `trail_height`, then removes and frees every entry
// beyond `count`, newest first.
void cc_lookup_backtrack(CcLookupTable *t, int count, int trail_height);

// ---- Use lists --------------------------------------------------------------

// One use of a representative: the application equation `eq` has an
// argument in its class.
struct CcUseCell {
    int eq;
    CcUseCell *next;
};

struct CcUseLists {
    vec *cells;   // CcUseCell*, in creation order
    UndoTrail *trail;  // logs the writes to list heads and cell links
};

CcUseLists *cc_uselists_new();
// Backtracks to no cells, then frees the record.
void cc_uselists_free(CcUseLists *u);
// A new cell {eq, null}, appended to the cells list.
CcUseCell *cc_uselist_cell(CcUseLists *u, int eq);
// Logged: cell.next := *head; *head := cell.
void cc_uselist_push(CcUseLists *u, CcUseCell **head, CcUseCell *cell);
// Logged: *head := first.next; first.next := null. Returns the former first cell.
CcUseCell *cc_uselist_pop(CcUseLists *u, CcUseCell **head);
// Undoes the trail to `trail_height`, then frees every cell beyond `count`.
void cc_uselists_backtrack(CcUseLists *u, int count, int trail_height);

// ---- Nodes and the closure --------------------------------------------------

struct CcNode {
    // Minus the class size at a representative; else the representative's
    // number (members point at their representative directly).
    int rep;
    CcUseCell *use;      // first use-list cell; only representatives hold cells
    int next;            // next member of the class list headed by the representative; 0 ends it
    // Proof forest: the parent, or minus the tree size at a root.
    int proof_parent;
    int label1;          // reasons of the edge to the parent (equation-stack indexes);
    int label2;          //   label2 is 0 for an asserted equation
    int cached_root;     // a shortcut to an ancestor; 0 = none
    int timestamp;       // last common-ancestor search that passed this node
    int distinguished;   // 1 when the node's input term is an object constant
    int has_numeral;     // 1 when the node's input term is a numeral
    // Explanation bookkeeping (not logged; back to -1 and 0 after each explanation).
    int proof_rep;       // union-find parent, or minus the set size at a set root
    int highest_node;    // at a set root: highest forest node of its path segment; 0 = itself
    int touched;         // 1 while on the touched list and not yet consumed
};

struct CongruenceClosure {
    CurryFlattening *flattening;  // not owned
    int conflict[2];     // representatives of the two interpreted classes merged; 0, 0 when consistent
    vec *touched;        // node numbers whose class changed, in the order of the changes
    int touched_cursor;  // touched entries already consumed by cc_next_touched
    int node_count;      // n + 1
    CcNode *nodes;       // node_count entries; entry 0 unused
    // The numeral's value for a numeral node; for a representative without
    // numeral, the class number given by eq_number_classes. Initialised on
    // first use (number_ready), through cc_number.
    num_value *numbers;
    unsigned char *number_ready;
    tb_term **fresh;     // per node: the fresh object constant naming its class in a model
    splay_node *numeral_values;  // num_value* of the numeral nodes, by value (types ignored)
    vec *equations;      // CcEquation*, every equation asserted; entry 0 is a null placeholder
    vec *pending;        // equations waiting to be merged (a stack); empty between calls
    CcLookupTable *lookup;
    CcUseLists *uses;
    UndoTrail *trail;    // logs the writes to the nodes and to the conflict pair
    // Scratch of one explanation: nodes whose bookkeeping was written, and
    // the pairs of nodes still to be explained.
    vec *reset;
    vec *pairs;
    vec *path;           // scratch of the forest walks
    int stamp;           // the last timestamp handed out
};

// The representative of node x.
inline int cc_rep(const CongruenceClosure *cc, int x) {
    int r = cc->nodes[x].rep;
    return r < 0 ? x : r;
}

num_value *cc_number_slow(CongruenceClosure *cc, int node);
// The number of a node, initialised to the integer 0 on first use.
inline num_value *cc_number(CongruenceClosure *cc, int node) {
    return cc->number_ready[node] ? &cc->numbers[node] : cc_number_slow(cc, node);
}

// 1 when the class of representative r holds a numeral or an object constant.
inline int cc_interpreted(const CongruenceClosure *cc, int r) {
    return cc->nodes[r].distinguished | cc->nodes[r].has_numeral;
}

inline bool cc_has_conflict(const CongruenceClosure *cc) { return cc->conflict[0] != 0; }

// Builds the nodes of the flattening's Curry bank and asserts every
// flattening rule. The flattening must outlive the closure.
CongruenceClosure *cc_create(CurryFlattening *f);
// Releases everything the closure owns (not the flattening, nor records
// owned by others).
void cc_destroy(CongruenceClosure *cc);

// Registers and merges an equation (not a disequation) and everything it
// implies. The record is referenced from the equation stack until
// backtracking removes it. Returns 0 when this call recorded a conflict,
// else 1.
int cc_assert(CongruenceClosure *cc, CcEquation *e);

// The next touched node not yet consumed, or 0.
int cc_next_touched(CongruenceClosure *cc);

// Both sides in one class: 1 for an equation, 0 for a disequation; else 2.
int cc_equation_value(const CongruenceClosure *cc, const CcEquation *e);
// 1 when the two sides lie in different classes that are both interpreted.
int cc_known_different(const CongruenceClosure *cc, const CcEquation *e);

// The saved state that cc_backtrack returns to.
struct CcSavedState {
    int equations;
    int lookup_entries;
    int lookup_trail;
    int use_cells;
    int use_trail;
    int touched;
    int touched_cursor;
    int trail;
};
CcSavedState cc_save(const CongruenceClosure *cc);
// Drops the undo information of every write made so far: no state saved
// before this call can be restored afterwards. Called when no saved state
// is in use, so the trails do not grow with writes that are never undone.
void cc_commit(CongruenceClosure *cc);
// Restores a state saved by cc_save, in this order: the closure's trail, the
// use lists, the lookup table, the equation stack (freeing the records that
// belong to the closure), the touched list and cursor.
void cc_backtrack(CongruenceClosure *cc, int equations, int lookup_entries, int lookup_trail,
                  int use_cells, int use_trail, int touched, int touched_cursor, int trail);
inline void cc_backtrack(CongruenceClosure *cc, const CcSavedState &s) {
    cc_backtrack(cc, s.equations, s.lookup_entries, s.lookup_trail, s.use_cells, s.use_trail, s.touched,
                 s.touched_cursor, s.trail);
}

// ---- Proof forest and explanations ---------------------------------------

// Appends to `out` (a vec of solver literals stored as intptr_t) the
// literals of the asserted equations that imply a = b, in the order their
// forest edges are walked. a and b must lie in one class.
void cc_explain(CongruenceClosure *cc, int a, int b, vec *out);
// The forest edge for a merge of u's class with v's class (called by the merge).
void cc_add_proof_edge(CongruenceClosure *cc, int u, int v, int reason1, int reason2);
// Makes `node` the root of its tree, whose root is `root`.
void cc_reroot(CongruenceClosure *cc, int node, int root);
// The root of the node's tree; caches shortcuts on the way.
int cc_proof_root(CongruenceClosure *cc, int node);
// Debugging check: prints "# Error: proof_rep[%ld] = %d\n" or
// "# Error: highest_node[%ld] = %d\n" for every node whose explanation
// bookkeeping is not reset; returns the number of such lines.
int cc_check_explain_reset(FILE *out, const CongruenceClosure *cc);

// ---- Printing (debugging) ---------------------------------------------------

// "# Current equivalence classes", then for every representative whose input
// term is not an atom: "Representant ", the term (or "[%ld]"), ":{ ", the
// other members separated by " ; ", "}".
void cc_print_classes(FILE *out, const CongruenceClosure *cc);
// One class by node numbers: "Representant %ld: { ", "%ld " per member, "}\n".
void cc_print_class_encoded(FILE *out, const CongruenceClosure *cc, int rep);
// "# Current equivalence classes (encoded)\n" and every class as above.
void cc_print_classes_encoded(FILE *out, const CongruenceClosure *cc);
