// The math solver's operations of the theory-solver record.
#include "theory/math_adapter.h"

#include <cstdio>
#include <cstdlib>

#include "terms/terms.h"
#include "util/msg.h"
#include "util/pool.h"

namespace {

const char *const WRAPPER_MODULE = "../../SAT_SOLVER/math_solver_wrapper";

MathAdapterState *state_of(ts_solver *ts) { return static_cast<MathAdapterState *>(ts->state); }

// Returns the table entry itself, so the address comparison in ts_is_math_solver matches.
const char *math_ts_name(ts_solver *) { return ts_solver_names[TS_MATH_SOLVER]; }

void math_ts_destroy(ts_solver *ts) {
    MathAdapterState *st = state_of(ts);
    ms_destroy(st->solver);
    std::free(st);
    // Cleared because the ts_destroy dispatcher frees the record next.
    ts->state = nullptr;
}

int math_ts_push(ts_solver *ts) { return ms_push_backtrack_point(state_of(ts)->solver); }

// The math solver's pop gives no answer, so 0 is always returned.
int math_ts_pop(ts_solver *ts) {
    ms_pop_backtrack_point(state_of(ts)->solver);
    return 0;
}

void math_ts_assign(ts_solver *ts, ts_literal_set *literals) {
    MathAdapterState *st = state_of(ts);
    // Above level 3 each literal is traced as its atom, with "!" before a negative one: literal -5
    // prints "!" and then atom 5.
    if (output_level > 3) {
        std::fprintf(msg_out, "%s: assign\n", math_ts_name(ts));
        for (int i = 0; i < literals->count; ++i) {
            solver_literal l = ts_literal_at(literals, i);
            std::fprintf(msg_out, "  %s", l < 0 ? "!" : "");
            tb_term *atom = tb_term_at(st->bank, l < 0 ? -l : l);
            // An index with no atom in the bank prints only the sign.
            if (atom != nullptr) tb_print_term(msg_out, st->bank->sig, atom);
            std::fputs("\n", msg_out);
        }
        std::fputs("\n", msg_out);
    }
    // Every literal goes to the math solver in the set's order.
    for (int i = 0; i < literals->count; ++i) ms_add_constraint(st->solver, ts_literal_at(literals, i));
}

// Passes the answer `r` of a check through: 0 with the math solver's
// conflict set appended to the list.
int report(ts_solver *ts, ts_conflict_list *conflicts, int r) {
    if (output_level > 3) std::fprintf(msg_out, "%s: result=%d\n", math_ts_name(ts), r);
    // Only an answer of 0 builds a set, which the math solver fills and the list then owns.
    if (r != 0) return r;
    ts_conflict_set *set = vec_new();
    ms_push_conflict_set(state_of(ts)->solver, set);
    vec_push(conflicts, set);
    return 0;
}

int math_ts_approx(ts_solver *ts, ts_conflict_list *conflicts) {
    ts_conflict_list_clear(conflicts);
    int r = ms_is_maybe_satisfiable(state_of(ts)->solver);
    // Only a refutation counts; anything else may be consistent.
    return report(ts, conflicts, r) == 0 ? 0 : 1;
}

int math_ts_complete(ts_solver *ts, ts_conflict_list *conflicts) {
    ts_conflict_list_clear(conflicts);
    int r = ms_is_satisfiable(state_of(ts)->solver);
    // 2: not refuted, not established either.
    return report(ts, conflicts, r == 0 || r == 1 ? r : 2);
}

// Always 0: no implied literal is ever reported.
int math_ts_next_implication(ts_solver *, solver_literal *) { return 0; }

void math_ts_explain(ts_solver *, solver_literal, ts_explanation *explanation) {
    explanation->count = 0;
    // msg_internal ends the process with status 5, so the emptied explanation is never read.
    msg_internal(WRAPPER_MODULE, 130, "Math explain not yet implemented");
}

ts_value math_ts_get_value(ts_solver *ts, tb_term *leaf) {
    ts_value v{};
    // Marked real whatever the leaf's sort.
    v.kind = TS_VALUE_REAL;
    v.payload.real = ms_assigned_value(state_of(ts)->solver, leaf);
    return v;
}

tb_bank *math_ts_term_bank(ts_solver *ts) { return state_of(ts)->bank; }

}  // namespace

ts_solver *ts_new_math_solver(tb_bank *bank, int flags) {
    ts_solver *ts = ts_solver_new();
    auto *st = static_cast<MathAdapterState *>(pool_xmalloc(sizeof(MathAdapterState)));
    st->solver = ms_create(bank, flags);
    st->bank = bank;
    // Tracing above level 4 and statistics above 2 are switched on before any literal is assigned.
    if (output_level > 4) {
        ms_enable_subsolver_trace(st->solver);
        ms_enable_trace(st->solver);
    }
    if (output_level > 2) ms_enable_statistics(st->solver);
    // All eleven slots are filled, so every dispatcher can call through.
    ts->state = st;
    ts->ts_destroy = math_ts_destroy;
    ts->ts_name = math_ts_name;
    ts->ts_push_backtrack_point = math_ts_push;
    ts->ts_pop_backtrack_point = math_ts_pop;
    ts->ts_assign = math_ts_assign;
    ts->IsConsistentApprox = math_ts_approx;
    ts->IsConsistentComplete = math_ts_complete;
    ts->ts_next_implication = math_ts_next_implication;
    ts->ts_explain = math_ts_explain;
    ts->ts_get_value = math_ts_get_value;
    ts->ts_term_bank = math_ts_term_bank;
    return ts;
}

// Compares pointers, so equal text stored elsewhere does not match.
int ts_is_math_solver(ts_solver *ts) { return ts_name(ts) == ts_solver_names[TS_MATH_SOLVER] ? 1 : 0; }
