// Literals and truth values inside the Boolean solver.
//
// A Literal is the 32-bit code 2v + s of variable v (numbered from 0) and
// sign s (1 = negated): negation flips bit 0 and the variable is the code
// shifted right by one. Variable v stands for the atom whose term has atom
// number (`index`) v + 1. Truth values are 1 true, -1 false, 0 undefined.
#pragma once

#include <cstdint>

typedef std::int32_t Literal;
typedef std::int8_t truth_value;

constexpr Literal LIT_UNDEF = -2;
constexpr int VAR_UNDEF = -1;

constexpr truth_value TV_TRUE = 1;
constexpr truth_value TV_FALSE = -1;
constexpr truth_value TV_UNDEF = 0;

inline Literal lit_make(int var, bool negated) { return 2 * var + (negated ? 1 : 0); }
inline Literal lit_neg(Literal l) { return l ^ 1; }
inline int lit_var(Literal l) { return l >> 1; }
inline bool lit_sign(Literal l) { return (l & 1) != 0; }
