// What the two readers (the input language and the test-script language)
// share: type lists and name lists as their grammars carry them, the term of
// a declared name, the argument types of a function declaration, and the
// value of a digit string.
#pragma once

#include "terms/term_bank.h"
#include "util/type_codes.h"
#include "util/vec.h"

// A type code as an item of a type list, and back.
void *rd_type_item(tb_type t);
tb_type rd_type_at(const vec *types, int i);

// Frees a name list: every text (from pool_xstrdup) and the vector.
void rd_free_names(vec *names);

// The interned term of a symbol of arity 0.
tb_term *rd_symbol_term(tb_bank *bank, int symbol);

// Gives argument i (from 0) of the function `symbol` the type t. When the
// name was `known` before this declaration, the argument must keep the type
// it had: terms built under the first declaration stay valid. Otherwise
// "Symbol %s has inconsistent type of argument %d (was %u, now %u)." ends
// the run with the input exit code.
void rd_set_arg_type(signature *sig, int symbol, const char *name, bool known, int i, tb_type t);

// The value of a digit string of any length. Returns true and the value
// when it is at most INT_MAX; returns false and INT_MAX above that.
bool rd_read_count(const char *digits, int *value);
