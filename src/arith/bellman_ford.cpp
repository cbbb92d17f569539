// Incremental Bellman-Ford with a FIFO queue and subtree disassembly.
#include "arith/bellman_ford.h"

#include "util/msg.h"

namespace {
constexpr int SLOT_SPARE = 15;
constexpr int FIRST_CAPACITY = 1000;
}  // namespace

template <class W>
BellmanFordT<W>::BellmanFordT() {
    children_.reserve(FIRST_CAPACITY);
    parent_.reserve(FIRST_CAPACITY);
    parent_edge_.reserve(FIRST_CAPACITY);
}

template <class W>
int BellmanFordT<W>::add_node(int id) {
    graph_.add_node(id);
    if (id >= (int)children_.size()) {
        std::size_t n = (std::size_t)id + SLOT_SPARE;
        children_.resize(n);
        parent_.resize(n, -1);
        parent_edge_.resize(n, -1);
    }
    return id;
}

template <class W>
int BellmanFordT<W>::add_edge(int id, int from, int to, const W &weight) {
    graph_.add_edge(id, from, to, weight);
    BfNodeT<W> *n = graph_.node(from);
    if (n->has_distance) {
        // A scanned node must be scanned again for the new edge: the search
        // skips queue entries of nodes not labelled 'L'.
        if (n->label == 'S') n->label = 'L';
        queue_.push_back(from);
    }
    return id;
}

template <class W>
void BellmanFordT<W>::reset() {
    for (std::vector<int> &c : children_) c.clear();
    std::fill(parent_.begin(), parent_.end(), -1);
    std::fill(parent_edge_.begin(), parent_edge_.end(), -1);
    graph_.reset();
}

template <class W>
void BellmanFordT<W>::start(int s) {
    if (!graph_.has_node(s)) msg_internal("arith/bellman_ford.cpp", __LINE__, "source node %d not present", s);
    queue_.clear();
    queue_.push_back(s);
    BfNodeT<W> *n = graph_.node(s);
    n->label = 'L';
    n->distance = W();
    n->has_distance = true;
    n->small = bf_small_weight(n->distance, n->small_distance);
    n->stale = false;
    source_ = s;
}

template <class W>
int BellmanFordT<W>::propagate() {
    int result = 1;
    while (!queue_.empty()) {
        int id = queue_.front();
        queue_.pop_front();
        BfNodeT<W> *u = graph_.node(id);
        if (u->label != 'L') continue;  // stale entry
        if (!scan(u)) {
            result = 0;
            break;
        }
    }
    for (BfNodeT<W> *n : stale_) write_back(n);
    stale_.clear();
    return result;
}

template <class W>
void BellmanFordT<W>::write_back(BfNodeT<W> *n) {
    if (!n->stale) return;
    bf_set_small_weight(n->distance, n->small_distance);
    n->stale = false;
}

template <class W>
bool BellmanFordT<W>::scan(BfNodeT<W> *u) {
    const int uid = u->id;
    W t;
    for (BfEdgeT<W> *e : u->out_edges) {
        BfNodeT<W> *v = e->to;
        // Integer distances and weights that fit in 64 bits are added and
        // compared as machine integers; an overflow, or any other weight,
        // takes the exact path. Both give the same answers.
        std::int64_t small_t;
        bool small = u->small && e->small &&
                     !__builtin_add_overflow(u->small_distance, e->small_weight, &small_t);
        if (small) {
            if (v->has_distance) {
                if (v->small) {
                    if (small_t >= v->small_distance) continue;
                } else {
                    bf_set_small_weight(t, small_t);
                    if (t >= v->distance) continue;
                }
            }
        } else {
            write_back(u);
            t = u->distance + e->weight;
            if (v->has_distance) {
                write_back(v);
                if (t >= v->distance) continue;
            }
        }

        if (v == u) {
            // A negative loop on the scanned node: a cycle of one edge. (The
            // subtree walk below could not find it, and relabelling u here
            // would be undone when its scan ends.)
            cycle_.assign(1, e->id);
            return false;
        }

        // v improves: take its subtree out of the tree first.
        if (v->label != 'U') {
            walk_.clear();
            walk_.push_back(v->id);
            for (std::size_t head = 0; head < walk_.size(); ++head) {
                int w = walk_[head];
                std::vector<int> &kids = children_[(std::size_t)w];
                for (int c : kids) {
                    if (parent_[(std::size_t)c] != w) continue;  // stale entry
                    if (c == uid) {
                        // u lies below v: the tree path v -> ... -> u closed
                        // by e is a negative cycle.
                        cycle_.assign(1, e->id);
                        for (int x = uid; x != v->id;) {
                            int pe = parent_edge_[(std::size_t)x];
                            cycle_.push_back(pe);
                            x = graph_.edge(pe)->from->id;
                        }
                        return false;
                    }
                    walk_.push_back(c);
                }
                kids.clear();
                graph_.node(w)->label = 'U';
            }
        }

        if (small) {
            v->small_distance = small_t;
            v->small = true;
            if (!v->stale) {
                v->stale = true;
                stale_.push_back(v);
            }
        } else {
            v->distance = t;
            v->small = bf_small_weight(t, v->small_distance);
            v->stale = false;
        }
        v->has_distance = true;
        v->label = 'L';
        queue_.push_back(v->id);
        children_[(std::size_t)uid].push_back(v->id);
        parent_[(std::size_t)v->id] = uid;
        parent_edge_[(std::size_t)v->id] = e->id;
    }
    u->label = 'S';
    return true;
}

template <class W>
int BellmanFordT<W>::conflict(int *out) const {
    for (std::size_t i = 0; i < cycle_.size(); ++i) out[i] = cycle_[i];
    return (int)cycle_.size();
}

template <class W>
W BellmanFordT<W>::distance(int node) const {
    const BfNodeT<W> *n = graph_.node(node);
    return n ? n->distance : W();
}

template <class W>
bool BellmanFordT<W>::has_distance(int node) const {
    return graph_.has_node(node) && graph_.node(node)->has_distance;
}

template <class W>
std::string BellmanFordT<W>::dump() {
    ++dump_count_;
    return graph_.dump(dump_count_);
}

template class BellmanFordT<mpq_class>;
template class BellmanFordT<BfDeltaWeight>;
