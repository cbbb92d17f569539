// The reader of test scripts: scripts that drive a theory solver directly.
//
// A script is one or more sections in any order: VAR declarations, CONST
// object constants, a FORMULA in clause form that goes straight into the
// Boolean solver front, and TEST commands addressed to theory solvers
// (assert an atom true or false, check consistency, set or return to
// backtrack points, print). The reader only builds the command records;
// executing them is the caller's business.
//
// Use:
//   vec *commands = vec_new();
//   pa_run(in, bank, bank->sig, commands, solver);   // solver may be null
//   for each record: pa_print_command(out, bank->sig, record), execute, ...
//   pool_free(record, sizeof(pa_command)); vec_free(commands);
//
// Failures never return. Syntax errors: "\nError: %s at line %d near %s.\n"
// on standard error, status 255. Name and type errors of the script:
// "<program>: <message>" with exit code 2 (5 for the Boolean-atom checks);
// type errors of the term constructors follow their own protocol (exit 2).
#pragma once

#include <cstdio>

#include "sat/front.h"
#include "terms/term_bank.h"
#include "util/vec.h"

// Theory solver a command is addressed to.
enum pa_solver_code {
    PA_SOLVER_NONE = 0,  // printed "no"
    PA_SOLVER_EQ = 1,    // keyword EQ, printed "eq"
    PA_SOLVER_LP = 2,    // keyword LP, printed "lp"
    PA_SOLVER_LI = 3,    // no keyword, printed "li"
    PA_SOLVER_LT = 4,    // keyword LT, printed "lt"
    PA_SOLVER_NL = 5     // keyword NL, printed "nl"
};

// What a command asks; the keyword of each is its name in capitals.
enum pa_command_code {
    PA_CMD_NOOP = 0,            // no keyword
    PA_CMD_ASS_TRUE = 1,        // ASS_TRUE "(" atom ")"
    PA_CMD_ASS_FALSE = 2,       // ASS_FALSE "(" atom ")"
    PA_CMD_CC_POS = 3,          // CC_POS
    PA_CMD_CC_NEG = 4,          // CC_NEG
    PA_CMD_NF = 5,              // NF "(" atom ")"
    PA_CMD_SET_BT = 6,          // SET_BT "(" integer ")"
    PA_CMD_BT = 7,              // BT "(" integer ")"
    PA_CMD_IMPLIED = 8,         // IMPLIED
    PA_CMD_PRINTSYSTEM = 9,     // PRINTSYSTEM
    PA_CMD_PRINTSOLUTION = 10   // PRINTSOLUTION
};

// One command of a TEST section. Records come from pool_alloc(sizeof
// (pa_command)); whoever holds the list releases them with pool_free.
struct pa_command {
    int solver;     // a pa_solver_code
    int command;    // a pa_command_code
    tb_term *atom;  // the atom of ASS_TRUE, ASS_FALSE and NF (a term of the bank), else null
    int number;     // the backtrack point of SET_BT and BT (0 up to INT_MAX), else 0
};

// Reads the whole script from `in` and appends one record per command to
// `commands`, in script order. Names are declared into `sig`, which must be
// the signature of `bank` (both are also stored in drv_bank and
// drv_signature); terms are built in `bank`. With a solver, every atom of a
// FORMULA section becomes an atom of the solver and each section's clauses
// are handed to it once the section has been read; with a null solver
// nothing is handed over. The stream stays the caller's.
void pa_run(FILE *in, tb_bank *bank, signature *sig, vec *commands, solver_handle *solver);

// The parser: reads the script from the stream that pa_run set up and
// returns 0 when the whole script was accepted (every error ends the
// process instead). Only pa_run sets up the reader.
int pa_parse();

// The scanner: the next token code of the script (0 at its end).
// Identifiers come as one of three tokens, chosen by the names the script
// has declared so far: a name not declared yet, a name declared with the
// Boolean type (or a Boolean result), any other declared name.
int pa_lex();

// Writes "\nError: %s at line %d near %s.\n" with the message, the current
// line and the text of the last token on standard error and ends the
// process with status 255.
[[noreturn]] void pa_error(const char *message);

// Prints one command: "# Noop\n", or the solver's printed name, ":" and the
// command ("eq:ass_true( x=y )\n", "lp:set_bt( 3 )\n"); atoms print in the
// atom form, the term of NF in the raw form. A record with a code out of
// range, or without the atom its command needs, is an internal error.
void pa_print_command(FILE *out, const signature *sig, const pa_command *command);
