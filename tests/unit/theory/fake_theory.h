// A scripted theory solver for the tests of the theory layer.
//
// Its "theory" is a list of forbidden conjunctions of literals: the complete
// check answers inconsistent with the first forbidden set whose literals
// have all been assigned (the approximate check does the same unless told to
// see nothing); otherwise it answers undecided (2) when all the literals of
// an undecided set have been assigned; scripted implications report a literal once their
// premises are assigned, explained by the premises. Forbidden sets can also
// be turned into implications (all but one literal assigned implies the
// negation of the last). Backtrack points restore the assigned literals and
// the reported implications exactly.
//
// Every operation is logged ("push#1", "assign#0:1,-3", ...) into a log the
// test owns, and at every check the solver compares what it was handed with
// the Boolean solver's trail: exactly the literals of the atoms it owns, in
// trail order, each true, none twice.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sat/solver.h"
#include "terms/terms.h"
#include "theory/ts_solver.h"

struct FakeScript {
    // The name, and so the kind, of the solvers made from this script.
    const char *kind = "Fake Solver";
    std::vector<std::vector<int>> forbidden;
    // Conjunctions the complete check cannot decide (answer 2).
    std::vector<std::vector<int>> undecided;
    bool approx_sees_nothing = false;
    // Implications: premises -> literal.
    std::vector<std::pair<std::vector<int>, int>> implications;
    // Forbidden sets also imply the negation of their last unassigned literal.
    bool propagate_forbidden = false;
    // The model value of a leaf; kind 0 when unset.
    std::function<ts_value(int solver_id, tb_term *leaf)> value;
    // Called at every complete check, after the trail comparison.
    std::function<void(int solver_id)> on_complete;

    // Shared bookkeeping of every solver made from the script.
    std::vector<std::string> log;
    int made = 0, destroyed = 0;
    // For the comparison with the trail: the Boolean solver and which
    // variables each solver id is handed (null: no comparison).
    const Solver *solver = nullptr;
    std::function<bool(int solver_id, int var)> handed;
    std::vector<std::string> faults;  // comparison failures, for the test to show
};

struct FakeState {
    FakeScript *script;
    int id;
    std::vector<int> assigned;
    std::vector<std::size_t> assigned_at_point;
    std::vector<int> reported;
    std::vector<std::size_t> reported_at_point;
    std::vector<std::pair<std::vector<int>, int>> pending;  // implications found, not yet explained
};

inline FakeState *fake_of(ts_solver *ts) { return static_cast<FakeState *>(ts->state); }

inline bool fake_has(const std::vector<int> &lits, int l) {
    return std::find(lits.begin(), lits.end(), l) != lits.end();
}

inline bool fake_all_assigned(FakeState *f, const std::vector<int> &lits) {
    for (int l : lits)
        if (!fake_has(f->assigned, l)) return false;
    return true;
}

// Compares the literals handed over with the trail of the Boolean solver.
inline void fake_compare_with_trail(FakeState *f) {
    FakeScript *s = f->script;
    if (s->solver == nullptr || !s->handed) return;
    std::vector<int> expected;
    for (int k = 0; k < s->solver->trail_size(); ++k) {
        Literal p = s->solver->trail_at(k);
        if (s->handed(f->id, lit_var(p))) expected.push_back(literal_to_solver(p));
    }
    if (expected != f->assigned) {
        std::string m = "solver " + std::to_string(f->id) + " holds";
        for (int l : f->assigned) m += " " + std::to_string(l);
        m += " but the trail has";
        for (int l : expected) m += " " + std::to_string(l);
        s->faults.push_back(m);
    }
}

inline std::vector<int> fake_explanation(FakeState *f, int lit) {
    for (auto &imp : f->pending)
        if (imp.second == lit) return imp.first;
    f->script->faults.push_back("explanation asked for unreported literal " + std::to_string(lit));
    return {};
}

inline int fake_check(FakeState *f, ts_conflict_list *list, const char *what, bool sees) {
    ts_conflict_list_clear(list);
    f->script->log.push_back(std::string(what) + "#" + std::to_string(f->id));
    fake_compare_with_trail(f);
    if (!sees) return 1;
    for (const auto &set : f->script->forbidden) {
        if (!fake_all_assigned(f, set)) continue;
        ts_conflict_set *c = vec_new();
        for (int l : set) ts_literal_push(c, l);
        vec_push(list, c);
        return 0;
    }
    return 1;
}

inline ts_solver *fake_new(FakeScript *script, int id) {
    ts_solver *ts = ts_solver_new();
    ts->state = new FakeState{script, id, {}, {}, {}, {}, {}};
    ++script->made;
    ts->ts_destroy = [](ts_solver *t) {
        FakeState *f = fake_of(t);
        f->script->log.push_back("destroy#" + std::to_string(f->id));
        ++f->script->destroyed;
        delete f;
    };
    ts->ts_name = [](ts_solver *t) { return fake_of(t)->script->kind; };
    ts->ts_push_backtrack_point = [](ts_solver *t) {
        FakeState *f = fake_of(t);
        f->script->log.push_back("push#" + std::to_string(f->id));
        f->assigned_at_point.push_back(f->assigned.size());
        f->reported_at_point.push_back(f->reported.size());
        return 0;
    };
    ts->ts_pop_backtrack_point = [](ts_solver *t) {
        FakeState *f = fake_of(t);
        f->script->log.push_back("pop#" + std::to_string(f->id));
        if (f->assigned_at_point.empty()) {
            f->script->faults.push_back("pop without a backtrack point");
            return 0;
        }
        f->assigned.resize(f->assigned_at_point.back());
        f->assigned_at_point.pop_back();
        f->reported.resize(f->reported_at_point.back());
        f->reported_at_point.pop_back();
        return 0;
    };
    ts->ts_assign = [](ts_solver *t, ts_literal_set *set) {
        FakeState *f = fake_of(t);
        std::string entry = "assign#" + std::to_string(f->id) + ":";
        if (set->count == 0) f->script->faults.push_back("empty literal set");
        for (int k = 0; k < set->count; ++k) {
            int l = ts_literal_at(set, k);
            if (fake_has(f->assigned, l)) f->script->faults.push_back("literal handed twice: " + std::to_string(l));
            f->assigned.push_back(l);
            entry += (k ? "," : "") + std::to_string(l);
        }
        f->script->log.push_back(entry);
    };
    ts->IsConsistentApprox = [](ts_solver *t, ts_conflict_list *list) {
        FakeState *f = fake_of(t);
        return fake_check(f, list, "approx", !f->script->approx_sees_nothing);
    };
    ts->IsConsistentComplete = [](ts_solver *t, ts_conflict_list *list) {
        FakeState *f = fake_of(t);
        int r = fake_check(f, list, "complete", true);
        if (r == 1)
            for (const auto &set : f->script->undecided)
                if (fake_all_assigned(f, set)) r = 2;
        if (f->script->on_complete) f->script->on_complete(f->id);
        return r;
    };
    ts->ts_next_implication = [](ts_solver *t, solver_literal *out) {
        FakeState *f = fake_of(t);
        std::vector<std::pair<std::vector<int>, int>> candidates = f->script->implications;
        if (f->script->propagate_forbidden) {
            for (const auto &set : f->script->forbidden)
                for (std::size_t k = 0; k < set.size(); ++k) {
                    std::vector<int> rest;
                    for (std::size_t j = 0; j < set.size(); ++j)
                        if (j != k) rest.push_back(set[j]);
                    candidates.push_back({rest, -set[k]});
                }
        }
        for (const auto &imp : candidates) {
            if (fake_has(f->reported, imp.second) || fake_has(f->assigned, imp.second)) continue;
            if (!fake_all_assigned(f, imp.first)) continue;
            f->reported.push_back(imp.second);
            f->pending.push_back(imp);
            f->script->log.push_back("imply#" + std::to_string(f->id) + ":" + std::to_string(imp.second));
            *out = imp.second;
            return 1;
        }
        return 0;
    };
    ts->ts_explain = [](ts_solver *t, solver_literal lit, ts_explanation *e) {
        FakeState *f = fake_of(t);
        if (e->count != 0) f->script->faults.push_back("explanation not emptied");
        for (int l : fake_explanation(f, lit)) ts_literal_push(e, l);
    };
    ts->ts_get_value = [](ts_solver *t, tb_term *leaf) {
        FakeState *f = fake_of(t);
        f->script->log.push_back("value#" + std::to_string(f->id) + ":" + std::to_string(leaf->id));
        ts_value v{};
        if (f->script->value) v = f->script->value(f->id, leaf);
        return v;
    };
    ts->ts_term_bank = [](ts_solver *) { return static_cast<tb_bank *>(nullptr); };
    return ts;
}

// Entries of the log that start with `prefix`.
inline std::vector<std::string> log_entries(const FakeScript &s, const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &e : s.log)
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
}
