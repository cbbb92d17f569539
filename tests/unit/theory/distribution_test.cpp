// The distributions of theory atoms to theory solvers, and solves through
// the real solvers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/child.h"
#include "arith/ms_top.h"
#include "problem.h"
#include "sat/front.h"
#include "theory/eq_adapter.h"
#include "theory/math_adapter.h"

namespace {

// What a distribution made: the solver kinds in index order ("EQ" or
// "Math"), the equality solver's index, each atom's owner and flag.
struct Made {
    std::vector<std::string> solvers;
    // Index of the equality solver among the theory solvers, or -1 when the distribution made
    // none.
    int eq_index;
    // One entry per Boolean variable: the index of the theory solver owning its atom, or -1 for an
    // atom no theory solver owns, as the Boolean p shows.
    std::vector<int> owners;
    // Whether the variable's atom is also handed to the equality solver, apart from its owner.
    std::vector<bool> to_eq;
};

// Reads a distribution back from the solver after tl_layered_distribution or tl_no_distribution
// has run. The per-atom vectors are indexed by variable, which is the atom's term index minus one,
// because Problem::atom stores v + 1.
Made made(Solver &s) {
    Made m;
    for (int i = 0; i < s.num_theory_solvers(); ++i)
        m.solvers.push_back(ts_is_eq_solver(s.theory_solver(i)) ? "EQ" : ts_is_math_solver(s.theory_solver(i)) ? "Math" : "?");
    m.eq_index = s.eq_solver_index();
    for (int v = 0; v < s.num_vars(); ++v) {
        m.owners.push_back(s.atom_owner(v));
        m.to_eq.push_back(s.to_eq(v));
    }
    return m;
}

// Atoms: p (Boolean), a = b (objects), x <= 3, y * z >= 1.
struct Layered : Problem {
    tb_term *x, *y, *z;
    // The options must be set before start(), because start() builds the Solver from them. Atoms
    // get variables in call order: p 0, a = b 1, x <= 3 2, y * z >= 1 3.
    void build(int layering, bool multiple) {
        options.o->eq_layering = layering;
        options.o->multiple_math_solvers = multiple;
        start();
        x = ivar("x");
        y = ivar("y");
        z = ivar("z");
        atom(bvar("p"));
        tb_term *a = ovar("a");
        tb_term *b = ovar("b");
        atom(tb_mk_eq(bank, a, b));
        atom(tb_mk_le(bank, x, num("3")));
        atom(tb_mk_ge(bank, tb_mk_mul(bank, y, z), num("1")));
    }
};

// With multiple math solvers, the linear and the non-linear clusters each get a math solver of
// their own (indices 1 and 2). Without them, both share index 1, which the solver reports as its
// shared math solver.
TEST(TheoryDistribution, LayeredOwnersFollowTheClusters) {
    for (bool multiple : {true, false}) {
        Layered l;
        l.build(1, multiple);
        // Captures the output at level 0, so the distribution's trace stays out of the test log.
        CaptureOut out(0);
        tl_layered_distribution(*l.solver, multiple);
        Made m = made(*l.solver);
        // Clusters, last first: EUF (the equality solver, made first), then
        // linear, then non-linear.
        if (multiple) {
            EXPECT_EQ(m.solvers, (std::vector<std::string>{"EQ", "Math", "Math"}));
            // p is Boolean and goes to no theory solver, so its owner is -1.
            EXPECT_EQ(m.owners, (std::vector<int>{-1, 0, 1, 2}));
        } else {
            EXPECT_EQ(m.solvers, (std::vector<std::string>{"EQ", "Math"}));
            EXPECT_EQ(m.owners, (std::vector<int>{-1, 0, 1, 1}));
            EXPECT_EQ(l.solver->shared_math_solver_index(), 1);
        }
        EXPECT_EQ(m.eq_index, 0);
        // At layering 1 only the object equality a = b reaches the equality solver; no arithmetic
        // atom does.
        EXPECT_EQ(m.to_eq, (std::vector<bool>{false, true, false, false}));
    }
}

TEST(TheoryDistribution, LayeringGivesSimpleArithmeticAtomsToTheEqualitySolverToo) {
    struct Case {
        int layering;
        std::vector<bool> to_eq;  // for x <= 5, x = 3, x = y + 1, x + y <= 2
    };
    // Each step of layering hands one more kind of arithmetic atom to the equality solver. Level 2
    // adds equalities with a numeral (x = 3), level 3 also bounds by a numeral (x <= 5), and level
    // 4 adds every equality and bound between variables.
    std::vector<Case> cases = {
        {1, {false, false, false, false}},
        {2, {false, true, false, false}},
        {3, {true, true, false, false}},
        {4, {true, true, true, true}},
    };
    for (const Case &c : cases) {
        Problem pr;
        pr.options.o->eq_layering = c.layering;
        pr.start();
        tb_term *x = pr.ivar("x"), *y = pr.ivar("y");
        pr.atom(tb_mk_le(pr.bank, x, pr.num("5")));
        pr.atom(tb_mk_eq(pr.bank, x, pr.num("3")));
        pr.atom(tb_mk_eq(pr.bank, x, tb_mk_add(pr.bank, y, pr.num("1"))));
        pr.atom(tb_mk_le(pr.bank, tb_mk_add(pr.bank, x, y), pr.num("2")));
        // Level 4 traces the "Giving to EQ solver" lines checked below.
        CaptureOut out(4);
        tl_layered_distribution(*pr.solver, true);
        Made m = made(*pr.solver);
        EXPECT_EQ(m.to_eq, c.to_eq) << c.layering;
        // Layering 2 to 4 makes the equality solver even without an
        // equational cluster; the atoms stay the math solver's.
        if (c.layering == 1) {
            EXPECT_EQ(m.solvers, (std::vector<std::string>{"Math"})) << c.layering;
            EXPECT_EQ(m.eq_index, -1);
            EXPECT_EQ(m.owners, (std::vector<int>{0, 0, 0, 0}));
        } else {
            EXPECT_EQ(m.solvers, (std::vector<std::string>{"EQ", "Math"})) << c.layering;
            EXPECT_EQ(m.eq_index, 0);
            // The math solver sits at index 1, after the equality solver, and keeps ownership of
            // every atom.
            EXPECT_EQ(m.owners, (std::vector<int>{1, 1, 1, 1}));
        }
        std::string text = out.text();
        // The trace prints the atom as the bank holds it, numeral first. The line must appear
        // exactly when the layering hands x = 3 over.
        EXPECT_EQ(text.find("Giving to EQ solver: (3 = x)\n") != std::string::npos, c.layering >= 2) << text;
    }
}

TEST(TheoryDistribution, LayeredTracesByOutputLevel) {
    struct Case {
        unsigned level;
        const char *text;
    };
    // Level 1 prints nothing. Level 2 prints the cluster count and the allocation of the
    // equational reasoner. Level 3 adds one line per cluster with its atom count. Level 4 lists
    // each cluster's atoms.
    std::vector<Case> cases = {
        {1, ""},
        {2, "The problem has 3 theory clusters\n# Allocating Congruence Closure based equational reasoner.\n"},
        {3,
         "The problem has 3 theory clusters\nCluster 0: EUF type, 1 atoms\nCluster 1: linear math type, 1 atoms\n"
         "Cluster 2: nonlinear math type, 1 atoms\n# Allocating Congruence Closure based equational reasoner.\n"},
        {4,
         "The problem has 3 theory clusters\nCluster 0: EUF type\n  (a = b)\nCluster 1: linear math type\n"
         "  (x <= 3)\nCluster 2: nonlinear math type\n  ((y * z) >= 1)\n"},
    };
    for (const Case &c : cases) {
        Layered l;
        l.build(1, true);
        CaptureOut out(c.level);
        tl_layered_distribution(*l.solver, true);
        std::string text = out.text();
        // Level 4 prints more after the cluster listing, so only a prefix is compared: rfind(text,
        // 0) == 0 tests "starts with".
        if (c.level < 4)
            EXPECT_EQ(text, c.text) << c.level;
        else
            EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    }
}

// Layering 7 lies outside the handled values 1 to 4. Both distributions end the process, so each
// one runs in a child, and the child's exit code and error stream are checked.
TEST(TheoryDistribution, AnUnknownLayeringIsAnInternalError) {
    for (int no : {0, 1}) {
        ChildResult r = run_in_child([no] {
            Problem pr;
            pr.options.o->eq_layering = 7;
            pr.start();
            pr.atom(tb_mk_le(pr.bank, pr.ivar("x"), pr.num("5")));
            // Keeps the child's trace quiet, so its error stream carries only the internal error.
            output_level = 0;
            if (no)
                tl_no_distribution(*pr.solver, true);
            else
                tl_layered_distribution(*pr.solver, true);
        });
        EXPECT_EQ(r.exit_code, 5);
        // Each distribution reports from its own place in the solver source, so only the location
        // in the message differs.
        std::string message =
            std::string("../../SAT_SOLVER/Solver:") + (no ? "2434" : "2073") + ": unknown EQ layering option 7\n";
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// ---- Nelson-Oppen ---------------------------------------------------------------------------

struct NoProblem : Problem {
    tb_term *x, *y, *z;
    // Declares f from integers to integers, so f(x) = y is an equational atom over integer
    // variables that arithmetic atoms share.
    void build() {
        start();
        x = ivar("x");
        y = ivar("y");
        z = ivar("z");
        function("f", 1, TB_INT);
    }
    tb_term *f(tb_term *a) { return app("f", {a}); }
    // Level 2 prints the dispatcher's count of interface equalities and the cluster summary.
    std::string run(unsigned level = 2) {
        CaptureOut out(level);
        tl_no_distribution(*solver, true);
        return out.text();
    }
};

// x and y occur in both the equational atom f(x) = y and the arithmetic atom x + y <= 3. Exactly
// one interface equality, x = y, is added as a new atom (variable 2), and all the atoms fall in a
// single cluster.
TEST(TheoryDistribution, InterfaceEqualitiesJoinTheProblemOwnedByTheMathSolver) {
    NoProblem pr;
    pr.build();
    pr.atom(tb_mk_eq(pr.bank, pr.f(pr.x), pr.y));
    pr.atom(tb_mk_le(pr.bank, tb_mk_add(pr.bank, pr.x, pr.y), pr.num("3")));
    std::string text = pr.run();
    EXPECT_EQ(text,
              "NO theory dispatcher added 1 interface equalities\nThe problem has 1 theory clusters\n"
              "# Allocating Congruence Closure based equational reasoner.\n");
    Solver &s = *pr.solver;
    ASSERT_EQ(s.num_vars(), 3);
    // Variable 2's atom has term index 3, since indices are variables plus one.
    tb_term *e = tb_term_at(pr.bank, 3);
    EXPECT_EQ(pr.text(e), "(x = y)");
    // A new interface equality starts with activity 0.
    EXPECT_EQ(s.activity(2), 0.0);
    Made m = made(s);
    EXPECT_EQ(m.solvers, (std::vector<std::string>{"EQ", "Math"}));
    // f(x) = y is owned by the equality solver. The arithmetic atom and the interface equality are
    // owned by the math solver, and the interface equality is also handed to the equality solver.
    EXPECT_EQ(m.owners, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(m.to_eq, (std::vector<bool>{true, false, true}));
}

// Three interface variables make three pairs: x = y, x = z and y = z. x = y is already an atom, so
// only two are added, while the level-4 trace still counts three interface equalities.
TEST(TheoryDistribution, OneInterfaceEqualityPerPairExistingOnesNotCounted) {
    NoProblem pr;
    pr.build();
    // x, y and z occur on both sides; x = y already is an atom.
    pr.atom(tb_mk_eq(pr.bank, pr.f(pr.x), pr.y));
    pr.atom(tb_mk_eq(pr.bank, pr.f(pr.y), pr.z));
    pr.atom(tb_mk_le(pr.bank, tb_mk_add(pr.bank, tb_mk_add(pr.bank, pr.x, pr.y), pr.z), pr.num("3")));
    int xy = pr.atom(tb_mk_eq(pr.bank, pr.x, pr.y));
    std::string text = pr.run(4);
    EXPECT_EQ(text.rfind("NO theory dispatcher added 2 interface equalities\n", 0), 0u) << text;
    EXPECT_NE(text.find(" 3 interface variables\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 3 interface equalities\n"), std::string::npos) << text;
    Solver &s = *pr.solver;
    ASSERT_EQ(s.num_vars(), 6);
    // xy is a literal, so xy - 1 is its variable. The existing atom becomes an interface equality
    // but keeps activity 1.0.
    EXPECT_EQ(s.atom_owner(xy - 1), 1);
    EXPECT_TRUE(s.to_eq(xy - 1));
    EXPECT_EQ(s.activity(xy - 1), 1.0);
    // Variables 0 to 3 are the given atoms, and 4 and 5 the two added equalities, whose terms sit
    // at v + 1.
    for (int v = 4; v < 6; ++v) {
        EXPECT_TRUE(tb_is_eq(pr.bank, tb_term_at(pr.bank, v + 1)));
        EXPECT_EQ(s.atom_owner(v), 1);
        EXPECT_TRUE(s.to_eq(v));
        EXPECT_EQ(s.activity(v), 0.0);
    }
}

TEST(TheoryDistribution, VariablesOfDifferentTypesGetNoInterfaceEquality) {
    // One combined cluster holds every equational atom: x, y (integers) and
    // r, s (reals) are all interface variables, but an integer never equals
    // a real term, and their equality would not even be a term.
    NoProblem pr;
    pr.build();
    pr.function("g", 1, TB_REAL);
    tb_term *r = pr.rvar("r"), *s = pr.rvar("s");
    pr.atom(tb_mk_eq(pr.bank, pr.f(pr.x), pr.y));
    pr.atom(tb_mk_le(pr.bank, tb_mk_add(pr.bank, pr.x, pr.y), pr.num("3")));
    pr.atom(tb_mk_eq(pr.bank, pr.app("g", {r}), s));
    pr.atom(tb_mk_le(pr.bank, tb_mk_add(pr.bank, r, s), pr.num("1")));
    std::string text = pr.run(4);
    // Of the pairs among x, y, r and s, only the two of a single type, x = y and r = s, get an
    // equality.
    EXPECT_EQ(text.rfind("NO theory dispatcher added 2 interface equalities\n", 0), 0u) << text;
    EXPECT_NE(text.find(" 4 interface variables\n"), std::string::npos) << text;
    // Four given atoms plus the two added; term indices 5 and 6 are variables 4 and 5.
    ASSERT_EQ(pr.solver->num_vars(), 6);
    EXPECT_EQ(pr.text(tb_term_at(pr.bank, 5)), "(x = y)");
    EXPECT_EQ(pr.text(tb_term_at(pr.bank, 6)), "(r = s)");
}

TEST(TheoryDistribution, NelsonOppenWithoutEquationsOrWithoutArithmetic) {
    {
        // x = y alone: the equality solver's, no math solver.
        NoProblem pr;
        pr.build();
        // Without any arithmetic atom, the distribution makes only the equality solver, which owns
        // the atom.
        pr.atom(tb_mk_eq(pr.bank, pr.x, pr.y));
        pr.run(0);
        Made m = made(*pr.solver);
        EXPECT_EQ(m.solvers, (std::vector<std::string>{"EQ"}));
        EXPECT_EQ(m.owners, (std::vector<int>{0}));
    }
    {
        // No equational atom: no equality solver, no interface equality.
        NoProblem pr;
        pr.build();
        pr.atom(tb_mk_le(pr.bank, pr.x, pr.num("3")));
        // x = 1 uses no uninterpreted function, so it counts as arithmetic: no equational cluster
        // forms, and eq_index stays -1.
        pr.atom(tb_mk_eq(pr.bank, pr.x, pr.num("1")));
        EXPECT_EQ(pr.run(), "NO theory dispatcher added 0 interface equalities\nThe problem has 1 theory clusters\n");
        Made m = made(*pr.solver);
        EXPECT_EQ(m.solvers, (std::vector<std::string>{"Math"}));
        EXPECT_EQ(m.eq_index, -1);
        EXPECT_EQ(m.owners, (std::vector<int>{0, 0}));
    }
}

// ---- Solves through the real solvers ----------------------------------------------------------

struct Front {
    Options options;
    solver_handle *h = nullptr;
    tb_bank *bank = nullptr;
    // Builds the problem through the public front API rather than a Solver: the term bank belongs
    // to the handle. The destructor frees the handle only if start() made one.
    void start() {
        h = solver_create(options.o);
        bank = solver_term_bank(h);
    }
    ~Front() {
        if (h) solver_destroy(h);
    }
    int atom(tb_term *t) { return solver_atom_literal(h, t); }
    void clause(const std::vector<int> &lits) { solver_add_clause(h, static_cast<int>(lits.size()), lits.data()); }
    // The tests read 1 as satisfiable, 0 as unsatisfiable and 2 as undecided. Output is silenced
    // while solving.
    int solve() {
        CaptureOut quiet(0);
        return solver_solve(h, 0, nullptr);
    }
    // Every arithmetic value, integer ones too, must come back as a real.
    double value(tb_term *t) {
        ts_value v;
        solver_term_value(h, t, &v);
        EXPECT_EQ(v.kind, TS_VALUE_REAL);
        return v.payload.real;
    }
};

// Both settings of validate_theory_conflicts must give the same answers. x + y = 10 and x - y = 3
// give x = 6.5 and y = 3.5. u > -3 rules out u <= -5, so u >= 2 must hold.
TEST(TheorySolve, ArithmeticClustersDecideAndValueTheirVariables) {
    for (int validate : {0, 1}) {
        Front f;
        f.options.o->validate_theory_conflicts = validate;
        f.start();
        tb_term *x = tb_declare_real(f.bank, "x"), *y = tb_declare_real(f.bank, "y");
        tb_term *u = tb_declare_int(f.bank, "u");
        // x + y = 10, x - y = 3; u >= 2 or u <= -5, u > 1 - 4 (a second cluster).
        tb_term *ten = tb_mk_number(f.bank, "10"), *three = tb_mk_number(f.bank, "3");
        tb_term *sum = tb_mk_add(f.bank, x, y), *difference = tb_mk_sub(f.bank, x, y);
        f.clause({f.atom(tb_mk_eq(f.bank, sum, ten))});
        f.clause({f.atom(tb_mk_eq(f.bank, difference, three))});
        int ge = f.atom(tb_mk_ge(f.bank, u, tb_mk_number(f.bank, "2")));
        int le = f.atom(tb_mk_le(f.bank, u, tb_mk_number(f.bank, "-5")));
        f.clause({ge, le});
        f.clause({f.atom(tb_mk_gt(f.bank, u, tb_mk_number(f.bank, "-3")))});
        ASSERT_EQ(f.solve(), 1) << validate;
        EXPECT_EQ(f.value(x), 6.5);
        EXPECT_EQ(f.value(y), 3.5);
        EXPECT_GE(f.value(u), 2.0);
        // u must be integral: its value survives a round trip through long unchanged.
        EXPECT_EQ(f.value(u), static_cast<double>(static_cast<long>(f.value(u))));
        // u <= 1 leaves nothing.
        f.clause({f.atom(tb_mk_le(f.bank, u, tb_mk_number(f.bank, "1")))});
        EXPECT_EQ(f.solve(), 0) << validate;
    }
}

TEST(TheorySolve, EquationsAndArithmeticInBothModes) {
    for (int mode : {0, 1}) {
        // Nelson-Oppen, on a purified problem: c1 = f(x), c2 = f(z),
        // c1 = y + 1, x - z = 0, c2 < y is unsatisfiable only through the
        // interface equalities (x = z gives f(x) = f(z), so c1 = c2). Layered,
        // without functions: x = y, y = z, x != z.
        Front f;
        f.options.o->solver_mode = mode;
        f.start();
        tb_term *x = tb_declare_int(f.bank, "x"), *y = tb_declare_int(f.bank, "y");
        tb_term *z = tb_declare_int(f.bank, "z");
        if (mode == 1) {
            // Front has no helpers, so f is declared on the signature directly, from integers to
            // integers.
            int s = sig_declare(f.bank->sig, "f", 1, SIG_FUNCTION, TB_INT);
            sig_set_arg_type(f.bank->sig, s, 0, TB_INT);
            // Each application gets an argument vector of its own.
            vec *args = vec_new();
            vec_push(args, x);
            tb_term *fx = tb_mk_app(f.bank, "f", args);
            args = vec_new();
            vec_push(args, z);
            tb_term *fz = tb_mk_app(f.bank, "f", args);
            tb_term *c1 = tb_declare_int(f.bank, "c1"), *c2 = tb_declare_int(f.bank, "c2");
            f.clause({f.atom(tb_mk_eq(f.bank, c1, fx))});
            f.clause({f.atom(tb_mk_eq(f.bank, c2, fz))});
            tb_term *one = tb_mk_number(f.bank, "1"), *zero = tb_mk_number(f.bank, "0");
            tb_term *y1 = tb_mk_add(f.bank, y, one), *xz = tb_mk_sub(f.bank, x, z);
            f.clause({f.atom(tb_mk_eq(f.bank, c1, y1))});
            f.clause({f.atom(tb_mk_eq(f.bank, xz, zero))});
            int lt = f.atom(tb_mk_lt(f.bank, c2, y));
            f.clause({lt});
            EXPECT_EQ(f.solve(), 0) << mode;
        } else {
            f.clause({f.atom(tb_mk_eq(f.bank, x, y))});
            f.clause({f.atom(tb_mk_eq(f.bank, y, z))});
            int xz = f.atom(tb_mk_eq(f.bank, x, z));
            // The negated literal asserts x != z, which contradicts x = y and y = z.
            f.clause({-xz});
            EXPECT_EQ(f.solve(), 0) << mode;
        }
    }
}

TEST(TheorySolve, AnUndecidedMathSolverLeavesNoVerdict) {
    // n * n = 2 over an integer n: the nonlinear sub-solver decides over
    // the reals only, and nothing refutes it over the integers.
    Front f;
    // With MS_QP, n * n = 2 over an integer n is left undecided: solve returns 2 and the solver
    // reports itself incomplete.
    f.options.o->ms_flags = MS_QP;
    f.start();
    tb_term *n = tb_declare_int(f.bank, "n");
    f.clause({f.atom(tb_mk_eq(f.bank, tb_mk_mul(f.bank, n, n), tb_mk_number(f.bank, "2")))});
    EXPECT_EQ(f.solve(), 2);
    EXPECT_TRUE(f.h->solver->incomplete());
}

}  // namespace
