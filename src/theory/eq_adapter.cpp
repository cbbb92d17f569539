// The equality solver's operations of the theory-solver record.
#include "theory/eq_adapter.h"

#include <cstdint>
#include <cstdlib>

#include "util/msg.h"
#include "util/pool.h"

// The state is the EqAdapterState set by ts_new_eq_solver; it is null after eq_ts_destroy.
static EqAdapterState *state_of(ts_solver *ts) { return static_cast<EqAdapterState *>(ts->state); }

// Stores ints in the pointer slots of a vec through intptr_t; pop_int reverses the conversion.
static void push_int(vec *v, int x) { vec_push(v, reinterpret_cast<void *>(static_cast<std::intptr_t>(x))); }

static int pop_int(vec *v) { return static_cast<int>(reinterpret_cast<std::intptr_t>(vec_pop(v))); }

// Leaves ts->state null, so no other operation of this record may follow.
static void eq_ts_destroy(ts_solver *ts) {
    EqAdapterState *st = state_of(ts);
    eq_destroy(st->solver);
    vec_free(st->levels);
    vec_free(st->saved_cursors);
    st->solver = nullptr;
    st->levels = nullptr;
    st->saved_cursors = nullptr;
    std::free(st);
    ts->state = nullptr;
}

static const char *eq_ts_name(ts_solver *) { return ts_solver_names[TS_EQ_SOLVER]; }

// The solver's backtrack level and the implication cursor are pushed in step on two stacks, so a
// pop restores both together.
static int eq_ts_push(ts_solver *ts) {
    EqAdapterState *st = state_of(ts);
    int level = eq_set_bt(st->solver);
    push_int(st->levels, level);
    push_int(st->saved_cursors, st->cursor);
    // Every change of the solver's state clears this flag, which forces eq_ts_get_value to
    // renumber the classes before its next answer.
    st->classes_numbered = 0;
    return level;
}

static int eq_ts_pop(ts_solver *ts) {
    EqAdapterState *st = state_of(ts);
    // A pop with no matching push ends the run as an internal error.
    if (st->levels->count == 0)
        msg_internal("theory/eq_adapter", __LINE__, "No open backtrack point of the EQ Solver to return to");
    int level = pop_int(st->levels);
    eq_bt(st->solver, level);
    st->cursor = pop_int(st->saved_cursors);
    st->classes_numbered = 0;
    return level;
}

static void eq_ts_assign(ts_solver *ts, ts_literal_set *literals) {
    EqAdapterState *st = state_of(ts);
    for (int i = 0; i < literals->count; ++i) eq_assert(st->solver, ts_literal_at(literals, i));
    st->classes_numbered = 0;
}

// Serves as both the approximate and the complete check. It answers 1 with an empty conflict list,
// or 0 with a single conflict set copied from the solver's conflict.
static int eq_ts_complete(ts_solver *ts, ts_conflict_list *conflicts) {
    EqAdapterState *st = state_of(ts);
    st->classes_numbered = 0;
    ts_conflict_list_clear(conflicts);
    if (eq_check(st->solver)) return 1;
    const vec *found = eq_conflict_set(st->solver);
    ts_conflict_set *set = vec_new();
    for (int i = 0; i < found->count; ++i) ts_literal_push(set, eq_literal_at(found, i));
    vec_push(conflicts, set);
    return 0;
}

static int eq_ts_next_implication(ts_solver *ts, solver_literal *literal) {
    EqAdapterState *st = state_of(ts);
    // The cursor indexes the solver's implied literals; 0 means none is left, and the cursor then
    // stays where it is.
    int l = eq_implied_literal(st->solver, st->cursor);
    *literal = l;
    if (l == 0) return 0;
    st->cursor++;
    return 1;
}

static void eq_ts_explain(ts_solver *ts, solver_literal literal, ts_explanation *explanation) {
    eq_explain_literal(state_of(ts)->solver, literal, explanation);
}

static ts_value eq_ts_get_value(ts_solver *ts, tb_term *leaf) {
    EqAdapterState *st = state_of(ts);
    if (!st->classes_numbered) {
        eq_number_classes(st->solver);
        st->classes_numbered = 1;
    }
    return EqGetValue(st->solver, leaf);
}

// Numbers the classes from the caller's values and sets the flag, so eq_ts_get_value does not
// renumber until the next change.
void ts_eq_number_classes_given(ts_solver *ts, int count, tb_term *const *terms, const ts_value *values) {
    EqAdapterState *st = state_of(ts);
    eq_number_classes_given(st->solver, count, terms, values);
    st->classes_numbered = 1;
}

static tb_bank *eq_ts_term_bank(ts_solver *ts) { return state_of(ts)->bank; }

ts_solver *ts_new_eq_solver(tb_bank *bank) {
    ts_solver *ts = ts_solver_new();
    EqAdapterState *st = static_cast<EqAdapterState *>(pool_xmalloc(sizeof(EqAdapterState)));
    st->solver = eq_create(bank);
    st->levels = vec_new();
    st->cursor = 0;
    st->saved_cursors = vec_new();
    st->classes_numbered = 0;
    st->bank = bank;
    ts->state = st;
    ts->ts_destroy = eq_ts_destroy;
    ts->ts_name = eq_ts_name;
    ts->ts_push_backtrack_point = eq_ts_push;
    ts->ts_pop_backtrack_point = eq_ts_pop;
    ts->ts_assign = eq_ts_assign;
    ts->IsConsistentApprox = eq_ts_complete;
    ts->IsConsistentComplete = eq_ts_complete;
    ts->ts_next_implication = eq_ts_next_implication;
    ts->ts_explain = eq_ts_explain;
    ts->ts_get_value = eq_ts_get_value;
    ts->ts_term_bank = eq_ts_term_bank;
    return ts;
}

// Compares pointers, not text; this holds because eq_ts_name returns the table entry itself.
int ts_is_eq_solver(ts_solver *ts) { return ts_name(ts) == ts_solver_names[TS_EQ_SOLVER] ? 1 : 0; }
