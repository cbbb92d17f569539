// Term nodes, the term bank and its unique table.
//
// Every formula and term of a run lives in one bank: a hash-consed DAG in
// which structurally equal terms are one node, so pointer equality is term
// equality and a node's `id` keys every per-term map of the system. Nodes are
// first built uninterned and then interned, which either adopts the node or
// frees it and returns the equal node already held.
//
// Ids grow from the leaves up: a node is interned only after its arguments,
// so every argument has a smaller id than any term containing it. Ids are
// given in interning order, 1, 2, 3, ... without gaps, and never reused.
#pragma once

#include <cstdint>
#include <cstdio>

#include "terms/signature.h"
#include "util/num.h"
#include "util/splay.h"
#include "util/vec.h"

// Term flags.
constexpr std::uint32_t TB_NUMERAL = 0x01;   // numeric constant: carries `value`, symbol 0
constexpr std::uint32_t TB_ATOM = 0x02;      // atom of the Boolean layer
constexpr std::uint32_t TB_INTERNED = 0x04;  // canonical node held by the unique table
constexpr std::uint32_t TB_MARK = 0x08;      // unvisited while equal to the bank's mark

struct tb_term {
    int symbol;          // signature number; 0 for a numeral
    tb_term **args;      // `arity` arguments in order; null when arity is 0
    int arity;
    std::uint32_t flags;
    num_value value;     // initialised only on TB_NUMERAL nodes
    int id;              // creation number given at interning; 0 while uninterned
    int index;           // atom number (slot in the bank's index table), 0 for none
    int size;            // structure size set at interning (32 bits, wrapping)
    void *user;          // owner-defined link (the input reader keeps DEFINE bodies here)
    tb_term *rule;       // link followed by the marking walk; never set by this system
    splay_node *set;     // attached set released with the node; never set by this system
    // Unique-table bookkeeping of interned nodes.
    tb_term *hash_next;  // next node of the same bucket
    std::uint64_t hash;  // structural hash (symbol, arity, argument ids / numeral value)
};

// Called with the error stream just before a type error is printed (the
// input reader prints the position of the offending construct).
typedef void (*tb_error_hook)(FILE *err);

struct tb_bank {
    int count;               // last id given (0 in a new bank)
    ivec *table;             // atom number -> tb_term*; 1024 cells, doubling
    std::uint32_t mark;      // TB_MARK or 0; TB_MARK in a new bank
    signature *sig;          // not owned
    // The unique table: a hash table of interned terms with structural
    // equality (same symbol, arity and argument nodes; numerals by type and
    // exact value). Chained through tb_term::hash_next.
    tb_term **buckets;
    std::size_t bucket_count;  // a power of two
    std::size_t live;          // number of terms in the table
    // Interned terms by id; by_id[0] is null, a swept term leaves null.
    tb_term **by_id;
    int by_id_capacity;
    tb_error_hook error_hook;  // null when unset
};

// ---- Making and freeing uninterned nodes --------------------------------

// A node with the given symbol, arity and flags and the `arity` argument
// pointers that follow (tb_term *). Id 0, index 0, user/rule/set null; a
// TB_NUMERAL node gets the value 0 (integer).
tb_term *tb_make_term(int symbol, int arity, std::uint32_t flags, ...);
// As tb_make_term with an argument array of `arity` null slots to fill.
tb_term *tb_new_term(int symbol, int arity, std::uint32_t flags);
// As tb_make_term with the arguments copied from `args`.
tb_term *tb_make_term_args(int symbol, int arity, std::uint32_t flags, tb_term *const *args);
// Same symbol, arity, flags (less TB_INTERNED), numeral value and argument
// pointers; a new uninterned node.
tb_term *tb_copy_node(const tb_term *t);
// Deep copy: every node of the tree copied as by tb_copy_node, arguments
// replaced by their copies (a shared subterm is copied once per occurrence).
tb_term *tb_copy_tree(const tb_term *t);
// Releases the attached set, the argument array, the numeral's value and the
// node; not the arguments. Never call it on an interned node: the bank owns those.
void tb_free_term(tb_term *t);
// Releases an uninterned tree: every uninterned node under it (arguments
// first), with its argument array and value. Interned nodes met on the way
// belong to their bank and are left alone.
void tb_free_tree(tb_term *t);

// ---- The bank ----------------------------------------------------------

// A new bank over `sig` (not owned): count 0, index table of 1024 cells,
// mark TB_MARK, empty unique table, no error hook.
tb_bank *tb_bank_new(signature *sig);
// Frees the index table, every interned term and the bank; the signature stays.
void tb_bank_free(tb_bank *bank);
// As tb_bank_free, and also sig_free of the bank's signature.
void tb_bank_free_all(tb_bank *bank);

inline void tb_set_error_hook(tb_bank *bank, tb_error_hook hook) { bank->error_hook = hook; }

// Interns `n`, whose arguments must already be interned in this bank, and
// returns the canonical node. When an equal term exists, `n` is freed
// (tb_free_term) and the existing term returned. Otherwise `n` joins the
// table: TB_INTERNED set, TB_MARK set to the bank's mark, id := ++count,
// index 0, size computed (1 numeral, 2 object constant, else 4 plus the
// argument sizes). A term keeps the flags of its first interning.
tb_term *tb_intern(tb_bank *bank, tb_term *n);
// Copies each node of the tree (any mix of interned and uninterned nodes)
// and interns the copies bottom-up, arguments in order; the caller's nodes
// are untouched and stay the caller's. The copies' arguments may come from
// another bank: only the structure is carried over.
tb_term *tb_intern_copy(tb_bank *bank, const tb_term *t);

// Pushes every interned term into `out`, in id order; returns their number.
int tb_all_terms(const tb_bank *bank, vec *out);
// The interned term with this id, or null (0, beyond count, or swept).
inline tb_term *tb_term_by_id(const tb_bank *bank, int id) {
    return id > 0 && id <= bank->count ? bank->by_id[id] : nullptr;
}

// Unique-table access by structure. `n` is any node whose arguments are
// interned in this bank.
tb_term *tb_unique_find(tb_bank *bank, const tb_term *n);
// Removes the interned term from the unique table (it keeps its id but is no
// longer found); the caller owns it from then on. Returns 1 when it was there.
int tb_unique_remove(tb_bank *bank, tb_term *t);
// Removes the interned term and frees it (tb_free_term).
void tb_unique_remove_free(tb_bank *bank, tb_term *t);

// Three-way order of the unique table: a numeral is greater than a
// non-numeral; two numerals by type code, then by exact value; two
// non-numerals by symbol, then arity, then argument by argument by the
// argument ids. Flags, ids, index, size and user are not compared.
int tb_compare(const tb_term *a, const tb_term *b);
// A total order of interned terms: by size, then symbol, then arity, then
// the arguments compared by tb_order, then id. 0 only for the same node.
int tb_order(const tb_term *a, const tb_term *b);
// qsort comparators over arrays of tb_term* (vec items): by id, by index.
int tb_cmp_id(const void *a, const void *b);
int tb_cmp_index(const void *a, const void *b);

// ---- The index table (atom numbers of the Boolean layer) ----------------

// Grows the table to hold `index`, stores the term there and sets its index.
void tb_set_index(tb_bank *bank, tb_term *t, int index);
// The term at atom number `index`, or null; grows the table when needed.
inline tb_term *tb_term_at(tb_bank *bank, int index) {
    return reinterpret_cast<tb_term *>(ivec_get(bank->table, index));
}
// The term's atom number (0 = no atom).
inline int tb_index(const tb_term *t) { return t->index; }
// When the term has TB_ATOM, clears its table cell.
void tb_clear_index(tb_bank *bank, const tb_term *t);
// For each cell from 1 up holding a term: "%4d : ", the readable form, "\n".
void tb_dump_table(FILE *out, tb_bank *bank);

// ---- Field access ------------------------------------------------------

inline void tb_set_flags(tb_term *t, std::uint32_t bits) { t->flags |= bits; }
inline tb_term *tb_arg(const tb_term *t, int i) { return t->args[i]; }
inline void tb_set_user(tb_term *t, void *user) { t->user = user; }
inline void *tb_user(const tb_term *t) { return t->user; }
inline int tb_id(const tb_term *t) { return t->id; }

// The term's type: the number's type for a numeral, else the result type of
// its symbol.
inline tb_type sig_term_type(const signature *s, const tb_term *t) {
    return (t->flags & TB_NUMERAL) ? t->value.type : s->symbols[t->symbol].type;
}

// ---- Marking and sweeping ----------------------------------------------

// Flips TB_MARK of every term reachable from `t` (through arguments and rule
// links) whose mark still equals the bank's mark.
void tb_mark_from(tb_bank *bank, tb_term *t);
// tb_mark_from of every term of the index table.
void tb_mark_table(tb_bank *bank);
// Removes from the unique table and frees every term whose mark still
// equals the bank's mark (clearing its index-table cell), flips the bank's
// mark, and returns the number of terms freed.
int tb_sweep(tb_bank *bank);
