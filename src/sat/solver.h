// Solver: the conflict-driven Boolean solver.
//
// Variables, the assignment with its trail and decision levels, unit
// propagation through watch lists, first-unique-implication-point conflict
// analysis and learnt clauses; the search loop with geometric restarts,
// activity-based learnt-clause reduction and simplification at the root; the
// reports (DIMACS dump, statistics, activity table, model and trail views).
// The Solver owns the run's term bank (and its signature), every constraint
// of its three lists and all its tables.
//
// The theory layer joins the search at fixed points (backtrack points at
// decisions and cancelled levels, the approximate step at each propagation
// fixpoint, the complete step once every variable is assigned, the theory
// model after a satisfying assignment, the set-up and tear-down of a solve);
// those steps are the tl_ members, in theory_layer.cpp.
//
// Theory solvers exist only during a solve. At its start the distribution
// installed for the solver mode (set_theory_distribution; at first the
// system's own, tl_layered_distribution and tl_no_distribution) creates them and
// registers them (tl_add_theory_solver), and records which solver owns each
// atom (tl_set_atom_owner) and which atoms the equality solver also receives
// (tl_set_to_eq). An atom that is not propositional and has no owner
// afterwards is refused with an input error, unless the Boolean-only option
// takes every theory check as consistent. The solvers are destroyed at the
// end of the solve (left in place under Boolean-only until the next solve or
// the Solver's end). Fresh solvers of a given kind, for the validation of
// conflict sets, come from the installed maker (set_theory_solver_maker).
//
// Traces go to msg_out when output_level is above the level named with each
// one; nothing here is fatal except the internal checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "sat/clause.h"
#include "sat/literal.h"
#include "sat/options.h"
#include "sat/order.h"
#include "sat/sat_vec.h"
#include "theory/ts_solver.h"
#include "util/solver_values.h"
#include "util/msg.h"

struct tb_bank;
struct tb_term;

// Per-theory-solver statistics, one record per theory solver counted at the
// start of a solve. Times are milliseconds of user CPU time.
struct TheoryStats {
    const char *name;
    std::int64_t approx_time, complete_time, other_time;
    std::int64_t approx_calls, complete_calls;
    std::int64_t conflicts, max_conflict_size, total_conflict_size;
    std::int64_t implications, max_implication_size, total_implication_size;
};

class Solver {
public:
    // A solver with no variables over a new bank and signature of predefined
    // symbols; the options are copied. `array_order` selects the reference
    // array representation of the activity order (tests compare it with the
    // default heap).
    explicit Solver(const solver_options &options, bool array_order = false);
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;

    // ---- Variables and clauses --------------------------------------------

    tb_bank *bank() { return bank_; }
    int num_vars() const { return assigns_.size; }
    // A new variable v (the current number of variables): two empty watch
    // lists, an empty undo list, no reason, undefined, level -1, activity
    // 1.0, appended to the activity order. Returns v.
    int new_variable();
    // clause_new of a problem clause; a built clause joins the problem
    // constraints. False when the clause is false under the current
    // assignment.
    bool add_problem_clause(const SatVec<Literal> &lits);
    int num_problem_constraints() const { return constrs_.size; }
    int num_learnts() const { return learnts_.size; }
    // Literals waiting in the propagation queue.
    int num_waiting() const { return queue_.size - queue_head_; }

    // ---- Assignment ---------------------------------------------------------

    truth_value value_of_var(int v) const { return assigns_[v]; }
    truth_value value(Literal p) const { return lit_values_[p]; }
    int level_of(int v) const { return level_[v]; }
    Constr *reason_of(int v) const { return reason_[v]; }
    int decision_level() const { return trail_lim_.size; }
    int trail_size() const { return trail_.size; }
    Literal trail_at(int i) const { return trail_[i]; }
    int root_level() const { return root_level_; }
    // The constraints visited when p becomes true.
    const SatVec<Watch> &watches_of(Literal p) const { return watches_[p]; }
    const SatVec<Constr *> &problem_constraints() const { return constrs_; }
    const SatVec<Clause *> &learnts() const { return learnts_; }

    // If p already has a value, whether it is true. Else assigns p at the
    // current decision level with `reason` (none at level 0), appends it to
    // the trail and the propagation queue, and returns true.
    inline bool enqueue_literal(Literal p, Constr *reason);
    // Propagates the queue to a fixpoint; the conflicting constraint, or null.
    Constr *propagate_units();
    // Opens a decision level and enqueues p as its decision.
    bool assume_literal(Literal p);
    // Unassigns the last trail literal; constraints registered in its
    // variable's undo list are told (and leave the list).
    void unassign_last();
    // Registers c in the undo list of variable v.
    void register_undo(int v, Constr *c) {
        undos_[v].push(c);
        ++undo_registrations_;
    }
    // Undoes the top decision level.
    void cancel_level();
    // Cancels levels until the decision level is `level` (nothing when it is
    // already at or below it).
    void backtrack_to(int level);
    // First-UIP analysis of `conflict`: the learnt clause (asserting literal
    // first) and the backjump level. Unassigns the conflict level's trail
    // down to the implication point.
    void analyze_conflict(Constr *conflict, SatVec<Literal> &learnt, int &backjump);
    // Builds the learnt clause, enqueues its first literal and keeps it.
    void record_learnt(const SatVec<Literal> &lits);

    // ---- Search -------------------------------------------------------------

    // The decision procedure: true when satisfiable under the assumptions.
    bool solve_under_assumptions(const SatVec<Literal> &assumptions);
    // One search run with a conflict limit and a learnt-clause limit (-1:
    // none): TV_TRUE (model recorded), TV_FALSE (unsatisfiable under the
    // assumptions) or TV_UNDEF (restart).
    truth_value search_run(int conflict_limit, int learnt_limit);
    // Propagates at level 0 and deletes satisfied constraints, dropping false
    // literals from the others; false on a conflict.
    bool simplify_at_root();
    // Deletes the less active half of the learnt clauses (never a reason).
    void reduce_learnts();

    // ---- Activities -----------------------------------------------------------

    double activity(int v) const { return activity_[v]; }
    double var_inc() const { return var_inc_; }
    double cla_inc() const { return cla_inc_; }
    double var_decay() const { return var_decay_; }
    // activity += increment (rescaling above 1e100), then v moves forward in
    // the order. Nothing when the decay factor is negative.
    void bump_variable(int v);
    // activity(c) += clause increment; above 1e20 every learnt clause's
    // activity and the increment are multiplied by 1e-20.
    void bump_clause(Clause *c);
    // Adds 10^n times the variable increment to the activity of every
    // variable for which select(v) holds, rescaling whenever one exceeds
    // 1e100, then rebuilds the order.
    template <class Select>
    void boost_activities(int n, Select select);
    // Sets a variable's activity without reordering; the order is rebuilt by
    // the caller (order_rebuild) before the next decision.
    void set_activity_unordered(int v, double a);
    void order_rebuild() { order_.rebuild(); }
    ActivityOrder &order() { return order_; }

    // ---- Theory layer -------------------------------------------------------

    // Creates and registers the theory solvers of a solve and fills the atom
    // tables. Called at the start of every solve, at decision level 0, with
    // the atom tables reset (every atom unowned and unflagged).
    using TheoryDistribution = std::function<void(Solver &s, bool multiple_math_solvers)>;
    // A fresh theory solver of the kind `kind` (a ts_solver_names entry or
    // another solver's name, compared by address) over `bank`; null when the
    // kind is unknown. The caller owns the result.
    using TheorySolverMaker = std::function<ts_solver *(tb_bank *bank, const char *kind, int ms_flags)>;
    // Installs the distribution of solver mode 0 (layered) or 1
    // (Nelson-Oppen); none installed means no theory solver is made.
    void set_theory_distribution(int solver_mode, TheoryDistribution distribution);
    void set_theory_solver_maker(TheorySolverMaker maker) { theory_solver_maker_ = std::move(maker); }
    // A fresh solver from the installed maker (at first the system's own,
    // tl_new_theory_solver_of_kind); null when there is no maker or the kind
    // is unknown to it.
    ts_solver *make_theory_solver(const char *kind);

    // Sizes the atom tables to the variables, every atom without owner and
    // not given to the equality solver. Done before the distribution runs;
    // a distribution that adds variables calls it again before filling.
    void tl_reset_atom_tables();
    // Appends a theory solver (taking ownership) with a hand-over mark at the
    // start of the trail; returns its index. Only at decision level 0.
    int tl_add_theory_solver(ts_solver *ts);
    int num_theory_solvers() const { return theory_solvers_.size; }
    ts_solver *theory_solver(int i) const { return theory_solvers_[i]; }
    // The index of the theory solver owning variable v's atom, -1 for none.
    int atom_owner(int v) const { return atom_owner_[v]; }
    void tl_set_atom_owner(int v, int solver_index) { atom_owner_[v] = solver_index; }
    // Whether variable v's atom is handed to the equality solver.
    bool to_eq(int v) const { return to_eq_flags_[v] != 0; }
    void tl_set_to_eq(int v) { to_eq_flags_[v] = 1; }
    // The equality solver's index and the shared math solver's index, -1
    // when there is none; both reset to -1 at the end of every solve.
    int eq_solver_index() const { return eq_solver_index_; }
    void set_eq_solver_index(int i) { eq_solver_index_ = i; }
    int shared_math_solver_index() const { return shared_math_index_; }
    void set_shared_math_solver_index(int i) { shared_math_index_ = i; }
    // Per-literal flags of literals kept back from the theory solvers under
    // the triggering option (computed at the start of each solve).
    bool trigger_flag(Literal p) const { return trigger_flags_[p] != 0; }
    // The per-theory-solver statistics of the last solve.
    const SatVec<TheoryStats> &theory_stats() const { return ts_stats_; }
    // Set for good once a theory solver's complete check could not decide
    // (answer 2): the assignment was blocked by a clause that no theory
    // proves, so a search that ends without a satisfying assignment has not
    // shown unsatisfiability. A satisfying assignment that every solver
    // established is still one.
    bool incomplete() const { return incomplete_; }

    // Adds a clause derived from the theory, valid at any decision level:
    // sorted without repeats (a tautology adds nothing); learnt and theory
    // bits, activity the clause increment; with `bump` its variables are
    // bumped; kept for good with `permanent`, else among the learnt clauses.
    // The assignment follows the clause: a clause that forces a literal
    // backtracks to the level where it became unit and asserts it; one whose
    // two highest false literals share a level backtracks below that level.
    // False when the clause is false at the root level (or empty): the
    // problem is unsatisfiable under the assumptions. A one-literal clause
    // is asserted at the root level and not stored.
    bool tl_add_theory_clause(const SatVec<Literal> &lits, bool permanent, bool bump);
    const SatVec<Clause *> &theory_clauses() const { return theory_clauses_; }

    // The options the theory layer and the distribution read.
    int solver_mode() const { return solver_mode_; }
    bool multiple_math_solvers() const { return multiple_math_solvers_; }
    bool keep_theory_conflicts() const { return keep_theory_conflicts_; }
    bool validate_theory_conflicts() const { return validate_theory_conflicts_; }
    int ms_flags() const { return ms_flags_; }
    int eq_layering() const { return eq_layering_; }
    int bool_only() const { return bool_only_; }

    // ---- Models -----------------------------------------------------------------

    // The Boolean model of the last satisfying assignment (1 true), one entry
    // per variable; empty after an unsatisfiable run.
    const SatVec<std::uint8_t> &bool_model() const { return model_; }
    // The theory model: one value per term id (kind 0 where not written).
    const SatVec<ts_value> &theory_model() const { return theory_model_; }

    // ---- Reports ------------------------------------------------------------------

    void print_dimacs(FILE *out);
    void print_statistics(FILE *out, const char *prefix);
    void print_activity_table(FILE *out);
    void print_model_view(FILE *out);
    void print_trail_view(FILE *out);
    // "!" for a negated literal, then the atom in its readable form.
    void print_literal(FILE *out, Literal p);
    // "{" literals "," ... "}", each with "@level(" T/F/? ")".
    void print_literal_vector(FILE *out, const SatVec<Literal> &lits);

    // ---- Statistics -----------------------------------------------------------------

    std::int64_t starts() const { return starts_; }
    std::int64_t decisions() const { return decisions_; }
    std::int64_t conflicts() const { return conflicts_; }
    std::int64_t propagations() const { return propagations_; }
    double progress() const { return progress_; }

    // When set, every decision literal is appended to it (tests).
    SatVec<Literal> *decision_log = nullptr;

private:
    friend class Clause;
    friend bool clause_new(Solver &, const SatVec<Literal> &, bool, Clause **);

    void print_atom(FILE *out, int v);
    void trace_bind(Literal p);
    // Appends c to the watch lists of the negations of its literals at
    // positions 0 and 1 (in that order).
    void watch_clause(Clause *c) {
        watches_[lit_neg((*c)[0])].push(c->watch_entry((*c)[0]));
        watches_[lit_neg((*c)[1])].push(c->watch_entry((*c)[1]));
    }
    void rescale_clause_activities();
    void remove_constraint(Constr *c) { c->remove(*this, false); }
    void clear_queue() {
        queue_.clear();
        queue_head_ = 0;
    }
    double progress_estimate();
    bool all_assigned() const { return trail_.size == assigns_.size; }

    // ---- Theory layer (theory_layer.cpp) ----
    // Hand-over state of one theory solver: the trail position up to which
    // its literals have been handed over, and the mark saved at each open
    // backtrack point (one entry per decision level while it exists).
    struct HandOverMark {
        SatVec<int> saved;
        int mark;
    };
    // A reusable list of literal vectors: the clauses of one theory step.
    struct ClauseList {
        SatVec<SatVec<Literal>> items;  // items beyond `count` keep their blocks
        int count = 0;
        SatVec<Literal> &next() {
            if (count == items.size) items.push(SatVec<Literal>());
            SatVec<Literal> &c = items[count++];
            c.clear();
            return c;
        }
        void release() {
            for (SatVec<Literal> &c : items) c.release();
            items.release();
            count = 0;
        }
    };

    void tl_start_solve();
    void tl_init_statistics();
    void compute_trigger_flags(bool triggering);
    void print_instance_report(ivec *counters);
    void tl_push_backtrack_points();
    void tl_pop_backtrack_points();
    // Hands the solver its literals assigned since its mark; their number.
    int tl_hand_over(int i, bool triggering);
    // The approximate step at a propagation fixpoint: TV_UNDEF to go on with
    // the search step, TV_TRUE to propagate again (clauses were added and
    // literals wait), TV_FALSE when the search run must answer false.
    truth_value tl_approximate_step(std::int64_t &run_conflicts);
    // The implications of solver i as clauses in tl_clauses_.
    void tl_forward_reasoning(int i);
    // The complete step once every variable is assigned: TV_TRUE when every
    // theory solver is consistent, TV_UNDEF to propagate again, TV_FALSE for
    // unsatisfiable.
    truth_value tl_complete_step(std::int64_t &run_conflicts);
    // Turns the conflict sets of solver i into clauses. With `undecided` the
    // list holds the set blocking an assignment the solver could not decide:
    // not validated, and its clause always kept.
    bool tl_learn_conflict_sets(int i, ts_conflict_list *list, std::int64_t &run_conflicts, bool undecided);
    // Whether literal p passes the hand-over filter of solver i.
    bool tl_handed(int i, Literal p, bool triggering) const;
    // Appends to `out` every literal solver i currently holds, in trail order.
    void tl_handed_literals(int i, vec *out);
    bool tl_add_theory_clauses(ClauseList &list, bool permanent, bool bump);
    void tl_validate_conflict_set(int i, ts_conflict_set *set);
    // The internal literal of a solver literal that theory solver i reported.
    Literal tl_literal(int i, solver_literal a);
    // Backtracks to level t, dropping the waiting literals when that undoes
    // a level.
    void tl_jump(int t);
    void tl_print_literal_set(FILE *out, const vec *literals);
    void tl_theory_model();
    void tl_model_walk(tb_term *atom, ts_solver *ts, SatVec<std::uint8_t> &marks);
    void tl_number_eq_classes();
    void tl_end_solve();
    void tl_destroy_solvers();

    tb_bank *bank_;

    // Theory-layer tables.
    SatVec<ts_solver *> theory_solvers_;     // in index order
    SatVec<HandOverMark> marks_;             // per theory solver
    SatVec<int> atom_owner_;                 // per variable; -1 for none
    SatVec<std::uint8_t> to_eq_flags_;       // per variable
    int eq_solver_index_ = -1, shared_math_index_ = -1;
    bool incomplete_ = false;
    SatVec<std::uint8_t> trigger_flags_;     // per Literal
    SatVec<TheoryStats> ts_stats_;           // per theory solver of the current solve
    ts_conflict_list *conflict_list_;        // the three exchange vectors, reused
    ts_explanation *explanation_;
    ts_literal_set *literal_set_;
    SatVec<ts_solver *> validation_solvers_;  // per theory-solver index, null for none
    TheoryDistribution distributions_[2];
    TheorySolverMaker theory_solver_maker_;
    ClauseList tl_clauses_;
    SatVec<Literal> tl_clause_scratch_;
    SatVec<std::uint8_t> tl_marks_;          // per term id, the theory model's walk
    SatVec<tb_term *> tl_stack_;
    SatVec<tb_term *> tl_valued_;            // leaves the theory model valued, in order
    SatVec<ts_value> tl_valued_values_;

    // Options.
    int solver_mode_;
    bool multiple_math_solvers_, early_pruning_, forward_reasoning_;
    bool triggering_, triggering2_, keep_theory_conflicts_, validate_theory_conflicts_;
    int ms_flags_;
    bool restarts_;
    int eq_layering_;
    bool static_learning_, diff_trans_static_learning_;
    int bool_only_;

    // Constraint lists.
    SatVec<Constr *> constrs_;          // problem constraints
    SatVec<Clause *> theory_clauses_;   // kept theory clauses (never deleted)
    SatVec<Clause *> learnts_;          // deletable learnt clauses

    double cla_inc_ = 1.0, cla_decay_ = 1.0;
    SatVec<double> activity_;
    double var_inc_ = 1.0, var_decay_ = 1.0;
    ActivityOrder order_;

    // Per Literal: the clauses to visit when that literal becomes true.
    SatVec<SatVec<Watch>> watches_;
    SatVec<SatVec<Constr *>> undos_;    // per variable
    std::int64_t undo_registrations_ = 0;  // entries in all undo lists
    SatVec<Literal> queue_;             // propagation queue, from queue_head_
    int queue_head_ = 0;
    SatVec<truth_value> assigns_;       // per variable
    SatVec<truth_value> lit_values_;    // per Literal: the value of that literal (assigns_ signed)
    SatVec<Literal> trail_;
    SatVec<int> trail_lim_;             // trail size when each open level began
    SatVec<Constr *> reason_;           // per variable; null for decisions and level 0
    SatVec<int> level_;                 // per variable; -1 when unassigned
    int root_level_ = 0;

    std::int64_t starts_ = 0, decisions_ = 0, conflicts_ = 0, propagations_ = 0;
    double progress_ = 0.0;

    SatVec<std::uint8_t> model_;
    SatVec<ts_value> theory_model_;

    // Skipping simplification at the root when nothing changed there: the
    // trail size and the count of clauses made at the last full pass.
    int simp_trail_ = -1;
    std::int64_t simp_made_ = -1;
    std::int64_t clauses_made_ = 0;

    // Scratch of the conflict analysis; `seen_` is all clear between calls.
    SatVec<std::uint8_t> seen_;
    SatVec<int> seen_vars_;
    SatVec<Literal> reason_scratch_;
    SatVec<Literal> learnt_scratch_;
    SatVec<Literal> copy_scratch_;
};

// The system's maker of fresh theory solvers: an equality solver for the
// "EQ Solver" kind, a math solver with `ms_flags` for the "Math Solver" kind;
// null for any other kind.
ts_solver *tl_new_theory_solver_of_kind(tb_bank *bank, const char *kind, int ms_flags);

// The distributions every Solver starts with (theory_layer.cpp).
//
// Layered (solver mode 0): the atoms are classified and grouped into
// clusters (theory/clusters.h). The equality solver, made first (index 0)
// when an equational cluster exists or the equality layering is 2 to 4, owns
// the equational cluster and also receives the arithmetic atoms the layering
// chooses; each arithmetic cluster is owned by a math solver of its own, or
// by one shared math solver when `multiple_math_solvers` is false. Prints
// "The problem has %d theory clusters" above output level 1 and the clusters
// from output level 3.
void tl_layered_distribution(Solver &s, bool multiple_math_solvers);
// Nelson-Oppen (solver mode 1, on purified formulas): the equational atoms
// and the atoms connected to them form one combined cluster whose EUF atoms
// go to the equality solver and whose arithmetic atoms go to a math solver;
// for every pair of same-typed variables shared by the two sides the
// equality x = y is added as a new Boolean variable (activity 0) owned by
// the math solver and also given to the equality solver. The other
// arithmetic atoms are clustered as in the layered mode, and the remaining
// equational atoms belong to the equality solver. Rebuilds the activity
// order.
void tl_no_distribution(Solver &s, bool multiple_math_solvers);

inline bool Solver::enqueue_literal(Literal p, Constr *reason) {
    truth_value v = value(p);
    if (v != TV_UNDEF) return v == TV_TRUE;
    if (output_level > 5) trace_bind(p);
    int x = lit_var(p);
    assigns_[x] = lit_sign(p) ? TV_FALSE : TV_TRUE;
    lit_values_[p] = TV_TRUE;
    lit_values_[lit_neg(p)] = TV_FALSE;
    int lv = trail_lim_.size;
    level_[x] = lv;
    reason_[x] = lv == 0 ? nullptr : reason;
    trail_.push(p);
    queue_.push(p);
    return true;
}

// Defined here, where the solver is complete, so that propagation inlines it.
inline bool Clause::propagate(Solver &s, Literal p) {
    Literal np = lit_neg(p);
    if (lits_[0] == np) {
        lits_[0] = lits_[1];
        lits_[1] = np;
    }
    if (s.value(lits_[0]) == TV_TRUE) {
        s.watches_[p].push(watch_entry(np));
        return true;
    }
    int n = size();
    for (int i = 2; i < n; ++i) {
        if (s.value(lits_[i]) != TV_FALSE) {
            lits_[1] = lits_[i];
            lits_[i] = np;
            s.watches_[lit_neg(lits_[1])].push(watch_entry(lits_[1]));
            return true;
        }
    }
    s.watches_[p].push(watch_entry(np));
    return s.enqueue_literal(lits_[0], this);
}

template <class Select>
void Solver::boost_activities(int n, Select select) {
    double factor = std::pow(10.0, n);
    order_.begin_unordered_changes();
    for (int v = 0; v < num_vars(); ++v) {
        if (!select(v)) continue;
        activity_[v] += factor * var_inc_;
        if (activity_[v] > 1e100) order_.rescale();
    }
    order_.rebuild();
}
