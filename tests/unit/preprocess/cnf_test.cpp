// The translation into clauses: the definition clauses of every connective,
// the numbering of atoms, constants, negations and sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "preprocess/passes.h"
#include "sat/front.h"
#include "terms/terms.h"
#include "util/msg.h"

#include "../support/capture.h"

namespace {

struct Cnf {
    solver_options *options = nullptr;
    solver_handle *h = nullptr;
    tb_bank *bank = nullptr;
    tb_term *p, *q, *c;

    Cnf() {
        msg_program = "quennar";
        msg_set_streams(stdout, stderr);
        output_level = 1;
        options = solver_options_new();
        h = solver_create(options);
        bank = solver_term_bank(h);
        p = tb_declare_bool(bank, "p");
        q = tb_declare_bool(bank, "q");
        c = tb_declare_bool(bank, "c");
    }
    ~Cnf() {
        solver_destroy(h);
        std::free(options);
    }
    int solve(const std::vector<solver_literal> &assumptions) {
        return solver_solve(h, (int)assumptions.size(), assumptions.data());
    }
    std::string dimacs() {
        return printed_text([&](FILE *out) { solver_print_cnf(h, out); });
    }
};

// The clauses of a DIMACS text, one line each, with the literals of every
// clause sorted (the solver keeps a clause's literals in its own order).
std::vector<std::vector<int>> clause_list(const std::string &text) {
    std::vector<std::vector<int>> out;
    std::vector<int> clause;
    const char *s = text.c_str();
    int lit = 0, used = 0;
    while (std::sscanf(s, "%d%n", &lit, &used) == 1) {
        s += used;
        if (lit == 0) {
            std::sort(clause.begin(), clause.end());
            out.push_back(clause);
            clause.clear();
        } else {
            clause.push_back(lit);
        }
    }
    return out;
}

typedef std::function<tb_term *(Cnf &)> builder;
typedef std::function<bool(bool, bool, bool)> truth;

struct Connective {
    const char *what;
    builder build;  // over p, q (and c as the condition)
    truth value;    // of (p, q, c)
    const char *clauses;  // in order, with q = 1, p = 2, (c = 3), the definition last
};

std::vector<Connective> connectives() {
    return {
        {"p <-> q", [](Cnf &k) { return tb_mk_iff(k.bank, k.p, k.q); }, [](bool a, bool b, bool) { return a == b; },
         "-3 -2 1 0\n-3 2 -1 0\n3 -2 -1 0\n3 2 1 0\n"},
        {"p -> q", [](Cnf &k) { return tb_mk_implies(k.bank, k.p, k.q); },
         [](bool a, bool b, bool) { return !a || b; }, "-3 -2 1 0\n3 2 0\n3 -1 0\n"},
        {"p | q", [](Cnf &k) { return tb_mk_or(k.bank, k.p, k.q); }, [](bool a, bool b, bool) { return a || b; },
         "3 -2 0\n3 -1 0\n-3 2 1 0\n"},
        {"p xor q", [](Cnf &k) { return tb_mk_xor(k.bank, k.p, k.q); }, [](bool a, bool b, bool) { return a != b; },
         "-3 -2 -1 0\n-3 2 1 0\n3 -2 1 0\n3 2 -1 0\n"},
        {"p & q", [](Cnf &k) { return tb_mk_and(k.bank, k.p, k.q); }, [](bool a, bool b, bool) { return a && b; },
         "-3 2 0\n-3 1 0\n3 -2 -1 0\n"},
        {"p nand q", [](Cnf &k) { return tb_mk_nand(k.bank, k.p, k.q); },
         [](bool a, bool b, bool) { return !(a && b); }, "3 2 0\n3 1 0\n-3 -2 -1 0\n"},
        // ITE(c, p, q): q = 1, p = 2, c = 3, the definition 4.
        {"ITE(c, p, q)", [](Cnf &k) { return tb_mk_ite(k.bank, k.c, k.p, k.q); },
         [](bool a, bool b, bool cond) { return cond ? a : b; }, "-4 -3 2 0\n-4 3 1 0\n4 -3 -2 0\n4 3 -1 0\n"},
    };
}

}  // namespace

TEST(PreprocessCnf, DefinitionClausesOfEveryConnective) {
    for (const Connective &k : connectives()) {
        Cnf cnf;
        tb_term *f = k.build(cnf);
        solver_literal v = pp_cnf_literal(cnf.h, f);
        // The arguments are numbered last first, then the definition.
        EXPECT_EQ(cnf.q->index, 1) << k.what;
        EXPECT_EQ(cnf.p->index, 2) << k.what;
        EXPECT_EQ(v, solver_num_atoms(cnf.h)) << k.what;
        std::string body = cnf.dimacs();
        body = body.substr(body.find('\n', body.find("p cnf")) + 1);
        EXPECT_EQ(clause_list(body), clause_list(k.clauses)) << k.what << ":\n" << body;
    }
}

TEST(PreprocessCnf, DefinitionsAreEquivalentToTheirConnective) {
    // Asserting the formula, and then its negation, under every assignment
    // of p, q and c checks both directions of each definition.
    for (const Connective &k : connectives()) {
        for (bool negated : {false, true}) {
            for (int all = 0; all < 8; ++all) {
                bool a = all & 1, b = all & 2, cond = all & 4;
                Cnf cnf;
                tb_term *f = k.build(cnf);
                if (negated) f = tb_mk_not(cnf.bank, f);
                pp_cnf_to_solver(cnf.h, f);
                auto lit = [&](tb_term *t, bool value) {
                    solver_literal l = solver_atom_literal(cnf.h, t);
                    return value ? l : -l;
                };
                std::vector<solver_literal> assumptions{lit(cnf.p, a), lit(cnf.q, b), lit(cnf.c, cond)};
                EXPECT_EQ(cnf.solve(assumptions) == 1, k.value(a, b, cond) != negated)
                    << (negated ? "!" : "") << k.what << " with p=" << a << " q=" << b << " c=" << cond;
            }
        }
    }
}

TEST(PreprocessCnf, AtomsAreNumberedLastArgumentFirst) {
    Cnf cnf;
    tb_term *f = tb_mk_and(cnf.bank, cnf.p, cnf.q);
    pp_cnf_to_solver(cnf.h, f);
    EXPECT_EQ(cnf.q->index, 1);
    EXPECT_EQ(cnf.p->index, 2);
    tb_term *def = tb_term_at(cnf.bank, 3);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(std::string(sig_name(cnf.bank->sig, def->symbol)), "$CNF_" + std::to_string(f->id));
    EXPECT_EQ(solver_num_atoms(cnf.h), 3);
}

TEST(PreprocessCnf, ConstantsAndNegations) {
    {
        // true: one atom, two unit clauses; satisfiable.
        Cnf cnf;
        pp_cnf_to_solver(cnf.h, tb_mk_true(cnf.bank));
        EXPECT_EQ(solver_num_atoms(cnf.h), 1);
        EXPECT_EQ(cnf.h->unsat, 0);
        EXPECT_EQ(cnf.solve({}), 1);
    }
    {
        // false: {-r} then {r}: unsatisfiable before the search.
        Cnf cnf;
        pp_cnf_to_solver(cnf.h, tb_mk_false(cnf.bank));
        EXPECT_EQ(solver_num_atoms(cnf.h), 1);
        EXPECT_EQ(cnf.h->unsat, 1);
        EXPECT_EQ(cnf.solve({}), 0);
    }
    {
        // !p: no definition variable, the unit clause {-p}.
        Cnf cnf;
        pp_cnf_to_solver(cnf.h, tb_mk_not(cnf.bank, cnf.p));
        EXPECT_EQ(solver_num_atoms(cnf.h), 1);
        EXPECT_EQ(cnf.solve({cnf.p->index}), 0);
        EXPECT_EQ(cnf.solve({-cnf.p->index}), 1);
    }
    {
        // !(p -> q) & !p is unsatisfiable.
        Cnf cnf;
        tb_term *imp = tb_mk_implies(cnf.bank, cnf.p, cnf.q);
        tb_term *n1 = tb_mk_not(cnf.bank, imp);
        tb_term *n2 = tb_mk_not(cnf.bank, cnf.p);
        pp_cnf_to_solver(cnf.h, tb_mk_and(cnf.bank, n1, n2));
        EXPECT_EQ(cnf.solve({}), 0);
    }
}

TEST(PreprocessCnf, SharedSubformulasAndTheoryAtomsAreTranslatedOnce) {
    Cnf cnf;
    tb_term *x = tb_declare_int(cnf.bank, "x");
    tb_term *y = tb_declare_int(cnf.bank, "y");
    tb_term *eq = tb_mk_eq(cnf.bank, x, y);
    tb_term *pq = tb_mk_and(cnf.bank, cnf.p, eq);
    tb_term *iff = tb_mk_iff(cnf.bank, pq, cnf.c);
    tb_term *root = tb_mk_or(cnf.bank, pq, iff);
    pp_cnf_to_solver(cnf.h, root);
    // p, x = y, c and three definitions (&, <->, |).
    EXPECT_EQ(solver_num_atoms(cnf.h), 6);
    EXPECT_NE(eq->index, 0);
    EXPECT_EQ(tb_term_at(cnf.bank, eq->index), eq);
    EXPECT_TRUE(eq->flags & TB_ATOM);
    EXPECT_EQ(x->index, 0);  // below an atom nothing is numbered
    int defs = 0;
    for (int k = 1; k <= solver_num_atoms(cnf.h); ++k)
        if (std::string(sig_name(cnf.bank->sig, tb_term_at(cnf.bank, k)->symbol)).rfind("$CNF_", 0) == 0) ++defs;
    EXPECT_EQ(defs, 3);
}

TEST(PreprocessCnf, AnAtomRootIsAssertedAsAnAtom) {
    Cnf cnf;
    tb_term *x = tb_declare_int(cnf.bank, "x");
    tb_term *y = tb_declare_int(cnf.bank, "y");
    tb_term *le = tb_mk_le(cnf.bank, x, y);
    pp_cnf_to_solver(cnf.h, le);
    EXPECT_EQ(solver_num_atoms(cnf.h), 1);
    EXPECT_EQ(le->index, 1);
}

TEST(PreprocessCnf, PipelineOnAWideWordSum) {
    // 4096-bit a + b = d and a = d: satisfiable only with b = 0. The carry
    // chain is thousands of connectives deep in every walk.
    Cnf cnf;
    const int n = 4096;
    tb_term *a = tb_declare_word(cnf.bank, "a", n);
    tb_term *b = tb_declare_word(cnf.bank, "b", n);
    tb_term *d = tb_declare_word(cnf.bank, "d", n);
    tb_term *sum = tb_mk_add(cnf.bank, a, b);
    tb_term *e1 = tb_mk_eq(cnf.bank, sum, d);
    tb_term *e2 = tb_mk_eq(cnf.bank, a, d);
    tb_term *f = tb_mk_and(cnf.bank, e1, e2);
    f = pp_eliminate_ites(cnf.bank, f);
    f = pp_expand_words(cnf.bank, f);
    f = pp_remove_uips(cnf.bank, f);
    f = pp_remove_uifs(cnf.bank, f, 1);
    pp_cnf_to_solver(cnf.h, f);
    auto bit = [&](tb_term *word, int k) {
        return tb_declare_bool(cnf.bank, ("#" + std::to_string(word->id) + "_" + std::to_string(k)).c_str());
    };
    tb_term *b_top = bit(b, n - 1);
    ASSERT_NE(b_top->index, 0);
    EXPECT_EQ(cnf.solve({}), 1);
    // With a = 0 propagation alone decides b's top bit.
    std::vector<solver_literal> a_zero;
    for (int k = 0; k < n; ++k) a_zero.push_back(-bit(a, k)->index);
    a_zero.push_back(b_top->index);
    EXPECT_EQ(cnf.solve(a_zero), 0);
    a_zero.back() = -b_top->index;
    EXPECT_EQ(cnf.solve(a_zero), 1);
}

TEST(PreprocessCnf, AddClauseTakesLiteralPolarityPairs) {
    Cnf cnf;
    int lp = solver_atom_literal(cnf.h, cnf.p);
    int lq = solver_atom_literal(cnf.h, cnf.q);
    pp_add_clause(cnf.h, 2, lp, 0, lq, 1);  // (-p q)
    pp_add_clause(cnf.h, 1, lp, 1);          // (p)
    EXPECT_EQ(cnf.solve({-lq}), 0);
    EXPECT_EQ(cnf.solve({lq}), 1);
}
