/*
 * Tests the graph that the shortest-path search keeps and how that graph is written out. A sample
 * graph is searched once and then checked for slot growth, for reuse of node and edge objects
 * after a reset, for its Graphviz text against a golden file, and for how symbolic weights print
 * and compare. The fixture points TMPDIR at a fresh folder so that dumps can be checked for their
 * folder, name, permissions and contents, and for their refusal of planted links. `capture` swaps
 * the message streams for temporary files so that output can be compared as text.
 */
#include "arith/bellman_ford.h"
#include "arith/diff_graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/capture.h"
#include "util/msg.h"

namespace {

struct Output {
    std::string out, err;
};

// What `body` writes on msg_out and on msg_err.
Output capture(const std::function<void()> &body) {
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    std::FILE *saved_out = msg_out, *saved_err = msg_err;
    // The old streams are put back before the files are read, so only what `body` wrote lands in
    // the result.
    msg_set_streams(out, err);
    body();
    msg_set_streams(saved_out, saved_err);
    Output o{slurp_file(out), slurp_file(err)};
    std::fclose(out);
    std::fclose(err);
    return o;
}

std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string golden() {
    std::string here = __FILE__;
    // The golden file lies next to this source file; its folder is the part of __FILE__ before the
    // last slash.
    return read_file(here.substr(0, here.find_last_of('/')) + "/bf_graph_golden.gv");
}

mpq_class q(const char *text) { return mpq_class(text); }

// A small searched graph: the source 0, nodes 2 and 3 reached, node 4
// unreachable (no distance), node 1 without edges.
void build_sample(BellmanFord &bf) {
    for (int n = 0; n <= 4; ++n) bf.add_node(n);
    bf.start(0);
    bf.add_edge(0, 0, 2, q("0"));
    bf.add_edge(3, 0, 3, q("0"));
    bf.add_edge(7, 2, 3, q("-1/2"));
    bf.add_edge(8, 3, 2, q("3/4"));
    // Node 4 never gets a distance, so edge 12 never relaxes; node 3 ends at -1/2 through edge 7,
    // and edge 8 offers node 2 only -1/2 + 3/4 = 1/4, which is no better than 0.
    bf.add_edge(12, 4, 3, q("5"));
    bf.start(0);
    ASSERT_EQ(bf.propagate(), 1);
}

TEST(DiffGraph, SlotsGrowToTheIdPlusFifteen) {
    BfGraph g;
    EXPECT_EQ(g.node_slots(), 0);
    g.add_node(1500);
    EXPECT_EQ(g.node_slots(), 1515);
    EXPECT_TRUE(g.has_node(1500));
    EXPECT_FALSE(g.has_node(1499));
    EXPECT_FALSE(g.has_node(20000));
    // A smaller id leaves the count at 1500 + 15 = 1515, and id 20000 lies past every slot, so it
    // reads as absent.
    g.add_node(0);
    EXPECT_EQ(g.node_slots(), 1515);
    g.add_edge(0, 0, 1500, q("1"));
    EXPECT_EQ(g.edge_slots(), 15);
    EXPECT_TRUE(g.has_edge(0));
    EXPECT_FALSE(g.has_edge(1));
}

TEST(DiffGraph, ResetKeepsObjectsForReuse) {
    BellmanFord bf;
    build_sample(bf);
    // The search hands out its graph only as const; the cast lets the test reset it directly.
    BfGraph &g = const_cast<BfGraph &>(bf.graph());
    BfNode *three = g.node(3);
    ASSERT_EQ(three->label, 'S');
    g.reset();
    EXPECT_FALSE(g.has_node(3));
    EXPECT_FALSE(g.has_edge(7));
    EXPECT_TRUE(three->out_edges.empty());
    g.add_node(2);
    g.add_node(3);
    EXPECT_EQ(g.node(3), three);  // the same object
    EXPECT_EQ(three->label, 'S');  // old label and distance kept...
    EXPECT_EQ(three->distance, q("-1/2"));
    EXPECT_FALSE(three->has_distance);  // ...but no distance
    BfEdge *e8 = g.edge(8);
    g.add_edge(8, 3, 2, q("7"));
    EXPECT_EQ(g.edge(8), e8);
    EXPECT_EQ(e8->weight, q("7"));
    ASSERT_EQ(three->out_edges.size(), 1u);  // listed once after the reset
    EXPECT_EQ(three->out_edges[0], e8);
}

TEST(DiffGraph, GraphvizTextMatchesGolden) {
    BellmanFord bf;
    build_sample(bf);
    EXPECT_EQ(printed_text([&](std::FILE *f) { bf.graph().write_dot(f); }), golden());
}

TEST(DiffGraph, SymbolicWeightsPrint) {
    BfDeltaWeight w;
    w.c = q("3/2");
    w.k = -2;
    EXPECT_EQ(bf_weight_text(w), "3/2-2d");
    w.k = 1;
    EXPECT_EQ(bf_weight_text(w), "3/2+1d");
    w.k = 0;
    EXPECT_EQ(bf_weight_text(w), "3/2");
    BfDeltaWeight a, b;
    a.c = 1;
    a.k = -5;
    b.c = 1;
    b.k = -4;
    EXPECT_TRUE(a < b);
    b.c = q("999/1000");
    EXPECT_TRUE(b < a);
}

// Graph files: written in a private folder, exclusively, reported by name.
struct DumpFiles : ::testing::Test {
    std::string root;
    std::string saved_tmpdir;
    bool had_tmpdir = false;
    void SetUp() override {
        char templ[] = "/tmp/bf_dump_test_XXXXXX";
        // mkdtemp fills in the X's of `templ` in place, and the path it leaves there becomes the
        // root.
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
        // Any earlier TMPDIR is saved so that TearDown can restore it, or unset it if there was
        // none.
        if (const char *t = std::getenv("TMPDIR")) {
            had_tmpdir = true;
            saved_tmpdir = t;
        }
        setenv("TMPDIR", root.c_str(), 1);
    }
    void TearDown() override {
        if (had_tmpdir)
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string cmd = "rm -rf '" + root + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
};

TEST_F(DumpFiles, WritesSafelyAndReportsTheRealName) {
    BellmanFord bf;
    build_sample(bf);
    std::string name;
    Output o = capture([&] { name = bf.dump(); });
    ASSERT_FALSE(name.empty()) << o.err;
    EXPECT_EQ(o.out, "Wrote -> " + name + "\n");
    EXPECT_EQ(o.err, "");
    std::string folder = name.substr(0, name.find_last_of('/'));
    // Each dump goes into its own subfolder under TMPDIR, not straight into TMPDIR.
    EXPECT_EQ(folder.rfind(root + "/quennar-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.find_last_of('/')), "/graph_1_.dot");
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    // The file is readable only by its owner and the folder usable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read_file(name), golden());

    // A link planted under the next name is neither followed nor replaced.
    std::string target = root + "/target";
    { std::ofstream(target) << "keep"; }
    std::string next = folder + "/graph_2_.dot";
    // The link takes the name the second dump would use, so that write must fail instead of
    // writing through to `target`.
    ASSERT_EQ(symlink(target.c_str(), next.c_str()), 0);
    std::string second;
    o = capture([&] { second = bf.dump(); });
    EXPECT_EQ(second, "");
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Warning"), std::string::npos);
    EXPECT_NE(o.err.find(next), std::string::npos);
    EXPECT_EQ(read_file(target), "keep");

    // The run goes on: the next file is written.
    o = capture([&] { second = bf.dump(); });
    // The failed write still used up number 2, so the next dump is numbered 3.
    EXPECT_EQ(second, folder + "/graph_3_.dot");
    EXPECT_EQ(o.out, "Wrote -> " + second + "\n");
}

TEST_F(DumpFiles, MissingTemporaryFolderWarnsAndGoesOn) {
    // With TMPDIR pointing at a folder that does not exist, the dump returns an empty name and
    // only warns.
    setenv("TMPDIR", (root + "/absent").c_str(), 1);
    BellmanFord bf;
    build_sample(bf);
    std::string name = "unset";
    Output o = capture([&] { name = bf.dump(); });
    EXPECT_EQ(name, "");
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Warning"), std::string::npos);
}

}  // namespace
