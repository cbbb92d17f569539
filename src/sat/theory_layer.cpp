// The theory layer's side of the search: the points where theory solvers
// join the Boolean search (set-up of a solve, backtrack points, the
// approximate step at each propagation fixpoint, the complete step once every
// variable is assigned, the theory model, the tear-down).
//
// The search runs without theory solvers: the set of solvers at each of
// these points is empty, so both consistency steps find the assignment
// consistent, no backtrack point is kept, and the theory model holds the
// values of the Boolean variables. An atom that would need a theory solver
// is refused when the solve starts, unless the Boolean-only option asks for
// theory checks to be taken as consistent; a verdict is never given over
// atoms nobody checked.
#include "sat/solver.h"
#include "terms/terms.h"
#include "util/msg.h"

// The set-up of a solve: the solver mode is checked, atoms are given to
// theory solvers (here: refused, see above), the per-solver statistics start
// afresh and the trigger flags are cleared.
void Solver::tl_start_solve() {
    if (solver_mode_ != 0 && solver_mode_ != 1)
        msg_internal("../../SAT_SOLVER/Solver", 2845, "Unknown solver mode %d", solver_mode_);
    if (!bool_only_) {
        for (int v = 0; v < num_vars(); ++v) {
            tb_term *t = tb_term_at(bank_, v + 1);
            if (t == nullptr || tb_is_propositional(bank_, t)) continue;
            std::fflush(msg_out);
            std::fputs("No theory solver is available for the atom ", msg_err);
            tb_print_term(msg_err, bank_->sig, t);
            std::fputs("\n", msg_err);
            msg_error(QN_EXIT_INPUT, "Theory atoms are not supported");
        }
    }
    ts_stats_.clear();
    trigger_flags_.clear();
    trigger_flags_.grow_to(2 * num_vars());
}

// At a decision every theory solver, in index order, opens a backtrack point
// and saves its hand-over mark; there is no solver to do so.
void Solver::tl_push_backtrack_points() {}

// When a level is cancelled every theory solver, from the last to the first,
// returns to its backtrack point and mark; there is no solver to do so.
void Solver::tl_pop_backtrack_points() {}

// The approximate step: each theory solver that was handed new literals is
// asked for approximate consistency (and for implied literals); with no
// solver only the traces remain and the search goes on.
truth_value Solver::tl_approximate_step() {
    if (output_level > 3) std::fputs("TL: Starting to call theory solvers\n", msg_out);
    if (output_level > 7) {
        print_model_view(msg_out);
        print_trail_view(msg_out);
    }
    if (output_level > 3) std::fputs("TL: End of calling theory solvers\n", msg_out);
    return TV_UNDEF;
}

// Every theory solver is handed its remaining literals and asked for complete
// consistency; with none, the full assignment is consistent.
truth_value Solver::tl_complete_step() { return TV_TRUE; }

// The theory model after a satisfying assignment: Boolean variables get their
// truth value at their term id; the leaves of theory atoms would be valued
// by the solvers owning the atoms.
void Solver::tl_theory_model() {
    theory_model_.clear();
    for (int v = 0; v < num_vars(); ++v) {
        tb_term *t = tb_term_at(bank_, v + 1);
        if (t == nullptr || tb_is_true(bank_, t) || tb_is_false(bank_, t)) continue;
        if (!tb_is_bool_var(bank_, t)) continue;
        theory_model_.grow_to(t->id + 1);
        ts_value &value = theory_model_[t->id];
        value.kind = TS_VALUE_BOOLEAN;
        value.payload.boolean = assigns_[v] == TV_TRUE ? 1 : 0;
    }
}

// At the end of a solve (unless Boolean-only) the validation solvers and the
// theory solvers are destroyed; there is none to destroy.
void Solver::tl_end_solve() {}
