// The reader of the input language: scanner, positions, parser and the
// declarations it makes.
//
// One input is read per call of pb_restart + pb_parse. The reader builds the
// formula through the typed term constructors on drv_bank, declares the
// input's symbols into drv_signature, and fills drv_formula and
// drv_variables. Syntax errors end the process with status 255 after
// "\nError: %s at line %d near %s.\n" on standard error; declaration and
// type errors end it with exit code 2 after "line %d, column %d: " and their
// message on msg_err, then "<program>: Syntax error".
//
// Use (the driver's reading step):
//   drv_bank = <the run's bank>; drv_signature = drv_bank->sig;
//   drv_variables = vec_new(); drv_formula = nullptr;
//   tb_set_error_hook(drv_bank, pb_print_position);
//   pb_restart(input); pb_parse();
//   tb_set_error_hook(drv_bank, nullptr);
#pragma once

#include <cstdio>

#include "terms/term_bank.h"
#include "util/type_codes.h"
#include "util/vec.h"

// ---- The reader's inputs and outputs -----------------------------------
// Set by the driver before pb_parse: the bank the terms are built in, its
// signature, and an empty vector for the variables.
extern tb_bank *drv_bank;
extern signature *drv_signature;
// The conjunction of the FORMULA sections in their order; the constant true
// when the input has none. Null before pb_parse.
extern tb_term *drv_formula;
// The declared variables (VAR entries of arity 0) in declaration order, each
// once; functions, object constants and defined names are not listed.
extern vec *drv_variables;

// ---- Scanner and positions ---------------------------------------------

// A source position: line from 1, column from 0.
struct pb_location {
    int first_line;
    int first_column;
};

// Makes the scanner read `in` from its beginning: line 1, column 0, no
// error position recorded (-1, -1). The stream stays the caller's.
void pb_restart(FILE *in);

// The next token code (0 at the end of the input). Skips blanks, newlines
// and comments; sets pb_token_location and, for identifiers and numerals,
// pb_token_value. An unknown character ends the run through pb_error.
int pb_lex();

// Start position of the last token returned by pb_lex.
extern pb_location pb_token_location;
// For an identifier or numeral just returned: a copy of its text from
// pool_xstrdup; whoever takes it sets this to null and frees it with free().
extern char *pb_token_value;
// The characters of the last token matched (empty at the end of the input).
const char *pb_token_text();

// Writes "\nError: %s at line %d near %s.\n" with the message, the current
// line and the last token's text on standard error and ends the process
// with status 255.
[[noreturn]] void pb_error(const char *message);

// Records the position that pb_print_position prints.
void pb_set_error_position(pb_location where);

// Writes "line %d, column %d: " with the recorded position. It has the
// shape of the term bank's error hook, so type errors of the constructors
// are positioned while it is installed.
void pb_print_position(FILE *out);

// ---- Parser and declarations -------------------------------------------

// Parses the whole input from the stream given to pb_restart; returns 0
// when it was accepted (every error ends the process instead).
int pb_parse();

// The term that a name stands for in a formula: the variable or object
// constant, or the body of a defined name. An undeclared name, or one that
// is not a variable or constant, is an input error at the recorded position.
// The name stays the caller's.
tb_term *pb_use_name(const char *name);

// Declares the names of one VAR entry with a plain type (a list of one type)
// or a function type (the result type last, the argument types under it
// from the last to the first). `names` pops in source order. Takes both
// vectors and the name texts and frees them.
void pb_declare(vec *names, vec *types);

// Declares object constants, pairwise distinct and new; a name already
// declared is an input error. Takes the vector and the texts and frees them.
void pb_declare_consts(vec *names);

// Defines `name` of type `type` as the macro `body`: every later use of the
// name yields the body. The body must have exactly the declared type; an
// integer numeral defining a real name becomes the real numeral. The name
// stays the caller's.
void pb_define(const char *name, tb_type type, tb_term *body);
