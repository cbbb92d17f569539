#include "arith/bellman_ford.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

mpq_class q(const char *text) { return mpq_class(text); }

// Prepares a search over the given nodes: source 0, every other node reached
// from it by an edge of weight 0 with id 100 + node.
void prepare(BellmanFord &bf, std::initializer_list<int> nodes) {
    bf.reset();
    bf.add_node(0);
    bf.start(0);
    for (int n : nodes) {
        bf.add_node(n);
        bf.add_edge(100 + n, 0, n, q("0"));
    }
}

TEST(BellmanFord, NoEdgesIsConsistent) {
    BellmanFord bf;
    bf.add_node(0);
    bf.add_node(1);
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 1);
    EXPECT_EQ(bf.graph().node(0)->label, 'S');
    EXPECT_FALSE(bf.has_distance(1));
}

TEST(BellmanFord, TwoEdgeCycleClosingEdgeFirst) {
    BellmanFord bf;
    prepare(bf, {2, 3});
    bf.add_edge(1, 2, 3, q("-3"));
    bf.add_edge(2, 3, 2, q("2"));
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 0);
    std::vector<int> c(bf.cycle().size());
    ASSERT_EQ(bf.conflict(c.data()), 2);
    // 3 is lowered through edge 1; scanning 3 improves 2 through edge 2,
    // whose subtree holds 3: edge 2 closes the cycle.
    EXPECT_EQ(c, (std::vector<int>{2, 1}));
}

TEST(BellmanFord, LongerCycleInTreeOrder) {
    BellmanFord bf;
    prepare(bf, {2, 3, 4});
    bf.add_edge(1, 2, 3, q("-1"));
    bf.add_edge(4, 3, 4, q("-1"));
    bf.add_edge(7, 4, 2, q("1"));  // cycle weight -1
    bf.start(0);
    ASSERT_EQ(bf.propagate(), 0);
    const std::vector<int> &c = bf.cycle();
    ASSERT_EQ(c.size(), 3u);
    // The closing edge first, then tree edges back from its tail to its head.
    const BfGraph &g = bf.graph();
    for (std::size_t i = 0; i + 1 < c.size(); ++i) EXPECT_EQ(g.edge(c[i])->from, g.edge(c[i + 1])->to);
    EXPECT_EQ(g.edge(c.back())->from, g.edge(c.front())->to);
}

TEST(BellmanFord, ZeroCycleIsNotNegative) {
    BellmanFord bf;
    prepare(bf, {2, 3});
    bf.add_edge(1, 2, 3, q("-3"));
    bf.add_edge(2, 3, 2, q("3"));
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 1);
    EXPECT_EQ(bf.distance(3), q("-3"));
    EXPECT_EQ(bf.distance(2), q("0"));
}

// Distances and weights near and beyond the 64-bit range: sums that
// overflow a machine integer, weights that do not fit in one, and fractions
// beside integers are all decided exactly.
TEST(BellmanFord, WeightsBeyondSixtyFourBitsAreExact) {
    // 1 -> 2 -> 3 weighs -2^63 (the smallest 64-bit value); 3 -> 4 takes the
    // sum below it; 3 -> 1 closes a cycle of weight w - 2^63.
    struct Case {
        const char *w;
        int consistent;
    } cases[] = {
        {"9223372036854775807", 0},    // 2^63 - 1: cycle -1
        {"9223372036854775808", 1},    // 2^63 (not a 64-bit value): cycle 0
        {"18446744073709551617", 1},   // 2^64 + 1
        {"18446744073709551231/2", 0}, // a fraction just below 2^63
    };
    for (const Case &c : cases) {
        BellmanFord bf;
        prepare(bf, {1, 2, 3, 4});
        bf.add_edge(1, 1, 2, q("-4611686018427387904"));
        bf.add_edge(2, 2, 3, q("-4611686018427387904"));
        bf.add_edge(3, 3, 4, q("-4611686018427387904"));
        bf.add_edge(4, 3, 1, q(c.w));
        bf.start(0);
        ASSERT_EQ(bf.propagate(), c.consistent) << c.w;
        if (c.consistent) {
            EXPECT_EQ(bf.distance(3), q("-9223372036854775808")) << c.w;
            EXPECT_EQ(bf.distance(4), q("-13835058055282163712")) << c.w;
            EXPECT_EQ(bf.distance(1), q("0")) << c.w;
        } else {
            EXPECT_EQ(bf.cycle().size(), 3u) << c.w;
        }
    }
}

TEST(BellmanFord, NegativeLoopOnOneNode) {
    BellmanFord bf;
    prepare(bf, {2, 3});
    bf.add_edge(5, 2, 3, q("1"));
    bf.add_edge(9, 2, 2, q("-1/7"));
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 0);
    EXPECT_EQ(bf.cycle(), (std::vector<int>{9}));

    prepare(bf, {2});
    bf.add_edge(9, 2, 2, q("0"));
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 1);
}

TEST(BellmanFord, QueuedNodeImprovedTwice) {
    // 0 -> a, 0 -> b, then b -> a lowers a while a is still queued; the
    // second queue entry of a finds it scanned and is skipped.
    BellmanFord bf;
    prepare(bf, {2, 3, 4});
    bf.add_edge(1, 3, 2, q("-2"));
    bf.add_edge(4, 2, 4, q("-1"));
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 1);
    EXPECT_EQ(bf.distance(2), q("-2"));
    EXPECT_EQ(bf.distance(4), q("-3"));
    for (int n : {0, 2, 3, 4}) EXPECT_EQ(bf.graph().node(n)->label, 'S') << n;
}

TEST(BellmanFord, EdgesAddedAfterASearchContinueIt) {
    BellmanFord bf;
    prepare(bf, {2, 3});
    bf.start(0);
    ASSERT_EQ(bf.propagate(), 1);
    bf.add_edge(1, 2, 3, q("-4"));  // 2 has a distance: queued again
    EXPECT_EQ(bf.propagate(), 1);
    EXPECT_EQ(bf.distance(3), q("-4"));
    bf.add_edge(2, 3, 2, q("3"));
    EXPECT_EQ(bf.propagate(), 0);
}

TEST(BellmanFord, ResetRebuildsFromScratch) {
    BellmanFord bf;
    prepare(bf, {2, 3});
    bf.add_edge(1, 2, 3, q("-3"));
    bf.add_edge(2, 3, 2, q("2"));
    bf.start(0);
    ASSERT_EQ(bf.propagate(), 0);
    // Same nodes, the cycle made non-negative: stale labels and distances
    // from the failed search do not matter.
    prepare(bf, {2, 3});
    bf.add_edge(1, 2, 3, q("-3"));
    bf.add_edge(2, 3, 2, q("5"));
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 1);
    EXPECT_EQ(bf.distance(3), q("-3"));
    EXPECT_EQ(bf.distance(2), q("0"));
}

TEST(BellmanFord, SymbolicWeights) {
    // a - b <= 0 - d and b - a <= 0 - d: negative only through delta.
    BellmanFordDelta bf;
    bf.add_node(0);
    bf.start(0);
    BfDeltaWeight zero, strict;
    strict.k = -1;
    for (int n : {2, 3}) {
        bf.add_node(n);
        bf.add_edge(100 + n, 0, n, zero);
    }
    bf.add_edge(1, 2, 3, strict);
    bf.add_edge(2, 3, 2, zero);
    bf.start(0);
    EXPECT_EQ(bf.propagate(), 0);
}

// Random graphs against Floyd-Warshall: the answer agrees, a reported cycle
// is a closed walk of negative weight, and final distances satisfy every
// edge. Each graph is searched twice, the second time over the reused
// objects of the first.
TEST(BellmanFord, RandomGraphsAgreeWithFloydWarshall) {
    std::mt19937 rng(777);
    BellmanFord bf;
    int negative = 0;
    const int rounds = 400;
    for (int round = 0; round < rounds; ++round) {
        const int n = 2 + (int)(rng() % 25);  // nodes 2 .. n + 1
        const int m = (int)(rng() % (2 * n + 1));
        struct E {
            int id, from, to;
            mpq_class w;
        };
        std::vector<E> edges;
        for (int i = 0; i < m; ++i) {
            int a = 2 + (int)(rng() % n), b = 2 + (int)(rng() % n);
            mpq_class w((long)(rng() % 13) - 3, 1 + (long)(rng() % 2));
            edges.push_back({1000 + i, a, b, w});
        }
        std::vector<std::vector<mpq_class>> d(n + 2, std::vector<mpq_class>(n + 2));
        std::vector<std::vector<bool>> inf(n + 2, std::vector<bool>(n + 2, true));
        for (int i = 2; i < n + 2; ++i) inf[i][i] = false;
        for (const E &e : edges)
            if (inf[e.from][e.to] || e.w < d[e.from][e.to]) {
                inf[e.from][e.to] = false;
                d[e.from][e.to] = e.w;
            }
        for (int k = 2; k < n + 2; ++k)
            for (int i = 2; i < n + 2; ++i)
                for (int j = 2; j < n + 2; ++j)
                    if (!inf[i][k] && !inf[k][j] && (inf[i][j] || d[i][k] + d[k][j] < d[i][j])) {
                        inf[i][j] = false;
                        d[i][j] = d[i][k] + d[k][j];
                    }
        bool has_negative = false;
        for (int i = 2; i < n + 2; ++i) has_negative |= d[i][i] < 0;
        negative += has_negative;

        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> nodes;
            for (int i = 2; i < n + 2; ++i) nodes.push_back(i);
            bf.reset();
            bf.add_node(0);
            bf.start(0);
            for (int i : nodes) {
                bf.add_node(i);
                bf.add_edge(i, 0, i, mpq_class(0));
            }
            for (const E &e : edges) bf.add_edge(e.id, e.from, e.to, e.w);
            bf.start(0);
            int r = bf.propagate();
            ASSERT_EQ(r, has_negative ? 0 : 1) << "round " << round;
            const BfGraph &g = bf.graph();
            if (r == 0) {
                const std::vector<int> &c = bf.cycle();
                mpq_class sum = 0;
                for (std::size_t i = 0; i < c.size(); ++i) {
                    sum += g.edge(c[i])->weight;
                    const BfEdge *next = g.edge(c[(i + 1) % c.size()]);
                    EXPECT_EQ(g.edge(c[i])->from, next->to) << "round " << round;
                }
                EXPECT_LT(sum, 0) << "round " << round;
            } else {
                for (const E &e : edges) EXPECT_LE(bf.distance(e.to), bf.distance(e.from) + e.w) << "round " << round;
            }
        }
    }
    EXPECT_GT(negative, rounds / 5);
    EXPECT_LT(negative, rounds - rounds / 5);
}

}  // namespace
