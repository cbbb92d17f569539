// The preprocessor: the formula-to-formula passes, run by the driver in
// this order: if-then-else elimination, word expansion, removal of
// uninterpreted predicates, then purification (Nelson-Oppen mode) or removal
// of uninterpreted functions, then optionally static learning. The
// translation into clauses (pp_cnf_to_solver) follows.
//
// Each pass takes the bank and the root of a Boolean formula and returns the
// new root; it never changes a term in place, and may declare fresh symbols
// in the bank's signature. Term ids follow the order of the constructor calls
// a pass makes, so the passes make them in a fixed order. Failures are
// internal errors that end the run (exit status 5).
#pragma once

#include "preprocess/pp_frame.h"
#include "sat/front.h"
#include "util/solver_values.h"
#include "terms/terms.h"

// Replaces every if-then-else whose branches are not Boolean by a fresh
// constant "$<id>" of its type (id of the replaced term) and conjoins the
// side constraint ITE(c, k = then, k = else) for each. Nested terms are
// replaced inside out; a shared term gets one constant and one constraint.
// Boolean if-then-else terms stay.
tb_term *pp_eliminate_ites(tb_bank *bank, tb_term *root);

// Replaces every word by its bits and every word operation by a Boolean
// circuit, so that no word-typed term is left: a word variable (or constant)
// with term id n becomes the Boolean variables "#<n>_<i>", bit 0 the least
// significant; arithmetic is modulo 2^width, comparisons unsigned. An
// uninterpreted function with a word argument or a word result becomes
// functions over the bits: "#f<s>_<k>" (Boolean, bit k of a word result)
// or "#<s>" (any other result), s the function's symbol number; a predicate
// with a word argument becomes the predicate "#<s>" over the bits.
tb_term *pp_expand_words(tb_bank *bank, tb_term *root);

// Replaces every application of an uninterpreted predicate by a fresh Boolean
// variable "$<id>" and conjoins Ackermann's constraints: for two applications
// of one predicate, equal arguments imply equal values.
tb_term *pp_remove_uips(tb_bank *bank, tb_term *root);

// The same for uninterpreted functions (fresh variables of the function's
// result type). With `theory_mixing_only` non-zero only the functions that
// meet arithmetic (one of their applications shares a non-numeral term, maybe
// through a chain of atoms, with an arithmetic operator or a relation other
// than equality) are removed; with 0 every function under an atom is. A
// function with a Boolean argument (a bit of a word) is always removed.
// Prints "Removing UIF %s with Ackermann's reduction" per removed function
// above output level 1 (and "Removing UIP ..." for predicates).
tb_term *pp_remove_uifs(tb_bank *bank, tb_term *root, int theory_mixing_only);

// Removes, as pp_remove_uifs does, every function with a Boolean argument
// (one that had a word argument before word expansion; the equality solver
// takes no Boolean terms). Nelson-Oppen mode runs it before purification.
tb_term *pp_remove_uifs_over_bits(tb_bank *bank, tb_term *root);

// Cuts every place where an uninterpreted function application meets
// arithmetic by a fresh constant "_c<i>" (i from 0, skipping names already
// declared) with a defining equality, so that each atom belongs to one
// theory. A numeral replaced in several places gets one constant per value
// and type. The definitions are conjoined as a balanced tree.
tb_term *pp_purify(tb_bank *bank, tb_term *root);

// For every term that the formula equates with two or more different
// numeric values, conjoins the constraint that at most one of those values
// holds (equalities with numerals of equal value, such as x = 1 and x = 1.0,
// count as one value). Lists each group above output level 3.
tb_term *pp_static_learn(tb_bank *bank, tb_term *root);

// ---- Translation into clauses ---------------------------------------------

// Gives the formula to the solver as clauses: pp_cnf_literal of the root,
// then the unit clause of the root literal. When the clauses make the
// problem unsatisfiable, only the solver front's state shows it.
void pp_cnf_to_solver(solver_handle *solver, tb_term *root);

// The literal of `root`, adding on the way the definitions of every
// connective under it. Atoms (relations, predicate applications, Boolean
// variables, true and false) get their atom numbers on first use, walking
// the last argument of a connective first; true and false also get the unit
// clause that fixes them. A connective other than "!" is defined by the
// fresh variable "$CNF_<id>" (id of the connective), equivalent to the
// connective over its arguments' literals; "!" is the negated literal.
solver_literal pp_cnf_literal(solver_handle *solver, tb_term *root);

// Adds the clause of `n` literals given as n pairs (solver_literal literal,
// int polarity): a pair with polarity 0 contributes the negated literal.
void pp_add_clause(solver_handle *solver, int n, ...);
