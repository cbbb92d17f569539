#include "sat/order.h"

#include <algorithm>

#include "sat/sat_sort.h"

void ActivityOrder::init(const SatVec<truth_value> *values, SatVec<double> *activity,
                         double *var_inc, bool array_only) {
    values_ = values;
    activity_ = activity;
    var_inc_ = var_inc;
    array_only_ = array_only;
    heap_mode_ = !array_only;
}

void ActivityOrder::release() {
    heap_.release();
    heap_index_.release();
    seq_.release();
    order_.release();
    pos_.release();
    scratch_.release();
    num_vars_ = 0;
}

// ---- Heap ------------------------------------------------------------------

void ActivityOrder::heap_sift_up(int i) {
    int v = heap_[i];
    while (i > 0) {
        int parent = (i - 1) >> 1;
        int u = heap_[parent];
        if (!better(v, u)) break;
        heap_[i] = u;
        heap_index_[u] = i;
        i = parent;
    }
    heap_[i] = v;
    heap_index_[v] = i;
}

void ActivityOrder::heap_sift_down(int i) {
    int v = heap_[i];
    int n = heap_.size;
    for (;;) {
        int child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && better(heap_[child + 1], heap_[child])) ++child;
        int u = heap_[child];
        if (!better(u, v)) break;
        heap_[i] = u;
        heap_index_[u] = i;
        i = child;
    }
    heap_[i] = v;
    heap_index_[v] = i;
}

void ActivityOrder::heap_insert(int v) {
    heap_.push(v);
    heap_index_[v] = heap_.size - 1;
    heap_sift_up(heap_.size - 1);
}

void ActivityOrder::heap_pop() {
    int top = heap_[0];
    heap_index_[top] = -1;
    int last = heap_.last();
    heap_.pop();
    if (heap_.size > 0) {
        heap_[0] = last;
        heap_index_[last] = 0;
        heap_sift_down(0);
    }
}

// Every variable in heap-key order, which is the array order while in heap
// mode. The key is a strict total order (sequence numbers are distinct).
void ActivityOrder::sorted_by_key(SatVec<int> &out) {
    out.clear();
    out.reserve(num_vars_);
    for (int v = 0; v < num_vars_; ++v) out.push(v);
    std::sort(out.begin(), out.end(), [this](int a, int b) { return better(a, b); });
}

void ActivityOrder::renumber_in_order() {
    sorted_by_key(scratch_);
    for (int i = 0; i < scratch_.size; ++i) seq_[scratch_[i]] = static_cast<std::uint64_t>(i);
    next_seq_ = static_cast<std::uint64_t>(scratch_.size);
}

void ActivityOrder::to_array_mode() {
    if (!heap_mode_) return;
    sorted_by_key(order_);
    for (int i = 0; i < order_.size; ++i) pos_[order_[i]] = i;
    scan_ = 0;
    heap_.clear();
    for (int v = 0; v < num_vars_; ++v) heap_index_[v] = -1;
    heap_mode_ = false;
}

// ---- Array -----------------------------------------------------------------

void ActivityOrder::array_update(int v) {
    const SatVec<double> &act = *activity_;
    int p = pos_[v];
    double a = act[v];
    while (p > 0 && a > act[order_[p - 1]]) {
        int u = order_[p - 1];
        order_[p] = u;
        pos_[u] = p;
        --p;
    }
    order_[p] = v;
    pos_[v] = p;
    // Keep "every variable before the scan start is assigned": an unassigned
    // variable that moved before the scan start must stay visible to the
    // next decision.
    if (p < scan_ && (*values_)[v] == TV_UNDEF) scan_ = p;
}

// ---- Operations --------------------------------------------------------------

void ActivityOrder::add_variable(int v) {
    num_vars_ = v + 1;
    heap_index_.push(-1);
    seq_.push(0);
    pos_.push(0);
    if (heap_mode_ && may_have_small_) {
        // Appending keeps the array sorted by key only when no variable is
        // less active than the new one.
        double a = (*activity_)[v];
        double least = a;
        for (int u = 0; u < v; ++u) least = std::min(least, (*activity_)[u]);
        if (least < a) {
            num_vars_ = v;
            to_array_mode();
            num_vars_ = v + 1;
        } else if (least >= 1.0) {
            may_have_small_ = false;
        }
    }
    if (heap_mode_) {
        seq_[v] = next_seq_++;
        heap_insert(v);
    } else {
        order_.push(v);
        pos_[v] = order_.size - 1;
    }
}

void ActivityOrder::scale_all() {
    SatVec<double> &act = *activity_;
    for (int v = 0; v < num_vars_; ++v) act[v] *= 1e-100;
    *var_inc_ *= 1e-100;
    may_have_small_ = true;
}

void ActivityOrder::rescale() {
    if (heap_mode_) renumber_in_order();
    scale_all();
}

void ActivityOrder::bump(int v) {
    SatVec<double> &act = *activity_;
    double old = act[v];
    double raised = old + *var_inc_;
    if (!heap_mode_) {
        act[v] = raised;
        if (raised > 1e100) scale_all();
        array_update(v);
        return;
    }
    if (raised > 1e100) {
        // Renumber with v still at its old place: after the rescale v stays
        // behind every variable it ties with that was before it, and ahead
        // of those after it.
        renumber_in_order();
        act[v] = raised;
        scale_all();
        if (heap_index_[v] >= 0) heap_sift_up(heap_index_[v]);
    } else if (raised != old) {
        // v overtakes every less active variable and stays behind those of
        // equal activity: it comes last among its ties.
        act[v] = raised;
        seq_[v] = next_seq_++;
        if (heap_index_[v] >= 0) heap_sift_up(heap_index_[v]);
    }
}

void ActivityOrder::begin_unordered_changes() {
    to_array_mode();
    may_have_small_ = true;
}

void ActivityOrder::rebuild() {
    to_array_mode();
    const SatVec<double> &act = *activity_;
    sat_sort(order_.data, order_.size, [&act](int a, int b) { return act[a] > act[b]; });
    for (int i = 0; i < order_.size; ++i) pos_[order_[i]] = i;
    scan_ = 0;
    if (array_only_) return;
    // The sorted array is a valid heap, and its positions are the tie order.
    heap_.clear();
    for (int i = 0; i < order_.size; ++i) {
        int v = order_[i];
        seq_[v] = static_cast<std::uint64_t>(i);
        heap_.push(v);
        heap_index_[v] = i;
    }
    next_seq_ = static_cast<std::uint64_t>(order_.size);
    order_.clear();
    heap_mode_ = true;
}

int ActivityOrder::next_decision() {
    const SatVec<truth_value> &val = *values_;
    if (heap_mode_) {
        while (heap_.size > 0) {
            int v = heap_[0];
            if (val[v] == TV_UNDEF) return v;
            heap_pop();
        }
        return VAR_UNDEF;
    }
    for (int i = scan_; i < order_.size; ++i) {
        if (val[order_[i]] == TV_UNDEF) {
            scan_ = i;
            return order_[i];
        }
    }
    return VAR_UNDEF;
}

void ActivityOrder::snapshot(SatVec<int> &out) {
    if (heap_mode_) {
        sorted_by_key(out);
        return;
    }
    out.clear();
    for (int i = 0; i < order_.size; ++i) out.push(order_[i]);
}
