// The command line of quennar.
//
// drv_parse_options reads the arguments once, left to right, into the
// solver options record, the driver globals below and the math-solver
// settings; it opens the input file and prints the banner for "-version".
// Command-line errors print their message (and the usage text) on standard
// error and end the process with status 1.
#pragma once

#include <cstdio>

struct solver_options;

extern FILE *drv_input;             // standard input, or the file named on the command line
extern int print_debug;             // "-print_debug": Graphviz dumps of each pass
extern int pp_static_learning;      // "-pp_static_learning": the static-learning pass
extern int drv_theory_mixing_only;  // 0 with "-remove_all_UIFs"
extern int bliwi, ibliwi, tliwi;    // activity boosts 0..15; -1 when not given

void drv_parse_options(int argc, char **argv, solver_options *options);

// The usage text for the program path `argv0`, on standard error.
void drv_print_usage(const char *argv0);
