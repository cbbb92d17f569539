// The printer of model values of declared variables after a satisfiable run.
#pragma once

#include <cstdio>

struct solver_handle;
struct tb_term;

// Writes the value of `variable` (no newline): "true"/"false" for a Boolean,
// the theory value of an integer, real or object variable ("?" when it has
// none), and a word as its bits from the highest followed by "_2 (<n>_10)"
// with its exact decimal value, reassembled from the word's bit atoms.
void drv_print_value(FILE *out, solver_handle *solver, tb_term *variable);
