// The activity order: which unassigned variable the search decides next.
//
// The reference behaviour is an array of every variable sorted by decreasing
// activity, kept sorted by moving a bumped variable forward with adjacent
// swaps while it is strictly more active than its predecessor (equal
// activities keep their relative order), plus a scan start before which
// every variable is assigned; a decision takes the first unassigned variable
// from the scan start. New variables are appended at the end; a rebuild
// sorts the array with the deterministic sort.
//
// Two representations give exactly these decisions:
// - array mode is the reference itself (adjacent swaps, scan start);
// - heap mode keeps a binary heap keyed on (activity descending, sequence
//   number ascending), where the sequence numbers reproduce the array's tie
//   order: a variable whose activity rises gets a number above every other;
//   after a rescale (which may make different activities equal) and after a
//   rebuild the variables are renumbered in array order.
// Heap mode is used while the array would be exactly sorted by that key.
// Operations that break this (appending a variable more active than the
// array's tail, changing activities without reordering before a rebuild)
// switch to array mode first; the next rebuild returns to heap mode. An
// order made with `array_only` never uses the heap (the tests' oracle).
//
// The order reads the solver's values and owns nothing of the solver; the
// activities and the variable increment are the solver's, changed here only
// through bump, rescale and boosting.
#pragma once

#include <cstdint>

#include "sat/literal.h"
#include "sat/sat_vec.h"

class ActivityOrder {
public:
    // The order of an empty solver. `values`, `activity` and `var_inc` are the
    // solver's tables, read (and for the last two, changed) by the order.
    void init(const SatVec<truth_value> *values, SatVec<double> *activity, double *var_inc,
              bool array_only);
    void release();

    // Appends variable v = the previous number of variables; its activity
    // (normally 1.0) is already in the activity table.
    void add_variable(int v);

    // activity[v] += variable increment; when the result exceeds 1e100 every
    // activity and the increment are multiplied by 1e-100; then v moves
    // forward past strictly less active variables.
    void bump(int v);

    // Every activity and the variable increment multiplied by 1e-100; the
    // order is kept.
    void rescale();

    // To be called before activities are changed directly (boosts, a
    // variable's activity set to 0): the order stays as it is, unsorted,
    // until rebuild().
    void begin_unordered_changes();

    // Sorts every variable by decreasing activity with the deterministic sort
    // (from the current order) and sets the scan start to 0.
    void rebuild();

    // Variable v has just been unassigned.
    void on_unassign(int v) {
        if (heap_mode_) {
            if (heap_index_[v] < 0) heap_insert(v);
        } else if (pos_[v] < scan_) {
            scan_ = pos_[v];
        }
    }

    // The first unassigned variable in the order (the scan start moves to
    // it), or VAR_UNDEF when every variable is assigned.
    int next_decision();

    // The current order as an array of variables, most active first.
    void snapshot(SatVec<int> &out);

    bool heap_mode() const { return heap_mode_; }

private:
    bool better(int a, int b) const {
        double x = (*activity_)[a], y = (*activity_)[b];
        return x > y || (x == y && seq_[a] < seq_[b]);
    }
    void heap_insert(int v);
    void heap_sift_up(int i);
    void heap_sift_down(int i);
    void heap_pop();
    void sorted_by_key(SatVec<int> &out);
    void renumber_in_order();
    void to_array_mode();
    void array_update(int v);
    void scale_all();

    const SatVec<truth_value> *values_ = nullptr;
    SatVec<double> *activity_ = nullptr;
    double *var_inc_ = nullptr;
    bool array_only_ = false;
    bool heap_mode_ = true;
    // Set when some activity may lie below 1.0 (after a rescale or a direct
    // change), so that appending a variable at 1.0 might break the sort.
    bool may_have_small_ = false;
    int num_vars_ = 0;

    // Heap mode.
    SatVec<int> heap_;        // heap of variables, best first
    SatVec<int> heap_index_;  // position in heap_, -1 when absent
    SatVec<std::uint64_t> seq_;  // tie order: lower comes first among equal activities
    std::uint64_t next_seq_ = 0;  // above every number in seq_

    // Array mode.
    SatVec<int> order_;  // every variable once
    SatVec<int> pos_;    // pos_[order_[i]] == i
    int scan_ = 0;       // every variable before it is assigned

    SatVec<int> scratch_;
};
