// Settings of the math-solver front that the command line sets directly:
// the limits of the simplex sub-solver's integer handler and its treatment
// of disequalities over the integers.
#pragma once

extern unsigned cw_nodes;   // node limit of the integer handler; 0 keeps its default
extern unsigned cw_depth;   // depth limit of the integer handler; 0 keeps its default
extern int cw_diseq_int;    // 1: the simplex sub-solver handles disequalities over integers
