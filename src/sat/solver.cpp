/*
 * Runs the conflict-driven Boolean search on top of the tables the Solver owns.
 * solve_under_assumptions opens one decision level per assumption, runs static learning once, then
 * calls search_run repeatedly with growing conflict and learnt-clause limits until a run answers
 * true or false. Each run alternates propagate_units with conflict analysis, backjumping and
 * record_learnt, the theory-layer steps, root simplification, learnt reduction and decisions.
 * enqueue_literal is the only writer of a new assignment and unassign_last the only eraser, so
 * assigns_, lit_values_, level_, reason_ and trail_ stay in step with each other, and trail_lim_
 * marks where each open level begins.
 */
#include "sat/solver.h"

#include <climits>
#include <cmath>

#include "sat/sat_sort.h"
#include "sat/static_learning.h"
#include "terms/term_bank.h"
#include "terms/term_print.h"
#include "util/msg.h"

namespace {

// Passed to msg_internal together with a check number when a solution check fails.
const char *const SOLVER_MODULE = "../../SAT_SOLVER/Solver";

// The growing limits are doubles; a search run receives them truncated
// towards zero, clamped to the int range.
int clamp_limit(double x) {
    // Values at or beyond the int range saturate and the rest truncate: 337.5 gives 337, 1e12
    // gives INT_MAX.
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

// One letter for a truth value: T, F, or ? for undefined.
const char *value_letter(truth_value v) { return v == TV_TRUE ? "T" : v == TV_FALSE ? "F" : "?"; }

}  // namespace

Solver::Solver(const solver_options &o, bool array_order) {
    signature *sig = sig_new_predefined();
    bank_ = tb_bank_new(sig);
    solver_mode_ = o.solver_mode;
    multiple_math_solvers_ = o.multiple_math_solvers != 0;
    early_pruning_ = o.early_pruning != 0;
    forward_reasoning_ = o.forward_reasoning != 0;
    triggering_ = o.triggering != 0;
    triggering2_ = o.triggering2 != 0;
    keep_theory_conflicts_ = o.keep_theory_conflicts != 0;
    validate_theory_conflicts_ = o.validate_theory_conflicts != 0;
    ms_flags_ = o.ms_flags;
    restarts_ = o.restarts != 0;
    eq_layering_ = o.eq_layering;
    static_learning_ = o.static_learning != 0;
    diff_trans_static_learning_ = o.diff_trans_static_learning != 0;
    bool_only_ = o.bool_only;
    // The order keeps pointers to assigns_, activity_ and var_inc_, so it reads those tables as
    // they change instead of copies of them.
    order_.init(&assigns_, &activity_, &var_inc_, array_order);
    conflict_list_ = vec_new();
    explanation_ = vec_new();
    literal_set_ = vec_new();
    theory_solver_maker_ = tl_new_theory_solver_of_kind;
    // Index 0 is the distribution of solver mode 0 and index 1 that of mode 1; either can be
    // replaced later through set_theory_distribution.
    distributions_[0] = tl_layered_distribution;
    distributions_[1] = tl_no_distribution;
}

Solver::~Solver() {
    // Theory solvers may still read the bank while they are destroyed.
    tl_destroy_solvers();
    ts_conflict_list_clear(conflict_list_);
    vec_free(conflict_list_);
    vec_free(explanation_);
    vec_free(literal_set_);
    // Every constraint of the three lists is removed while the watch lists, undo lists and other
    // tables still exist; those tables are released only further down.
    for (Clause *c : learnts_) c->remove(*this, true);
    for (Clause *c : theory_clauses_) c->remove(*this, true);
    for (Constr *c : constrs_) c->remove(*this, true);
    // The signature is read from the bank before the bank is freed, because bank_ cannot be used
    // afterwards.
    signature *sig = bank_->sig;
    tb_bank_free(bank_);
    sig_free(sig);
    learnts_.release();
    theory_clauses_.release();
    constrs_.release();
    // Each inner list's block is released before the outer list, because releasing the outer list
    // frees only its array of records.
    for (SatVec<Watch> &w : watches_) w.release();
    watches_.release();
    for (SatVec<Constr *> &u : undos_) u.release();
    undos_.release();
    activity_.release();
    order_.release();
    queue_.release();
    assigns_.release();
    lit_values_.release();
    trail_.release();
    trail_lim_.release();
    reason_.release();
    level_.release();
    model_.release();
    theory_model_.release();
    trigger_flags_.release();
    ts_stats_.release();
    theory_solvers_.release();
    marks_.release();
    atom_owner_.release();
    to_eq_flags_.release();
    validation_solvers_.release();
    tl_clauses_.release();
    tl_clause_scratch_.release();
    tl_marks_.release();
    tl_stack_.release();
    seen_.release();
    seen_vars_.release();
    reason_scratch_.release();
    learnt_scratch_.release();
    copy_scratch_.release();
}

// ---- Variables and clauses --------------------------------------------------

int Solver::new_variable() {
    int v = assigns_.size;
    // watches_ and lit_values_ are indexed by Literal, so each variable adds two entries to them;
    // the other tables are per variable and add one.
    watches_.push(SatVec<Watch>());
    watches_.push(SatVec<Watch>());
    undos_.push(SatVec<Constr *>());
    reason_.push(nullptr);
    assigns_.push(TV_UNDEF);
    lit_values_.push(TV_UNDEF);
    lit_values_.push(TV_UNDEF);
    level_.push(-1);
    activity_.push(1.0);
    seen_.push(0);
    // activity_ already holds v's entry when the order is told about v.
    order_.add_variable(v);
    return v;
}

bool Solver::add_problem_clause(const SatVec<Literal> &lits) {
    Clause *c;
    // clause_new can succeed without building a clause, and only a built clause joins the problem
    // constraints.
    if (!clause_new(*this, lits, false, &c)) return false;
    if (c) constrs_.push(c);
    return true;
}

// ---- Assignment ---------------------------------------------------------------

void Solver::print_atom(FILE *out, int v) {
    // Variable v is shown as the bank's term with id v + 1; a variable without a term prints as x
    // followed by its number.
    tb_term *t = tb_term_at(bank_, v + 1);
    if (t)
        tb_print_term(out, bank_->sig, t);
    else
        std::fprintf(out, "x%d", v);
}

void Solver::print_literal(FILE *out, Literal p) {
    if (lit_sign(p)) std::fputs("!", out);
    print_atom(out, lit_var(p));
}

void Solver::print_literal_vector(FILE *out, const SatVec<Literal> &lits) {
    std::fputs("{", out);
    for (int i = 0; i < lits.size; ++i) {
        if (i > 0) std::fputs(",", out);
        print_literal(out, lits[i]);
        // Each literal is followed by its level and value, for example {!a@2(F),b@0(T)}.
        std::fprintf(out, "@%d(%s)", level_[lit_var(lits[i])], value_letter(value(lits[i])));
    }
    std::fputs("}", out);
}

void Solver::trace_bind(Literal p) {
    std::fputs("TL: bind ", msg_out);
    print_literal(msg_out, p);
    std::fputs("\n", msg_out);
}

Constr *Solver::propagate_units() {
    // enqueue_literal appends to queue_ while this loop runs, so literals implied during
    // propagation are processed in the same call.
    while (queue_head_ < queue_.size) {
        Literal p = queue_[queue_head_++];
        Literal np = lit_neg(p);
        ++propagations_;
        // The watch list is emptied and refilled in place: every clause
        // visited re-registers itself, and the only list it can re-enter
        // while this one is walked is this one, at a slot already read.
        SatVec<Watch> &ws = watches_[p];
        Watch *items = ws.data;
        int n = ws.size;
        ws.size = 0;
        const truth_value *vals = lit_values_.data;
        for (int i = 0; i < n; ++i) {
            Watch w = items[i];
            Clause *c = w.clause;
            bool ok;
            // Every clause visited stays in this list except a long clause
            // that finds a new watch; the ones that stay are written back in
            // place, in visiting order (the list's block is large enough).
            if (w.other != LIT_UNDEF) {
                // A two-literal clause keeps its watches. The visit leaves it
                // as {other, ~p}; when the other literal is already true that
                // order is not written: it matters only to a clause that
                // implies or conflicts, and the next visit that does either
                // writes it first.
                items[ws.size++] = w;
                if (vals[w.other] == TV_TRUE) continue;
                (*c)[0] = w.other;
                (*c)[1] = np;
                // A false result means the other literal is already false, so the clause is
                // falsified and becomes the conflict.
                ok = enqueue_literal(w.other, c);
            } else {
                // A longer clause: ~p goes to position 1; the clause stays
                // when position 0 is true, moves to the first literal from
                // position 2 on that is not false, or else implies position 0.
                Literal *lits = c->lits();
                // ~p is moved to position 1, leaving position 0 as the clause's other watched
                // literal.
                if (lits[0] == np) {
                    lits[0] = lits[1];
                    lits[1] = np;
                }
                Literal first = lits[0];
                int size = c->size();
                // A clause that simplification shrank to two literals is
                // watched as a two-literal clause from now on.
                Watch stay{c, size == 2 ? first : LIT_UNDEF};
                if (vals[first] == TV_TRUE) {
                    items[ws.size++] = stay;
                    continue;
                }
                int k = 2;
                while (k < size && vals[lits[k]] == TV_FALSE) ++k;
                if (k < size) {
                    Literal moved = lits[k];
                    lits[1] = moved;
                    lits[k] = np;
                    // The clause leaves this list, because it is not written back, and is filed
                    // under the negation of the literal it now watches.
                    watches_[lit_neg(moved)].push(w);
                    continue;
                }
                items[ws.size++] = stay;
                // Every literal from position 2 on is false, so position 0 is implied, or the
                // clause conflicts when position 0 is also false.
                ok = enqueue_literal(first, c);
            }
            if (!ok) {
                // On a conflict the entries not yet visited are copied back, so the list loses
                // none of its clauses; the remaining queue is dropped.
                for (int k = i + 1; k < n; ++k) items[ws.size++] = items[k];
                clear_queue();
                return c;
            }
        }
    }
    clear_queue();
    return nullptr;
}

bool Solver::assume_literal(Literal p) {
    // The trail size is recorded before p is enqueued, so p ends up at trail_[trail_lim_.last()]
    // and the decision level rises by one.
    trail_lim_.push(trail_.size);
    int lv = decision_level();
    if (output_level > 3) {
        std::fprintf(msg_out, "TL: assuming %d ", p);
        msg_flush(msg_out);
        print_literal(msg_out, p);
        std::fprintf(msg_out, "@%d\n", lv);
    }
    if (output_level > 5)
        std::fprintf(msg_out, "TL: %-*dassume(%sx%d)\n", 3 * lv + 3, lv, lit_sign(p) ? "~" : "",
                     lit_var(p));
    // The theory solvers' backtrack points are opened for the new level before its decision is
    // assigned.
    tl_push_backtrack_points();
    // False when p is already false; the new level then exists, but it is empty.
    return enqueue_literal(p, nullptr);
}

void Solver::unassign_last() {
    Literal p = trail_.last();
    int x = lit_var(p);
    if (output_level > 5) {
        std::fputs("TL: unbind ", msg_out);
        print_literal(msg_out, p);
        std::fputs("\n", msg_out);
    }
    assigns_[x] = TV_UNDEF;
    lit_values_[p] = TV_UNDEF;
    lit_values_[lit_neg(p)] = TV_UNDEF;
    reason_[x] = nullptr;
    level_[x] = -1;
    order_.on_unassign(x);
    trail_.pop();
    // With no registration anywhere, the undo lists are all empty and the scan is skipped.
    if (undo_registrations_ == 0) return;
    SatVec<Constr *> &undo = undos_[x];
    while (undo.size > 0) {
        // Constraints are told in reverse order of registration, and each entry leaves the count
        // as it leaves the list.
        undo.last()->undo(*this, p);
        undo.pop();
        --undo_registrations_;
    }
}

void Solver::cancel_level() {
    int start = trail_lim_.last();
    int lv = decision_level();
    // A level can be empty when its decision literal was already assigned, so only a level that
    // has a decision is traced.
    if (trail_.size > start) {
        Literal d = trail_[start];
        if (output_level > 3) {
            std::fputs("TL: Canceling ", msg_out);
            print_literal(msg_out, d);
            std::fprintf(msg_out, "@%d\n", lv);
        }
        if (output_level > 5)
            std::fprintf(msg_out, "TL: %-*dcancel(%sx%d)\n", 3 * lv + 3, lv, lit_sign(d) ? "~" : "",
                         lit_var(d));
    }
    // The level's literals are unassigned from the end of the trail, the reverse of the order in
    // which they were assigned.
    for (int k = trail_.size - start; k > 0; --k) unassign_last();
    trail_lim_.pop();
    // The theory solvers' backtrack points are popped only once the trail has been cut back to
    // where the level began.
    tl_pop_backtrack_points();
}

void Solver::backtrack_to(int level) {
    if (level < decision_level() && output_level > 2)
        std::fprintf(msg_out, "TL: Canceling from level %d to level %d\n", decision_level(), level);
    while (decision_level() > level) cancel_level();
}

void Solver::analyze_conflict(Constr *conflict, SatVec<Literal> &learnt, int &backjump) {
    // open counts the variables of the current level that have been seen but not yet resolved
    // through their reason.
    int open = 0;
    learnt.clear();
    learnt.push(LIT_UNDEF);  // position 0: the asserting literal, set at the end
    backjump = 0;
    // While p is LIT_UNDEF, the first reason_literals call takes the literals of the conflict
    // itself; later calls take the reason for p.
    Literal p = LIT_UNDEF;
    Constr *c = conflict;
    int current = decision_level();
    do {
        reason_scratch_.clear();
        c->reason_literals(*this, p, reason_scratch_);
        for (Literal q : reason_scratch_) {
            int v = lit_var(q);
            if (seen_[v]) continue;
            seen_[v] = 1;
            seen_vars_.push(v);
            int lv = level_[v];
            if (lv == current) {
                // For example, two current-level variables and one variable at level 1 give open =
                // 2, backjump = 1, and one literal added to the learnt clause.
                ++open;
            } else if (lv > 0) {
                learnt.push(lit_neg(q));
                if (lv > backjump) backjump = lv;
            }
        }
        do {
            p = trail_.last();
            c = reason_[lit_var(p)];
            unassign_last();
        } while (!seen_[lit_var(p)]);
        --open;
    } while (open > 0);
    // When open reaches 0, p is the last current-level variable left, the implication point, and
    // its negation asserts the learnt clause.
    learnt[0] = lit_neg(p);
    // Only the variables listed in seen_vars_ are cleared, which restores the rule that seen_ is
    // all clear between calls.
    for (int v : seen_vars_) seen_[v] = 0;
    seen_vars_.clear();
    if (output_level > 5) {
        std::fprintf(msg_out, "TL: %-*dLearnt {", 3 * current + 3, current);
        for (Literal l : learnt) std::fprintf(msg_out, " %sx%d", lit_sign(l) ? "~" : "", lit_var(l));
        std::fprintf(msg_out, " } at level %d\n", backjump);
    }
}

void Solver::record_learnt(const SatVec<Literal> &lits) {
    Clause *c;
    // It is called after the backjump, when every literal but the first is false and the first is
    // unassigned.
    clause_new(*this, lits, true, &c);
    // The built clause becomes the reason; when no clause is built the literal is enqueued without
    // one.
    enqueue_literal(lits[0], c);
    if (c) learnts_.push(c);
}

// ---- Activities -------------------------------------------------------------------

void Solver::bump_variable(int v) {
    // A negative decay factor turns variable bumping off.
    if (var_decay_ < 0) return;
    order_.bump(v);
}

void Solver::rescale_clause_activities() {
    // Multiplying all learnt activities and the increment by the same factor keeps their order and
    // their ratios.
    for (Clause *c : learnts_) c->set_activity(static_cast<float>(c->activity() * 1e-20));
    cla_inc_ *= 1e-20;
}

void Solver::bump_clause(Clause *c) {
    c->set_activity(static_cast<float>(c->activity() + cla_inc_));
    if (c->activity() > 1e20) rescale_clause_activities();
}

void Solver::set_activity_unordered(int v, double a) {
    order_.begin_unordered_changes();
    activity_[v] = a;
}

// ---- Search -------------------------------------------------------------------------

bool Solver::solve_under_assumptions(const SatVec<Literal> &assumptions) {
    double conflict_limit = 100.0;
    // For example, 300 problem constraints give a learnt limit of 100, then 110 and 121 on later
    // runs, while the conflict limit goes 100, 150, 225.
    double learnt_limit = static_cast<double>(constrs_.size / 3);

    tl_start_solve();
    for (Literal a : assumptions) {
        // The flags of each assumption and of its negation are cleared after tl_start_solve has
        // computed them, so no assumption is kept back from the theory solvers.
        trigger_flags_[a] = 0;
        trigger_flags_[lit_neg(a)] = 0;
    }

    truth_value status = TV_UNDEF;
    for (Literal a : assumptions) {
        // Each assumption opens its own level, and one that is already false or that causes a
        // conflict ends the solve with false.
        if (!assume_literal(a) || propagate_units() != nullptr) {
            clear_queue();
            status = TV_FALSE;
            break;
        }
    }
    if (status == TV_UNDEF) {
        // The search never backtracks below the assumptions' levels.
        root_level_ = decision_level();
        // Clauses from the meaning of the atoms, once, before the first run;
        // one false at the root ends the solve as a failed assumption does.
        if ((static_learning_ && !sl_learn(*this)) ||
            (diff_trans_static_learning_ && !sl_learn_differences(*this))) {
            clear_queue();
            status = TV_FALSE;
        }
        while (status == TV_UNDEF) {
            if (restarts_) {
                int nc = clamp_limit(conflict_limit);
                int nl = clamp_limit(learnt_limit);
                if (output_level > 1) {
                    std::fprintf(msg_out, "Solving -- conflicts=%d   learnts=%d   progress=%.4f %%\n", nc,
                                 nl, progress_ * 100.0);
                    msg_flush(msg_out);
                }
                status = search_run(nc, nl);
            } else {
                if (output_level > 1) {
                    std::fputs("Solving -- no restarts   unlimited learnts %\n", msg_out);
                    msg_flush(msg_out);
                }
                // Limits of -1 let one run go until it answers true or false.
                status = search_run(-1, -1);
            }
            // The limits grow after every run, including the last one, whose result already ends
            // the loop.
            conflict_limit *= 1.5;
            learnt_limit *= 1.1;
        }
    }
    // Every way out of a solve releases what the solve set up.
    backtrack_to(0);
    tl_end_solve();
    return status == TV_TRUE;
}

double Solver::progress_estimate() {
    int n = num_vars();
    // A variable assigned at level 0 adds 1 and one at level k adds (1/n)^k. For n = 4 with two
    // variables at level 0 and one at level 1, the estimate is (1 + 1 + 0.25) / 4 = 0.5625.
    double f = 1.0 / n;
    double progress = 0.0;
    for (int v = 0; v < n; ++v)
        if (assigns_[v] != TV_UNDEF) progress += std::pow(f, level_[v]);
    return progress / n;
}

truth_value Solver::search_run(int conflict_limit, int learnt_limit) {
    ++starts_;
    // The increments are multiplied by these factors after each conflict, so bumps from earlier
    // conflicts count for less than recent ones.
    var_decay_ = 1 / 0.95;
    cla_decay_ = 1 / 0.999;
    // The model is cleared at the start, so a run that does not find a model leaves it empty.
    model_.clear();
    std::int64_t run_conflicts = 0;

    for (;;) {
        Constr *conflict = propagate_units();
        if (conflict != nullptr) {
            int lv = decision_level();
            if (output_level > 3) std::fprintf(msg_out, "TL: %-*d**BOOLEAN CONFLICT**\n", 3 * lv + 3, lv);
            ++conflicts_;
            ++run_conflicts;
            // A conflict at the assumptions' level cannot be backjumped over: the problem is
            // unsatisfiable under the assumptions.
            if (lv == root_level_) return TV_FALSE;
            int backjump;
            analyze_conflict(conflict, learnt_scratch_, backjump);
            if (output_level > 3) {
                std::fputs("TL: Boolean conflict clause ", msg_out);
                print_literal_vector(msg_out, learnt_scratch_);
                std::fputs("\n", msg_out);
            }
            // The backjump never goes below the root level, so the assumptions stay assigned.
            backtrack_to(backjump > root_level_ ? backjump : root_level_);
            record_learnt(learnt_scratch_);
            if (var_decay_ >= 0) var_inc_ *= var_decay_;
            cla_inc_ *= cla_decay_;
            continue;
        }

        if (early_pruning_) {
            // TV_TRUE here means clauses were added and literals wait in the queue, so the loop
            // propagates again before deciding.
            truth_value t = tl_approximate_step(run_conflicts);
            if (t == TV_FALSE) return TV_FALSE;
            if (t == TV_TRUE) continue;
        }

        // Decision level 0 occurs only in a solve without assumptions; the result is not used
        // here.
        if (decision_level() == 0) simplify_at_root();

        // Learnt clauses minus trail size are compared with the limit: 120 learnts with 30
        // assigned literals reach a limit of 90.
        if (learnt_limit >= 0 &&
            static_cast<std::int64_t>(learnts_.size) - trail_.size >= learnt_limit)
            reduce_learnts();

        if (all_assigned()) {
            // With every variable assigned, the complete theory step decides the run; TV_UNDEF
            // means clauses were added and propagation must run again.
            truth_value t = tl_complete_step(run_conflicts);
            if (t == TV_FALSE) return TV_FALSE;
            if (t == TV_UNDEF) continue;
            // Internal checks: every variable must be assigned and every problem constraint
            // satisfied.
            for (int v = 0; v < num_vars(); ++v)
                if (assigns_[v] == TV_UNDEF) msg_internal(SOLVER_MODULE, 1611, "Solution validation failed");
            for (Constr *c : constrs_)
                if (!c->is_satisfied(*this)) msg_internal(SOLVER_MODULE, 1616, "Solution validation failed");
            if (!bool_only_) {
                model_.clear();
                for (int v = 0; v < num_vars(); ++v) model_.push(assigns_[v] == TV_TRUE ? 1 : 0);
                tl_theory_model();
                if (output_level > 3) {
                    print_model_view(msg_out);
                    print_trail_view(msg_out);
                }
            }
            // The model is recorded before the backtrack to the root level erases the assignment.
            backtrack_to(root_level_);
            return TV_TRUE;
        }

        if (conflict_limit >= 0 && run_conflicts >= conflict_limit) {
            if (output_level > 1) std::fprintf(msg_out, "TL: restarting after %d conflicts\n", conflict_limit);
            if (output_level > 7) {
                std::fputs("AC DEBUG: Activity table for Variables\n", msg_out);
                for (int v = 0; v < num_vars(); ++v)
                    if (activity_[v] > 0)
                        std::fprintf(msg_out, "AC DEBUG: Variable # %i has activity %lf\n", v, activity_[v]);
            }
            // The estimate is taken before the backtrack, because it reads the levels of the
            // assigned variables.
            progress_ = progress_estimate();
            clear_queue();
            backtrack_to(root_level_);
            return TV_UNDEF;
        }

        ++decisions_;
        int v = order_.next_decision();
        if (v == VAR_UNDEF) msg_error(QN_EXIT_INTERNAL, "Boolean search: no variable left to decide");
        // A variable with zero activity is tried negated first, and any other variable positive.
        Literal p = lit_make(v, activity_[v] == 0.0);
        if (decision_log) decision_log->push(p);
        // The chosen variable is unassigned, so the decision cannot fail.
        assume_literal(p);
    }
}

// Drops the constraints of one list whose simplify says they are satisfied,
// keeping the order of the others.
template <class C>
static void simplify_list(Solver &s, SatVec<C *> &list) {
    // Kept constraints are compacted to the front in their original order, and the tail is cut off
    // afterwards.
    int j = 0;
    for (int i = 0; i < list.size; ++i) {
        C *c = list[i];
        if (c->simplify(s))
            c->remove(s, false);
        else
            list[j++] = c;
    }
    list.shrink_to(j);
}

bool Solver::simplify_at_root() {
    // Propagation runs first so that the level-0 trail is complete before constraints are tested
    // against it.
    if (propagate_units() != nullptr) return false;
    // A pass changes nothing unless the root assignment grew or a clause was
    // made since the last one (the trail at level 0 only ever grows).
    if (trail_.size == simp_trail_ && clauses_made_ == simp_made_) return true;
    simplify_list(*this, constrs_);
    simplify_list(*this, learnts_);
    simplify_list(*this, theory_clauses_);
    simp_trail_ = trail_.size;
    simp_made_ = clauses_made_;
    return true;
}

void Solver::reduce_learnts() {
    int n = learnts_.size;
    if (n == 0) return;
    // For example, n = 10 and an increment of 5 give a limit of 0.5: clauses 0 to 4 are dropped
    // unless they are reasons, and clauses 5 to 9 are dropped when their activity is below 0.5 and
    // they are not reasons.
    double limit = cla_inc_ / n;
    // The deterministic sort orders ascending by activity, so the first half holds the least
    // active clauses.
    sat_sort(learnts_.data, n, [](Clause *a, Clause *b) { return a->activity() < b->activity(); });
    int i = 0, j = 0;
    for (; i < n / 2; ++i) {
        Clause *c = learnts_[i];
        if (clause_is_reason(*this, c))
            learnts_[j++] = c;
        else
            c->remove(*this, false);
    }
    for (; i < n; ++i) {
        Clause *c = learnts_[i];
        if (clause_is_reason(*this, c) || !(c->activity() < limit))
            learnts_[j++] = c;
        else
            c->remove(*this, false);
    }
    learnts_.shrink_to(j);
}

// ---- Reports ---------------------------------------------------------------------

void Solver::print_dimacs(FILE *out) {
    std::fputs("c Generated by MiniSat\n", out);
    // Literals still waiting in the queue are written as unit clauses and counted in the header
    // along with the problem constraints.
    std::fprintf(out, "p cnf %d %d\n", num_vars(), num_waiting() + constrs_.size);
    for (int i = queue_head_; i < queue_.size; ++i) {
        Literal p = queue_[i];
        // Variables are written 1-based, with a leading minus for a negated literal.
        std::fprintf(out, lit_sign(p) ? "-%d 0\n" : "%d 0\n", lit_var(p) + 1);
    }
    for (Constr *c : constrs_) {
        Clause *cl = static_cast<Clause *>(c);
        for (int i = 0; i < cl->size(); ++i) {
            Literal p = (*cl)[i];
            std::fprintf(out, lit_sign(p) ? "-%d " : "%d ", lit_var(p) + 1);
        }
        std::fputs("0\n", out);
    }
    msg_flush(out);
}

void Solver::print_statistics(FILE *out, const char *prefix) {
    std::fprintf(out, "%sStarts:                    %lld\n", prefix, static_cast<long long>(starts_));
    std::fprintf(out, "%sDecisions:                 %lld\n", prefix, static_cast<long long>(decisions_));
    std::fprintf(out, "%sAll conflicts:             %lld\n", prefix, static_cast<long long>(conflicts_));
    for (int i = 0; i < ts_stats_.size; ++i) {
        const TheoryStats &t = ts_stats_[i];
        std::fprintf(out, "%sTS #%d (%s) calls (a+c):          %lld (%lld+%lld)\n", prefix, i, t.name,
                     static_cast<long long>(t.approx_calls + t.complete_calls),
                     static_cast<long long>(t.approx_calls), static_cast<long long>(t.complete_calls));
        // Times are kept in milliseconds and printed in seconds.
        if (output_level > 2)
            std::fprintf(out, "%sTS #%d (%s) time (a+c+o):         %.3f s (%.3f s + %.3f s + %.3f s)\n",
                         prefix, i, t.name,
                         static_cast<double>(t.approx_time + t.complete_time + t.other_time) / 1000.0,
                         static_cast<double>(t.approx_time) / 1000.0,
                         static_cast<double>(t.complete_time) / 1000.0,
                         static_cast<double>(t.other_time) / 1000.0);
        std::fprintf(out, "%sTS #%d (%s) conflicts:            %lld\n", prefix, i, t.name,
                     static_cast<long long>(t.conflicts));
        std::fprintf(out, "%sTS #%d (%s) max conflict size:    %lld\n", prefix, i, t.name,
                     static_cast<long long>(t.max_conflict_size));
        // The average is 0 when there were no conflicts, which avoids a division by zero.
        long double avg_conflict =
            t.conflicts ? static_cast<long double>(t.total_conflict_size) / t.conflicts : 0.0L;
        std::fprintf(out, "%sTS #%d (%s) avg conflict size:    %.2Lg\n", prefix, i, t.name, avg_conflict);
        std::fprintf(out, "%sTS #%d (%s) implications:         %lld\n", prefix, i, t.name,
                     static_cast<long long>(t.implications));
        std::fprintf(out, "%sTS #%d (%s) max implication size: %lld\n", prefix, i, t.name,
                     static_cast<long long>(t.max_implication_size));
        long double avg_implication =
            t.implications ? static_cast<long double>(t.total_implication_size) / t.implications : 0.0L;
        std::fprintf(out, "%sTS #%d (%s) avg implication size: %.2Lg\n", prefix, i, t.name,
                     avg_implication);
    }
}

void Solver::print_activity_table(FILE *out) {
    std::fputs("AC: Activity table for Variables\n", out);
    for (int v = 0; v < num_vars(); ++v) {
        std::fputs("AC: Atom ", out);
        print_atom(out, v);
        std::fprintf(out, " has activity %lf\n", activity_[v]);
    }
}

void Solver::print_model_view(FILE *out) {
    std::fputs("Model (extended view):\n", out);
    for (int v = 0; v < num_vars(); ++v)
        std::fprintf(out, "\t@@Model[%3d] %4d: %s\n", level_[v], v + 1, value_letter(assigns_[v]));
    std::fputs("\n", out);
}

void Solver::print_trail_view(FILE *out) {
    std::fputs("Trail (extended view):\n", out);
    for (int i = 0; i < trail_.size; ++i) {
        Literal p = trail_[i];
        int v = lit_var(p);
        // Each line gives the trail position, level, 1-based variable, a ! for a negated literal,
        // and then the atom.
        std::fprintf(out, "\t@@Trail[%3d:%3d] %5d %s", i, level_[v], v + 1, lit_sign(p) ? "!" : " ");
        print_atom(out, v);
        std::fputs("\n", out);
    }
    std::fputs("\n", out);
}
