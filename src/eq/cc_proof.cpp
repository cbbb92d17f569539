// The proof forest of the congruence closure and explanations read from it.
//
// One forest edge per merge, between the two constants of the merged
// equation, labelled with that equation's reasons: one reason for an
// asserted equation, two for a congruence of two application equations
// (explained by the explanations of their arguments). The forest is part of
// the closure's undoable state; the bookkeeping of one explanation (a
// union-find over explained path segments) is reset after each explanation.
// Every walk here is iterative, so long paths cannot exhaust the stack.
#include <climits>
#include <cstdint>

#include "eq/cc_closure.h"
#include "util/msg.h"

static inline void push_int(vec *v, int x) {
    vec_push(v, reinterpret_cast<void *>(static_cast<std::intptr_t>(x)));
}

static inline int pop_int(vec *v) { return static_cast<int>(reinterpret_cast<std::intptr_t>(vec_pop(v))); }

static inline int int_at(const vec *v, int i) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(v->items[i]));
}

int cc_proof_root(CongruenceClosure *cc, int x) {
    CcNode *nodes = cc->nodes;
    vec *path = cc->path;
    path->count = 0;
    int n = x;
    while (nodes[n].proof_parent > 0) {
        push_int(path, n);
        n = nodes[n].cached_root > 0 ? nodes[n].cached_root : nodes[n].proof_parent;
    }
    // Shortcuts are stored nearest the root first.
    for (int i = path->count - 1; i >= 0; --i) {
        int m = int_at(path, i);
        if (nodes[m].cached_root != n) cc_trail_int(cc->trail, &nodes[m].cached_root, n);
    }
    path->count = 0;
    return n;
}

void cc_reroot(CongruenceClosure *cc, int node, int root) {
    CcNode *nodes = cc->nodes;
    int s = nodes[root].proof_parent;  // minus the tree size
    if (node == root) return;
    vec *path = cc->path;
    path->count = 0;
    for (int n = node; n != root; n = nodes[n].proof_parent) push_int(path, n);
    push_int(path, root);
    // Turn the edges around from the root down: each parent p is the root of
    // the tree when its edge to child i is reversed.
    for (int j = path->count - 2; j >= 0; --j) {
        int i = int_at(path, j);
        int p = int_at(path, j + 1);
        cc_trail_int(cc->trail, &nodes[p].proof_parent, i);
        cc_trail_int(cc->trail, &nodes[p].label1, nodes[i].label1);
        if (nodes[p].label2 != nodes[i].label2) cc_trail_int(cc->trail, &nodes[p].label2, nodes[i].label2);
        cc_trail_int(cc->trail, &nodes[p].cached_root, i);
        cc_trail_int(cc->trail, &nodes[i].label1, 0);
        if (nodes[i].label2 != 0) cc_trail_int(cc->trail, &nodes[i].label2, 0);
        cc_trail_int(cc->trail, &nodes[i].proof_parent, s);
        if (nodes[i].cached_root != 0) cc_trail_int(cc->trail, &nodes[i].cached_root, 0);
    }
    path->count = 0;
}

void cc_add_proof_edge(CongruenceClosure *cc, int u, int v, int reason1, int reason2) {
    CcNode *nodes = cc->nodes;
    int ru = cc_proof_root(cc, u);
    int rv = cc_proof_root(cc, v);
    // u goes into the tree that is not larger; on equal sizes u stays.
    if (-nodes[ru].proof_parent > -nodes[rv].proof_parent) {
        int t = u;
        u = v;
        v = t;
        t = ru;
        ru = rv;
        rv = t;
    }
    cc_reroot(cc, u, ru);
    cc_trail_int(cc->trail, &nodes[rv].proof_parent, nodes[rv].proof_parent + nodes[u].proof_parent);
    cc_trail_int(cc->trail, &nodes[u].proof_parent, v);
    cc_trail_int(cc->trail, &nodes[u].label1, reason1);
    cc_trail_int(cc->trail, &nodes[u].label2, reason2);
}

// ---- Explanations ---------------------------------------------------------------

// The set root of x in the explanation's union-find, compressing the path;
// every node whose proof_rep is rewritten is remembered for the reset.
static int find(CongruenceClosure *cc, int x) {
    CcNode *nodes = cc->nodes;
    int r = x;
    while (nodes[r].proof_rep > 0) r = nodes[r].proof_rep;
    while (nodes[x].proof_rep > 0 && nodes[x].proof_rep != r) {
        int next = nodes[x].proof_rep;
        nodes[x].proof_rep = r;
        push_int(cc->reset, x);
        x = next;
    }
    return r;
}

// The highest forest node of the path segment of set root r.
static inline int highest(const CongruenceClosure *cc, int r) {
    int h = cc->nodes[r].highest_node;
    return h != 0 ? h : r;
}

static int next_stamp(CongruenceClosure *cc) {
    if (cc->stamp == INT_MAX) {
        for (int i = 0; i < cc->node_count; ++i) cc->nodes[i].timestamp = 0;
        cc->stamp = 0;
    }
    return ++cc->stamp;
}

// Nearest common ancestor of x and y in the forest, seen through the
// segments already explained.
static int common_ancestor(CongruenceClosure *cc, int x, int y) {
    CcNode *nodes = cc->nodes;
    int t = next_stamp(cc);
    int X = highest(cc, find(cc, x));
    int Y = highest(cc, find(cc, y));
    while (X != Y) {
        if (nodes[X].timestamp == t) return X;
        bool moved = false;
        if (nodes[X].proof_parent > 0) {
            nodes[X].timestamp = t;
            X = nodes[X].proof_parent;
            moved = true;
        }
        if (nodes[Y].timestamp == t) return Y;
        if (nodes[Y].proof_parent > 0) {
            nodes[Y].timestamp = t;
            Y = nodes[Y].proof_parent;
            moved = true;
        }
        if (!moved && X != Y)
            msg_internal("eq/cc_proof", __LINE__, "Explaining nodes %d and %d of different classes", x, y);
        X = highest(cc, find(cc, X));
        Y = highest(cc, find(cc, Y));
    }
    return Y;
}

// Explains the forest path from x up to its ancestor c: asserted edges give
// their literal, congruence edges queue their argument pairs.
static void walk(CongruenceClosure *cc, int x, int c, vec *out) {
    CcNode *nodes = cc->nodes;
    int d = highest(cc, find(cc, x));
    while (d != c) {
        int p = nodes[d].proof_parent;
        if (p <= 0) msg_internal("eq/cc_proof", __LINE__, "Proof path from node %d misses node %d", x, c);
        int l1 = nodes[d].label1, l2 = nodes[d].label2;
        const CcEquation *e1 = static_cast<const CcEquation *>(cc->equations->items[l1]);
        if (l2 != 0) {
            const CcEquation *e2 = static_cast<const CcEquation *>(cc->equations->items[l2]);
            push_int(cc->pairs, e1->lhs.a);
            push_int(cc->pairs, e2->lhs.a);
            push_int(cc->pairs, e1->lhs.b);
            push_int(cc->pairs, e2->lhs.b);
        } else if (e1->lit_source != 0) {
            push_int(out, e1->lit_source);
        }
        int rd = find(cc, d), rp = find(cc, p);
        int h = highest(cc, rp);
        if (rd != rp) {
            int size = nodes[rd].proof_rep + nodes[rp].proof_rep;
            if (nodes[rd].proof_rep < nodes[rp].proof_rep) {  // rd's set is larger
                nodes[rp].proof_rep = rd;
                nodes[rd].proof_rep = size;
            } else {
                nodes[rd].proof_rep = rp;
                nodes[rp].proof_rep = size;
            }
            nodes[rd].highest_node = rd == h ? 0 : h;
            nodes[rp].highest_node = rp == h ? 0 : h;
            push_int(cc->reset, rd);
            push_int(cc->reset, rp);
        }
        d = highest(cc, find(cc, p));
    }
}

void cc_explain(CongruenceClosure *cc, int a, int b, vec *out) {
    vec *pairs = cc->pairs;
    pairs->count = 0;
    cc->reset->count = 0;
    push_int(pairs, b);
    push_int(pairs, a);
    while (pairs->count > 0) {
        int x = pop_int(pairs);
        int y = pop_int(pairs);
        if (x == y) continue;
        int c = common_ancestor(cc, x, y);
        walk(cc, x, c, out);
        walk(cc, y, c, out);
    }
    for (int i = 0; i < cc->reset->count; ++i) {
        int n = int_at(cc->reset, i);
        cc->nodes[n].proof_rep = -1;
        cc->nodes[n].highest_node = 0;
    }
    cc->reset->count = 0;
}

int cc_check_explain_reset(FILE *out, const CongruenceClosure *cc) {
    int errors = 0;
    for (int i = 1; i < cc->node_count; ++i) {
        if (cc->nodes[i].proof_rep != -1) {
            std::fprintf(out, "# Error: proof_rep[%ld] = %d\n", (long)i, cc->nodes[i].proof_rep);
            ++errors;
        }
        if (cc->nodes[i].highest_node != 0) {
            std::fprintf(out, "# Error: highest_node[%ld] = %d\n", (long)i, cc->nodes[i].highest_node);
            ++errors;
        }
    }
    return errors;
}
