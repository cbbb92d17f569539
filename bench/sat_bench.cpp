// Propagation speed of the Boolean search on generated problems: random
// 3-SAT at the satisfiability threshold (4.26 clauses per variable) and
// pigeon-hole problems (n+1 pigeons, n holes; unsatisfiable, many conflicts).
//
// Usage: sat_bench [--quick] [--only TEXT]
//   --quick: small sizes, one seed each; --only: just the problems whose name
//   contains TEXT.
// Prints one line per problem and totals: CPU time, conflicts, propagations
// and propagations per CPU second. CPU time of the process (not wall-clock
// time) keeps the rates comparable on a loaded machine. The problems are
// generated deterministically, so the search (and every count) is the same on
// every run; only times vary.
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/unit/sat/cnf_generators.h"
#include "sat/options.h"
#include "sat/solver.h"
#include "util/msg.h"

namespace {

Cnf random_3sat(std::uint64_t seed, int vars, double ratio) {
    Rng rng(seed);
    return random_ksat(rng, vars, static_cast<int>(vars * ratio), 3);
}

struct Totals {
    double seconds = 0;
    long long propagations = 0, conflicts = 0;
};

const char *only_filter = nullptr;

// CPU seconds used by this process so far.
double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void run(const std::string &name, const Cnf &cnf, Totals &family) {
    if (only_filter && name.find(only_filter) == std::string::npos) return;
    int vars = cnf_vars(cnf);
    solver_options *o = solver_options_new();
    double start = cpu_seconds();
    bool sat;
    long long props, conflicts;
    {
        Solver s(*o);
        for (int v = 0; v < vars; ++v) s.new_variable();
        bool ok = true;
        SatVec<Literal> lits;
        for (const auto &cl : cnf) {
            lits.clear();
            for (int l : cl) lits.push(l > 0 ? 2 * (l - 1) : 2 * (-l - 1) + 1);
            if (!s.add_problem_clause(lits)) ok = false;
        }
        lits.release();
        SatVec<Literal> none;
        sat = ok && s.simplify_at_root() && s.solve_under_assumptions(none);
        props = s.propagations();
        conflicts = s.conflicts();
    }
    double secs = cpu_seconds() - start;
    std::free(o);
    std::printf("%-28s %-5s %9.3f s cpu %10lld conflicts %12lld props %8.2f Mprops/s\n", name.c_str(),
                sat ? "SAT" : "UNSAT", secs, conflicts, props, props / secs / 1e6);
    std::fflush(stdout);
    family.seconds += secs;
    family.propagations += props;
    family.conflicts += conflicts;
}

void summary(const char *family, const Totals &t) {
    if (t.seconds == 0) return;
    std::printf("== %-25s %9.3f s cpu %10lld conflicts %12lld props %8.2f Mprops/s\n", family, t.seconds, t.conflicts,
                t.propagations, t.propagations / t.seconds / 1e6);
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only_filter = argv[++i];
        } else {
            std::fprintf(stderr, "usage: sat_bench [--quick] [--only TEXT]\n");
            return 1;
        }
    }
    output_level = 0;
    Totals random, pigeons;
    std::vector<int> sizes = quick ? std::vector<int>{100} : std::vector<int>{200, 225, 250};
    int seeds = quick ? 1 : 5;
    for (int n : sizes)
        for (int seed = 1; seed <= seeds; ++seed)
            run("3-SAT n=" + std::to_string(n) + " seed=" + std::to_string(seed), random_3sat(seed, n, 4.26), random);
    std::vector<int> holes = quick ? std::vector<int>{7} : std::vector<int>{8, 9, 10};
    for (int h : holes) run("pigeon-hole " + std::to_string(h + 1) + " into " + std::to_string(h), pigeon_hole(h), pigeons);
    summary("random 3-SAT (4.26)", random);
    summary("pigeon-hole", pigeons);
    return 0;
}
