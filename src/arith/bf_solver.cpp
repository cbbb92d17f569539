// The difference-logic sub-solver: row stack, graph rebuild, checks, conflict
// sets and values.
#include "arith/bf_solver.h"

#include <memory>
#include <string>

#include "arith/bellman_ford.h"
#include "util/msg.h"
#include "util/num.h"

namespace {

// Edge data of one row: the first edge runs from x's node to y's node and
// stands for x - y <= weight; an equation has a second edge back.
struct RowEdges {
    int x = 0, y = 0;
    int kind = 0;  // 0 not computed (or no edge), 2 two edges, 3 one edge
    mpq_class weight, weight2;    // shifted weights used by the search
    BfDeltaWeight exact, exact2;  // the same bounds with strict real rows symbolic
};

const mpq_class &real_shift() {
    static const mpq_class shift(1, 100000);
    return shift;
}

mpq_class floor_of(const mpq_class &q) {
    mpz_class f;
    mpz_fdiv_q(f.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return mpq_class(f);
}

mpq_class ceil_of(const mpq_class &q) {
    mpz_class c;
    mpz_cdiv_q(c.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return mpq_class(c);
}

}  // namespace

struct BfSolver {
    ConstraintStorage *store = nullptr;
    BellmanFord core;
    std::unique_ptr<BellmanFordDelta> exact_core;  // made on the first exact recheck
    std::vector<int> stack;  // rows pushed, bottom first
    int low = 0;             // smallest stack height since the last full check
    int added = 0, removed = 0;
    int last_result = -1;
    bool decided_exact = false;  // the last full check was decided by exact_core
    bool mixed_at_check = false;  // a row mixing integer and real variables was stacked then
    int mixed_on_stack = 0;
    bool delta_known = false;  // `delta` is computed for the exact distances
    mpq_class delta;
    std::vector<RowEdges> rows;  // by row number
    long computed = 0, pushed = 0, popped = 0, sat = 0, unsat = 0;
    int verbosity = 0;
};

namespace {

bool tracing(const BfSolver *bf) { return bf->verbosity > 0; }

RowEdges &row_edges(BfSolver *bf, int row) {
    if (row < 1 || row > (1 << 28))
        msg_internal("arith/bf_solver.cpp", __LINE__, "row number %d out of range", row);
    if (row >= (int)bf->rows.size()) bf->rows.resize((std::size_t)row + 1);
    return bf->rows[(std::size_t)row];
}

// x - y <= w over the row's domain: integer rows take floor(w).
void set_bound(bool integer, const mpq_class &w, mpq_class &weight, BfDeltaWeight &exact) {
    weight = integer ? floor_of(w) : w;
    exact.c = weight;
    exact.k = 0;
}

// x - y < w: integer rows take ceil(w) - 1; real rows w - 1/100000 in the
// search and w - delta exactly.
void set_strict_bound(bool integer, const mpq_class &w, mpq_class &weight, BfDeltaWeight &exact) {
    if (integer) {
        weight = ceil_of(w) - 1;
        exact.c = weight;
        exact.k = 0;
    } else {
        weight = w - real_shift();
        exact.c = w;
        exact.k = -1;
    }
}

void compute_row(BfSolver *bf, int c) {
    ++bf->computed;
    RowEdges &r = row_edges(bf, c);
    const Polynomial *p = msx_polynomial(bf->store, c);
    int x = poly_plus_variable(p), y = poly_minus_variable(p);
    // Node v + 2 and source edge 3v must stay within the graph's ids.
    if (x > (1 << 28) || y > (1 << 28))
        msg_internal("arith/bf_solver.cpp", __LINE__, "variable number of row c%d out of range", c);
    mpq_class k;
    poly_constant(k, p);
    mpq_class minus_k = -k;
    bool integer = msx_is_integer(bf->store, c);
    int relation = msx_relation(bf->store, c);
    switch (relation) {
    case MS_LT:
        r.x = x, r.y = y, r.kind = 3;
        set_strict_bound(integer, minus_k, r.weight, r.exact);
        break;
    case MS_EQ:
        r.x = x, r.y = y, r.kind = 2;
        set_bound(integer, minus_k, r.weight, r.exact);
        set_bound(integer, k, r.weight2, r.exact2);  // y - x <= k
        break;
    case MS_LE:
        r.x = x, r.y = y, r.kind = 3;
        set_bound(integer, minus_k, r.weight, r.exact);
        break;
    case MS_GT:
        r.x = y, r.y = x, r.kind = 3;
        set_strict_bound(integer, k, r.weight, r.exact);
        break;
    case MS_GE:
        r.x = y, r.y = x, r.kind = 3;
        set_bound(integer, k, r.weight, r.exact);
        break;
    default:
        r.kind = 0;
        r.weight = 0;
        break;
    }
    if (tracing(bf)) {
        std::string w = r.weight.get_str();
        std::fprintf(msg_out, "BF: Computed c%i: x%i - x%i %s %s.\n", c, r.x, r.y, msx_relation_code_text(relation),
                     w.c_str());
    }
}

// Fills `core` with the graph of the stacked rows, using the weights that
// `pick` selects, and starts it at the source. `trace` prints the additions.
template <class W, class Pick>
void build_graph(BfSolver *bf, BellmanFordT<W> &core, bool trace, Pick pick) {
    core.reset();
    core.add_node(0);
    core.add_node(1);
    core.start(0);
    if (trace)
        std::fprintf(msg_out, "BF: Moving constraints from %i to %i (incl.) into graph\n", 0,
                     (int)bf->stack.size() - 1);
    W zero{};
    for (int c : bf->stack) {
        const RowEdges &r = bf->rows[(std::size_t)c];
        if (r.kind == 0) continue;  // no edge data: the row bounds nothing
        for (int v : {r.x, r.y}) {
            if (!core.has_node(v + 2)) {
                if (trace) std::fprintf(msg_out, "BF: Adding node %i corresponding to x%i\n", v + 2, v);
                core.add_node(v + 2);
            }
            if (!core.has_edge(3 * v)) core.add_edge(3 * v, 0, v + 2, zero);
        }
        const W &w1 = pick(r, false);
        if (!core.has_edge(3 * c + 1)) {
            if (trace) {
                std::string w = bf_weight_text(w1);
                std::fprintf(msg_out, "BF: Adding edge %i from %i to %i with weight %s for c%i\n", 3 * c + 1, r.x,
                             r.y, w.c_str(), c);
            }
            core.add_edge(3 * c + 1, r.x + 2, r.y + 2, w1);
        }
        if (r.kind == 2 && !core.has_edge(3 * c + 2)) {
            const W &w2 = pick(r, true);
            if (trace) {
                std::string w = bf_weight_text(w2);
                std::fprintf(msg_out, "BF: Adding second edge %i from %i to %i with weight %s for c%i\n", 3 * c + 2,
                             r.y, r.x, w.c_str(), c);
            }
            core.add_edge(3 * c + 2, r.y + 2, r.x + 2, w2);
        }
    }
    core.start(0);  // drops the queue entries made while edges were added
}

// The symbolic weight of an edge id of the graph.
BfDeltaWeight exact_weight(const BfSolver *bf, int e) {
    if (e % 3 == 0) return BfDeltaWeight();  // source edge
    const RowEdges &r = bf->rows[(std::size_t)((e - 1) / 3)];
    return e % 3 == 1 ? r.exact : r.exact2;
}

const std::vector<int> &last_cycle(const BfSolver *bf) {
    return bf->decided_exact ? bf->exact_core->cycle() : bf->core.cycle();
}

// A delta for the exact distances such that the concrete distances
// dc + delta * dk still satisfy every row edge: for an edge a -> b with slack
// (sc, sk) = d(a) + w - d(b) >= 0 (lexicographically), sk < 0 needs
// delta <= sc / -sk.
void compute_delta(BfSolver *bf) {
    bf->delta = 1;
    const BfDeltaGraph &g = bf->exact_core->graph();
    for (int e = 0; e < g.edge_slots(); ++e) {
        if (e % 3 == 0 || !g.has_edge(e)) continue;
        const BfEdgeT<BfDeltaWeight> *edge = g.edge(e);
        BfDeltaWeight slack = edge->from->distance + edge->weight + -edge->to->distance;
        if (slack.k < 0) {
            mpq_class bound = slack.c / mpq_class(-slack.k);
            if (bound < bf->delta) bf->delta = bound;
        }
    }
    bf->delta_known = true;
}

// Concrete distance of a node after a satisfiable check (0 when absent).
mpq_class node_value(BfSolver *bf, int node) {
    if (bf->decided_exact) {
        if (!bf->exact_core->has_distance(node)) return 0;
        if (!bf->delta_known) compute_delta(bf);
        BfDeltaWeight d = bf->exact_core->distance(node);
        return d.c + bf->delta * d.k;
    }
    if (!bf->core.has_distance(node)) return 0;
    return bf->core.distance(node);
}

}  // namespace

BfSolver *bf_create(ConstraintStorage *store) {
    BfSolver *bf = new BfSolver();
    bf->store = store;
    bf->core.add_node(0);
    bf->core.add_node(1);
    bf->core.start(0);
    return bf;
}

void bf_destroy(BfSolver *bf) { delete bf; }

void bf_push(BfSolver *bf, int row) {
    if (tracing(bf)) std::fprintf(msg_out, "BF: Pushing c%i.\n", row);
    if (row_edges(bf, row).kind < 1) compute_row(bf, row);
    bf->stack.push_back(row);
    if (msx_is_mixed(bf->store, row)) ++bf->mixed_on_stack;
    ++bf->added;
    ++bf->pushed;
}

void bf_pop(BfSolver *bf) { bf_pop_n(bf, 1); }

void bf_pop_n(BfSolver *bf, int n) {
    int top = (int)bf->stack.size();
    if (n < 0 || n > top)
        msg_internal("arith/bf_solver.cpp", __LINE__, "popping %d rows from a stack of %d", n, top);
    if (tracing(bf)) {
        std::fputs("BF: Popping", msg_out);
        if (n == 0) std::fputs(" nothing.", msg_out);
        for (int i = top - 1; i >= top - n; --i) std::fprintf(msg_out, " c%i", bf->stack[(std::size_t)i]);
        std::fputc('\n', msg_out);
    }
    if (n == 0) return;
    for (int i = top - 1; i >= top - n; --i)
        if (msx_is_mixed(bf->store, bf->stack[(std::size_t)i])) --bf->mixed_on_stack;
    bf->stack.resize((std::size_t)(top - n));
    bf->removed += n;
    bf->popped += n;
    if ((int)bf->stack.size() < bf->low) bf->low = (int)bf->stack.size();
}

int bf_is_satisfiable(BfSolver *bf) {
    bool trace = tracing(bf);
    if (trace) std::fputs("BF: Checking satisfiability.\n", msg_out);
    if (bf->last_result == 0 && bf->removed == 0) {
        if (trace) std::fprintf(msg_out, "BF: Still unsatisfiable; %i constraints added, 0 removed.\n", bf->added);
        return 0;
    }
    if (bf->last_result == 1 && bf->added == 0) {
        if (trace) std::fprintf(msg_out, "BF: Still satisfiable; %i constraints removed, 0 added.\n", bf->removed);
        return 1;
    }
    int top = (int)bf->stack.size();
    if (trace) std::fprintf(msg_out, "BF: stack low: %i, stack last: %i, stack top: %i\n", bf->low, 0, top);

    build_graph(bf, bf->core, trace,
                [](const RowEdges &r, bool second) -> const mpq_class & { return second ? r.weight2 : r.weight; });
    int result = bf->core.propagate();
    bf->decided_exact = false;
    bf->delta_known = false;

    if (result == 0) {
        // The shift of strict real rows may make a cycle negative that is
        // not: recheck it with symbolic weights.
        BfDeltaWeight sum;
        for (int e : bf->core.cycle()) sum = sum + exact_weight(bf, e);
        if (sum >= BfDeltaWeight()) {
            if (trace)
                std::fputs("BF: Cycle not negative with exact strict bounds; checking again with exact weights.\n",
                           msg_out);
            if (!bf->exact_core) bf->exact_core = std::make_unique<BellmanFordDelta>();
            build_graph(bf, *bf->exact_core, false, [](const RowEdges &r, bool second) -> const BfDeltaWeight & {
                return second ? r.exact2 : r.exact;
            });
            result = bf->exact_core->propagate();
            bf->decided_exact = true;
        }
    }

    if (trace) {
        std::fprintf(msg_out, "Result = %i\n", result);
        std::fputs("BF: BEGIN BELLMAN-FORD STATUS\n", msg_out);
        // The graph that decided: the symbolic one after an exact recheck.
        if (bf->decided_exact)
            bf->exact_core->dump();
        else
            bf->core.dump();
        std::fputs("BF: END BELLMAN-FORD STATUS\n", msg_out);
    }
    bf->added = 0;
    bf->removed = 0;
    bf->low = top;
    bf->last_result = result;
    bf->mixed_at_check = bf->mixed_on_stack > 0;
    ++(result ? bf->sat : bf->unsat);
    return result;
}

int bf_conflict_size(BfSolver *bf) { return bf->last_result == 0 ? (int)last_cycle(bf).size() : 0; }

void bf_conflict_set(BfSolver *bf, std::vector<int> &rows) {
    rows.clear();
    if (bf->last_result == 0)
        for (int e : last_cycle(bf)) rows.push_back((e - 1) / 3);
    if (tracing(bf)) {
        std::fputs("BF: Confict ( ", msg_out);
        for (int r : rows) std::fprintf(msg_out, "c%i ", r);
        std::fputs(")\n)", msg_out);
    }
    rows.push_back(0);
}

void bf_conflict_set(BfSolver *bf, int *rows) {
    std::vector<int> v;
    bf_conflict_set(bf, v);
    for (std::size_t i = 0; i < v.size(); ++i) rows[i] = v[i];
}

void bf_value_exact(BfSolver *bf, int v, mpq_class &out) {
    out = 0;
    if (bf->last_result != 1 || v < 1) return;
    if (!bf->core.graph().has_node(v + 2)) return;  // x_v is in no stacked row
    out = node_value(bf, 2) - node_value(bf, v + 2);
    if (!bf->mixed_at_check && msx_is_integer_variable(bf->store, v)) out = floor_of(out);
}

double bf_value(BfSolver *bf, int v) {
    mpq_class value;
    bf_value_exact(bf, v, value);
    return qn_mpq_to_double(value.get_mpq_t());
}

void bf_statistics(BfSolver *bf) {
    std::fputs("BF: BEGIN BELLMAN-FORD STATISTICS\n", msg_out);
    std::fprintf(msg_out, "BF: Constraints seen: %li\n", bf->computed);
    std::fprintf(msg_out, "BF: Pushed constraints: %li\n", bf->pushed);
    std::fprintf(msg_out, "BF: Popped constraints: %li\n", bf->popped);
    std::fprintf(msg_out, "BF: Calls to is_satisfiable: %li (sat: %li, unsat: %li)\n", bf->sat + bf->unsat, bf->sat,
                 bf->unsat);
    std::fputs("BF: END BELLMAN-FORD STATISTICS\n", msg_out);
}

void bf_set_verbosity(BfSolver *bf, int level) { bf->verbosity = level; }
