// Disequalities in the simplex sub-solver. A disequality row p != 0 never
// enters the simplex solver; it is decided by its two halves p + s <= 0 (key
// -d) and p - s >= 0 (key d), s being 1 on an all-integer row and epsilon
// otherwise: a test of each row at the current point, the trial of one half,
// a depth-first search over the halves (the default method) and the fast
// method that tests each violated disequality alone.
#include <sstream>

#include "simplex/cw_internal.h"
#include "util/msg.h"

namespace {

bool contains(const std::vector<int> &v, int x) {
    for (int y : v)
        if (y == x) return true;
    return false;
}

void merge_into(std::vector<int> &into, const std::vector<int> &from) {
    for (int x : from)
        if (!contains(into, x)) into.push_back(x);
}

}  // namespace

std::vector<int> CwSolver::distinct_disequalities() const {
    std::vector<int> ds;
    ds.reserve(disequalities.size());
    std::vector<char> seen(constraints.size(), 0);
    for (int d : disequalities) {
        if (seen[static_cast<std::size_t>(d)]) continue;
        seen[static_cast<std::size_t>(d)] = 1;
        ds.push_back(d);
    }
    return ds;
}

bool CwSolver::check_row_at_point(int r) {
    const CwRow &rw = row(r);
    mpq_class &v = point_value_;
    current_value_into(rw, v);
    if (tracing()) {
        std::ostringstream os;
        os << "CW: Checking constraint c" << r << " (lhs=" << v << ")";
        trace(os.str());
    }
    return cw_holds(rw.relation, v);
}

bool CwSolver::check_stack_at_point() {
    for (int r : stack)
        if (!check_row_at_point(r)) return false;
    return true;
}

bool CwSolver::check_disequalities_at_point() {
    if (tracing()) trace("CW: Checking " + std::to_string(disequalities.size()) + " disequalities");
    for (int d : disequalities)
        if (!check_row_at_point(d)) return false;
    return true;
}

bool CwSolver::temporary_move(int d, int *key, std::vector<mpq_class> *point) {
    CwRow &rw = row(d);
    for (int side = 0; side < 2; ++side) {
        int k = side == 0 ? -d : d;
        ClConstraint *half = side == 0 ? rw.lower_half.get() : rw.constraint.get();
        if (tracing())
            trace("CW: Temporary moving c" + std::to_string(k) + ": " + text(half) + " into cw.");
        ++ne_moved_in;
        try {
            solver->AddConstraint(half);
        } catch (const ExCLRequiredFailureWithExplanation &ex) {
            if (side == 0)
                set_conflict_from_explanation(ex);
            else
                add_conflict_from_explanation(ex);  // the union of both explanations
            continue;
        } catch (const ExCLError &ex) {
            simplex_failure(__LINE__, ex);
        }
        if (point != nullptr) current_point(*point);
        if (key != nullptr) {
            *key = k;
        } else {
            if (tracing())
                trace("CW: Removing temporary c" + std::to_string(k) + ": " + text(half) +
                      " from cw despite consistency.");
            ++ne_moved_out;
            remove_or_die(half, k);
        }
        if (side == 1) conflict.clear();
        return true;
    }
    return false;
}

bool CwSolver::ne_satisfiable(bool fast) {
    if (fast) return ne_satisfiable_fast();
    std::vector<int> ds = distinct_disequalities();
    if (ds.empty()) {
        save_values();
        return true;
    }
    // Probe: each disequality alone; a point reached on the way may already
    // satisfy the whole stack.
    for (int d : ds) {
        if (!temporary_move(d, nullptr)) return false;
        if (check_stack_at_point()) {
            if (tracing()) trace("CW: We're lucky");
            save_values();
            return true;
        }
        if (tracing()) trace("CW: current point does not satify disequality " + std::to_string(d));
    }
    return ne_search(ds);
}

// Depth-first search over the halves, one level per disequality in push
// order, the half p + s <= 0 first. Each level collects the rows that
// explain why its halves failed; when both failed, the level's set is handed
// to the level below, which then tries its other half only when its own
// disequality is among those rows (otherwise its choice did not matter and
// it fails with the same set). The set left at the bottom is the conflict:
// every row in it is needed by some failure that closed the search.
bool CwSolver::ne_search(const std::vector<int> &ds) {
    struct Level {
        int d = 0;
        int tried = 0;  // halves tried
        int kept = 0;   // key of the half in the simplex solver, 0 for none
        std::vector<int> why;
    };
    auto half_of = [&](int key) -> ClConstraint * {
        CwRow &rw = *constraints[static_cast<std::size_t>(key < 0 ? -key : key)];
        return key < 0 ? rw.lower_half.get() : rw.constraint.get();
    };
    auto drop = [&](int key, const char *reason) {
        ClConstraint *h = half_of(key);
        if (tracing()) trace("CW: Removing temporary c" + std::to_string(key) + ": " + text(h) + " from cw because " + reason + ".");
        ++ne_moved_out;
        remove_or_die(h, key);
    };

    std::vector<Level> levels;
    levels.emplace_back();
    levels.back().d = ds[0];
    for (;;) {
        if (levels.back().tried == 2) {
            std::vector<int> why = std::move(levels.back().why);
            levels.pop_back();
            if (levels.empty()) {
                conflict = std::move(why);
                return false;
            }
            Level &below = levels.back();
            drop(below.kept, "unsat");
            below.kept = 0;
            if (!contains(why, below.d)) {
                below.why = std::move(why);
                below.tried = 2;
            } else {
                merge_into(below.why, why);
            }
            continue;
        }
        Level &top = levels.back();
        int key = top.tried == 0 ? -top.d : top.d;
        ++top.tried;
        ClConstraint *h = half_of(key);
        if (tracing()) trace("CW: Temporary moving c" + std::to_string(key) + ": " + text(h) + " into cw.");
        ++ne_moved_in;
        try {
            solver->AddConstraint(h);
        } catch (const ExCLRequiredFailureWithExplanation &ex) {
            set_conflict_from_explanation(ex);
            if (!contains(conflict, top.d)) {
                // The failure does not depend on this disequality's half.
                top.why = conflict;
                top.tried = 2;
            } else {
                merge_into(top.why, conflict);
            }
            continue;
        } catch (const ExCLError &ex) {
            simplex_failure(__LINE__, ex);
        }
        top.kept = key;
        bool done = levels.size() == ds.size();
        if (!done) {
            // The rest may already hold at the point reached.
            done = true;
            for (std::size_t i = levels.size(); i < ds.size() && done; ++i) done = check_row_at_point(ds[i]);
        }
        if (done) {
            save_values();
            while (!levels.empty()) {
                drop(levels.back().kept, "sat");
                levels.pop_back();
            }
            return true;
        }
        {
            int next = ds[levels.size()];
            levels.emplace_back();
            levels.back().d = next;
        }
    }
}

bool CwSolver::ne_satisfiable_fast() {
    undischarged.clear();
    std::vector<int> ds = distinct_disequalities();
    for (int d : ds) {
        if (!check_row_at_point(d)) {
            undischarged.push_back(d);
            if (tracing()) trace("CW: current point does not satify disequality " + std::to_string(d));
        }
    }
    if (undischarged.empty()) {
        save_values();
        return true;
    }
    if (tracing()) trace("CW: iterating over " + std::to_string(undischarged.size()) + " undischarged disequalities");
    std::vector<mpq_class> base;
    current_point(base);
    std::vector<std::vector<mpq_class>> points(undischarged.size());
    for (std::size_t i = 0; i < undischarged.size(); ++i) {
        int d = undischarged[i];
        if (!temporary_move(d, nullptr, &points[i])) {
            if (tracing()) trace("CW: disequality " + std::to_string(d) + "inconsistent");
            return false;
        }
    }
    if (combine_points(base, points, ds)) return true;
    return ne_satisfiable(false);
}

// Each trial point satisfies the rows in the simplex solver and its own
// disequality; so does the base point for every disequality it does not
// violate. The points w(m) = base + sum over i of m^i (point_i - base), for
// 0 < m <= 1/2, are convex combinations of them and satisfy the rows; each
// disequality's p is a polynomial in m that is not identically 0, so all
// but finitely many m (at most the number of disequalities times the
// number of points) make every disequality hold.
bool CwSolver::combine_points(const std::vector<mpq_class> &base, const std::vector<std::vector<mpq_class>> &points,
                              const std::vector<int> &ds) {
    std::size_t tries = ds.size() * points.size() + 1;
    std::vector<mpq_class> w(base.size());
    for (std::size_t k = 2; k < tries + 2; ++k) {
        mpq_class m(1, static_cast<unsigned long>(k));
        mpq_class power(1);
        for (std::size_t j = 0; j < base.size(); ++j) w[j] = base[j];
        for (const auto &p : points) {
            power *= m;
            for (std::size_t j = 1; j < base.size(); ++j) w[j] += power * (p[j] - base[j]);
        }
        bool all = true;
        for (int d : ds) all = all && sgn(value_at(*constraints[static_cast<std::size_t>(d)], w)) != 0;
        if (all) {
            if (tracing()) trace("CW: Every disequality holds at a combination of the trial points.");
            saved_point = w;
            settle_free_integers();
            return true;
        }
    }
    return false;
}
