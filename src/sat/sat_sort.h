// The deterministic sort of the Boolean solver and of static learning.
//
// One algorithm for every element type and order: a quicksort with a
// pseudo-random pivot whose seed is set to 91648253.0 at the start of every
// call, so sorting the same array always gives the same permutation (the
// sort is not stable; the permutation is part of the search's behaviour).
// Ranges of fewer than 16 elements are sorted by selection, which never
// touches the seed. Subranges are handled first-part-first from an explicit
// stack, in the same order as the recursive formulation, so the seed
// sequence is the same and the depth does not follow the input.
#pragma once

#include <cmath>
#include <utility>

#include "sat/literal.h"
#include "sat/sat_vec.h"

constexpr double SAT_SORT_SEED = 91648253.0;

// Selection sort: for each position, the smallest remaining element (the
// earliest of equal ones) is swapped into it.
template <class T, class Less>
void sat_selection_sort(T *a, int n, Less less) {
    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (less(a[j], a[best])) best = j;
        std::swap(a[i], a[best]);
    }
}

template <class T, class Less>
void sat_sort(T *a, int n, Less less) {
    double seed = SAT_SORT_SEED;
    if (n < 16) {
        sat_selection_sort(a, n, less);
        return;
    }
    struct Range {
        int start, len;
    };
    SatVec<Range> todo;
    todo.push(Range{0, n});
    while (!todo.empty()) {
        Range r = todo.last();
        todo.pop();
        T *b = a + r.start;
        if (r.len < 16) {
            sat_selection_sort(b, r.len, less);
            continue;
        }
        seed = std::fmod(seed * 1389796.0, 2147483647.0);
        T pivot = b[static_cast<int>(seed / 2147483647.0 * r.len)];
        int i = -1, j = r.len;
        for (;;) {
            do ++i;
            while (less(b[i], pivot));
            do --j;
            while (less(pivot, b[j]));
            if (i >= j) break;
            std::swap(b[i], b[j]);
        }
        // The first part is sorted before the second: push it last.
        todo.push(Range{r.start + i, r.len - i});
        todo.push(Range{r.start, i});
    }
    todo.release();
}

// Sorts literal codes ascending and removes repeated codes (the first of
// equal neighbours is kept). A literal and its negation end up adjacent.
inline void sort_unique_literals(SatVec<Literal> &lits) {
    sat_sort(lits.data, lits.size, [](Literal x, Literal y) { return x < y; });
    if (lits.size == 0) return;
    int j = 1;
    for (int i = 1; i < lits.size; ++i)
        if (lits[i] != lits[j - 1]) lits[j++] = lits[i];
    lits.shrink_to(j);
}
