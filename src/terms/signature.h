// The signature: the symbol table of a term bank.
//
// Every operator, constant, variable and uninterpreted function or predicate
// that a term can carry is one numbered entry. A symbol's meaning is carried
// only by its flags, its result type and its name: interpreted operators are
// recognised by their exact name or by a name prefix ("=(", "+(", ...).
// Numbers run from 1; entry 0 stands for "no symbol" (numerals carry it) and
// reads as an empty entry, so every predicate answers 0 for it. Symbols are
// never removed, so numbers are stable for the life of the signature.
#pragma once

#include <cstdint>
#include <cstdio>

#include "util/splay.h"
#include "util/type_codes.h"

// Symbol flags.
constexpr std::uint32_t SIG_PREDICATE = 0x01;        // Boolean-valued symbol
constexpr std::uint32_t SIG_FUNCTION = 0x02;         // term-valued operator or uninterpreted function
constexpr std::uint32_t SIG_OBJECT_CONSTANT = 0x04;  // declared object constant
constexpr std::uint32_t SIG_THEORY_VAR = 0x08;       // arithmetic or word variable
constexpr std::uint32_t SIG_PREDEFINED = 0x10;       // interpreted symbol (predefined or declared by a constructor)
constexpr std::uint32_t SIG_INFIX = 0x20;            // printed between its two arguments
constexpr std::uint32_t SIG_REL_MASK = 0xC0;         // relation kind for the atom printer
constexpr std::uint32_t SIG_REL_EQ = 0x40;           //   "="
constexpr std::uint32_t SIG_REL_LT = 0x80;           //   "<"
constexpr std::uint32_t SIG_REL_LE = 0xC0;           //   "<="
constexpr std::uint32_t SIG_DEFINED = 0x100;         // made by a DEFINE section of the input

// Number of symbols that sig_new_predefined declares (numbers 1..48).
constexpr int SIG_PREDEFINED_COUNT = 48;

struct sig_symbol {
    std::uint32_t flags;
    tb_type type;          // result type (the type of the symbol's terms)
    tb_type *arg_types;    // `arity` declared argument types, 0 until set; null when arity is 0
    const char *name;      // the name map's key copy (not owned by the entry)
    int arity;
};

// Slots of the symbol-number cache kept for the names the constructors use
// on every call; see sig_known.
enum sig_known_name {
    SK_IFF, SK_IMPLIES, SK_OR, SK_XOR, SK_AND, SK_NAND, SK_NOT, SK_FALSE, SK_TRUE,
    SK_EQ, SK_NE, SK_LE, SK_GE, SK_LT, SK_GT,
    SK_EQ_INT, SK_NE_INT, SK_LE_INT, SK_GE_INT, SK_LT_INT, SK_GT_INT,
    SK_EQ_REAL, SK_NE_REAL, SK_LE_REAL, SK_GE_REAL, SK_LT_REAL, SK_GT_REAL,
    SK_EQ_OBJECT, SK_NE_OBJECT,
    SK_ADD, SK_SUB, SK_MUL, SK_NEG,
    SK_ADD_INT, SK_SUB_INT, SK_MUL_INT, SK_POW_INT, SK_NEG_INT,
    SK_ADD_REAL, SK_SUB_REAL, SK_MUL_REAL, SK_POW_REAL_INT, SK_POW_REAL, SK_NEG_REAL,
    SK_ITE_BOOL, SK_ITE_INT, SK_ITE_REAL, SK_ITE_OBJECT,
    SK_COUNT
};
static_assert(SK_COUNT == SIG_PREDEFINED_COUNT, "one cache slot per predefined symbol");

struct signature {
    int capacity;            // entries the symbol array holds; 16 at creation, doubled when full
    int count;               // symbols are numbered 1..count; count < capacity
    sig_symbol *symbols;     // indexed by number; entry 0 is all zero with name ""
    splay_str_node *names;   // name -> number (both values hold the number)
    long fresh;              // counter of fresh object names
    int known[SK_COUNT];     // cached numbers of the predefined names; 0 = not looked up yet
};

// Creates a signature holding the 48 predefined interpreted symbols (the
// connectives, true and false, the untyped and typed relations and
// arithmetic operators, and the four fixed if-then-else symbols) with their
// argument types. Freed with sig_free.
signature *sig_new_predefined();

// Creates an empty signature (capacity 16, no symbols).
signature *sig_new();

// Releases every argument-type array, the symbol array, the name map with
// its keys, and the record.
void sig_free(signature *s);

// Declares a symbol and returns its number. A name already declared with the
// same arity, flags and type returns the known number; with another arity,
// flags or type (compared in that order) the run ends with exit code 2 and
// "Symbol %s used with inconsistent arities (was %d, now %d).", "... has
// inconsistent properties (was %u, now %u)." or "... has inconsistent type
// (was %u, now %u).". A new symbol gets a zeroed argument-type array.
int sig_declare(signature *s, const char *name, int arity, std::uint32_t flags, tb_type type);

// Declares a two-argument symbol and, only when it is new, sets its two
// argument types. A known name goes through the checks of sig_declare.
int sig_declare_two_args(signature *s, const char *name, std::uint32_t flags, tb_type type,
                         tb_type first, tb_type second);

// Replaces the argument-type array of symbol `number` by a zeroed one of the
// new arity (nothing happens when the arity is unchanged; arity 0 leaves no
// array). Returns the number.
int sig_set_arity(signature *s, int number, int arity);

// The number of `name`, or 0 when the name is not declared. Splays the name
// map, hence the non-const signature.
int sig_lookup(signature *s, const char *name);

// The number of one of the predefined names (by cache slot): the cached
// number, else sig_lookup of the name (cached when found). 0 when the name
// is not declared. The answer always equals sig_lookup of the same name.
int sig_known(signature *s, sig_known_name slot);
// The predefined name of a cache slot.
const char *sig_known_text(sig_known_name slot);

// Field access; `number` must lie in 0..count (0 reads the empty entry).
inline const sig_symbol &sig_entry(const signature *s, int number) { return s->symbols[number]; }
inline const char *sig_name(const signature *s, int number) { return s->symbols[number].name; }
inline int sig_arity(const signature *s, int number) { return s->symbols[number].arity; }
inline std::uint32_t sig_flags(const signature *s, int number) { return s->symbols[number].flags; }
inline tb_type sig_type(const signature *s, int number) { return s->symbols[number].type; }
inline void sig_set_type(signature *s, int number, tb_type type) { s->symbols[number].type = type; }
// Argument i (from 0) must lie below the symbol's arity.
inline tb_type sig_arg_type(const signature *s, int number, int i) {
    return s->symbols[number].arg_types[i];
}
inline void sig_set_arg_type(signature *s, int number, int i, tb_type type) {
    s->symbols[number].arg_types[i] = type;
}

// Declares a fresh symbol named "fresh_object_%ld_%d" (counter, arity), the
// first such name not yet declared, with SIG_FUNCTION and type 0; the caller
// sets the type.
int sig_fresh_object(signature *s, int arity);

// Prints the symbol table (the driver's dump at high output levels).
void sig_dump(const signature *s, FILE *out);

// The prefix followed by the type's letter: "B", "I", "R", "W<width>", "O",
// "?" for 0. The text lives in one static buffer that the next call
// overwrites. A code with none of the five type bits (and not 0) ends the
// run with "Unknown type: %i", exit code 8.
const char *sig_type_suffix(const char *prefix, tb_type type);

// Prints "boolean", "integer", "real", "word(<width>)" or "object". Any other
// code (0 included) is an internal error (exit code 5).
void sig_print_type(FILE *out, tb_type type);

// Kind predicates on a symbol number (1 or 0); they look only at the entry.
// sig_is_var: number not 0, arity 0, neither SIG_PREDEFINED nor
// SIG_OBJECT_CONSTANT (Boolean, Int, Real, Word and object variables, and
// fresh object symbols).
int sig_is_var(const signature *s, int number);
int sig_is_int_var(const signature *s, int number);
int sig_is_real_var(const signature *s, int number);
int sig_is_word_var(const signature *s, int number);
int sig_is_object_var(const signature *s, int number);
int sig_is_object_constant(const signature *s, int number);
// Uninterpreted function (a fresh object symbol included) / predicate.
int sig_is_uif(const signature *s, int number);
int sig_is_uip(const signature *s, int number);
int sig_is_defined(const signature *s, int number);
int sig_is_not_symbol(const signature *s, int number);
// The name begins with `prefix`.
int sig_has_prefix(const signature *s, int number, const char *prefix);

// Typed operators, recognised by name prefix (word forms included; the
// untyped predefined operators never match).
int sig_is_add(const signature *s, int number);   // "+("
int sig_is_sub(const signature *s, int number);   // "-(" with arity 2
int sig_is_mul(const signature *s, int number);   // "*("
int sig_is_neg(const signature *s, int number);   // "-(" with arity 1
int sig_is_div(const signature *s, int number);   // "/("
int sig_is_pow(const signature *s, int number);   // "^("
int sig_is_eq(const signature *s, int number);    // "=("
int sig_is_ne(const signature *s, int number);    // "!=("
int sig_is_le(const signature *s, int number);    // "<=("
int sig_is_ge(const signature *s, int number);    // ">=("
int sig_is_lt(const signature *s, int number);    // "<("
int sig_is_gt(const signature *s, int number);    // ">("
