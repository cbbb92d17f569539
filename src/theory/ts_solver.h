// The theory-solver record: how the Boolean search reaches a theory solver.
//
// Every theory solver is a ts_solver: an opaque state owned by the adapter
// that built it and eleven operations. The search never calls an operation
// directly but through the dispatch functions below, one per slot and of the
// same name, which pass the record first and everything else through.
//
// Literal containers are pooled vecs (util/vec.h) whose items are
// solver_literals stored as intptr_t: read them with ts_literal_at, append
// with ts_literal_push. A conflict list holds pointers to conflict sets; a
// set belongs to the list that holds it and is released with vec_free.
//
// The kind of a solver is the address its name operation returns, one of
// the two ts_solver_names entries; code that must know the kind compares
// that pointer with the entry, never the text.
//
// Records come from the checked allocator (ts_solver_new) and are released
// by the ts_destroy dispatcher after the solver has released its state.
// Nothing here checks its arguments: records, slots and containers are
// trusted.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "util/solver_values.h"
#include "util/vec.h"

struct tb_bank;
struct tb_term;

// The literals that became true since the last hand-over, in trail order;
// never empty when passed. Owned by the caller.
typedef vec ts_literal_set;
// Literals, each true under the current assignment, whose conjunction the
// theory finds inconsistent. Made by the solver, then owned by the list.
typedef vec ts_conflict_set;
// Pointers to ts_conflict_set: the output of the consistency checks. Owned by
// the caller; the solver empties it first (releasing every set) and appends
// one new set when it answers inconsistent.
typedef vec ts_conflict_list;
// True literals whose conjunction implies a literal the solver reported.
// Owned by the caller; emptied by the ts_explain dispatcher before the call.
typedef vec ts_explanation;

// The two solver names: entry TS_EQ_SOLVER "EQ Solver", entry TS_MATH_SOLVER
// "Math Solver". A solver's name operation returns one of these entries.
constexpr int TS_EQ_SOLVER = 0;
constexpr int TS_MATH_SOLVER = 1;
extern const char ts_solver_names[2][12];

struct ts_solver {
    void *state;  // the adapter's record; released by ts_destroy
    // Releases the state and everything it owns (not the record).
    void (*ts_destroy)(ts_solver *ts);
    // One of the ts_solver_names entries.
    const char *(*ts_name)(ts_solver *ts);
    // Records the current theory state as a new backtrack point.
    int (*ts_push_backtrack_point)(ts_solver *ts);
    // Returns to the most recent open backtrack point and discards it: the
    // literals assigned and the implications reported since are forgotten.
    int (*ts_pop_backtrack_point)(ts_solver *ts);
    // Adds the literals to the assignment in order; a literal of an atom
    // the solver does not handle is accepted and ignored.
    void (*ts_assign)(ts_solver *ts, ts_literal_set *literals);
    // 1 consistent, 0 inconsistent with a conflict set appended. May answer 1
    // on an inconsistent assignment, never 0 on a consistent one.
    int (*IsConsistentApprox)(ts_solver *ts, ts_conflict_list *conflicts);
    // The complete check: 1 consistent (the model values are then defined),
    // 0 inconsistent with a conflict set appended, 2 undecided: nothing
    // refuted the literals but the solver could not establish them either
    // (no conflict set). The search blocks an undecided assignment and no
    // longer takes the end of its search as a proof of unsatisfiability.
    int (*IsConsistentComplete)(ts_solver *ts, ts_conflict_list *conflicts);
    // 1 with a literal implied by the current state stored in *literal and
    // not reported before in this state; 0 when there is none.
    int (*ts_next_implication)(ts_solver *ts, solver_literal *literal);
    // Fills the (empty) explanation of a literal ts_next_implication returned.
    void (*ts_explain)(ts_solver *ts, solver_literal literal, ts_explanation *explanation);
    // The value of a leaf term (variable, constant or numeral) in the model.
    ts_value (*ts_get_value)(ts_solver *ts, tb_term *leaf);
    // The bank the solver was made for.
    tb_bank *(*ts_term_bank)(ts_solver *ts);
};

// A record from the checked allocator with a null state and empty slots, for
// an adapter's constructor to fill. Released by ts_destroy.
ts_solver *ts_solver_new();

// Releases every conflict set of the list and leaves it empty.
void ts_conflict_list_clear(ts_conflict_list *list);

// Item i of a literal container.
inline solver_literal ts_literal_at(const vec *literals, int i) {
    return static_cast<solver_literal>(reinterpret_cast<std::intptr_t>(literals->items[i]));
}

// Appends a literal to a literal container.
inline void ts_literal_push(vec *literals, solver_literal l) {
    vec_push(literals, reinterpret_cast<void *>(static_cast<std::intptr_t>(l)));
}

// ---- Dispatchers ------------------------------------------------------------

// Releases the solver's state, then the record; the record is gone afterwards.
inline void ts_destroy(ts_solver *ts) {
    ts->ts_destroy(ts);
    std::free(ts);
}

inline const char *ts_name(ts_solver *ts) { return ts->ts_name(ts); }

inline int ts_push_backtrack_point(ts_solver *ts) { return ts->ts_push_backtrack_point(ts); }

inline int ts_pop_backtrack_point(ts_solver *ts) { return ts->ts_pop_backtrack_point(ts); }

inline void ts_assign(ts_solver *ts, ts_literal_set *literals) { ts->ts_assign(ts, literals); }

inline int IsConsistentApprox(ts_solver *ts, ts_conflict_list *conflicts) {
    return ts->IsConsistentApprox(ts, conflicts);
}

inline int IsConsistentComplete(ts_solver *ts, ts_conflict_list *conflicts) {
    return ts->IsConsistentComplete(ts, conflicts);
}

inline int ts_next_implication(ts_solver *ts, solver_literal *literal) {
    return ts->ts_next_implication(ts, literal);
}

// Empties the explanation, then lets the solver fill it.
inline void ts_explain(ts_solver *ts, solver_literal literal, ts_explanation *explanation) {
    explanation->count = 0;
    ts->ts_explain(ts, literal, explanation);
}

inline ts_value ts_get_value(ts_solver *ts, tb_term *leaf) { return ts->ts_get_value(ts, leaf); }

inline tb_bank *ts_term_bank(ts_solver *ts) { return ts->ts_term_bank(ts); }
