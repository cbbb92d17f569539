/*
 * Storage of the command-line limits and switch that ms_create hands to the simplex sub-solver.
 */
#include "arith/ms_globals.h"

unsigned cw_nodes = 0;
unsigned cw_depth = 0;
int cw_diseq_int = 0;
