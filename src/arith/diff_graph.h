// The weighted directed graph of the difference-logic check.
//
// Nodes and edges are named by integer ids that the caller chooses and live
// in id-indexed slots that are reused from one check to the next: the graph
// is emptied and filled again at every check without freeing its node and
// edge objects; a present flag says whether an id belongs to the current
// graph. Each node carries the state of the Bellman-Ford search (tentative
// distance and label); each edge an exact weight. An edge from a to b with
// weight w stands for a - b <= w.
//
// The classes are templates over the weight: BfGraph uses exact rationals;
// BfDeltaGraph uses symbolic weights c + k*delta (delta a positive
// infinitesimal), with which strict bounds over the reals are decided
// exactly.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A weight c + k*delta, delta a positive infinitesimal: compared
// lexicographically, c first.
struct BfDeltaWeight {
    mpq_class c;
    long k = 0;
};

inline BfDeltaWeight operator+(const BfDeltaWeight &a, const BfDeltaWeight &b) {
    BfDeltaWeight r;
    r.c = a.c + b.c;
    r.k = a.k + b.k;
    return r;
}
inline BfDeltaWeight operator-(const BfDeltaWeight &a) {
    BfDeltaWeight r;
    r.c = -a.c;
    r.k = -a.k;
    return r;
}
inline bool operator<(const BfDeltaWeight &a, const BfDeltaWeight &b) {
    int s = cmp(a.c, b.c);
    return s < 0 || (s == 0 && a.k < b.k);
}
inline bool operator>=(const BfDeltaWeight &a, const BfDeltaWeight &b) { return !(a < b); }

// Text of a weight: a rational as GMP writes it ("3", "-1/2"); a symbolic
// weight as the rational followed by "+<k>d" or "-<k>d" when k is not 0.
std::string bf_weight_text(const mpq_class &w);
std::string bf_weight_text(const BfDeltaWeight &w);

// A weight that is an integer fitting in 64 bits, as a machine integer: the
// search adds and compares such weights without exact arithmetic. Symbolic
// weights never are.
inline bool bf_small_weight(const mpq_class &w, std::int64_t &out) {
    if (mpz_cmp_ui(w.get_den_mpz_t(), 1) != 0 || !mpz_fits_slong_p(w.get_num_mpz_t())) return false;
    out = mpz_get_si(w.get_num_mpz_t());
    return true;
}
inline bool bf_small_weight(const BfDeltaWeight &, std::int64_t &) { return false; }
inline bool bf_same_weight(const mpq_class &a, const mpq_class &b) { return mpq_equal(a.get_mpq_t(), b.get_mpq_t()) != 0; }
inline bool bf_same_weight(const BfDeltaWeight &a, const BfDeltaWeight &b) {
    return a.k == b.k && mpq_equal(a.c.get_mpq_t(), b.c.get_mpq_t()) != 0;
}
// The exact weight of a machine integer.
inline void bf_set_small_weight(mpq_class &w, std::int64_t v) { w = static_cast<long>(v); }
inline void bf_set_small_weight(BfDeltaWeight &w, std::int64_t v) {
    w.c = static_cast<long>(v);
    w.k = 0;
}

template <class W>
struct BfEdgeT;

template <class W>
struct BfNodeT {
    W distance{};                       // meaningful only while has_distance
    std::vector<BfEdgeT<W> *> out_edges;  // edges leaving the node, in insertion order
    int id = 0;
    // 'U' not in the search tree (unreached or taken apart), 'L' labelled
    // (queued, to be scanned), 'S' scanned.
    char label = 'U';
    bool has_distance = false;  // a distance was given since the node was (re)added
    // The search's machine-integer copy of the distance: when `small` holds,
    // small_distance is the distance, and `distance` may lag behind it while
    // `stale` is set (the search writes it back before it returns).
    bool small = false;
    bool stale = false;
    std::int64_t small_distance = 0;
};

template <class W>
struct BfEdgeT {
    W weight{};
    bool small = false;          // the weight is a 64-bit integer, small_weight
    std::int64_t small_weight = 0;
    int id = 0;
    BfNodeT<W> *from = nullptr;
    BfNodeT<W> *to = nullptr;
};

template <class W>
class BfGraphT {
public:
    BfGraphT();
    ~BfGraphT();
    BfGraphT(const BfGraphT &) = delete;
    BfGraphT &operator=(const BfGraphT &) = delete;

    // Makes node `id` (>= 0) present. When id is beyond the slots, the node
    // slots grow to id + 15. A node already in the slot is reused with its
    // distance flag cleared (its distance, label and out-edges are kept); an
    // empty slot gets a new node (distance 0, label 'U'). Returns id.
    int add_node(int id);

    // Makes edge `id` (>= 0) from node `from` to node `to` present with the
    // weight and appends it to the out-edges of `from`; both nodes must be
    // present. The edge slots grow as the node slots do; an edge already in
    // the slot takes the new endpoints and weight. Returns id.
    int add_edge(int id, int from, int to, const W &weight);

    bool has_node(int id) const;
    bool has_edge(int id) const;

    // Empties the out-edges of every present node and clears every present
    // flag; node and edge objects stay in their slots for reuse.
    void reset();

    // The object in a slot (null for a slot never filled or beyond the
    // slots), present or not.
    BfNodeT<W> *node(int id) const;
    BfEdgeT<W> *edge(int id) const;

    // Number of node and edge slots.
    int node_slots() const { return (int)nodes_.size(); }
    int edge_slots() const { return (int)edges_.size(); }

    // Writes the graph in Graphviz form: "digraph G {", one line per present
    // edge in ascending id, "(<label>,<id>,<distance or inf>)" -> ... with
    // the label "(<edge id>,<weight>)", and "}".
    void write_dot(std::FILE *out) const;

    // Writes the Graphviz file "graph_<n>_.dot" in a private folder made
    // once per graph (mkdtemp under $TMPDIR or /tmp). The file is created
    // exclusively, without following links, with mode 0600. After a
    // successful write prints "Wrote -> " and the file name on the output
    // stream and returns the name; on failure warns and returns "".
    std::string dump(int n);

private:
    std::vector<unsigned char> node_present_;
    std::vector<unsigned char> edge_present_;
    std::vector<BfNodeT<W> *> nodes_;
    std::vector<BfEdgeT<W> *> edges_;
    std::string dump_folder_;  // made on the first dump
};

using BfNode = BfNodeT<mpq_class>;
using BfEdge = BfEdgeT<mpq_class>;
using BfGraph = BfGraphT<mpq_class>;
using BfDeltaGraph = BfGraphT<BfDeltaWeight>;

extern template class BfGraphT<mpq_class>;
extern template class BfGraphT<BfDeltaWeight>;
