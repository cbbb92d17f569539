// Printing terms: the readable, raw and atom text forms and the Graphviz
// dump. Printers read symbol names and flags from the signature and never
// change the term; they walk with explicit stacks, so any depth is safe.
// Numerals print in every form as "%g" of their value.
#pragma once

#include <cstdio>

#include "terms/term_bank.h"

// Readable form: infix operators as "(a op b)" with the name up to its first
// "(" ("(x + y)"); other predefined symbols by that short name ("ITE",
// "-"); any other symbol by its full name; then "(" arguments joined by ","
// ")" when there are any. Returns the number of characters written.
int tb_print_term(FILE *out, const signature *sig, const tb_term *t);

// Raw form: the same shape with full names and no blanks ("(x+(Int,Int)y)").
int tb_print_term_raw(FILE *out, const signature *sig, const tb_term *t);

// Atom form: a relation of kind "=", "<" or "<=" (by SIG_REL_MASK) as
// raw(a) op raw(b); anything else in the raw form.
int tb_print_atom(FILE *out, const signature *sig, const tb_term *t);

// Graphviz digraph "term" of the DAG under the interned root: one node per
// distinct subterm, named "n<id>" and labelled with the numeral's value or
// the full symbol name (quotes and backslashes escaped), and one edge per
// argument position labelled with the position.
void tb_write_dot(FILE *out, const signature *sig, const tb_term *root);

// Lists every interned term of the bank by id: "# %5ld: ", the raw form
// padded with blanks to 40 columns, then "rhs is %ld\n" with the id of the
// rule link or "not a rule\n". With `rules_only`, only terms with a rule link.
void tb_print_nodes(FILE *out, const tb_bank *bank, int rules_only);
