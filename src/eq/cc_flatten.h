// Curry flattening: the equality solver's own copy of the problem's atoms.
//
// The congruence closure knows a single function symbol, the binary
// application "@". Every atom of the Boolean problem and every subterm of
// those atoms is translated into a second term bank in Curry form: a term is
// either a constant (a symbol without arguments, or a numeral) or "@"(x, y)
// of two Curry terms, so f(t1, ..., tn) becomes "@"(..."@"("@"(f, t1), t2)...,
// tn). Each application node z = "@"(x, y) is described to the closure by a
// flattening rule "@"(x, y) = z. A Curry term's id is its node number in the
// closure.
//
// Numerals are keyed by value: an integer and a real numeral of the same
// value translate to one Curry node (the first one met), so the closure sees
// one constant for one number.
//
// This header also defines CcEquation, the equation record shared by the
// flattening rules, the atom index and the closure.
#pragma once

#include <cstdio>

#include "terms/terms.h"
#include "util/splay.h"
#include "util/vec.h"

// A side of an equation, as Curry node numbers: b = 0 is the constant a,
// b != 0 the application "@"(a, b).
struct CcPair {
    int a;
    int b;
};

// An equation lhs = rhs (or lhs != rhs with `disequality` 1). The right side
// is always a constant {c, 0}.
//
// Ownership: a record with lit_source 0 and a constant left side belongs to
// the closure, which frees it after use; the flattening owns its rules and
// the atom index owns its records.
struct CcEquation {
    CcPair lhs;
    CcPair rhs;
    int reason1;      // index on the closure's equation stack; 0 = unset
    int reason2;      // second index of a derived congruence; 0 = none
    int lit_source;   // the solver literal that asserted it; 0 for rules and congruences
    int disequality;  // 0 equation, 1 disequation
};

struct CurryFlattening {
    tb_bank *input;      // the problem's bank (not owned)
    tb_bank *curry;      // the Curry bank, owned, over its own signature
    int app_symbol;      // number of "@" in the Curry signature
    ivec *to_curry;      // input term id -> Curry tb_term* (0 = not translated)
    ivec *to_input;      // Curry term id -> input tb_term* (0 = none: head constants,
                         // partial applications)
    vec *rules;          // CcEquation* flattening rules, in the order they were made
    splay_node *numerals;  // Curry numerals ordered by value (types ignored)
    ivec *constants;       // input symbol number -> its Curry constant (0 = not made yet)
};

// Builds the Curry signature and bank and translates every atom of the input
// bank's index table, in atom order, with all its subterms. The input bank
// must outlive the flattening.
CurryFlattening *cc_flatten_create(tb_bank *input);

// Frees the Curry bank and signature, both maps, every rule and the record.
void cc_flatten_destroy(CurryFlattening *f);

// The Curry term of an input term, or null when it was not translated.
tb_term *cc_curry_term(CurryFlattening *f, const tb_term *input);

// The input term of a Curry term, or null when it has none.
tb_term *cc_original_term(CurryFlattening *f, const tb_term *curry);

// The input term of the Curry node numbered `node`, or null.
tb_term *cc_node_input(CurryFlattening *f, int node);

// The number of Curry nodes (the Curry bank's last id).
inline int cc_node_count(const CurryFlattening *f) { return f->curry->count; }

CcPair cc_pair_new(int a, int b);
// {id, 0} for a Curry constant, {id of argument 1, id of argument 2} for an
// application.
CcPair cc_term_pair(const tb_term *curry);

// A new pooled equation lhs = rhs: reasons 0, lit_source 0, an equation.
CcEquation *cc_equation_new(CcPair lhs, CcPair rhs);
// The rule of an application node: cc_term_pair(t) = {id of t, 0}.
CcEquation *cc_term_equation(const tb_term *curry);
// {a, 0} = {b, 0}.
CcEquation *cc_constant_equation(int a, int b);
// Stores the index as reason 1 when that is unset, else as reason 2.
void cc_add_reason(CcEquation *e, int index);
void cc_equation_free(CcEquation *e);

// Debugging printers (no path of the solver calls them).
//
// cc_equation_print: lhs, "==" or "!=", rhs, then
// "/* <= (%3ld, %3ld) LitSource = %3d */"; a pair prints as "@(%2ld,%2ld)"
// or "%2ld".
void cc_equation_print(FILE *out, const CcEquation *e);
// Three sections: every input term with its Curry term, every Curry term
// with its input term, and the flattening rules.
void cc_flatten_dump(FILE *out, CurryFlattening *f);
// The input term of a node as in the dump's first section followed by
// " === %ld\n", or only "%ld\n" for a node without one.
void cc_print_node_term(FILE *out, CurryFlattening *f, long node);
