// Inside the test-script reader: what its scanner, its grammar and its
// declarations and checks (test_script.cpp) share. Not for use elsewhere.
//
// Every name and number text handed from the scanner to the grammar is a
// copy from pool_xstrdup, owned by the grammar from then on and released
// with free() by the operation that consumes it (as each states).
#pragma once

#include <cstdio>

#include "frontend/test_script.h"
#include "terms/term_bank.h"
#include "util/vec.h"

// An identifier or numeral as the grammar carries it: its text and the line
// it is on.
struct pa_name {
    char *text;
    int line;
};

// ---- Scanner state (test_script_scanner.l) ------------------------------

// The line counter: the line of the next character, from 1. It stays at
// INT_MAX instead of wrapping.
extern int pa_line;
// For an identifier or numeral just returned by pa_lex: its text (a
// pool_xstrdup copy); whoever takes it sets this to null.
extern char *pa_token_value;
// The characters of the last token matched (empty at the end of the input).
const char *pa_token_text();
// Makes the scanner read `in` from its beginning at line 1.
void pa_restart(FILE *in);

// ---- Reader state and the grammar's operations (test_script.cpp) --------

// Sets up the reader for one script: the stream, the bank and its
// signature, the command list, the solver (may be null), an empty name map.
void pa_begin(FILE *in, tb_bank *bank, signature *sig, vec *commands, solver_handle *solver);
// Releases the name map and forgets the reader's inputs.
void pa_end();
// True while a script is being read (between pa_begin and pa_end).
bool pa_active();

// Looks a name up in the map of names declared by the script: 1 and its
// type code (the result type for a function) in *type, or 0.
int pa_declared_type(const char *name, tb_type *type);

// A VAR entry: `names` (texts in source order) with `types`, a list of one
// type code, or the argument types in source order followed by the result
// type. Takes and frees both lists and the texts.
void pa_declare(vec *names, vec *types);
// A CONST entry: each name becomes an object constant. Takes and frees the
// list and the texts.
void pa_declare_consts(vec *names);

// The term a name of arity 0 stands for. Frees the text.
tb_term *pa_use_name(pa_name name);
// The application of a declared function to `args` (terms in source
// order), with the arity and exact argument types checked. Takes and frees
// the list and the text.
tb_term *pa_apply(pa_name name, vec *args);
// The atom of a Boolean name, which must be declared with arity 0. Frees
// the text.
tb_term *pa_bool_atom(pa_name name);
// t / n with n the integer numeral `digits`, through the signature's "/"
// symbol. Frees the digits.
tb_term *pa_divide(tb_term *t, pa_name digits);
// t ^ n with n the integer numeral `digits`. Frees the digits.
tb_term *pa_power(tb_term *t, pa_name digits);
// The numeral of an integer or decimal text. Frees the text.
tb_term *pa_number(pa_name digits);

// Adds a literal (the atom, negated or not) to the clause being read; with
// a solver the atom becomes one of the solver's atoms.
void pa_add_literal(tb_term *atom, int negated);
// Ends the clause being read.
void pa_end_clause();
// Ends a FORMULA section: its clauses go to the solver, the last one first.
void pa_end_formula();
// Appends a command record. `digits` is the backtrack point of SET_BT and
// BT (a null text for the other commands); it is freed.
void pa_add_command(int solver, int command, tb_term *atom, pa_name digits);
