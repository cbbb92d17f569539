// Incremental Bellman-Ford search for negative cycles.
//
// A first-in-first-out label-correcting search over exact weights with
// subtree disassembly: the search keeps the current shortest-path tree (each
// reached node's parent node and parent edge, and each node's children), and
// whenever a node's distance improves, the subtree below it is taken apart
// first. Meeting the scanned node inside that subtree proves a negative
// cycle, which is reported at once. Edges may be added between searches; a
// node that already has a distance is queued again when an edge leaves it,
// so the search goes on from the current distances.
//
// A search is prepared by reset(), then add_node() and add_edge() calls, then
// start() with the source; propagate() runs it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "arith/diff_graph.h"

template <class W>
class BellmanFordT {
public:
    BellmanFordT();

    // Makes the node present (BfGraphT::add_node) and gives it tree entries.
    int add_node(int id);
    bool has_node(int id) const { return graph_.has_node(id); }
    bool has_edge(int id) const { return graph_.has_edge(id); }

    // Adds the edge (BfGraphT::add_edge); when the from-node has a distance
    // it is queued again, and a scanned one ('S') is labelled 'L' so that the
    // next propagate() scans it for the new edge.
    int add_edge(int id, int from, int to, const W &weight);

    // Empties the tree (children, parents) and the graph; node and edge
    // objects, their distances and labels are kept for reuse.
    void reset();

    // Empties the queue and starts from node s (present): distance 0, label
    // 'L', queued.
    void start(int s);

    // Runs the search: 1 when the queue empties (no negative cycle reachable
    // from the source), 0 when a negative cycle was found; cycle() then holds
    // its edge ids, the closing edge first, then the tree edges back from the
    // scanned node to the improved one.
    int propagate();

    const std::vector<int> &cycle() const { return cycle_; }
    // Copies the cycle's edge ids into `out` (room for cycle().size()) and
    // returns their number.
    int conflict(int *out) const;

    // The node's distance (meaningful when has_distance(node)).
    W distance(int node) const;
    bool has_distance(int node) const;

    // Writes the next Graphviz file (numbered from 1 per object); see
    // BfGraphT::dump.
    std::string dump();

    const BfGraphT<W> &graph() const { return graph_; }

private:
    std::vector<int> cycle_;
    BfGraphT<W> graph_;
    int source_ = 0;
    int dump_count_ = 0;
    std::deque<int> queue_;  // nodes to scan, first in first out
    std::vector<int> walk_;  // first-in-first-out work list of a subtree being taken apart
    // Per node id. Invariant: a node c is a real child of w when c is listed
    // in children_[w] and parent_[c] == w; other entries are stale.
    std::vector<std::vector<int>> children_;
    std::vector<int> parent_;
    std::vector<int> parent_edge_;

    bool scan(BfNodeT<W> *u);  // false when a negative cycle was found
    // Nodes whose exact distance lags behind their machine-integer one.
    std::vector<BfNodeT<W> *> stale_;
    void write_back(BfNodeT<W> *n);  // brings the exact distance up to date
};

using BellmanFord = BellmanFordT<mpq_class>;
using BellmanFordDelta = BellmanFordT<BfDeltaWeight>;

extern template class BellmanFordT<mpq_class>;
extern template class BellmanFordT<BfDeltaWeight>;
