// Atom classification and the clusters of the layered and the Nelson-Oppen
// modes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/child.h"
#include "problem.h"
#include "theory/clusters.h"

namespace {

// A problem over integer variables x, y, z, u, w, f : Int -> Int, object
// variables o, p and the object constant c.
struct Atoms : Problem {
    tb_term *x, *y, *z, *u, *w, *o, *p, *c;
    // start() runs first, so every declaration below goes into the problem it sets up. The fixture
    // declares f but no term over it.
    Atoms() {
        start();
        x = ivar("x");
        y = ivar("y");
        z = ivar("z");
        u = ivar("u");
        w = ivar("w");
        o = ovar("o");
        p = ovar("p");
        c = constant("c");
        function("f", 1, TB_INT);
    }
    // Applications of the declared unary f, and sums and products built in this problem's bank.
    tb_term *f(tb_term *a) { return app("f", {a}); }
    tb_term *add(tb_term *a, tb_term *b) { return tb_mk_add(bank, a, b); }
    tb_term *mul(tb_term *a, tb_term *b) { return tb_mk_mul(bank, a, b); }
};

// A cluster as text: the type name, then its atoms.
std::vector<std::string> shown(Problem &pr, tl_cluster *c) {
    // A cluster's text is its type's display name followed by its atoms in the cluster's own
    // order. Expectations therefore fix the atom order as well.
    std::vector<std::string> out = {tl_cluster_type_names[c->type]};
    for (const std::string &s : pr.texts(c->atoms)) out.push_back(s);
    return out;
}

// Registers the atoms, builds the layered clusters from the collected list and turns each cluster
// into text. The list is freed after the build and each cluster once it is shown, so only strings
// are returned.
std::vector<std::vector<std::string>> build(Problem &pr, const std::vector<tb_term *> &atoms) {
    for (tb_term *a : atoms) pr.atom(a);
    vec *all = pr.all_atoms();
    vec *clusters = tl_build_clusters(pr.bank, all);
    vec_free(all);
    std::vector<std::vector<std::string>> out;
    for (int k = 0; k < clusters->count; ++k) {
        auto *cl = static_cast<tl_cluster *>(clusters->items[k]);
        out.push_back(shown(pr, cl));
        tl_cluster_free(cl);
    }
    vec_free(clusters);
    return out;
}

// The third argument of tl_classify_atom selects the Nelson-Oppen mode. The only case that differs
// between modes is an equality with a numeral: equational when layered, linear otherwise. A
// numeral times a variable and a double negation stay linear. A product of a sum, a negated sum, a
// product of variables and a power do not. An atom mixing f with arithmetic gets TL_ATOM_NONE in
// both modes.
TEST(TheoryClusters, AtomsFallIntoTheFirstClassThatHolds) {
    struct Case {
        const char *name;
        std::function<tb_term *(Atoms &)> atom;
        int layered, no;
    };
    std::vector<Case> cases = {
        {"x = y", [](Atoms &a) { return tb_mk_eq(a.bank, a.x, a.y); }, TL_ATOM_EUF_MATH, TL_ATOM_EUF_MATH},
        {"x = 3: a numeral is an EUF term only in the layered mode",
         [](Atoms &a) { return tb_mk_eq(a.bank, a.x, a.num("3")); }, TL_ATOM_EUF_MATH, TL_ATOM_LINEAR},
        {"f(x) = y", [](Atoms &a) { return tb_mk_eq(a.bank, a.f(a.x), a.y); }, TL_ATOM_EUF, TL_ATOM_EUF},
        {"o = c", [](Atoms &a) { return tb_mk_eq(a.bank, a.o, a.c); }, TL_ATOM_EUF, TL_ATOM_EUF},
        {"x + y <= 3", [](Atoms &a) { return tb_mk_le(a.bank, a.add(a.x, a.y), a.num("3")); }, TL_ATOM_LINEAR,
         TL_ATOM_LINEAR},
        {"2 * x - y > 1",
         [](Atoms &a) { return tb_mk_gt(a.bank, tb_mk_sub(a.bank, a.mul(a.num("2"), a.x), a.y), a.num("1")); },
         TL_ATOM_LINEAR, TL_ATOM_LINEAR},
        {"-(-x) < x * 3",
         [](Atoms &a) { return tb_mk_lt(a.bank, tb_mk_neg(a.bank, tb_mk_neg(a.bank, a.x)), a.mul(a.x, a.num("3"))); },
         TL_ATOM_LINEAR, TL_ATOM_LINEAR},
        {"2 * (x + y) <= 1: a product of a sum is not linear",
         [](Atoms &a) { return tb_mk_le(a.bank, a.mul(a.num("2"), a.add(a.x, a.y)), a.num("1")); },
         TL_ATOM_NONLINEAR, TL_ATOM_NONLINEAR},
        {"-(x + y) >= 1: nor is a negated sum",
         [](Atoms &a) { return tb_mk_ge(a.bank, tb_mk_neg(a.bank, a.add(a.x, a.y)), a.num("1")); },
         TL_ATOM_NONLINEAR, TL_ATOM_NONLINEAR},
        {"x * y >= 1", [](Atoms &a) { return tb_mk_ge(a.bank, a.mul(a.x, a.y), a.num("1")); }, TL_ATOM_NONLINEAR,
         TL_ATOM_NONLINEAR},
        {"x ^ 2 = y", [](Atoms &a) { return tb_mk_eq(a.bank, tb_mk_pow(a.bank, a.x, a.num("2")), a.y); },
         TL_ATOM_NONLINEAR, TL_ATOM_NONLINEAR},
        {"f(x) + 1 <= y", [](Atoms &a) { return tb_mk_le(a.bank, a.add(a.f(a.x), a.num("1")), a.y); },
         TL_ATOM_NONE, TL_ATOM_NONE},
        {"a Boolean variable", [](Atoms &a) { return a.bvar("q"); }, TL_ATOM_BOOLEAN, TL_ATOM_BOOLEAN},
        {"true", [](Atoms &a) { return tb_mk_true(a.bank); }, TL_ATOM_BOOLEAN, TL_ATOM_BOOLEAN},
    };
    for (const Case &c : cases) {
        // A fresh problem per case keeps the terms of different cases apart.
        Atoms a;
        tb_term *t = c.atom(a);
        EXPECT_EQ(tl_classify_atom(a.bank, t, false), c.layered) << c.name;
        EXPECT_EQ(tl_classify_atom(a.bank, t, true), c.no) << c.name;
    }
}

// In the layered mode, atoms that share a variable form one component. One non-linear atom makes
// the whole component non-linear, and an equality over a variable of a linear atom joins that
// component. Numerals link nothing, and Boolean atoms join no cluster. All equational atoms, even
// ones sharing no variable, end in one EUF cluster. The expected lists fix the order: non-linear,
// then linear, then equational.
TEST(TheoryClusters, ComponentsOfSharedVariablesMakeTheLayeredClusters) {
    using Clusters = std::vector<std::vector<std::string>>;
    struct Case {
        const char *name;
        std::function<std::vector<tb_term *>(Atoms &)> atoms;
        Clusters expected;
    };
    std::vector<Case> cases = {
        {"only Boolean atoms: no cluster", [](Atoms &a) { return std::vector<tb_term *>{a.bvar("q"), tb_mk_true(a.bank)}; },
         {}},
        {"x = y alone is equational",
         [](Atoms &a) { return std::vector<tb_term *>{tb_mk_eq(a.bank, a.x, a.y)}; },
         {{"EUF type", "(x = y)"}}},
        {"x = 3 alone is equational",
         [](Atoms &a) { return std::vector<tb_term *>{tb_mk_eq(a.bank, a.x, a.num("3"))}; },
         {{"EUF type", "(3 = x)"}}},
        {"a linear and a non-linear atom sharing no variable",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_le(a.bank, a.x, a.num("3")),
                                           tb_mk_ge(a.bank, a.mul(a.y, a.z), a.num("1"))};
         },
         {{"nonlinear math type", "((y * z) >= 1)"}, {"linear math type", "(x <= 3)"}}},
        {"a linear atom joins the non-linear one it shares a variable with",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_le(a.bank, a.z, a.num("2")),
                                           tb_mk_ge(a.bank, a.mul(a.y, a.z), a.num("1"))};
         },
         {{"nonlinear math type", "((y * z) >= 1)", "(z <= 2)"}}},
        {"an equality over a variable of a linear atom joins it",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_le(a.bank, a.x, a.num("5")), tb_mk_eq(a.bank, a.x, a.num("3"))};
         },
         {{"linear math type", "(x <= 5)", "(3 = x)"}}},
        {"a chain of shared variables is one component; a shared numeral connects nothing",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_le(a.bank, a.x, a.y), tb_mk_le(a.bank, a.u, a.num("3")),
                                           tb_mk_le(a.bank, a.y, a.z), tb_mk_le(a.bank, a.z, a.num("3"))};
         },
         {{"linear math type", "(z <= 3)", "(y <= z)", "(x <= y)"}, {"linear math type", "(u <= 3)"}}},
        {"equational atoms last, from the end of each list",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_eq(a.bank, a.o, a.c), tb_mk_eq(a.bank, a.u, a.w),
                                           tb_mk_eq(a.bank, a.f(a.x), a.y), tb_mk_le(a.bank, a.z, a.num("1"))};
         },
         {{"linear math type", "(z <= 1)"}, {"EUF type", "(y = f(x))", "(o = c)", "(u = w)"}}},
    };
    for (const Case &c : cases) {
        Atoms a;
        EXPECT_EQ(build(a, c.atoms(a)), c.expected) << c.name;
    }
}

// A component where EUF atoms meet linear or non-linear ones ends the run with exit code 2. Error
// output starts with the listed atoms, in the order the expectations give. The general reason
// follows later in the text.
TEST(TheoryClusters, MixingTheoriesInOneComponentEndsTheRun) {
    struct Case {
        const char *name;
        std::function<std::vector<tb_term *>(Atoms &)> atoms;
        const char *listed;
    };
    std::vector<Case> cases = {
        {"x <= 3 with f(x) = y",
         [](Atoms &a) { return std::vector<tb_term *>{tb_mk_eq(a.bank, a.f(a.x), a.y), tb_mk_le(a.bank, a.x, a.num("3"))}; },
         "Illegal mixing of theories in atoms:\n  (x <= 3)\n  (y = f(x))\n"},
        {"the chain by which the atom was reached, back to the start",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_eq(a.bank, a.f(a.y), a.z), tb_mk_le(a.bank, a.y, a.x),
                                           tb_mk_le(a.bank, a.x, a.num("3"))};
         },
         "Illegal mixing of theories in atoms:\n  (x <= 3)\n  (z = f(y))\n  (y <= x)\n"},
        {"a non-linear component",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_eq(a.bank, a.f(a.x), a.y), tb_mk_ge(a.bank, a.mul(a.x, a.z), a.num("1"))};
         },
         "Illegal mixing of theories in atoms:\n  ((x * z) >= 1)\n  (y = f(x))\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = run_in_child([&c] {
            Atoms a;
            build(a, c.atoms(a));
        });
        EXPECT_EQ(r.exit_code, 2) << c.name;
        EXPECT_EQ(r.err.rfind(c.listed, 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(": Illegal mixing of theories\n"), std::string::npos) << c.name << ": " << r.err;
    }
}

// An atom with no class stops both builders after printing the atom. The layered builder exits
// with 2 and reports failed classification. The Nelson-Oppen builder exits with 5 and says the
// formula was probably not purified.
TEST(TheoryClusters, AnAtomInNoClassEndsTheRun) {
    for (bool no_mode : {false, true}) {
        ChildResult r = run_in_child([no_mode] {
            Atoms a;
            a.atom(tb_mk_le(a.bank, a.add(a.f(a.x), a.num("1")), a.y));
            vec *all = a.all_atoms();
            if (no_mode)
                tl_build_no_clusters(a.bank, all);
            else
                tl_build_clusters(a.bank, all);
        });
        EXPECT_EQ(r.exit_code, no_mode ? 5 : 2);
        EXPECT_EQ(r.err.rfind("Can't classify atom: ((1 + f(x)) <= y)\n", 0), 0u) << r.err;
        const char *message = no_mode ? ": Formula probably not properly purified\n" : ": Atom classification failed\n";
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST(TheoryClusters, DeepTermsNeedNoDeepStack) {
    // x1 + (x2 + (... + x_n)) <= 0 and x_n >= 1: one component found through
    // a sum nested n deep, in both modes.
    Problem pr;
    pr.start();
    // With 200000 levels, a build that recursed once per level would need that many frames; the
    // test passes only if both builders handle that depth.
    const int n = 200000;
    tb_term *last = pr.ivar("x_last");
    tb_term *sum = last;
    // Each step wraps the sum built so far as the right operand, so x_last ends up at the bottom.
    // It is the only variable the second atom shares with the first.
    for (int i = 0; i < n; ++i) sum = tb_mk_add(pr.bank, pr.ivar(("x" + std::to_string(i)).c_str()), sum);
    pr.atom(tb_mk_le(pr.bank, sum, pr.num("0")));
    pr.atom(tb_mk_ge(pr.bank, last, pr.num("1")));
    // The same atom list feeds both builds, so it is freed only after the second.
    vec *all = pr.all_atoms();
    vec *clusters = tl_build_clusters(pr.bank, all);
    ASSERT_EQ(clusters->count, 1);
    auto *c = static_cast<tl_cluster *>(clusters->items[0]);
    EXPECT_EQ(c->type, TL_LINEAR_TYPE);
    EXPECT_EQ(c->atoms->count, 2);
    tl_cluster_free(c);
    vec_free(clusters);
    vec *no = tl_build_no_clusters(pr.bank, all);
    ASSERT_EQ(no->count, 1);
    auto *nc = static_cast<tl_no_cluster *>(no->items[0]);
    EXPECT_EQ(nc->math_atoms->count, 2);
    tl_no_cluster_free(nc);
    vec_free(no);
    vec_free(all);
}

// ---- Nelson-Oppen clusters ------------------------------------------------------------

struct NoShown {
    // The text of one Nelson-Oppen cluster: all its atoms, its EUF part, its arithmetic part and
    // its interface variables. Equality compares all four lists.
    std::vector<std::string> atoms, euf, math, interface_variables;
    bool operator==(const NoShown &o) const {
        return atoms == o.atoms && euf == o.euf && math == o.math && interface_variables == o.interface_variables;
    }
};

// Every list is printed, including empty ones, so a failed comparison shows which part differs.
std::ostream &operator<<(std::ostream &out, const NoShown &s) {
    auto list = [&out](const char *name, const std::vector<std::string> &l) {
        out << name << ":";
        for (const std::string &t : l) out << " " << t;
        out << "; ";
    };
    list("atoms", s.atoms);
    list("EUF", s.euf);
    list("math", s.math);
    list("interface", s.interface_variables);
    return out;
}

// Works like build but uses the Nelson-Oppen builder, and also requires every cluster to come with
// no interface equalities.
std::vector<NoShown> build_no(Problem &pr, const std::vector<tb_term *> &atoms) {
    for (tb_term *a : atoms) pr.atom(a);
    vec *all = pr.all_atoms();
    vec *clusters = tl_build_no_clusters(pr.bank, all);
    vec_free(all);
    std::vector<NoShown> out;
    for (int k = 0; k < clusters->count; ++k) {
        auto *c = static_cast<tl_no_cluster *>(clusters->items[k]);
        EXPECT_EQ(c->interface_equalities->count, 0);
        out.push_back({pr.texts(c->atoms), pr.texts(c->euf_atoms), pr.texts(c->math_atoms),
                       pr.texts(c->interface_variables)});
        tl_no_cluster_free(c);
    }
    vec_free(clusters);
    return out;
}

// Atoms tied together through an EUF atom form a combined cluster, split into EUF and arithmetic
// parts. Variables used by both parts, here x and y, are the interface variables. Purely
// arithmetic atoms form math-only clusters. An equality of variables with nothing attached goes
// into the last, rest cluster, under its EUF atoms. Clusters come out as combined, non-linear,
// linear, rest.
TEST(TheoryClusters, NelsonOppenClustersSplitTheCombinedCluster) {
    struct Case {
        const char *name;
        std::function<std::vector<tb_term *>(Atoms &)> atoms;
        std::vector<NoShown> expected;
    };
    std::vector<Case> cases = {
        {"f(x) = y with x + y <= 3: x and y are interface variables",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_eq(a.bank, a.f(a.x), a.y), tb_mk_le(a.bank, a.add(a.x, a.y), a.num("3"))};
         },
         {{{"(y = f(x))", "((x + y) <= 3)"}, {"(y = f(x))"}, {"((x + y) <= 3)"}, {"x", "y"}}}},
        {"no equational atom: no combined cluster",
         [](Atoms &a) { return std::vector<tb_term *>{tb_mk_le(a.bank, a.x, a.num("3")), tb_mk_eq(a.bank, a.x, a.num("1"))}; },
         {{{"(1 = x)", "(x <= 3)"}, {}, {"(1 = x)", "(x <= 3)"}, {}}}},
        {"an equality of variables alone is the rest cluster",
         [](Atoms &a) { return std::vector<tb_term *>{tb_mk_eq(a.bank, a.x, a.y)}; },
         {{{"(x = y)"}, {"(x = y)"}, {}, {}}}},
        {"the order of the clusters: combined, non-linear, linear, rest",
         [](Atoms &a) {
             return std::vector<tb_term *>{tb_mk_eq(a.bank, a.u, a.w), tb_mk_le(a.bank, a.x, a.num("1")),
                                           tb_mk_ge(a.bank, a.mul(a.y, a.y), a.num("1")),
                                           tb_mk_eq(a.bank, a.o, a.c)};
         },
         {{{"(o = c)"}, {"(o = c)"}, {}, {}},
          {{"((y * y) >= 1)"}, {}, {"((y * y) >= 1)"}, {}},
          {{"(x <= 1)"}, {}, {"(x <= 1)"}, {}},
          {{"(u = w)"}, {"(u = w)"}, {}, {}}}},
    };
    for (const Case &c : cases) {
        Atoms a;
        // A fresh problem per case, as in the layered tests.
        EXPECT_EQ(build_no(a, c.atoms(a)), c.expected) << c.name;
    }
}

}  // namespace
