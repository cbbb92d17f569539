// The integer handler of the simplex sub-solver ("IH:"): it enumerates the
// halves of the disequalities depth first and, at each complete choice,
// runs a bounded branch and bound ("BB:") for an integral point. Both are
// bounded by node and depth limits; a search cut by a limit answers 2.
// Every row is all-integer here (a push of any other row switches integer
// handling off), so each half and each bound is exact over the integers and
// a rejected one is a dead branch.
#include <cstdint>
#include <sstream>

#include "simplex/cw_internal.h"
#include "util/msg.h"

int CwSolver::ih_check() {
    std::vector<int> ds = distinct_disequalities();
    int n = static_cast<int>(ds.size());
    if (tracing()) {
        trace("CW: Managing integer variables.");
        trace("IH: There are/is " + std::to_string(n) + " disequality/ies to consider.");
    }
    if (n == 0) {
        if (tracing()) trace("IH: Checking for an integer solution...");
        return bb_search(ih_max_nodes, ih_max_depth);
    }

    // Level k holds the half of ds[k]: side 1 the half with key d, side -1
    // the half with key -d. `level` counts the halves in the simplex solver,
    // which are exactly those of the levels below the one being tried.
    std::vector<int> side(static_cast<std::size_t>(n), 0);
    std::vector<char> in(static_cast<std::size_t>(n), 0);
    int level = 0;
    int k = 0;  // the level being tried
    int result = 0;
    long leaves = 0;
    bool timed_out = false;
    int max_level = 0, culprit = 0;
    auto half = [&](int at) -> ClConstraint * {
        CwRow &rw = *constraints[static_cast<std::size_t>(ds[static_cast<std::size_t>(at)])];
        return side[static_cast<std::size_t>(at)] > 0 ? rw.constraint.get() : rw.lower_half.get();
    };
    auto take_out = [&](int at) {
        --level;
        ClConstraint *h = half(at);
        if (tracing()) trace("IH: Removed a constraint at level " + std::to_string(level) + " : " + text(h));
        remove_or_die(h, h->_rowKey);
        in[static_cast<std::size_t>(at)] = 0;
    };

    side[0] = 1;
    bool exhausted = false;
    while (!exhausted) {
        // Push the half of level k.
        ClConstraint *h = half(k);
        if (tracing())
            std::fputs(("IH: Trying to push a constraint at level " + std::to_string(level) + " : " + text(h) + " ...")
                           .c_str(),
                       msg_out);
        bool pushed_ok = true;
        try {
            solver->AddConstraint(h);
        } catch (const ExCLRequiredFailure &) {
            pushed_ok = false;
        } catch (const ExCLError &ex) {
            simplex_failure(__LINE__, ex);
        }
        if (pushed_ok) {
            if (tracing()) trace(" Pushed.");
            in[static_cast<std::size_t>(k)] = 1;
            ++level;
            if (k + 1 < n) {
                ++k;
                side[static_cast<std::size_t>(k)] = 1;
                continue;
            }
            if (tracing()) trace("IH: Checking for an integer solution...");
            int r = bb_search(ih_max_nodes, ih_max_depth);
            ++leaves;
            if (r == 1) {
                if (tracing()) trace("IH: There exists an integer solution.");
                result = 1;
                break;
            }
            if (r == 0) {
                if (tracing()) trace("IH: No integer solutions till now.");
            } else {
                timed_out = true;
                if (tracing()) trace("IH: Time Out.");
            }
        } else {
            if (tracing()) trace(" Inconsistent.");
            if (level >= max_level) {
                max_level = level;
                culprit = ds[static_cast<std::size_t>(k)];
            }
        }
        // Backtrack to the next untried half.
        for (;;) {
            std::size_t at = static_cast<std::size_t>(k);
            if (in[at]) take_out(k);
            if (side[at] == 1) {
                side[at] = -1;
                break;
            }
            side[at] = 0;
            if (k == 0) {
                exhausted = true;
                break;
            }
            --k;
        }
    }
    for (int at = k; at >= 0; --at)
        if (in[static_cast<std::size_t>(at)]) take_out(at);

    if (result != 1 && timed_out) {
        if (tracing())
            trace("IH: The problem exploration is limited to " + std::to_string(ih_max_nodes) + " nodes and a depth of " +
                  std::to_string(ih_max_depth));
        return 2;
    }
    if (result == 0) {
        if (tracing()) trace("IH: The problem is infeasible.");
        if (leaves == 0) smart_conflict(ds, max_level, culprit);
    }
    return result;
}

bool CwSolver::fails_alone(ClConstraint *c, int key) {
    try {
        solver->AddConstraint(c);
    } catch (const ExCLRequiredFailure &) {
        return true;
    } catch (const ExCLError &ex) {
        simplex_failure(__LINE__, ex);
    }
    remove_or_die(c, key);
    return false;
}

// Every choice of halves failed while adding halves, at levels up to
// max_level: the first max_level + 1 disequalities cannot hold together with
// the other rows (or the culprit alone cannot). Of the other rows only those
// linked to these disequalities through shared variables are needed: the
// rest share no variable with them and hold on their own.
void CwSolver::smart_conflict(const std::vector<int> &ds, int max_level, int culprit) {
    if (tracing()) trace("IH: Building a smart conflict set.");
    conflict.clear();
    std::set<int> vars;
    CwRow &cr = *constraints[static_cast<std::size_t>(culprit)];
    bool lucky = fails_alone(cr.constraint.get(), culprit) && fails_alone(cr.lower_half.get(), -culprit);
    if (lucky) {
        if (tracing()) trace("IH: We are lucky ! Only one disequality causes the conflict.");
        conflict.push_back(culprit);
        vars = constraint_variables(cr.constraint.get());
    } else {
        if (tracing()) trace("IH: We are not lucky !");
        for (std::size_t i = 0; i < ds.size() && static_cast<int>(i) <= max_level; ++i) {
            conflict.push_back(ds[i]);
            std::set<int> v = constraint_variables(constraints[static_cast<std::size_t>(ds[i])]->constraint.get());
            vars.insert(v.begin(), v.end());
        }
    }

    struct Listed {
        int r;
        std::set<int> vars;
        bool taken;
    };
    std::vector<Listed> listed;
    std::vector<char> seen(constraints.size(), 0);
    for (int r : stack) {
        CwRow &rw = *constraints[static_cast<std::size_t>(r)];
        if (rw.relation == MS_NE || seen[static_cast<std::size_t>(r)]) continue;
        seen[static_cast<std::size_t>(r)] = 1;
        listed.push_back(Listed{r, constraint_variables(rw.constraint.get()), false});
    }
    std::set<int> processed;
    bool grown = true;
    while (grown) {
        grown = false;
        std::set<int> copy = vars;
        for (int v : copy) {
            if (!processed.insert(v).second) continue;
            grown = true;
            for (Listed &l : listed) {
                if (l.taken || l.vars.count(v) == 0) continue;
                l.taken = true;
                conflict.push_back(l.r);
                vars.insert(l.vars.begin(), l.vars.end());
            }
        }
    }
    if (tracing()) trace("IH: Smart conflict-set size: " + std::to_string(conflict.size()));
}

int CwSolver::bb_search(int max_nodes, int max_depth) {
    // The variables of the stacked rows, ascending: the candidates for
    // branching (a variable in no stacked row is unconstrained).
    std::set<int> scan;
    for (int r : stack) {
        const CwRow &rw = row(r);
        for (const auto &t : rw.terms) scan.insert(t.first);
    }

    struct Node {
        int j;
        int direction;  // 0: x_j <= bound, 1: x_j >= bound
        bool second;    // the other side has been tried
        bool pushed;
        mpz_class floor;
        std::unique_ptr<ClLinearInequality> bound;
    };
    std::vector<Node> nodes;
    std::int64_t count = 0;
    std::size_t max_depth_seen = 0;
    int level = 0;
    enum { FOUND, LIMIT, EXHAUSTED } outcome;

    auto make_bound = [&](Node &node) {
        ClVariable x = variables[static_cast<std::size_t>(node.j)];
        if (node.direction == 0)
            node.bound = std::make_unique<ClLinearInequality>(x, OpLessOrEqual, ClLinearExpression(mpq_class(node.floor)));
        else
            node.bound =
                std::make_unique<ClLinearInequality>(x, OpGreaterOrEqual, ClLinearExpression(mpq_class(node.floor + 1)));
    };
    auto take_out = [&](Node &node) {
        --level;
        if (tracing()) trace("BB: Removed constraint at level " + std::to_string(level) + " : " + text(node.bound.get()));
        remove_or_die(node.bound.get(), 0);
        node.pushed = false;
    };

    enum { SEARCH, VISIT, BACKTRACK } step = SEARCH;
    for (;;) {
        if (step == SEARCH) {
            int j = 0;
            for (int v : scan) {
                if (variables[static_cast<std::size_t>(v)]->Value().get_den() != 1) {
                    j = v;
                    break;
                }
            }
            if (j == 0) {
                save_values();
                outcome = FOUND;
                break;
            }
            const mpq_class &v = variables[static_cast<std::size_t>(j)]->Value();
            Node node{j, 0, false, false, mpz_class(), nullptr};
            mpz_fdiv_q(node.floor.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
            make_bound(node);
            nodes.push_back(std::move(node));
            step = VISIT;
        } else if (step == VISIT) {
            if (count == static_cast<std::int64_t>(max_nodes)) {
                nodes.back().bound.reset();
                outcome = LIMIT;
                break;
            }
            if (nodes.size() > max_depth_seen) max_depth_seen = nodes.size();
            ++count;
            Node &top = nodes.back();
            if (nodes.size() < static_cast<std::size_t>(max_depth)) {
                top.pushed = true;
                try {
                    solver->AddConstraint(top.bound.get());
                    if (tracing())
                        trace("BB: Pushed constraint at level " + std::to_string(level) + " : " + text(top.bound.get()));
                    ++level;
                    step = SEARCH;
                } catch (const ExCLRequiredFailure &) {
                    step = BACKTRACK;
                } catch (const ExCLError &ex) {
                    simplex_failure(__LINE__, ex);
                }
            } else {
                step = BACKTRACK;
            }
        } else {
            Node &top = nodes.back();
            top.pushed = false;
            top.bound.reset();
            if (!top.second) {
                top.second = true;
                top.direction = 1;
                make_bound(top);
                step = VISIT;
                continue;
            }
            nodes.pop_back();
            if (nodes.empty()) {
                outcome = EXHAUSTED;
                break;
            }
            take_out(nodes.back());
        }
    }
    while (!nodes.empty()) {
        if (nodes.back().pushed) take_out(nodes.back());
        nodes.pop_back();
    }

    switch (outcome) {
    case LIMIT:
        if (tracing()) {
            trace("BB: Max number of nodes to explore reached.");
            trace("BB: Max depth reached: " + std::to_string(max_depth_seen));
        }
        return 2;
    case FOUND:
        if (tracing()) {
            std::ostringstream os;
            os << "BB: There exists an integer solution: ";
            for (std::size_t i = 1; i < saved_point.size(); ++i) os << "x" << i << "=" << saved_point[i] << " ";
            trace(os.str());
            trace("BB: Number of nodes explored: " + std::to_string(count));
        }
        return 1;
    default:
        break;
    }
    if (max_depth_seen != static_cast<std::size_t>(max_depth)) {
        if (tracing()) {
            trace("BB: The problem is infeasible.");
            trace("BB: Max depth reached: " + std::to_string(max_depth_seen));
            trace("BB: Number of nodes explored: " + std::to_string(count));
        }
        return 0;
    }
    if (tracing()) {
        trace("BB: Exploration of the tree till depth " + std::to_string(max_depth) + " completed without an outcome.");
        trace("BB: Number of nodes explored: " + std::to_string(count));
    }
    return 2;
}
