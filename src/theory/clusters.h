// Atom classification and theory clusters.
//
// Before a solve the theory layer sorts the theory atoms of the problem by
// theory and groups them into clusters, each of which gets an owner among
// the theory solvers.
//
// Term classes (each a test over the whole term):
//   EUF term        a numeral (not in the Nelson-Oppen mode), a real or
//                   integer variable, an object constant or variable, or an
//                   uninterpreted function applied to EUF terms;
//   linear term     a numeral, a real or integer variable, a sum or
//                   difference of linear terms, or a negation or product
//                   that passes the linear-product test (a numeral, a
//                   variable, the negation of a term that passes, or a
//                   variable times a numeral in either order);
//   arithmetic term a numeral, a real or integer variable, or a negation,
//                   product, power, sum or difference of arithmetic terms.
// Atom classes: an EUF atom is a typed "=" over EUF terms; a linear
// (arithmetic) atom is a typed "=", "<=", ">=", "<" or ">" over linear
// (arithmetic) terms. Every atom that is not a Boolean variable, "true" or
// "false" falls into the first class that holds of: EUF and arithmetic
// (E&M), EUF, linear, arithmetic.
//
// Two atoms are connected when they share a variable (in the Nelson-Oppen
// mode also an object constant); a component is a connected group.
//
// Failures end the run: an atom in no class ("Can't classify atom: ..." on
// the error stream, then code 2 "Atom classification failed", or in the
// Nelson-Oppen mode code 5 "Formula probably not properly purified"), and an
// arithmetic component holding an atom of the wrong class ("Illegal mixing
// of theories in atoms:" with the atoms involved, then code 2 "Illegal
// mixing of theories").
#pragma once

#include "terms/terms.h"
#include "util/vec.h"

// Cluster types of the layered mode.
enum tl_cluster_type : int {
    TL_UNKNOWN_TYPE = 0,   // never made
    TL_PURE_EQ_TYPE = 1,   // never made; owned like the EUF type
    TL_EUF_TYPE = 2,       // the equational atoms not in an arithmetic cluster
    TL_LINEAR_TYPE = 3,    // a component of linear atoms
    TL_NONLINEAR_TYPE = 4  // a component holding a non-linear atom
};
// Names of the cluster types for traces, by code.
extern const char *const tl_cluster_type_names[5];

// Classes of an atom (tl_classify_atom).
enum tl_atom_class : int {
    TL_ATOM_BOOLEAN = 0,    // a Boolean variable, "true" or "false": no theory
    TL_ATOM_EUF = 1,        // EUF, not arithmetic
    TL_ATOM_EUF_MATH = 2,   // EUF and arithmetic (E&M)
    TL_ATOM_LINEAR = 3,     // linear, not EUF
    TL_ATOM_NONLINEAR = 4,  // arithmetic, neither EUF nor linear
    TL_ATOM_NONE = 5        // in no class
};

// The class of one atom; `no_mode` selects the Nelson-Oppen reading (a
// numeral is not an EUF term). Never fails.
int tl_classify_atom(tb_bank *bank, tb_term *atom, bool no_mode);

// One cluster of the layered mode (from the checked allocator): its type and
// its atoms (a vec of tb_term*, owned).
struct tl_cluster {
    int type;
    vec *atoms;
};

// Classifies the atoms (a vec of tb_term*, not changed) and groups them: one
// "nonlinear math type" cluster per component holding a non-linear atom
// (every atom of it arithmetic), one "linear math type" cluster per other
// component of linear atoms (every atom of it linear), and one "EUF type"
// cluster of the remaining EUF and E&M atoms, each taken alone. Components
// connect through variables only. Boolean atoms go nowhere. Returns a new
// vec of tl_cluster*: the non-linear clusters in the order made, then the
// linear ones, then the EUF cluster when it holds an atom. Ends the run on
// a classification or mixing failure.
vec *tl_build_clusters(tb_bank *bank, vec *atoms);
// Frees the cluster and its atom list; null is ignored.
void tl_cluster_free(tl_cluster *c);

// One cluster of the Nelson-Oppen mode (from the checked allocator); every
// field is a vec of terms, owned.
struct tl_no_cluster {
    vec *atoms;                 // every atom of the cluster
    vec *euf_atoms;             // the atoms that go to the equality solver
    vec *math_atoms;            // the atoms that go to the cluster's math solver
    vec *interface_equalities;  // filled by the Nelson-Oppen distribution
    vec *interface_variables;   // variables of both an EUF and a math atom
};

// Classifies the atoms in the Nelson-Oppen reading and groups them: one
// combined cluster of the components of the EUF atoms (connected through
// variables and object constants, no mixing check), split into its EUF atoms
// (the EUF and E&M atoms) and its math atoms, with the variables shared by
// the two as interface variables; then one cluster per remaining component
// with a non-linear atom and per remaining linear component (atoms and math
// atoms alike, with the mixing checks of the layered mode); then one rest
// cluster of the E&M atoms left, all of them EUF atoms. Returns a new vec of
// tl_no_cluster*, in that order, each only when present. Ends the run on a
// classification (code 5) or mixing (code 2) failure.
vec *tl_build_no_clusters(tb_bank *bank, vec *atoms);
// Frees the cluster and its five lists; null is ignored.
void tl_no_cluster_free(tl_no_cluster *c);

// Whether the equality layering `layering` (2, 3 or 4) also gives the
// arithmetic atom to the equality solver: 2 an "=" whose two sides are
// simple (a numeral, a variable or an object constant), 3 an "=", "<=",
// ">=", "<" or ">" whose two sides are simple, 4 every atom. Any other
// layering answers false.
bool tl_layering_gives_to_eq(tb_bank *bank, tb_term *atom, int layering);
