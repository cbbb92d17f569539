// Typed term constructors, variable declaration and term predicates.
//
// The constructors are the only way terms of the input language and of the
// passes are built: each checks the types of its arguments, chooses the
// typed symbol that matches them (declaring a word symbol the first time it
// is needed), applies a fixed set of local simplifications, orders the
// arguments of commutative operators by id, and interns the result. So no
// interned term built here is a connective with a true or false argument,
// an arithmetic operator over two numerals, or a relation over two numerals.
//
// Every constructor takes the bank first and returns the canonical term.
// Failures never return:
// - type errors (the user's errors): the bank's error hook, when set, is
//   called with the error stream; the specific message is written there;
//   then "Syntax error" through msg_error with exit code 2;
// - internal errors (a predefined symbol missing or of the wrong arity, a
//   request that cannot be evaluated): msg_error with exit code 5.
//
// Id order: each constructor interns at most one new node after its
// arguments exist. Callers building two terms must do so in separate
// statements, never as two arguments of one call, so ids stay reproducible.
#pragma once

#include <cstdio>

#include "terms/term_bank.h"
#include "util/msg.h"
#include "util/num.h"
#include "util/vec.h"

// ---- Type errors --------------------------------------------------------

// The type-error protocol: the error hook (when set), then the formatted
// message on msg_err, then "Syntax error" with exit code 2.
[[noreturn]] void tb_type_error(const tb_bank *bank, const char *fmt, ...) QN_PRINTF(2, 3);

// The word type of `width` bits. A width outside 1..65535 is a type error
// ("Word width %ld is out of range (1 to 65535)\n").
tb_type tb_word_type(const tb_bank *bank, long width);

// ---- Boolean constructors ----------------------------------------------

tb_term *tb_mk_true(tb_bank *bank);
tb_term *tb_mk_false(tb_bank *bank);
// !a: !false = true, !true = false, !!a = a; a must be Boolean.
tb_term *tb_mk_not(tb_bank *bank, tb_term *a);
// Both arguments must be Boolean (left tested first). Folding: constants
// absorbed, equal arguments collapse; the result's arguments are ordered by
// id (except for ->, which keeps its order).
tb_term *tb_mk_and(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_or(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_xor(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_iff(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_nand(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_implies(tb_bank *bank, tb_term *a, tb_term *b);
// The two-argument node of symbol `op` over (a, b), without type checks,
// folding or ordering.
tb_term *tb_mk_bool_op(tb_bank *bank, const char *op, tb_term *a, tb_term *b);

// ---- Relations ---------------------------------------------------------

// Typed relation atom (made with TB_ATOM). `op` is one of "=", "!=", "<=",
// "<", ">=", ">". Two numerals compare exactly, ignoring their types, to
// true or false; "=" of two object constants is true when they are the same
// term, else false. The typed symbol is op "(Int,Int)", op "(Real,Real)"
// (a real against a numeral of either type), op "(Word<w>,Word<w>)" or, for
// "=" and "!=", op "(Object,Object)". Same arguments fold for "=", "<=",
// ">=" (true) and "<", ">" (false); "=" orders its arguments by id.
tb_term *tb_mk_relation(tb_bank *bank, const char *op, tb_term *a, tb_term *b);
tb_term *tb_mk_eq(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_le(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_lt(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_ge(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_gt(tb_bank *bank, tb_term *a, tb_term *b);
// !(a = b): no "!=" atom is built by a constructor.
tb_term *tb_mk_ne(tb_bank *bank, tb_term *a, tb_term *b);

// ---- Arithmetic --------------------------------------------------------

// Typed two-argument arithmetic; `op` is "+", "-", "*", "/" or "^". Two
// numerals are evaluated (not "^", an internal error); "/" exists only
// between numerals (the divisor must not be 0: callers check). "+" and "*"
// order their arguments by id; x - x is 0 of the operands' type for Int and
// Real (a word difference is not folded).
tb_term *tb_mk_arith(tb_bank *bank, const char *op, tb_term *a, tb_term *b);
tb_term *tb_mk_add(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_sub(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_mul(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_div(tb_bank *bank, tb_term *a, tb_term *b);
tb_term *tb_mk_pow(tb_bank *bank, tb_term *a, tb_term *b);
// Typed unary operator (only "-"): a numeral is negated; otherwise
// "-(Int)", "-(Real)" or "-(Word<w>)". No folding of a double minus.
tb_term *tb_mk_arith1(tb_bank *bank, const char *op, tb_term *a);
tb_term *tb_mk_neg(tb_bank *bank, tb_term *a);

// ---- If-then-else ------------------------------------------------------

// c must be Boolean, t and e of one type (Boolean, Int, Real, Object or a
// word). A constant condition or equal branches fold; a Boolean
// if-then-else with a constant branch becomes a conjunction or disjunction.
tb_term *tb_mk_ite(tb_bank *bank, tb_term *c, tb_term *t, tb_term *e);

// ---- Applications and words --------------------------------------------

// Application of the declared uninterpreted function or predicate `name`.
// `args` holds the arguments in reverse order (the last element is the
// first argument); it is released (vec_free) before the constructor
// returns. An integer numeral where a real argument is declared becomes the
// real numeral of the same value.
tb_term *tb_mk_app(tb_bank *bank, const char *name, vec *args);
// Bits high..low of word w (symbol "@Word<n>[<high>,<low>]").
tb_term *tb_mk_extract(tb_bank *bank, tb_term *w, int high, int low);
// w rotated right / left by n bits (symbols "@Word<m>>><k>", "@Word<m><<<k>",
// k the amount reduced into 0..m-1); a rotation by a multiple of the width
// returns w.
tb_term *tb_mk_rotr(tb_bank *bank, tb_term *w, int n);
tb_term *tb_mk_rotl(tb_bank *bank, tb_term *w, int n);
// Concatenation of Booleans and words, first argument in the most
// significant bits; `args` in reverse order as for tb_mk_app, released.
tb_term *tb_mk_word(tb_bank *bank, vec *args);

// ---- Numerals ----------------------------------------------------------

// One term per type and value: the numeral of `value` (copied).
tb_term *tb_mk_numeral(tb_bank *bank, const num_value *value);
tb_term *tb_mk_int(tb_bank *bank, int v);
// The numeral read from `text` (digits: integer; "d.d" or "n/d": real). A
// text that is not a number is an internal error.
tb_term *tb_mk_number(tb_bank *bank, const char *text);
// The real numeral of `value`'s value; `value` is left unchanged.
tb_term *tb_mk_real(tb_bank *bank, const num_value *value);

// The same operator over new arguments (`args` holds t->arity terms): a
// numeral is remade by tb_mk_numeral; any other term becomes a node with the
// same symbol, arity and flags over the new arguments, interned, without
// type checks, folding or ordering.
tb_term *tb_rebuild(tb_bank *bank, const tb_term *t, tb_term *const *args);

// ---- Variables ---------------------------------------------------------

// Declares `name` as a variable of `type` (Boolean, Int, Real, Object or a
// word type), or reuses a compatible earlier declaration, and returns the
// interned variable term. A name declared as something else is an internal
// error (exit code 5) naming "../../DATATYPE_LIB/tbapi" and a fixed line; a
// word type of width 0 is a type error.
tb_term *tb_declare_var(tb_bank *bank, const char *name, tb_type type);
tb_term *tb_declare_bool(tb_bank *bank, const char *name);
tb_term *tb_declare_int(tb_bank *bank, const char *name);
tb_term *tb_declare_real(tb_bank *bank, const char *name);
tb_term *tb_declare_object(tb_bank *bank, const char *name);
// A width outside 1..65535 is a type error.
tb_term *tb_declare_word(tb_bank *bank, const char *name, long width);
// A fresh object constant "fresh_object_<n>_0" of type Object.
tb_term *tb_mk_fresh_object(tb_bank *bank);

// ---- Term predicates (1 or 0) -------------------------------------------
// The tests look at the term's symbol; a numeral carries symbol 0, which
// every symbol test answers 0 for.

int tb_is_true(const tb_bank *bank, const tb_term *t);
int tb_is_false(const tb_bank *bank, const tb_term *t);
int tb_is_not(const tb_bank *bank, const tb_term *t);
int tb_is_and(const tb_bank *bank, const tb_term *t);
int tb_is_or(const tb_bank *bank, const tb_term *t);
int tb_is_xor(const tb_bank *bank, const tb_term *t);
int tb_is_iff(const tb_bank *bank, const tb_term *t);
int tb_is_implies(const tb_bank *bank, const tb_term *t);
int tb_is_nand(const tb_bank *bank, const tb_term *t);
int tb_is_bool_ite(const tb_bank *bank, const tb_term *t);
// Typed relations by name prefix, word relations included.
int tb_is_eq(const tb_bank *bank, const tb_term *t);
int tb_is_ne(const tb_bank *bank, const tb_term *t);
int tb_is_le(const tb_bank *bank, const tb_term *t);
int tb_is_ge(const tb_bank *bank, const tb_term *t);
int tb_is_lt(const tb_bank *bank, const tb_term *t);
int tb_is_gt(const tb_bank *bank, const tb_term *t);
int tb_is_add(const tb_bank *bank, const tb_term *t);
int tb_is_sub(const tb_bank *bank, const tb_term *t);
int tb_is_mul(const tb_bank *bank, const tb_term *t);
int tb_is_pow(const tb_bank *bank, const tb_term *t);
int tb_is_neg(const tb_bank *bank, const tb_term *t);
int tb_is_numeral(const tb_bank *bank, const tb_term *t);
int tb_is_var(const tb_bank *bank, const tb_term *t);
int tb_is_bool_var(const tb_bank *bank, const tb_term *t);
int tb_is_int_var(const tb_bank *bank, const tb_term *t);
int tb_is_real_var(const tb_bank *bank, const tb_term *t);
int tb_is_word_var(const tb_bank *bank, const tb_term *t);
int tb_is_object_var(const tb_bank *bank, const tb_term *t);
int tb_is_theory_var(const tb_bank *bank, const tb_term *t);
int tb_is_object_constant(const tb_bank *bank, const tb_term *t);
// Application of an uninterpreted function (a fresh object constant also
// answers 1) / predicate.
int tb_is_uif_app(const tb_bank *bank, const tb_term *t);
int tb_is_uip_app(const tb_bank *bank, const tb_term *t);
// 1 when the term's type is a word; the width is then stored in *width when
// `width` is not null (left unchanged otherwise).
int tb_word_width(const tb_bank *bank, const tb_term *t, int *width = nullptr);
// A Boolean connective, the Boolean if-then-else, true, false or a Boolean
// variable (relation atoms and predicate applications are not).
int tb_is_propositional(const tb_bank *bank, const tb_term *t);
