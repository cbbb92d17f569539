// Generators of CNF problems shared by the Boolean-search tests and the
// propagation benchmark: a small deterministic random generator, random
// k-SAT and pigeon-hole problems. Every run sees the same instances.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

typedef std::vector<std::vector<int>> Cnf;  // DIMACS-style signed literals, variables from 1

// A small deterministic generator (64-bit LCG) so every run sees the same
// instances.
struct Rng {
    std::uint64_t state;
    explicit Rng(std::uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// k-SAT with distinct variables per clause.
inline Cnf random_ksat(Rng &rng, int vars, int clauses, int k) {
    Cnf cnf;
    for (int c = 0; c < clauses; ++c) {
        std::vector<int> cl;
        while (static_cast<int>(cl.size()) < k) {
            int v = rng.below(vars) + 1;
            bool dup = false;
            for (int l : cl) dup = dup || l == v || l == -v;
            if (dup) continue;
            cl.push_back(rng.below(2) ? v : -v);
        }
        cnf.push_back(cl);
    }
    return cnf;
}

// n+1 pigeons into n holes: unsatisfiable.
inline Cnf pigeon_hole(int holes) {
    int pigeons = holes + 1;
    auto var = [holes](int p, int h) { return p * holes + h + 1; };
    Cnf cnf;
    for (int p = 0; p < pigeons; ++p) {
        std::vector<int> cl;
        for (int h = 0; h < holes; ++h) cl.push_back(var(p, h));
        cnf.push_back(cl);
    }
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p < pigeons; ++p)
            for (int q = p + 1; q < pigeons; ++q) cnf.push_back({-var(p, h), -var(q, h)});
    return cnf;
}

inline int cnf_vars(const Cnf &cnf) {
    int n = 0;
    for (const auto &cl : cnf)
        for (int l : cl) n = std::max(n, std::abs(l));
    return n;
}
