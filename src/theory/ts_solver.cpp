/*
 * Defines the name table, whose entry addresses identify a solver's kind, plus zero-filled record
 * allocation and conflict-list emptying.
 */
#include "theory/ts_solver.h"

#include <cstring>

#include "util/pool.h"

// "Math Solver" and its terminator fill all twelve chars.
const char ts_solver_names[2][12] = {"EQ Solver", "Math Solver"};

ts_solver *ts_solver_new() {
    auto *ts = static_cast<ts_solver *>(pool_xmalloc(sizeof(ts_solver)));
    std::memset(static_cast<void *>(ts), 0, sizeof(ts_solver));
    return ts;
}

void ts_conflict_list_clear(ts_conflict_list *list) {
    for (int i = 0; i < list->count; ++i) vec_free(static_cast<ts_conflict_set *>(list->items[i]));
    list->count = 0;
}
