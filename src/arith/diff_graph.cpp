// The difference graph: id-indexed reusable nodes and edges, Graphviz output.
#include "arith/diff_graph.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/msg.h"

namespace {

// Growing to id + 15 slots lets the next ids reuse the space: an id of 20 on empty vectors gives
// 35 slots, so ids 20 to 34 need no resize.
constexpr int SLOT_SPARE = 15;     // slots added beyond the id that needs them
// Only reserved, never sized: the vectors start empty, so no id is present until added.
constexpr int FIRST_CAPACITY = 1000;

// Ids from 0 up to 2^30 are accepted; anything else goes to msg_internal.
void check_id(int id, const char *what) {
    if (id < 0 || id > (1 << 30))
        msg_internal("arith/diff_graph.cpp", __LINE__, "%s id %d out of range", what, id);
}

// Grows only, never shrinks; the new pointer slots are null and the new presence flags 0, and both
// vectors get the same length.
template <class T>
void grow_slots(std::vector<T *> &slots, std::vector<unsigned char> &present, int id) {
    if (id < (int)slots.size()) return;
    slots.resize((std::size_t)id + SLOT_SPARE, nullptr);
    present.resize((std::size_t)id + SLOT_SPARE, 0);
}

// The folder for the Graphviz files: a fresh private folder under the
// temporary folder. Empty when it cannot be made (a warning is printed).
std::string make_dump_folder() {
    // TMPDIR is used only when it is an absolute path; trailing slashes are stripped, but a lone
    // "/" is kept.
    const char *tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string templ = base + "/quennar-XXXXXX";
    // mkdtemp rewrites the six X's in place, so it needs a writable, null-terminated copy of the
    // template.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        msg_warningf("cannot make a folder for the difference graph files under %s: %s", base.c_str(),
                     std::strerror(errno));
        return "";
    }
    return std::string(buf.data());
}

}  // namespace

std::string bf_weight_text(const mpq_class &w) { return w.get_str(); }

// The symbolic part is appended as a count of d: c = 3 with k = -1 gives "3-1d", k = 2 gives
// "3+2d", k = 0 gives "3"; to_string already writes the minus sign.
std::string bf_weight_text(const BfDeltaWeight &w) {
    std::string s = w.c.get_str();
    if (w.k > 0) s += "+" + std::to_string(w.k) + "d";
    if (w.k < 0) s += std::to_string(w.k) + "d";
    return s;
}

template <class W>
BfGraphT<W>::BfGraphT() {
    node_present_.reserve(FIRST_CAPACITY);
    edge_present_.reserve(FIRST_CAPACITY);
    nodes_.reserve(FIRST_CAPACITY);
    edges_.reserve(FIRST_CAPACITY);
}

template <class W>
BfGraphT<W>::~BfGraphT() {
    for (BfEdgeT<W> *e : edges_) delete e;
    for (BfNodeT<W> *n : nodes_) delete n;
}

// A reused node keeps its label and distances, but has_distance is cleared, so it counts as
// unreached until the search reaches it again.
template <class W>
int BfGraphT<W>::add_node(int id) {
    check_id(id, "node");
    grow_slots(nodes_, node_present_, id);
    BfNodeT<W> *n = nodes_[(std::size_t)id];
    if (n) {
        n->has_distance = false;
    } else {
        n = new BfNodeT<W>();
        n->id = id;
        nodes_[(std::size_t)id] = n;
    }
    node_present_[(std::size_t)id] = 1;
    return id;
}

// Each call appends the edge to its from-node's out_edges; only reset() empties those lists, so an
// id is added once per reset.
template <class W>
int BfGraphT<W>::add_edge(int id, int from, int to, const W &weight) {
    check_id(id, "edge");
    if (!has_node(from) || !has_node(to))
        msg_internal("arith/diff_graph.cpp", __LINE__, "edge %d from node %d to node %d: endpoint not present", id,
                     from, to);
    grow_slots(edges_, edge_present_, id);
    BfEdgeT<W> *e = edges_[(std::size_t)id];
    bool fresh = !e;
    if (fresh) {
        e = new BfEdgeT<W>();
        e->id = id;
        edges_[(std::size_t)id] = e;
    }
    e->from = nodes_[(std::size_t)from];
    e->to = nodes_[(std::size_t)to];
    // A slot is mostly refilled with the weight it held (the same row at the
    // next check): comparing is cheaper than copying and classifying again.
    if (fresh || !bf_same_weight(e->weight, weight)) {
        e->weight = weight;
        // small_weight is refreshed only together with the weight, so an unchanged weight keeps
        // its earlier classification.
        e->small = bf_small_weight(weight, e->small_weight);
    }
    edge_present_[(std::size_t)id] = 1;
    e->from->out_edges.push_back(e);
    return id;
}

template <class W>
bool BfGraphT<W>::has_node(int id) const {
    return id >= 0 && id < (int)node_present_.size() && node_present_[(std::size_t)id];
}

template <class W>
bool BfGraphT<W>::has_edge(int id) const {
    return id >= 0 && id < (int)edge_present_.size() && edge_present_[(std::size_t)id];
}

// Node and edge objects are kept, weights included, so the next add_edge can compare against the
// old weight instead of copying it.
template <class W>
void BfGraphT<W>::reset() {
    for (std::size_t i = 0; i < node_present_.size(); ++i) {
        if (!node_present_[i]) continue;
        nodes_[i]->out_edges.clear();
        node_present_[i] = 0;
    }
    std::fill(edge_present_.begin(), edge_present_.end(), 0);
}

// Returns the object even when its node is absent since reset(); null only for an id outside the
// slots or never added.
template <class W>
BfNodeT<W> *BfGraphT<W>::node(int id) const {
    return id >= 0 && id < (int)nodes_.size() ? nodes_[(std::size_t)id] : nullptr;
}

template <class W>
BfEdgeT<W> *BfGraphT<W>::edge(int id) const {
    return id >= 0 && id < (int)edges_.size() ? edges_[(std::size_t)id] : nullptr;
}

// Quoted as one Graphviz node name such as "(L,5,3)"; "inf" marks a node without a distance.
template <class W>
static std::string node_triple(const BfNodeT<W> *n) {
    std::string s = "\"(";
    s += n->label;
    s += ',';
    s += std::to_string(n->id);
    s += ',';
    s += n->has_distance ? bf_weight_text(n->distance) : std::string("inf");
    s += ")\"";
    return s;
}

template <class W>
void BfGraphT<W>::write_dot(std::FILE *out) const {
    std::fputs("digraph G {\n", out);
    // Present edges in id order; nodes appear only through their edges, so a node without edges is
    // not written.
    for (std::size_t i = 0; i < edge_present_.size(); ++i) {
        if (!edge_present_[i]) continue;
        const BfEdgeT<W> *e = edges_[i];
        std::string line = node_triple(e->from);
        line += " -> ";
        line += node_triple(e->to);
        line += " [label=\"(";
        line += std::to_string(e->id);
        line += ',';
        line += bf_weight_text(e->weight);
        line += ")\"]\n";
        std::fputs(line.c_str(), out);
    }
    std::fputs("}\n", out);
}

template <class W>
std::string BfGraphT<W>::dump(int n) {
    // The folder is made on the first dump of this graph and reused; if it cannot be made, each
    // later dump tries again.
    if (dump_folder_.empty()) {
        dump_folder_ = make_dump_folder();
        if (dump_folder_.empty()) return "";
    }
    std::string name = dump_folder_ + "/graph_" + std::to_string(n) + "_.dot";
    // O_EXCL makes the call fail rather than overwrite an existing file, and O_NOFOLLOW makes it
    // fail on a symbolic link.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        msg_warningf("cannot create the difference graph file %s: %s", name.c_str(), std::strerror(errno));
        return "";
    }
    std::FILE *f = fdopen(fd, "w");
    if (!f) {
        // errno is saved first because close and unlink may change it.
        int err = errno;
        close(fd);
        unlink(name.c_str());
        msg_warningf("cannot write the difference graph file %s: %s", name.c_str(), std::strerror(err));
        return "";
    }
    write_dot(f);
    bool failed = std::ferror(f) != 0;
    // fclose also closes fd and can report a write error that ferror missed; either failure
    // removes the file.
    if (std::fclose(f) != 0) failed = true;
    if (failed) {
        int err = errno;
        unlink(name.c_str());
        msg_warningf("cannot write the difference graph file %s: %s", name.c_str(), std::strerror(err));
        return "";
    }
    std::fprintf(msg_out, "Wrote -> %s\n", name.c_str());
    return name;
}

template class BfGraphT<mpq_class>;
template class BfGraphT<BfDeltaWeight>;
