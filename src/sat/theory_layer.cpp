// The theory layer's side of the search: the points where theory solvers
// join the Boolean search.
//
// - Set-up of a solve: the distribution of the solver mode makes the theory
//   solvers and gives them their atoms; an atom needing a theory that no
//   solver owns is refused; statistics, trigger flags and the instance
//   report follow.
// - Every decision opens a backtrack point in every solver, every cancelled
//   level closes one; each solver's hand-over mark is saved and restored
//   with it, so a solver is only ever handed the literals of the trail that
//   it has not seen.
// - At each propagation fixpoint the solvers that received new literals are
//   asked for approximate consistency and, when consistent, for implied
//   literals with explanations; once every variable is assigned every solver
//   is asked for complete consistency. A complete check that cannot decide
//   blocks the assignment by a kept clause over the solver's literals and
//   marks the Solver incomplete: from then on a search without model proves
//   nothing.
// - Conflict sets and implications become clauses added at whatever level
//   the search stands, backtracking as far as the clause requires.
// - After a satisfying assignment the leaves of the theory atoms are valued
//   by the solvers owning them (the theory model); the solve ends by
//   destroying the solvers.
// - The system's two distributions, layered and Nelson-Oppen, which make the
//   equality and math solvers from the clusters of the atoms.
#include <sys/resource.h>

#include <utility>

#include "sat/sat_sort.h"
#include "sat/solver.h"
#include "terms/terms.h"
#include "theory/clusters.h"
#include "theory/eq_adapter.h"
#include "theory/math_adapter.h"
#include "util/msg.h"

namespace {

const char *const SOLVER_MODULE = "../../SAT_SOLVER/Solver";

// User CPU time of the process in milliseconds.
std::int64_t user_ms() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<std::int64_t>(ru.ru_utime.tv_sec) * 1000 + ru.ru_utime.tv_usec / 1000;
}

// Adds the user CPU time spent in `call` to `*total` when the output level
// asks for times; else just runs it.
template <class Call>
auto timed(std::int64_t *total, Call call) -> decltype(call()) {
    if (output_level <= 2 || total == nullptr) return call();
    std::int64_t start = user_ms();
    auto result = call();
    *total += user_ms() - start;
    return result;
}

template <class Call>
void timed_void(std::int64_t *total, Call call) {
    timed(total, [&call] {
        call();
        return 0;
    });
}

}  // namespace

// The fresh solvers the system can make, by kind: the maker every Solver
// starts with.
ts_solver *tl_new_theory_solver_of_kind(tb_bank *bank, const char *kind, int ms_flags) {
    if (kind == ts_solver_names[TS_EQ_SOLVER]) return ts_new_eq_solver(bank);
    if (kind == ts_solver_names[TS_MATH_SOLVER]) return ts_new_math_solver(bank, ms_flags);
    return nullptr;
}

// ---- Registration -------------------------------------------------------------

void Solver::set_theory_distribution(int solver_mode, TheoryDistribution distribution) {
    if (solver_mode != 0 && solver_mode != 1)
        msg_internal(SOLVER_MODULE, 2845, "Unknown solver mode %d", solver_mode);
    distributions_[solver_mode] = std::move(distribution);
}

ts_solver *Solver::make_theory_solver(const char *kind) {
    if (!theory_solver_maker_) return nullptr;
    return theory_solver_maker_(bank_, kind, ms_flags_);
}

void Solver::tl_reset_atom_tables() {
    int n = num_vars();
    atom_owner_.clear();
    atom_owner_.grow_to(n, 0xff);  // every entry -1
    to_eq_flags_.clear();
    to_eq_flags_.grow_to(n);
}

int Solver::tl_add_theory_solver(ts_solver *ts) {
    // A solver made inside a decision level would miss that level's
    // backtrack point and be popped below its first one.
    if (decision_level() != 0)
        msg_error(QN_EXIT_INTERNAL, "A theory solver can only be added at decision level 0 (now %d)",
                  decision_level());
    theory_solvers_.push(ts);
    marks_.push(HandOverMark{SatVec<int>(), 0});
    return theory_solvers_.size - 1;
}

// ---- Set-up and tear-down of a solve ------------------------------------------------

void Solver::tl_start_solve() {
    if (solver_mode_ != 0 && solver_mode_ != 1)
        msg_internal(SOLVER_MODULE, 2845, "Unknown solver mode %d", solver_mode_);
    // Solvers left in place by a Boolean-only solve belong to that solve.
    tl_destroy_solvers();
    eq_solver_index_ = -1;
    shared_math_index_ = -1;
    tl_reset_atom_tables();
    if (distributions_[solver_mode_]) distributions_[solver_mode_](*this, multiple_math_solvers_);
    // Variables made by the distribution without a reset stay unowned.
    atom_owner_.grow_to(num_vars(), 0xff);
    to_eq_flags_.grow_to(num_vars());

    // Every atom that is not propositional needs a solver to check it; a
    // verdict over atoms nobody checks would not be established.
    if (!bool_only_) {
        for (int v = 0; v < num_vars(); ++v) {
            tb_term *t = tb_term_at(bank_, v + 1);
            if (t == nullptr || tb_is_propositional(bank_, t) || atom_owner_[v] >= 0) continue;
            msg_begin_fatal();
            std::fputs("No theory solver is available for the atom ", msg_err);
            tb_print_term(msg_err, bank_->sig, t);
            std::fputs("\n", msg_err);
            msg_error(QN_EXIT_INPUT, "Theory atoms are not supported");
        }
    }
    tl_init_statistics();
    compute_trigger_flags(triggering_);
}

void Solver::tl_init_statistics() {
    ts_stats_.clear();
    for (ts_solver *ts : theory_solvers_) {
        TheoryStats st{};
        st.name = ts_name(ts);
        ts_stats_.push(st);
    }
}

void Solver::compute_trigger_flags(bool triggering) {
    int n = num_vars();
    trigger_flags_.clear();
    trigger_flags_.grow_to(2 * n);
    ivec *counters = ivec_new(2 * n + 1, 1024);
    for (Constr *c : constrs_)
        if (!c->is_satisfied(*this)) c->count_occurrences(*this, counters);
    print_instance_report(counters);
    if (triggering) {
        for (int v = 0; v < n; ++v) {
            if (assigns_[v] != TV_UNDEF) continue;
            tb_term *t = tb_term_at(bank_, v + 1);
            if (t == nullptr || tb_is_propositional(bank_, t)) continue;
            for (Literal p : {lit_make(v, false), lit_make(v, true)})
                if (ivec_get(counters, p) == 0) trigger_flags_[p] = 1;
        }
    }
    ivec_free(counters);
}

void Solver::print_instance_report(ivec *counters) {
    if (output_level <= 1) return;
    // Per class (0 Boolean atoms, 1 theory atoms): atoms, fixed, irrelevant,
    // only positive, only negative.
    unsigned count[2][5] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (int v = 0; v < num_vars(); ++v) {
        tb_term *t = tb_term_at(bank_, v + 1);
        int cls = t != nullptr && !tb_is_propositional(bank_, t) ? 1 : 0;
        ++count[cls][0];
        const char *trace = nullptr;
        if (assigns_[v] != TV_UNDEF) {
            ++count[cls][1];
            if (output_level > 3) {
                std::fputs("  Atom ", msg_out);
                print_atom(msg_out, v);
                std::fprintf(msg_out, " is fixed to be %s\n", assigns_[v] == TV_TRUE ? "true" : "false");
            }
            continue;
        }
        bool pos = ivec_get(counters, lit_make(v, false)) != 0;
        bool neg = ivec_get(counters, lit_make(v, true)) != 0;
        if (!pos && !neg) {
            ++count[cls][2];
            trace = "in either phase\n";
        } else if (!neg) {
            ++count[cls][3];
            trace = "negatively\n";
        } else if (!pos) {
            ++count[cls][4];
            trace = "positively\n";
        }
        if (trace != nullptr && output_level > 3) {
            std::fputs("  Atom ", msg_out);
            print_atom(msg_out, v);
            std::fputs(" does not occur ", msg_out);
            std::fputs(trace, msg_out);
        }
    }
    std::fprintf(msg_out,
                 "(Simplified) instance has %u boolean atoms (%u fixed, %d irrelevant, %d positive and %d "
                 "negative)\n",
                 count[0][0], count[0][1], static_cast<int>(count[0][2]), static_cast<int>(count[0][3]),
                 static_cast<int>(count[0][4]));
    std::fprintf(msg_out,
                 "(Simplified) instance has %u theory atoms (%u fixed, %u irrelevant, %u positive and %u "
                 "negative)\n",
                 count[1][0], count[1][1], count[1][2], count[1][3], count[1][4]);
    msg_flush(msg_out);
}

void Solver::tl_end_solve() {
    if (!bool_only_) tl_destroy_solvers();
    eq_solver_index_ = -1;
    shared_math_index_ = -1;
}

void Solver::tl_destroy_solvers() {
    for (int i = validation_solvers_.size - 1; i >= 0; --i)
        if (validation_solvers_[i] != nullptr) ts_destroy(validation_solvers_[i]);
    validation_solvers_.clear();
    for (int i = theory_solvers_.size - 1; i >= 0; --i) {
        marks_[i].saved.release();
        marks_[i].mark = 0;
        ts_destroy(theory_solvers_[i]);
    }
    theory_solvers_.clear();
    marks_.clear();
}

// ---- Backtrack points ----------------------------------------------------------------

void Solver::tl_push_backtrack_points() {
    for (int i = 0; i < theory_solvers_.size; ++i) {
        ts_solver *ts = theory_solvers_[i];
        if (output_level > 3)
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): push backtrack point\n", i, ts_name(ts));
        ts_push_backtrack_point(ts);
        marks_[i].saved.push(marks_[i].mark);
    }
}

void Solver::tl_pop_backtrack_points() {
    for (int i = theory_solvers_.size - 1; i >= 0; --i) {
        ts_solver *ts = theory_solvers_[i];
        if (output_level > 3)
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): pop backtrack point\n", i, ts_name(ts));
        timed(i < ts_stats_.size ? &ts_stats_[i].other_time : nullptr,
              [ts] { return ts_pop_backtrack_point(ts); });
        HandOverMark &m = marks_[i];
        m.mark = m.saved.last();
        m.saved.pop();
    }
}

// ---- Literals ----------------------------------------------------------------------

Literal Solver::tl_literal(int i, solver_literal a) {
    if (a == 0 || a < -num_vars() || a > num_vars())
        msg_error(QN_EXIT_INTERNAL, "Theory solver #%d (%s) reported literal %d, which names no atom (%d atoms)",
                  i, ts_name(theory_solvers_[i]), a, num_vars());
    return solver_to_literal(a);
}

void Solver::tl_print_literal_set(FILE *out, const vec *literals) {
    std::fputs("{", out);
    for (int k = 0; k < literals->count; ++k) {
        if (k > 0) std::fputs(",", out);
        solver_literal a = ts_literal_at(literals, k);
        int v = (a < 0 ? -a : a) - 1;
        if (a < 0) std::fputs("!", out);
        print_atom(out, v);
        std::fprintf(out, "@%d", v >= 0 && v < num_vars() ? level_[v] : -1);
    }
    std::fputs("}", out);
}

bool Solver::tl_handed(int i, Literal p, bool triggering) const {
    int x = lit_var(p);
    if (i == eq_solver_index_ ? to_eq_flags_[x] == 0 : atom_owner_[x] != i) return false;
    if (triggering && trigger_flags_[p]) return false;
    if (triggering2_ && reason_[x] != nullptr && reason_[x]->is_theory()) return false;
    return true;
}

void Solver::tl_handed_literals(int i, vec *out) {
    // The marks only move over the trail and come back with the levels, so
    // a solver holds exactly the literals of the trail up to its mark that
    // pass the filter of the hand-over.
    for (int k = 0; k < marks_[i].mark && k < trail_.size; ++k)
        if (tl_handed(i, trail_[k], triggering_)) ts_literal_push(out, literal_to_solver(trail_[k]));
}

int Solver::tl_hand_over(int i, bool triggering) {
    ts_literal_set *set = literal_set_;
    set->count = 0;
    HandOverMark &m = marks_[i];
    for (int k = m.mark; k < trail_.size; ++k) {
        Literal p = trail_[k];
        if (tl_handed(i, p, triggering)) ts_literal_push(set, literal_to_solver(p));
    }
    if (set->count > 0) {
        ts_solver *ts = theory_solvers_[i];
        if (output_level > 3) {
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): assigning literal set ", i, ts_name(ts));
            tl_print_literal_set(msg_out, set);
            std::fputs("\n", msg_out);
        }
        timed_void(&ts_stats_[i].other_time, [ts, set] { ts_assign(ts, set); });
    }
    m.mark = trail_.size;
    return set->count;
}

// ---- Consistency steps ------------------------------------------------------------

truth_value Solver::tl_approximate_step(std::int64_t &run_conflicts) {
    if (output_level > 3) std::fputs("TL: Starting to call theory solvers\n", msg_out);
    if (output_level > 7) {
        print_model_view(msg_out);
        print_trail_view(msg_out);
    }
    bool added = false;
    for (int i = 0; i < theory_solvers_.size; ++i) {
        if (tl_hand_over(i, triggering_) == 0) continue;
        ts_solver *ts = theory_solvers_[i];
        TheoryStats &st = ts_stats_[i];
        ++st.approx_calls;
        int consistent = bool_only_ ? 1 : timed(&st.approx_time, [this, ts] {
            return IsConsistentApprox(ts, conflict_list_);
        });
        if (!consistent) {
            if (output_level > 3)
                std::fprintf(msg_out, "TL: Theory solver #%d (%s): IsConsistentApprox returned false\n", i,
                             ts_name(ts));
            if (!tl_learn_conflict_sets(i, conflict_list_, run_conflicts, false)) return TV_FALSE;
            added = true;
            break;
        }
        if (output_level > 3)
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): IsConsistentApprox returned true\n", i,
                         ts_name(ts));
        if (forward_reasoning_) {
            tl_forward_reasoning(i);
            if (tl_clauses_.count > 0) {
                if (!tl_add_theory_clauses(tl_clauses_, keep_theory_conflicts_, true)) return TV_FALSE;
                added = true;
                break;
            }
        }
    }
    if (output_level > 3) std::fputs("TL: End of calling theory solvers\n", msg_out);
    return added && num_waiting() > 0 ? TV_TRUE : TV_UNDEF;
}

void Solver::tl_forward_reasoning(int i) {
    ts_solver *ts = theory_solvers_[i];
    TheoryStats &st = ts_stats_[i];
    tl_clauses_.count = 0;
    solver_literal lit = 0;
    while (ts_next_implication(ts, &lit)) {
        ts_explain(ts, lit, explanation_);
        Literal p = tl_literal(i, lit);
        if (output_level > 3) {
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): implication ", i, ts_name(ts));
            tl_print_literal_set(msg_out, explanation_);
            std::fputs(" -> ", msg_out);
            print_literal(msg_out, p);
            std::fputs("\n", msg_out);
        }
        if (value(p) == TV_TRUE) continue;
        SatVec<Literal> &clause = tl_clauses_.next();
        clause.push(p);
        for (int k = 0; k < explanation_->count; ++k)
            clause.push(lit_neg(tl_literal(i, ts_literal_at(explanation_, k))));
        ++st.implications;
        if (st.max_implication_size < clause.size) st.max_implication_size = clause.size;
        st.total_implication_size += clause.size;
    }
}

truth_value Solver::tl_complete_step(std::int64_t &run_conflicts) {
    for (int i = 0; i < theory_solvers_.size; ++i) {
        tl_hand_over(i, triggering_);
        ts_solver *ts = theory_solvers_[i];
        TheoryStats &st = ts_stats_[i];
        ++st.complete_calls;
        int consistent = bool_only_ ? 1 : timed(&st.complete_time, [this, ts] {
            return IsConsistentComplete(ts, conflict_list_);
        });
        if (consistent == 0) {
            if (output_level > 3)
                std::fprintf(msg_out, "TL: Theory solver #%d (%s): IsConsistentComplete returned false\n", i,
                             ts_name(ts));
            return tl_learn_conflict_sets(i, conflict_list_, run_conflicts, false) ? TV_UNDEF : TV_FALSE;
        }
        if (consistent != 1) {
            // Undecided: the assignment is neither refuted nor established.
            // It is blocked like a conflict over every literal the solver
            // holds, by a clause kept for good (so the search never asks the
            // same again), and the search goes on with other assignments;
            // from now on the end of the search no longer proves
            // unsatisfiability.
            if (output_level > 3)
                std::fprintf(msg_out, "TL: Theory solver #%d (%s): IsConsistentComplete could not decide\n", i,
                             ts_name(ts));
            incomplete_ = true;
            ts_conflict_list_clear(conflict_list_);
            ts_conflict_set *set = vec_new();
            tl_handed_literals(i, set);
            vec_push(conflict_list_, set);
            return tl_learn_conflict_sets(i, conflict_list_, run_conflicts, true) ? TV_UNDEF : TV_FALSE;
        }
        if (output_level > 3)
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): IsConsistentComplete returned true\n", i,
                         ts_name(ts));
    }
    return TV_TRUE;
}

// ---- Conflict sets and theory clauses ------------------------------------------------

bool Solver::tl_learn_conflict_sets(int i, ts_conflict_list *list, std::int64_t &run_conflicts, bool undecided) {
    ts_solver *ts = theory_solvers_[i];
    // An inconsistent answer without a conflict set would be asked again and
    // again with nothing learnt.
    if (list->count == 0)
        msg_error(QN_EXIT_INTERNAL, "Theory solver #%d (%s) found an inconsistency but gave no conflict set", i,
                  ts_name(ts));
    TheoryStats &st = ts_stats_[i];
    tl_clauses_.count = 0;
    // Last set first; each leaves the list as it is released, so the list is
    // empty for the next check.
    while (list->count > 0) {
        auto *set = static_cast<ts_conflict_set *>(vec_pop(list));
        if (output_level > 3) {
            std::fprintf(msg_out, "TL: Theory solver #%d (%s): conflict set of size %d ", i, ts_name(ts),
                         set->count);
            tl_print_literal_set(msg_out, set);
            std::fputs("\n", msg_out);
        }
        if (!undecided && validate_theory_conflicts_) tl_validate_conflict_set(i, set);
        SatVec<Literal> &clause = tl_clauses_.next();
        for (int k = 0; k < set->count; ++k) {
            Literal p = tl_literal(i, ts_literal_at(set, k));
            // A literal that is not true would leave the clause satisfied, and
            // the same check would answer the same again without end.
            if (value(p) != TV_TRUE)
                msg_error(QN_EXIT_INTERNAL,
                          "Theory solver #%d (%s) gave a conflict set with literal %d, which is not true", i,
                          ts_name(ts), ts_literal_at(set, k));
            clause.push(lit_neg(p));
        }
        vec_free(set);
        ++st.conflicts;
        if (st.max_conflict_size < clause.size) st.max_conflict_size = clause.size;
        st.total_conflict_size += clause.size;
        ++conflicts_;
        ++run_conflicts;
    }
    return tl_add_theory_clauses(tl_clauses_, keep_theory_conflicts_ || undecided, true);
}

bool Solver::tl_add_theory_clauses(ClauseList &list, bool permanent, bool bump) {
    bool ok = true;
    for (int k = list.count - 1; k >= 0 && ok; --k) ok = tl_add_theory_clause(list.items[k], permanent, bump);
    list.count = 0;
    if (!ok) return false;
    if (var_decay_ >= 0) var_inc_ *= var_decay_;
    cla_inc_ *= cla_decay_;
    return true;
}

void Solver::tl_jump(int t) {
    if (decision_level() > t) clear_queue();
    backtrack_to(t);
}

bool Solver::tl_add_theory_clause(const SatVec<Literal> &lits, bool permanent, bool bump) {
    if (output_level > 3) {
        std::fputs("TL: adding clause ", msg_out);
        print_literal_vector(msg_out, lits);
        std::fputs("\n", msg_out);
    }
    SatVec<Literal> &c = tl_clause_scratch_;
    c.clear();
    for (Literal p : lits) c.push(p);
    sort_unique_literals(c);
    for (int i = 1; i < c.size; ++i)
        if (c[i] == lit_neg(c[i - 1])) return true;
    // An empty clause: the theory is inconsistent whatever the assignment.
    if (c.size == 0) return false;
    if (c.size == 1) {
        tl_jump(root_level_);
        return enqueue_literal(c[0], nullptr);
    }

    // Watch choice: a true literal in front; else unassigned literals in the
    // two watched places; else the two false literals of highest level, the
    // highest first.
    for (int i = 0; i < c.size; ++i) {
        Literal p = c[i];
        truth_value v = value(p);
        bool front = false, second = false;
        if (v == TV_TRUE) {
            front = true;
        } else if (v == TV_UNDEF) {
            if (value(c[0]) == TV_FALSE)
                front = true;
            else if (value(c[1]) == TV_FALSE)
                second = true;
        } else {
            int lv = level_[lit_var(p)];
            if (value(c[0]) == TV_FALSE && level_[lit_var(c[0])] < lv)
                front = true;
            else if (value(c[1]) == TV_FALSE && level_[lit_var(c[1])] < lv)
                second = true;
        }
        if (front) {
            c[i] = c[1];
            c[1] = c[0];
            c[0] = p;
        } else if (second) {
            c[i] = c[1];
            c[1] = p;
        }
    }

    Clause *cl = Clause::make(*this, c.data, c.size, true, true);
    bump_clause(cl);
    if (bump)
        for (int i = 0; i < cl->size(); ++i) bump_variable(lit_var((*cl)[i]));
    watch_clause(cl);
    if (permanent)
        theory_clauses_.push(cl);
    else
        learnts_.push(cl);

    Literal l0 = (*cl)[0], l1 = (*cl)[1];
    truth_value v0 = value(l0), v1 = value(l1);
    int lv0 = level_[lit_var(l0)], lv1 = level_[lit_var(l1)];
    int target = lv1 > root_level_ ? lv1 : root_level_;
    if (v0 == TV_TRUE) {
        if (v1 == TV_FALSE && lv0 > lv1) {
            tl_jump(target);
            enqueue_literal(l0, cl);
        }
        return true;
    }
    if (v0 == TV_UNDEF) {
        if (v1 == TV_UNDEF) return true;
        tl_jump(target);
        enqueue_literal(l0, cl);
        return true;
    }
    // Every literal is false.
    if (lv0 <= root_level_) return false;
    if (lv0 != lv1) {
        tl_jump(target);
        enqueue_literal(l0, cl);
    } else {
        // No literal is implied below the shared level: undo that level and
        // let the search take it up again.
        clear_queue();
        backtrack_to(lv0 - 1);
    }
    return true;
}

void Solver::tl_validate_conflict_set(int i, ts_conflict_set *set) {
    validation_solvers_.grow_to(theory_solvers_.size);
    ts_solver *&vs = validation_solvers_[i];
    if (vs == nullptr) {
        const char *kind = ts_name(theory_solvers_[i]);
        vs = make_theory_solver(kind);
        if (vs == nullptr) msg_internal(SOLVER_MODULE, 139, "Unknown theory solver %s", kind);
    }
    TheoryStats &st = ts_stats_[i];
    ts_push_backtrack_point(vs);
    if (set->count > 0) timed_void(&st.other_time, [vs, set] { ts_assign(vs, set); });
    ts_conflict_list *tmp = vec_new();
    int consistent = 0;
    if (!bool_only_) consistent = timed(&st.complete_time, [vs, tmp] { return IsConsistentComplete(vs, tmp); });
    // Only an established answer disproves the set; an undecided one
    // (2) neither confirms nor refutes it.
    if (consistent == 1) {
        msg_begin_fatal();
        std::fprintf(msg_err, "TL: Theory solver #%d (%s): The following assumed conflict set is consistent: ", i,
                     ts_name(theory_solvers_[i]));
        tl_print_literal_set(msg_err, set);
        std::fputs("\n", msg_err);
        msg_error(QN_EXIT_INTERNAL, "Conflict set validation failed");
    }
    timed(&st.other_time, [vs] { return ts_pop_backtrack_point(vs); });
    ts_conflict_list_clear(tmp);
    vec_free(tmp);
}

// ---- The theory model ------------------------------------------------------------------

void Solver::tl_model_walk(tb_term *atom, ts_solver *ts, SatVec<std::uint8_t> &marks) {
    // Depth first, arguments in order, each term once: the order in which
    // the leaves are valued is that of a recursive walk.
    SatVec<tb_term *> &stack = tl_stack_;
    stack.clear();
    stack.push(atom);
    while (!stack.empty()) {
        tb_term *t = stack.last();
        stack.pop();
        marks.grow_to(t->id + 1);
        if (marks[t->id]) continue;
        marks[t->id] = 1;
        if (t->arity > 0) {
            for (int k = t->arity - 1; k >= 0; --k) stack.push(t->args[k]);
        } else if (tb_is_bool_var(bank_, t)) {
            msg_internal(SOLVER_MODULE, 2771, "Should not happen");
        } else if (tb_is_var(bank_, t)) {
            ts_value value = ts_get_value(ts, t);
            theory_model_.grow_to(t->id + 1);
            theory_model_[t->id] = value;
            tl_valued_.push(t);
            tl_valued_values_.push(value);
        }
    }
}

// Before the equality solver values its leaves: a leaf of its atoms that
// no other owner valued must take the value that another owner gave a
// member of its class (in the Nelson-Oppen mode, for instance, x = y with
// only y shared), and a class without such a member a number that no other
// class and no numeral has. The equality solver numbers its classes with
// the values given so far for that.
void Solver::tl_number_eq_classes() {
    if (eq_solver_index_ < 0 || eq_solver_index_ >= theory_solvers_.size) return;
    ts_solver *eq = theory_solvers_[eq_solver_index_];
    if (!ts_is_eq_solver(eq)) return;
    ts_eq_number_classes_given(eq, tl_valued_.size, tl_valued_.data, tl_valued_values_.data);
}

void Solver::tl_theory_model() {
    theory_model_.clear();
    SatVec<std::uint8_t> &marks = tl_marks_;
    marks.clear();
    marks.grow_to(bank_->count + 1);
    tl_valued_.clear();
    tl_valued_values_.clear();
    // The first pass values the leaves of atoms owned by solvers other than
    // the equality solver; the second those of the equality solver's atoms,
    // so a leaf shared with another owner keeps that owner's value.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) tl_number_eq_classes();
        for (int v = 0; v < num_vars(); ++v) {
            tb_term *t = tb_term_at(bank_, v + 1);
            if (t == nullptr || tb_is_true(bank_, t) || tb_is_false(bank_, t)) continue;
            if (tb_is_bool_var(bank_, t)) {
                if (pass == 1) continue;
                theory_model_.grow_to(t->id + 1);
                ts_value &value = theory_model_[t->id];
                value.kind = TS_VALUE_BOOLEAN;
                value.payload.boolean = assigns_[v] == TV_TRUE ? 1 : 0;
                continue;
            }
            // The literal that was kept back is not part of any theory state.
            if (triggering_ && trigger_flags_[lit_make(v, assigns_[v] == TV_FALSE)]) continue;
            int owner = atom_owner_.size > v ? atom_owner_[v] : -1;
            if (owner < 0) continue;
            if ((owner == eq_solver_index_) != (pass == 1)) continue;
            tl_model_walk(t, theory_solvers_[owner], marks);
        }
    }
}

// ---- Distributions of the theory atoms ----------------------------------------------------

namespace {

// The terms of atoms 1 .. number of variables (bare variables without a
// term are left out).
vec *collect_atoms(Solver &s) {
    vec *atoms = vec_new();
    for (int v = 0; v < s.num_vars(); ++v) {
        tb_term *t = tb_term_at(s.bank(), v + 1);
        if (t != nullptr) vec_push(atoms, t);
    }
    return atoms;
}

void print_term_line(Solver &s, const char *prefix, tb_term *t) {
    std::fputs(prefix, msg_out);
    tb_print_term(msg_out, s.bank()->sig, t);
    std::fputs("\n", msg_out);
}

// Gives the arithmetic atoms that the equality layering chooses to the
// equality solver too: their number, or -1 under layering 1 (none). A
// layering outside 1 to 4 is an internal error reported as from `line`.
int layer_to_eq(Solver &s, vec *atoms, int line) {
    int layering = s.eq_layering();
    if (layering < 1 || layering > 4)
        msg_internal(SOLVER_MODULE, line, "unknown EQ layering option %d", layering);
    if (layering == 1) return -1;
    int given = 0;
    for (int k = 0; k < atoms->count; ++k) {
        auto *a = static_cast<tb_term *>(atoms->items[k]);
        if (!tl_layering_gives_to_eq(s.bank(), a, layering)) continue;
        s.tl_set_to_eq(a->index - 1);
        ++given;
        if (output_level > 3) print_term_line(s, "Giving to EQ solver: ", a);
    }
    return given;
}

// A new equality solver as the solver's equality solver.
void add_eq_solver(Solver &s) {
    int i = s.tl_add_theory_solver(ts_new_eq_solver(s.bank()));
    s.set_eq_solver_index(i);
}

// The owner of an arithmetic cluster: a new math solver, or the shared one
// (made the first time).
int math_owner(Solver &s, bool multiple_math_solvers) {
    if (!multiple_math_solvers && s.shared_math_solver_index() >= 0) return s.shared_math_solver_index();
    int i = s.tl_add_theory_solver(ts_new_math_solver(s.bank(), s.ms_flags()));
    if (!multiple_math_solvers) s.set_shared_math_solver_index(i);
    return i;
}

void set_owner(Solver &s, vec *atoms, int owner) {
    for (int k = 0; k < atoms->count; ++k)
        s.tl_set_atom_owner(static_cast<tb_term *>(atoms->items[k])->index - 1, owner);
}

}  // namespace

void tl_layered_distribution(Solver &s, bool multiple_math_solvers) {
    s.tl_reset_atom_tables();
    vec *atoms = collect_atoms(s);
    vec *clusters = tl_build_clusters(s.bank(), atoms);
    vec_free(atoms);
    auto cluster = [clusters](int k) { return static_cast<tl_cluster *>(clusters->items[k]); };
    int n = clusters->count;

    if (output_level > 1) {
        std::fprintf(msg_out, "The problem has %d theory clusters\n", n);
        msg_flush(msg_out);
    }
    if (output_level == 3) {
        for (int k = n - 1, no = 0; k >= 0; --k, ++no)
            std::fprintf(msg_out, "Cluster %d: %s, %d atoms\n", no, tl_cluster_type_names[cluster(k)->type],
                         cluster(k)->atoms->count);
    } else if (output_level > 3) {
        for (int k = n - 1, no = 0; k >= 0; --k, ++no) {
            std::fprintf(msg_out, "Cluster %d: %s\n", no, tl_cluster_type_names[cluster(k)->type]);
            for (int j = 0; j < cluster(k)->atoms->count; ++j)
                print_term_line(s, "  ", static_cast<tb_term *>(cluster(k)->atoms->items[j]));
        }
    }
    msg_flush(msg_out);

    bool need_eq = false;
    for (int k = n - 1; k >= 0; --k) {
        tl_cluster *c = cluster(k);
        if (c->type == TL_PURE_EQ_TYPE || c->type == TL_EUF_TYPE) {
            for (int j = 0; j < c->atoms->count; ++j)
                s.tl_set_to_eq(static_cast<tb_term *>(c->atoms->items[j])->index - 1);
            need_eq = true;
        } else if (c->type == TL_LINEAR_TYPE || c->type == TL_NONLINEAR_TYPE) {
            // Layering 2 to 4 needs the equality solver even when it chose
            // no atom.
            if (layer_to_eq(s, c->atoms, 2073) >= 0) need_eq = true;
        }
    }
    if (need_eq) add_eq_solver(s);

    for (int k = n - 1; k >= 0; --k) {
        tl_cluster *c = cluster(k);
        int owner;
        if (c->type == TL_PURE_EQ_TYPE || c->type == TL_EUF_TYPE)
            owner = s.eq_solver_index();
        else if (c->type == TL_LINEAR_TYPE || c->type == TL_NONLINEAR_TYPE)
            owner = math_owner(s, multiple_math_solvers);
        else
            msg_internal(SOLVER_MODULE, 2131, "unknown theory cluster type %d", c->type);
        set_owner(s, c->atoms, owner);
    }
    for (int k = 0; k < n; ++k) tl_cluster_free(cluster(k));
    vec_free(clusters);
}

void tl_no_distribution(Solver &s, bool multiple_math_solvers) {
    tb_bank *bank = s.bank();
    vec *atoms = collect_atoms(s);
    vec *clusters = tl_build_no_clusters(bank, atoms);
    vec_free(atoms);
    auto cluster = [clusters](int k) { return static_cast<tl_no_cluster *>(clusters->items[k]); };
    int n = clusters->count;

    // Interface equalities: one per pair of interface variables, a new
    // Boolean variable unless the equality already is an atom. Variables of
    // different types are never equal and get none (their equality would
    // not even be a term).
    unsigned long added = 0;
    for (int k = n - 1; k >= 0; --k) {
        tl_no_cluster *c = cluster(k);
        vec *vars = c->interface_variables;
        for (int a = 0; a < vars->count; ++a) {
            for (int b = a + 1; b < vars->count; ++b) {
                auto *x = static_cast<tb_term *>(vars->items[a]);
                auto *y = static_cast<tb_term *>(vars->items[b]);
                if (sig_term_type(bank->sig, x) != sig_term_type(bank->sig, y)) continue;
                tb_term *e = tb_mk_eq(bank, x, y);
                if (!tb_is_eq(bank, e)) continue;
                if (e->index == 0) {
                    tb_set_flags(e, TB_ATOM);
                    int v = s.new_variable();
                    tb_set_index(bank, e, v + 1);
                    s.set_activity_unordered(v, 0.0);
                    ++added;
                }
                vec_push(c->interface_equalities, e);
            }
        }
    }

    if (output_level > 1) {
        std::fprintf(msg_out, "NO theory dispatcher added %lu interface equalities\n", added);
        msg_flush(msg_out);
        std::fprintf(msg_out, "The problem has %d theory clusters\n", n);
        msg_flush(msg_out);
    }
    if (output_level == 3) {
        for (int k = n - 1, no = 0; k >= 0; --k, ++no)
            std::fprintf(msg_out, "Cluster %d: %d atoms\n", no, cluster(k)->atoms->count);
    } else if (output_level > 3) {
        for (int k = n - 1, no = 0; k >= 0; --k, ++no) {
            tl_no_cluster *c = cluster(k);
            std::fprintf(msg_out, "Cluster %d:\n", no);
            const std::pair<const char *, vec *> lists[] = {{"atoms", c->atoms},
                                                            {"EUF atoms", c->euf_atoms},
                                                            {"math atoms", c->math_atoms},
                                                            {"interface variables", c->interface_variables},
                                                            {"interface equalities", c->interface_equalities}};
            for (const auto &l : lists) {
                std::fprintf(msg_out, " %u %s\n", static_cast<unsigned>(l.second->count), l.first);
                for (int j = 0; j < l.second->count; ++j)
                    print_term_line(s, "  ", static_cast<tb_term *>(l.second->items[j]));
            }
        }
    }
    msg_flush(msg_out);

    s.tl_reset_atom_tables();
    bool need_eq = false;
    for (int k = n - 1; k >= 0; --k) {
        tl_no_cluster *c = cluster(k);
        for (vec *list : {c->euf_atoms, c->interface_equalities}) {
            for (int j = 0; j < list->count; ++j) {
                auto *a = static_cast<tb_term *>(list->items[j]);
                s.tl_set_to_eq(a->index - 1);
                if (output_level > 3) print_term_line(s, "Giving to EQ solver: ", a);
                need_eq = true;
            }
        }
        if (layer_to_eq(s, c->math_atoms, 2434) > 0) need_eq = true;
    }
    if (need_eq) add_eq_solver(s);

    for (int k = n - 1; k >= 0; --k) {
        tl_no_cluster *c = cluster(k);
        if (c->math_atoms->count == 0) continue;
        int owner = math_owner(s, multiple_math_solvers);
        set_owner(s, c->math_atoms, owner);
        set_owner(s, c->interface_equalities, owner);
    }
    for (int k = 0; k < n; ++k) tl_no_cluster_free(cluster(k));
    vec_free(clusters);

    // The atoms left are the equational ones: the equality solver's.
    for (int v = 0; v < s.num_vars(); ++v) {
        tb_term *t = tb_term_at(bank, v + 1);
        if (t == nullptr || tb_is_bool_var(bank, t) || tb_is_true(bank, t) || tb_is_false(bank, t)) continue;
        if (s.atom_owner(v) < 0) s.tl_set_atom_owner(v, s.eq_solver_index());
    }
    s.order_rebuild();
}
