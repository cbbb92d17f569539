#include "arith/bf_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "arith_fixture.h"
#include "util/msg.h"

namespace {

// A store, a sub-solver over it, and rows written as x_a - x_b + k REL 0
// (a or b 0 for a missing variable). Graph files of traced checks go to a
// temporary folder of the test.
struct Bf : ::testing::Test {
    ConstraintStorage *store = msx_create();
    BfSolver *bf = bf_create(store);
    std::string tmp;

    void SetUp() override {
        char templ[] = "/tmp/bf_solver_test_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        tmp = templ;
        setenv("TMPDIR", templ, 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        std::string cmd = "rm -rf '" + tmp + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    ~Bf() override {
        bf_destroy(bf);
        msx_destroy(store);
    }

    int row(int a, int b, const char *k, int rel) {
        Terms terms;
        if (a) terms.push_back({a, "1"});
        if (b) terms.push_back({b, "-1"});
        return add_row(store, terms, k, rel);
    }
    int push(int a, int b, const char *k, int rel) {
        int r = row(a, b, k, rel);
        bf_push(bf, r);
        return r;
    }
    std::vector<int> conflict() {
        std::vector<int> rows(bf_conflict_size(bf) + 1, -1);
        bf_conflict_set(bf, rows.data());
        EXPECT_EQ(rows.back(), 0);
        rows.pop_back();
        return rows;
    }
    // The exact value; the double of bf_value is its nearest double.
    mpq_class value(int v) {
        mpq_class q;
        bf_value_exact(bf, v, q);
        double d = bf_value(bf, v);
        EXPECT_LE(std::fabs(d - q.get_d()), std::fabs(q.get_d()) * 1e-15);
        return q;
    }
};

TEST_F(Bf, StrictRealRowIsShiftedAndSatisfiable) {
    bf_set_verbosity(bf, 1);
    std::string out = msg_output_of([&] { push(1, 2, "0", MS_LT); });
    EXPECT_EQ(out, "BF: Pushing c1.\nBF: Computed c1: x1 - x2 < -1/100000.\n");
    bf_set_verbosity(bf, 0);
    EXPECT_EQ(bf_is_satisfiable(bf), 1);
    EXPECT_LT(value(1), value(2));
}

TEST_F(Bf, IntegerStrictRowShiftsByOne) {
    msx_mark_integer(store, 1);
    msx_mark_integer(store, 2);
    bf_set_verbosity(bf, 1);
    std::string out = msg_output_of([&] { push(1, 2, "-3", MS_LT); });  // x1 - x2 < 3
    EXPECT_EQ(out, "BF: Pushing c1.\nBF: Computed c1: x1 - x2 < 2.\n");
}

TEST_F(Bf, TwoRowCycleConflictInClosingEdgeOrder) {
    int c1 = push(1, 2, "1", MS_LE);  // x1 - x2 <= -1
    int c2 = push(2, 1, "1", MS_LE);  // x2 - x1 <= -1
    EXPECT_EQ(bf_is_satisfiable(bf), 0);
    EXPECT_EQ(conflict(), (std::vector<int>{c2, c1}));
    bf_set_verbosity(bf, 1);
    std::vector<int> v;
    EXPECT_EQ(msg_output_of([&] { bf_conflict_set(bf, v); }), "BF: Confict ( c2 c1 )\n)");
    EXPECT_EQ(v, (std::vector<int>{c2, c1, 0}));
}

TEST_F(Bf, EquationIsAZeroWeightCycle) {
    bf_set_verbosity(bf, 1);
    std::string out;
    out = msg_output_of([&] { push(1, 2, "-3", MS_EQ); });  // x1 - x2 = 3
    EXPECT_EQ(out, "BF: Pushing c1.\nBF: Computed c1: x1 - x2 = 3.\n");
    int r = 0;
    out = msg_output_of([&] { r = bf_is_satisfiable(bf); });
    EXPECT_EQ(r, 1);
    EXPECT_NE(out.find("BF: Adding edge 4 from 1 to 2 with weight 3 for c1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("BF: Adding second edge 5 from 2 to 1 with weight -3 for c1\n"), std::string::npos) << out;
    EXPECT_EQ(value(1) - value(2), 3);
}

TEST_F(Bf, BoundRowUsesNodeTwo) {
    push(1, 0, "-5", MS_LE);  // x1 <= 5
    push(0, 1, "2", MS_LE);   // x1 >= 2
    bf_set_verbosity(bf, 1);
    int r = 0;
    std::string out = msg_output_of([&] { r = bf_is_satisfiable(bf); });
    EXPECT_EQ(r, 1);
    EXPECT_NE(out.find("BF: Adding node 3 corresponding to x1\nBF: Adding node 2 corresponding to x0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("BF: Adding edge 4 from 1 to 0 with weight 5 for c1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("BF: Adding edge 7 from 0 to 1 with weight -2 for c2\n"), std::string::npos) << out;
    EXPECT_GE(value(1), 2);
    EXPECT_LE(value(1), 5);
    EXPECT_EQ(value(7), 0);  // in no row
}

TEST_F(Bf, FullCheckTraceAndGraphFile) {
    push(1, 2, "0", MS_LE);
    bf_set_verbosity(bf, 1);
    std::string out = msg_output_of([&] { bf_is_satisfiable(bf); });
    std::string head =
        "BF: Checking satisfiability.\n"
        "BF: stack low: 0, stack last: 0, stack top: 1\n"
        "BF: Moving constraints from 0 to 0 (incl.) into graph\n"
        "BF: Adding node 3 corresponding to x1\n"
        "BF: Adding node 4 corresponding to x2\n"
        "BF: Adding edge 4 from 1 to 2 with weight 0 for c1\n"
        "Result = 1\n"
        "BF: BEGIN BELLMAN-FORD STATUS\n"
        "Wrote -> ";
    ASSERT_EQ(out.substr(0, head.size()), head);
    std::string rest = out.substr(head.size());
    std::string name = rest.substr(0, rest.find('\n'));
    EXPECT_EQ(rest, name + "\nBF: END BELLMAN-FORD STATUS\n");
    EXPECT_EQ(name.substr(name.size() - 13), "/graph_1_.dot");
    EXPECT_EQ(name.rfind(tmp + "/quennar-", 0), 0u);

    out = msg_output_of([&] {
        push(2, 3, "1", MS_LE);
        bf_is_satisfiable(bf);
    });
    EXPECT_NE(out.find("stack low: 1, stack last: 0, stack top: 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("/graph_2_.dot\n"), std::string::npos) << out;
    // The shortcut writes no file.
    out = msg_output_of([&] { bf_is_satisfiable(bf); });
    EXPECT_EQ(out, "BF: Checking satisfiability.\nBF: Still satisfiable; 0 constraints removed, 0 added.\n");
}

TEST_F(Bf, ShortcutsAfterPushWithoutPop) {
    int c1 = push(1, 2, "1", MS_LE);
    int c2 = push(2, 1, "1", MS_LE);
    ASSERT_EQ(bf_is_satisfiable(bf), 0);
    push(3, 4, "0", MS_LE);
    bf_set_verbosity(bf, 1);
    std::string out = msg_output_of([&] { EXPECT_EQ(bf_is_satisfiable(bf), 0); });
    EXPECT_EQ(out, "BF: Checking satisfiability.\nBF: Still unsatisfiable; 1 constraints added, 0 removed.\n");
    bf_set_verbosity(bf, 0);
    EXPECT_EQ(conflict(), (std::vector<int>{c2, c1}));

    // After a pop the graph is rebuilt, even though the popped row was not
    // part of the conflict.
    bf_pop(bf);
    bf_set_verbosity(bf, 1);
    out = msg_output_of([&] { EXPECT_EQ(bf_is_satisfiable(bf), 0); });
    EXPECT_NE(out.find("BF: stack low: 2, stack last: 0, stack top: 2\n"), std::string::npos) << out;
    bf_set_verbosity(bf, 0);
    bf_pop(bf);
    EXPECT_EQ(bf_is_satisfiable(bf), 1);
    bf_pop(bf);
    bf_set_verbosity(bf, 1);
    out = msg_output_of([&] { EXPECT_EQ(bf_is_satisfiable(bf), 1); });
    EXPECT_EQ(out, "BF: Checking satisfiability.\nBF: Still satisfiable; 1 constraints removed, 0 added.\n");
}

TEST_F(Bf, PopTraceAndStatistics) {
    push(1, 2, "0", MS_LE);
    push(2, 3, "0", MS_LE);
    push(3, 0, "0", MS_LE);
    bf_is_satisfiable(bf);
    bf_set_verbosity(bf, 1);
    EXPECT_EQ(msg_output_of([&] { bf_pop_n(bf, 0); }), "BF: Popping nothing.\n");
    EXPECT_EQ(msg_output_of([&] { bf_pop_n(bf, 2); }), "BF: Popping c3 c2\n");
    bf_set_verbosity(bf, 0);
    bf_push(bf, 3);  // pushed again: its edge data is kept
    bf_is_satisfiable(bf);
    bf_is_satisfiable(bf);  // shortcut: not counted
    EXPECT_EQ(msg_output_of([&] { bf_statistics(bf); }),
              "BF: BEGIN BELLMAN-FORD STATISTICS\n"
              "BF: Constraints seen: 3\n"
              "BF: Pushed constraints: 4\n"
              "BF: Popped constraints: 2\n"
              "BF: Calls to is_satisfiable: 2 (sat: 2, unsat: 0)\n"
              "BF: END BELLMAN-FORD STATISTICS\n");
}

TEST_F(Bf, StrictRealRowsAreDecidedExactly) {
    // x1 < x2 and x2 < x1 + 10^-6: satisfiable, although the shift of both
    // rows by 1/100000 makes a negative cycle.
    push(1, 2, "0", MS_LT);
    push(2, 1, "-1/1000000", MS_LT);
    ASSERT_EQ(bf_is_satisfiable(bf), 1);
    mpq_class d = value(2) - value(1);
    EXPECT_GT(d, 0);
    EXPECT_LT(d, mpq_class(1, 1000000));
}

// The graph file of a check decided by the exact recheck shows the symbolic
// weights that decided it, not the shifted ones.
TEST_F(Bf, GraphFileAfterAnExactRecheckShowsTheExactGraph) {
    push(1, 2, "0", MS_LT);
    push(2, 1, "-1/1000000", MS_LT);
    bf_set_verbosity(bf, 1);
    std::string out = msg_output_of([&] { EXPECT_EQ(bf_is_satisfiable(bf), 1); });
    std::size_t at = out.find("Wrote -> ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string name = out.substr(at + 9, out.find('\n', at) - at - 9);
    FILE *f = std::fopen(name.c_str(), "r");
    ASSERT_NE(f, nullptr) << name;
    std::string dot;
    for (int ch; (ch = std::fgetc(f)) != EOF;) dot += (char)ch;
    std::fclose(f);
    EXPECT_NE(dot.find("(4,0-1d)"), std::string::npos) << dot;
    EXPECT_NE(dot.find("(7,1/1000000-1d)"), std::string::npos) << dot;
    EXPECT_EQ(dot.find("/100000)"), std::string::npos) << dot;
}

TEST_F(Bf, ExactRecheckFindsTheRealCycle) {
    push(1, 2, "0", MS_LT);             // x1 < x2
    push(2, 1, "-1/1000000", MS_LT);    // x2 < x1 + 10^-6 (spurious with the shift)
    int c3 = push(3, 4, "1", MS_LE);    // x3 <= x4 - 1
    int c4 = push(4, 3, "0", MS_LE);    // x4 <= x3
    ASSERT_EQ(bf_is_satisfiable(bf), 0);
    std::vector<int> c = conflict();
    std::sort(c.begin(), c.end());
    EXPECT_EQ(c, (std::vector<int>{c3, c4}));
}

TEST_F(Bf, StrictCyclesThatAreTight) {
    struct Case {
        const char *k1;
        int rel1;
        const char *k2;
        int rel2;
        int sat;
    } cases[] = {
        {"0", MS_LT, "0", MS_LT, 0},           // x < y, y < x
        {"0", MS_LT, "0", MS_LE, 0},           // x < y, y <= x
        {"0", MS_LE, "0", MS_LE, 1},           // x <= y, y <= x
        {"1/2", MS_LT, "-1/2", MS_LT, 0},      // x - y < -1/2, y - x < 1/2
        {"1/2", MS_LT, "-1/2", MS_LE, 0},      // x - y < -1/2, y - x <= 1/2
        {"1/2", MS_LE, "-1/2", MS_LE, 1},
        {"0", MS_GT, "0", MS_GT, 0},           // x > y, y > x
        {"0", MS_GE, "1/1000000", MS_GT, 1},   // x >= y, y - x > -10^-6
    };
    for (const Case &c : cases) {
        bf_pop_n(bf, 0);
        int r1 = push(1, 2, c.k1, c.rel1);
        int r2 = push(2, 1, c.k2, c.rel2);
        EXPECT_EQ(bf_is_satisfiable(bf), c.sat) << c.k1 << " " << c.rel1 << " " << c.k2 << " " << c.rel2;
        if (!c.sat) {
            std::vector<int> conf = conflict();
            std::sort(conf.begin(), conf.end());
            EXPECT_EQ(conf, (std::vector<int>{r1, r2}));
        }
        bf_pop_n(bf, 2);
    }
}

TEST_F(Bf, IntegerRowsWithFractionalConstants) {
    msx_mark_integer(store, 1);
    msx_mark_integer(store, 2);
    struct Case {
        const char *k1;
        int rel1;
        const char *k2;
        int rel2;
        int sat;
    } cases[] = {
        {"-1/2", MS_LE, "1/2", MS_LE, 0},  // x - y <= 1/2 and x - y >= 1/2: none over the integers
        {"-1/2", MS_LT, "0", MS_LE, 1},    // x - y < 1/2 and y <= x: x = y
        {"-1/2", MS_LT, "-1", MS_LE, 1},   // x - y < 1/2, y - x <= 1: x = y
        {"1/2", MS_LT, "0", MS_LE, 0},     // x - y < -1/2 and y <= x
        {"-3/2", MS_LE, "-3/2", MS_LE, 1}, // |x - y| <= 3/2
    };
    for (const Case &c : cases) {
        push(1, 2, c.k1, c.rel1);
        push(2, 1, c.k2, c.rel2);
        EXPECT_EQ(bf_is_satisfiable(bf), c.sat) << c.k1 << " " << c.k2;
        if (c.sat) {
            EXPECT_EQ(value(1), floor(value(1).get_d()));
            EXPECT_EQ(value(2), floor(value(2).get_d()));
        }
        bf_pop_n(bf, 2);
    }
    // An equation with a fractional constant has no integer solution: its
    // two edges form the cycle, so its row is listed twice.
    int e = push(1, 2, "1/2", MS_EQ);
    EXPECT_EQ(bf_is_satisfiable(bf), 0);
    EXPECT_EQ(conflict(), (std::vector<int>{e, e}));
}

TEST_F(Bf, ConstantRows) {
    struct Case {
        const char *k;
        int rel;
        int sat;
    } cases[] = {
        {"1", MS_LE, 0}, {"0", MS_LE, 1}, {"-1", MS_LE, 1}, {"0", MS_LT, 0},   {"-1/3", MS_LT, 1},
        {"1/3", MS_LT, 0}, {"0", MS_EQ, 1}, {"2", MS_EQ, 0},  {"1/2", MS_GE, 1}, {"0", MS_GT, 0},
    };
    for (const Case &c : cases) {
        push(1, 2, "0", MS_LE);  // something around the constant row
        int r = push(0, 0, c.k, c.rel);
        EXPECT_EQ(bf_is_satisfiable(bf), c.sat) << c.k << " " << c.rel;
        if (!c.sat) {
            EXPECT_EQ(conflict()[0], r);
        }
        bf_pop_n(bf, 2);
    }
}

TEST_F(Bf, IntegerValuesStayIntegralBesideRealRows) {
    msx_mark_integer(store, 1);
    msx_mark_integer(store, 2);
    push(3, 0, "1/3", MS_LE);   // x3 <= -1/3 (real)
    push(0, 3, "-1/2", MS_LE);  // x3 >= -1/2
    push(1, 2, "1", MS_LE);     // x1 - x2 <= -1 (integer)
    push(2, 0, "-4", MS_LE);    // x2 <= 4
    ASSERT_EQ(bf_is_satisfiable(bf), 1);
    for (int v : {1, 2}) EXPECT_EQ(value(v), floor(value(v).get_d())) << v;
    EXPECT_LE(value(1) - value(2), -1);
    EXPECT_LE(value(2), 4);
    EXPECT_LE(value(3), mpq_class(-1, 3));
    EXPECT_GE(value(3), mpq_class(-1, 2));
}

TEST_F(Bf, DeepStacksAndLargeRowNumbers) {
    // More rows than any fixed table would hold, and row numbers far out.
    for (int i = 1; i <= 60000; ++i) row(1, 2, "0", MS_LE);
    for (int i = 1; i <= 200; ++i) {
        int r = row(i, i + 1, "1", MS_LE);  // x_i < x_{i+1}
        bf_push(bf, r);
    }
    EXPECT_EQ(bf_is_satisfiable(bf), 1);
    EXPECT_EQ(value(201) - value(1), 200);
    int r = push(201, 1, "-199", MS_LE);  // x201 - x1 <= 199: a cycle of weight -1
    EXPECT_EQ(bf_is_satisfiable(bf), 0);
    EXPECT_EQ(bf_conflict_size(bf), 201);
    EXPECT_EQ(conflict()[0], r);
}

// --- Property test: random stacks against an exact reference ---------------

struct RowCase {
    int a, b;  // x_a - x_b + k REL 0; 0 for a missing variable
    mpq_class k;
    int rel;  // as stored (1, 2 or 3)
};

// Exact evaluation of a row at rational values (values[0] = 0).
bool holds(const RowCase &r, const std::vector<mpq_class> &values) {
    mpq_class lhs = r.k;
    if (r.a) lhs += values[r.a];
    if (r.b) lhs -= values[r.b];
    switch (r.rel) {
    case MS_LT: return lhs < 0;
    case MS_LE: return lhs <= 0;
    case MS_EQ: return lhs == 0;
    }
    return false;
}

// Integer rows: search every assignment of the integer variables in
// [-R, R]. With three variables and integer bounds of at most 3 after
// rounding, shortest-path distances lie in [-9, 0], so a satisfiable stack
// has a solution x_v = d(zero) - d(x_v) in that box.
bool integer_reference(const std::vector<RowCase> &rows, int nvars) {
    const int R = 9;
    // Constants are halves here: compare 2 * (x_a - x_b + k) with 0 in
    // machine integers.
    struct Fast {
        int a, b;
        long k2;
        int rel;
    };
    std::vector<Fast> fast;
    for (const RowCase &r : rows) {
        mpq_class k2 = r.k * 2;
        EXPECT_EQ(k2.get_den(), 1);
        fast.push_back({r.a, r.b, k2.get_num().get_si(), r.rel});
    }
    std::vector<long> x(nvars + 1, -R);
    x[0] = 0;
    for (;;) {
        bool ok = true;
        for (const Fast &r : fast) {
            long lhs = 2 * (x[r.a] - x[r.b]) + r.k2;
            if (r.rel == MS_LT ? lhs >= 0 : r.rel == MS_LE ? lhs > 0 : lhs != 0) {
                ok = false;
                break;
            }
        }
        if (ok) return true;
        int v = 1;
        while (v <= nvars && x[v] == R) x[v++] = -R;
        if (v > nvars) return false;
        ++x[v];
    }
}

// Real rows: Floyd-Warshall over symbolic weights c + k*delta on the
// variables and the zero node.
bool real_reference(const std::vector<RowCase> &rows, int first, int last) {
    int n = last - first + 2;  // node 0 is zero, node i is x_{first + i - 1}
    auto node = [&](int v) { return v == 0 ? 0 : v - first + 1; };
    struct W {
        bool inf = true;
        mpq_class c;
        long k = 0;
    };
    std::vector<std::vector<W>> d(n, std::vector<W>(n));
    for (int i = 0; i < n; ++i) d[i][i].inf = false;
    auto relax = [](W &t, const W &x, const W &y) {
        if (x.inf || y.inf) return;
        mpq_class c = x.c + y.c;
        long k = x.k + y.k;
        if (t.inf || c < t.c || (c == t.c && k < t.k)) {
            t.inf = false;
            t.c = c;
            t.k = k;
        }
    };
    auto edge = [&](int from, int to, const mpq_class &c, long k) {
        W w;
        w.inf = false;
        w.c = c;
        w.k = k;
        relax(d[node(from)][node(to)], w, W{false, 0, 0});
    };
    for (const RowCase &r : rows) {
        // x_a - x_b + k REL 0: x_a - x_b <= -k (strict: -k - delta).
        edge(r.a, r.b, -r.k, r.rel == MS_LT ? -1 : 0);
        if (r.rel == MS_EQ) edge(r.b, r.a, r.k, 0);
    }
    for (int m = 0; m < n; ++m)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) relax(d[i][j], d[i][m], d[m][j]);
    for (int i = 0; i < n; ++i)
        if (d[i][i].c < 0 || (d[i][i].c == 0 && d[i][i].k < 0)) return false;
    return true;
}

const int INT_VARS = 3;   // x1..x3 integer
const int REAL_VARS = 3;  // x4..x6 real

bool reference(const std::vector<RowCase> &rows) {
    std::vector<RowCase> ints, reals;
    for (const RowCase &r : rows) {
        int v = r.a ? r.a : r.b;  // 0 for a constant row, decided exactly as a real one
        if (v != 0 && v <= INT_VARS)
            ints.push_back(r);
        else
            reals.push_back(r);
    }
    return integer_reference(ints, INT_VARS) && real_reference(reals, INT_VARS + 1, INT_VARS + REAL_VARS);
}

TEST_F(Bf, RandomStacksAgreeWithExactReference) {
    for (int v = 1; v <= INT_VARS; ++v) msx_mark_integer(store, v);
    std::mt19937 rng(20240611);
    const char *constants[] = {"-2", "-3/2", "-1", "-1/2", "0", "1/2", "1", "3/2", "2", "0", "1"};
    const char *tiny[] = {"1/1000000", "-1/1000000", "1/300000", "-1/300000"};
    const int relations[] = {MS_LT, MS_LE, MS_EQ, MS_GT, MS_GE, MS_LE, MS_LT};
    std::vector<RowCase> by_row(1);  // by row number
    std::vector<int> stack;
    int checks = 0, sat = 0;

    auto make_row = [&]() {
        bool real = rng() % 2;
        int base = real ? INT_VARS : 0, count = real ? REAL_VARS : INT_VARS;
        int a = base + 1 + (int)(rng() % count), b = base + 1 + (int)(rng() % count);
        if (a == b) b = 0;
        int form = (int)(rng() % 10);
        if (form == 0) a = 0;                 // -x_b + k
        if (form == 1) b = 0;                 // x_a + k
        if (form == 2) std::swap(a, b);
        const char *k = real && rng() % 3 == 0 ? tiny[rng() % 4] : constants[rng() % 11];
        int rel = relations[rng() % 7];
        int r = row(a, b, k, rel);
        // As stored: ">" and ">=" negated.
        RowCase s{a, b, mpq_class(k), rel};
        if (rel == MS_GT || rel == MS_GE) {
            s = RowCase{b, a, -mpq_class(k), rel == MS_GT ? MS_LT : MS_LE};
        }
        by_row.push_back(s);
        EXPECT_TRUE(msx_is_bf(store, r));
        return r;
    };

    for (int step = 0; step < 6000; ++step) {
        int op = (int)(rng() % 10);
        if (op < 5 && stack.size() < 9) {
            int r = (by_row.size() > 1 && rng() % 4 == 0) ? 1 + (int)(rng() % (by_row.size() - 1)) : make_row();
            bf_push(bf, r);
            stack.push_back(r);
        } else if (op < 7 && !stack.empty()) {
            int n = 1 + (int)(rng() % stack.size());
            if (rng() % 2) n = 1;
            bf_pop_n(bf, n);
            stack.resize(stack.size() - n);
        }
        if (rng() % 2) continue;

        std::vector<RowCase> rows;
        for (int r : stack) rows.push_back(by_row[r]);
        bool expected = reference(rows);
        int got = bf_is_satisfiable(bf);
        ++checks;
        ASSERT_EQ(got, expected ? 1 : 0) << "step " << step;
        if (got) {
            ++sat;
            std::vector<mpq_class> values(INT_VARS + REAL_VARS + 1, mpq_class(0));
            for (int v = 1; v <= INT_VARS + REAL_VARS; ++v) values[v] = value(v);
            for (int v = 1; v <= INT_VARS; ++v) EXPECT_EQ(values[v], floor(values[v].get_d())) << "step " << step;
            for (int r : stack) EXPECT_TRUE(holds(by_row[r], values)) << "step " << step << " row c" << r;
        } else {
            std::vector<int> conf = conflict();
            ASSERT_FALSE(conf.empty());
            std::vector<RowCase> core;
            for (int r : conf) {
                EXPECT_NE(std::find(stack.begin(), stack.end(), r), stack.end()) << "step " << step;
                core.push_back(by_row[r]);
            }
            EXPECT_FALSE(reference(core)) << "step " << step;
        }
    }
    // The run must have exercised both answers.
    EXPECT_GT(sat, checks / 5);
    EXPECT_LT(sat, checks - checks / 5);
}

}  // namespace
