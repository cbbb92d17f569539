// What every preprocessing pass shares: the formula-size measure, the
// parents index over the terms under a set of roots, and the spreading of a
// mark through the non-Boolean neighbourhood of a term.
//
// Passes never change a term in place; they build new terms through the
// constructors and return a new root. Per-term maps are keyed by term id.
// Every walk here uses an explicit stack, so formulas of any depth (a carry
// chain of a wide word addition, say) are safe.
#pragma once

#include <vector>

#include "terms/terms.h"
#include "util/vec.h"

// The parents index: for each term id the list of the terms that have it as
// an argument, in the order in which the parents were finished by
// pp_index_parents; a parent with the same argument at two positions is
// listed twice. The lists live in one arena of linked cells.
struct pp_parents {
    std::vector<int> head;        // by term id: first cell, 0 = no parent
    std::vector<int> tail;        // by term id: last cell, 0 = no parent
    std::vector<tb_term *> term;  // by cell (cell 0 unused): the parent
    std::vector<int> next;        // by cell: the next cell of the list, 0 = end
};

// An empty parents index. Freed with pp_free_parents.
pp_parents *pp_parents_new();
// Frees the index and every list it holds.
void pp_free_parents(pp_parents *parents);

// Walks the parents of `t` in list order: for (int c = pp_first_parent(p, t);
// c; c = pp_next_parent(p, c)) ... pp_parent_at(p, c).
inline int pp_first_parent(const pp_parents *p, const tb_term *t) {
    return (std::size_t)t->id < p->head.size() ? p->head[t->id] : 0;
}
inline int pp_next_parent(const pp_parents *p, int cell) { return p->next[cell]; }
inline tb_term *pp_parent_at(const pp_parents *p, int cell) { return p->term[cell]; }

// Number of distinct terms reachable from the root (connectives, atoms,
// applications, variables, numerals: every node counts once).
unsigned long pp_formula_size(tb_bank *bank, tb_term *root);

// Gives every term under `root` that lacks the flag bit `bit` that bit in
// `flags` (a map from term id to bits), in post-order, skipping the terms
// that carry it already (so indexing several roots that share subterms
// visits each term once). When `parents` is not null, each term finished
// here is appended to the parent list of each of its arguments, once per
// argument position.
void pp_index_parents(tb_bank *bank, tb_term *root, ivec_cell bit, ivec *flags,
                      pp_parents *parents);

// Spreads the flag bit `set` from `t` through the terms connected to it by
// arguments and parents (from `parents`), passing only through terms that
// carry the bit `required`, are not numerals and are not purely Boolean (a
// Boolean term whose arguments are all Boolean). So the mark runs through
// atoms over non-Boolean terms and through the non-Boolean terms, never
// through connectives nor numerals. Terms already carrying `set` are not
// entered again.
void pp_spread_mark(tb_bank *bank, tb_term *t, ivec_cell set, ivec_cell required, ivec *flags,
                    const pp_parents *parents);
