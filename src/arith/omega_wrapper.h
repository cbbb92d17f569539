// The integer sub-solver (statistics prefix "OO:").
//
// Decides the linear integer rows that the layered math solver pushes to it
// exactly, as a Presburger problem. Each check builds one fresh integer set
// over x1 .. xn (n the store's variable count) from all pushed rows and
// looks for an integer point of it: the rows are unsatisfiable when there is
// none, and otherwise the point is the model. Rows reach the set scaled by the least common multiple of
// their denominators, with exact big-integer coefficients.
#pragma once

#include <gmpxx.h>

#include <vector>

struct ConstraintStorage;
struct OmegaContext;

struct OmegaWrapper {
    ConstraintStorage *store = nullptr;  // not owned
    OmegaContext *context = nullptr;     // owned
    std::vector<int> rows;               // pushed row numbers, in push order
    // Values of the last satisfiable check: entry i is x_i, for i up to the
    // variable count of that check.
    std::vector<mpz_class> model;
    int pushed = 0, popped = 0, sat = 0, unsat = 0;
    int verbosity = 0;  // nothing raises it; the sub-solver writes no traces
};

// A new sub-solver over `store` (not owned), with no rows.
OmegaWrapper *oow_create(ConstraintStorage *store);
// Frees the sub-solver; null is allowed.
void oow_destroy(OmegaWrapper *w);

// Appends row `row` of the store (a linear row over integer variables).
void oow_push(OmegaWrapper *w, int row);
// Removes the last pushed row.
void oow_pop(OmegaWrapper *w);

// 1 when the pushed rows have a common integer solution, 0 when not. A row
// with a relation code outside 1..6 prints "Unknown constraint type" and
// ends the process with status 255.
int oow_is_satisfiable(OmegaWrapper *w);

// x_i in the model of the last satisfiable check, as the nearest double;
// 0.0 for an index that check did not cover.
double oow_value(const OmegaWrapper *w, int i);

// The same value exactly (0 for an index that check did not cover).
void oow_value_exact(const OmegaWrapper *w, int i, mpq_class &out);

// The "OO:" statistics lines on the output stream.
void oow_statistics(const OmegaWrapper *w);
