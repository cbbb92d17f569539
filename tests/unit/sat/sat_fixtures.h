// Shared helpers of the Boolean-search tests: random and structured CNF
// generators, a brute-force satisfiability check, and a solver wrapper that
// works on bare variables (no terms).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "cnf_generators.h"
#include "sat/options.h"
#include "sat/solver.h"
#include "util/msg.h"

// Clauses of mixed lengths 1..5 with repeated literals and tautologies
// allowed, to exercise clause_new's clean-up.
inline Cnf random_messy(Rng &rng, int vars, int clauses) {
    Cnf cnf;
    for (int c = 0; c < clauses; ++c) {
        int k = 1 + rng.below(5);
        if (k == 1 && rng.below(3) != 0) k = 2;
        std::vector<int> cl;
        for (int i = 0; i < k; ++i) {
            int v = rng.below(vars) + 1;
            cl.push_back(rng.below(2) ? v : -v);
        }
        cnf.push_back(cl);
    }
    return cnf;
}


inline bool satisfies(const Cnf &cnf, const std::vector<bool> &model) {
    for (const auto &cl : cnf) {
        bool sat = false;
        for (int l : cl) sat = sat || (model[std::abs(l) - 1] == (l > 0));
        if (!sat) return false;
    }
    return true;
}

// Exhaustive check (vars <= 22).
inline bool brute_force_sat(const Cnf &cnf, int vars) {
    std::vector<bool> model(vars);
    for (std::uint32_t m = 0; m < (1u << vars); ++m) {
        for (int v = 0; v < vars; ++v) model[v] = (m >> v) & 1u;
        if (satisfies(cnf, model)) return true;
    }
    return false;
}

inline Literal to_lit(int l) { return l > 0 ? 2 * (l - 1) : 2 * (-l - 1) + 1; }

// Default options with some fields overridden by the caller.
struct Options {
    solver_options *o = solver_options_new();
    ~Options() { std::free(o); }
};

// A solver over bare variables 0..vars-1, with the clauses given the way the
// front gives them. `ok` is false once a clause made the problem unsat.
struct TestSolver {
    Solver solver;
    bool ok = true;
    TestSolver(const solver_options &o, int vars, bool array_order = false) : solver(o, array_order) {
        for (int v = 0; v < vars; ++v) solver.new_variable();
    }
    bool add(const std::vector<int> &cl) {
        SatVec<Literal> lits;
        for (int l : cl) lits.push(to_lit(l));
        bool r = solver.add_problem_clause(lits);
        lits.release();
        if (!r) ok = false;
        return r;
    }
    void add_all(const Cnf &cnf) {
        for (const auto &cl : cnf)
            if (ok) add(cl);
    }
    // As the front's solve: simplification at the root, then the search.
    bool solve(const std::vector<int> &assumptions = {}) {
        if (!ok) return false;
        if (!solver.simplify_at_root()) {
            ok = false;
            return false;
        }
        SatVec<Literal> a;
        for (int l : assumptions) a.push(to_lit(l));
        bool r = solver.solve_under_assumptions(a);
        a.release();
        return r;
    }
    std::vector<bool> model() {
        std::vector<bool> m;
        for (int v = 0; v < solver.num_vars(); ++v) m.push_back(solver.bool_model()[v] != 0);
        return m;
    }
};

// Captures msg_out into a temporary file at a given output level for the
// lifetime of the object.
struct CaptureOut {
    FILE *file;
    FILE *saved_out;
    unsigned saved_level;
    explicit CaptureOut(unsigned level) : file(std::tmpfile()), saved_out(msg_out), saved_level(output_level) {
        msg_out = file;
        output_level = level;
    }
    ~CaptureOut() {
        msg_out = saved_out;
        output_level = saved_level;
        std::fclose(file);
    }
    std::string text() {
        std::fflush(file);
        std::string s;
        std::rewind(file);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) s.append(buf, n);
        return s;
    }
};

// The tests run quietly unless a test raises the level itself.
inline const bool sat_tests_quiet = [] {
    output_level = 0;
    return true;
}();
