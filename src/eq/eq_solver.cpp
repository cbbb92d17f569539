// The equality theory solver: literals, checks, conflict sets, implied
// literals, backtrack points and model values.
#include "eq/eq_solver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/msg.h"
#include "util/pool.h"

// Literals and node numbers are kept in pointer vectors as pointer-sized integers.
static inline void push_int(vec *v, int x) {
    vec_push(v, reinterpret_cast<void *>(static_cast<std::intptr_t>(x)));
}

EqSolver *eq_create(tb_bank *bank) {
    msg_trace(2, "# Allocating Congruence Closure based equational reasoner.\n");
    EqSolver *s = static_cast<EqSolver *>(pool_alloc(sizeof(EqSolver)));
    // The flattening is built first, because the atom index and the closure are both made from it.
    s->flattening = cc_flatten_create(bank);
    s->atoms = cc_atoms_create(s->flattening);
    s->closure = cc_create(s->flattening);
    s->disequalities = vec_new();
    s->violated = 0;
    s->trail = cc_trail_new();
    s->assigned = vec_new();
    s->points = vec_new();
    s->conflict = vec_new();
    s->implied = vec_new();
    return s;
}

void eq_destroy(EqSolver *s) {
    // The closure and the atom index are freed before the flattening they were built from.
    cc_destroy(s->closure);
    cc_atoms_destroy(s->atoms);
    cc_flatten_destroy(s->flattening);
    vec_free(s->disequalities);
    cc_trail_free(s->trail);
    vec_free(s->assigned);
    // Backtrack points still open at destruction are freed here.
    for (int i = 0; i < s->points->count; ++i) pool_free(s->points->items[i], sizeof(EqBacktrackPoint));
    vec_free(s->points);
    vec_free(s->conflict);
    vec_free(s->implied);
    pool_free(s, sizeof(EqSolver));
}

static void trace_atom(EqSolver *s, int atom) {
    tb_bank *bank = s->flattening->input;
    // Used only for tracing. Numbers beyond the bank's table print nothing.
    if (atom < bank->table->size) {
        tb_term *t = tb_term_at(bank, atom);
        if (t) tb_print_atom(msg_out, bank->sig, t);
    }
}

void eq_assert(EqSolver *s, int l) {
    // The atom number is the literal's absolute value. Its sign says true or false.
    int i = l < 0 ? -l : l;
    if (output_level > 3) {
        std::fputs(l > 0 ? "\neq:ass_true(" : "\neq:ass_false(", msg_out);
        trace_atom(s, i);
        std::fputs(")\n", msg_out);
    }
    // Every literal is recorded, even one ignored below, so the counts saved by eq_set_bt stay in
    // step.
    push_int(s->assigned, l);
    // The slot's assignment goes through the trail, so eq_bt clears it again.
    if (cc_atom_in_range(s->atoms, i)) cc_trail_int(s->trail, &s->atoms->slots[i].assigned, l);
    // Once a conflict or violation is known, no further literal reaches the closure until a
    // backtrack removes it.
    if (cc_has_conflict(s->closure) || s->violated != 0) return;
    // An atom without an equation record is only recorded.
    CcEquation *r = cc_atom_record(s->atoms, l);
    if (!r) return;
    // A disequality is only collected here and checked later in eq_first_violated. An equation is
    // merged into the closure at once.
    if (r->disequality)
        vec_push(s->disequalities, r);
    else
        cc_assert(s->closure, r);
}

int eq_first_violated(EqSolver *s) {
    // A closure conflict is reported first. Next comes a violation found earlier, and only then
    // are the disequalities scanned.
    if (cc_has_conflict(s->closure)) return EQ_VIOLATED_CLOSURE;
    if (s->violated != 0) return s->violated;
    for (int k = 0; k < s->disequalities->count; ++k) {
        const CcEquation *e = static_cast<const CcEquation *>(s->disequalities->items[k]);
        if (cc_equation_value(s->closure, e) == 0) {
            // The violating literal is kept through the trail, so later calls return it without
            // rescanning until a backtrack resets it.
            cc_trail_int(s->trail, &s->violated, e->lit_source);
            return e->lit_source;
        }
    }
    return 0;
}

int eq_check(EqSolver *s) {
    int v = eq_first_violated(s);
    if (v == 0) {
        msg_trace(4, "\neq:cc_pos\n");
        return 1;
    }
    msg_trace(4, "\neq:cc_neg\n");
    msg_trace(4, "# Violated: %d\n", v);
    return 0;
}

vec *eq_conflict_set(EqSolver *s) {
    int v = eq_first_violated(s);
    s->conflict->count = 0;
    if (v == EQ_VIOLATED_CLOSURE) {
        // For a closure conflict, the two nodes the closure recorded are explained. For a violated
        // disequality, the set is its own literal plus why its two constant sides are equal.
        cc_explain(s->closure, s->closure->conflict[0], s->closure->conflict[1], s->conflict);
    } else if (v != 0) {
        push_int(s->conflict, v);
        const CcEquation *e = cc_atom_equation(s->atoms, v);
        cc_explain(s->closure, e->lhs.a, e->rhs.a, s->conflict);
    }
    return s->conflict;
}

int eq_literal_value(EqSolver *s, int atom) {
    // The result is 1 for true, 0 for false and 2 for unknown. Atoms without a slot kind are
    // always unknown.
    if (!cc_atom_in_range(s->atoms, atom)) return 2;
    const CcAtomSlot &slot = s->atoms->slots[atom];
    if (slot.kind == 0) return 2;
    // When the equality of an LT atom holds, the strict comparison is false.
    if (cc_equation_value(s->closure, slot.equality) == 1) return slot.kind == CC_KIND_LT ? 0 : 1;
    if (slot.kind == CC_KIND_EQ && cc_known_different(s->closure, slot.equality)) return 0;
    return 2;
}

int eq_implied_literal(EqSolver *s, int i) {
    CcAtomIndex *x = s->atoms;
    // The list grows lazily until index i exists. Classes touched by the closure are taken one at
    // a time, and a 0 means none are left.
    while (i >= s->implied->count) {
        int g = cc_next_touched(s->closure);
        if (g == 0) return 0;
        if (g >= x->list_count) continue;
        // The atoms of group g lie in atoms[first[g]] up to atoms[first[g+1]-1].
        for (int k = x->first[g]; k < x->first[g + 1]; ++k) {
            int m = x->atoms[k];
            CcAtomSlot &slot = x->slots[m];
            // An atom already assigned or already implied is never listed twice.
            if (slot.assigned != 0 || slot.implied != 0) continue;
            int v = eq_literal_value(s, m);
            if (v == 2) continue;
            push_int(s->implied, v == 1 ? m : -m);
            cc_trail_int(s->trail, &slot.implied, 1);
        }
    }
    return eq_literal_at(s->implied, i);
}

vec *eq_implied_all(EqSolver *s) {
    for (int i = s->implied->count; eq_implied_literal(s, i) != 0; ++i) {
    }
    return s->implied;
}

void eq_explain_literal(EqSolver *s, int l, vec *out) {
    out->count = 0;
    const CcEquation *e = cc_atom_equation(s->atoms, l);
    if (!e) return;
    CongruenceClosure *cc = s->closure;
    int d = e->lhs.a, c = e->rhs.a;
    // When both sides share a representative, one forest path explains the equality.
    if (cc_rep(cc, d) == cc_rep(cc, c)) {
        cc_explain(cc, d, c, out);
    } else {
        // d and c lie in two different interpreted classes, each represented
        // by its numeral or object constant.
        cc_explain(cc, d, cc_rep(cc, d), out);
        cc_explain(cc, c, cc_rep(cc, c), out);
    }
}

int eq_set_bt(EqSolver *s) {
    if (output_level > 3) std::fprintf(msg_out, "\neq:set_bt(%d)\n", s->points->count + 1);
    // Before the first point nothing can be undone, so the closure commits and the trail is
    // emptied.
    if (s->points->count == 0) {
        // Nothing can be undone below the first open point.
        cc_commit(s->closure);
        s->trail->count = 0;
    }
    EqBacktrackPoint *p = static_cast<EqBacktrackPoint *>(pool_alloc(sizeof(EqBacktrackPoint)));
    // The point saves the lengths of each list so eq_bt can cut them back. The result is the new
    // 1-based level, so the first call returns 1.
    p->assigned = s->assigned->count;
    p->disequalities = s->disequalities->count;
    p->implied = s->implied->count;
    p->closure = cc_save(s->closure);
    p->trail = s->trail->count;
    vec_push(s->points, p);
    return s->points->count;
}

void eq_bt(EqSolver *s, int level) {
    if (output_level > 3) std::fprintf(msg_out, "\neq:bt(%d)\n", level);
    if (level < 1 || level > s->points->count)
        msg_internal("eq/eq_solver", __LINE__, "%d is not an open backtrack point", level);
    while (s->points->count > level) pool_free(vec_pop(s->points), sizeof(EqBacktrackPoint));
    EqBacktrackPoint *p = static_cast<EqBacktrackPoint *>(vec_pop(s->points));
    cc_backtrack(s->closure, p->closure);
    cc_trail_undo(s->trail, p->trail);
    s->disequalities->count = p->disequalities;
    s->assigned->count = p->assigned;
    s->implied->count = p->implied;
    pool_free(p, sizeof(EqBacktrackPoint));
    // A conflict set of the abandoned state no longer applies.
    s->conflict->count = 0;
}

// The given values that a class number could take: the integral ones from
// 1 to the largest int, sorted.
static std::vector<std::int64_t> given_class_numbers(int count, const ts_value *values) {
    // These are the integral values a counter could collide with. Sorting allows the binary search
    // below. For example, values 3, 2.5, 0 and 4.0 give {3, 4}.
    std::vector<std::int64_t> taken;
    for (int i = 0; i < count; ++i) {
        const ts_value &v = values[i];
        if (v.kind == TS_VALUE_INTEGER) {
            if (v.payload.integer >= 1 && v.payload.integer <= INT_MAX) taken.push_back(v.payload.integer);
        } else if (v.kind == TS_VALUE_REAL) {
            double d = v.payload.real;
            if (d >= 1.0 && d <= (double)INT_MAX && std::floor(d) == d) taken.push_back((std::int64_t)d);
        }
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

// The number of a class that takes a value given to one of its members.
static void set_given_number(num_value *number, const ts_value &v) {
    if (v.kind == TS_VALUE_INTEGER) {
        mpq_set_si(number->q, v.payload.integer, 1);
        number->type = TB_INT;
    } else {
        mpq_set_d(number->q, v.payload.real);  // exact for a finite double
        number->type = TB_REAL;
    }
}

static bool is_given_kind(const ts_value &v) {
    if (v.kind == TS_VALUE_INTEGER) return true;
    // Infinite and NaN reals are excluded, because they have no rational value.
    return v.kind == TS_VALUE_REAL && std::isfinite(v.payload.real);
}

void eq_number_classes_given(EqSolver *s, int count, tb_term *const *terms, const ts_value *values) {
    CongruenceClosure *cc = s->closure;
    // Classes that take a given value, marked at their representative.
    std::vector<unsigned char> given(static_cast<std::size_t>(cc->node_count), 0);
    for (int i = 0; i < count; ++i) {
        if (!is_given_kind(values[i])) continue;
        tb_term *curry = cc_curry_term(s->flattening, terms[i]);
        if (!curry) continue;
        int r = cc_rep(cc, curry->id);
        if (given[(std::size_t)r] || cc_interpreted(cc, r)) continue;
        given[(std::size_t)r] = 1;
        set_given_number(cc_number(cc, r), values[i]);
    }
    const std::vector<std::int64_t> taken = given_class_numbers(count, values);
    num_value probe;
    num_init(&probe);
    int counter = 0;
    for (int n = 1; n < cc->node_count; ++n) {
        const CcNode &node = cc->nodes[n];
        // Only nodes with a negative rep field are numbered, and only those without a numeral, not
        // distinguished and not given a value.
        if (node.rep >= 0 || node.has_numeral || node.distinguished || given[(std::size_t)n]) continue;
        for (;;) {
            ++counter;
            // The counter is shared across classes and skips given values and existing numerals.
            // For example, with given {1,3} and numeral 2, the first class gets 4 and the next
            // gets 5.
            if (std::binary_search(taken.begin(), taken.end(), (std::int64_t)counter)) continue;
            num_set_int(&probe, counter);
            if (!splay_find(&cc->numeral_values, &probe, [](const void *a, const void *b) {
                    return num_cmp(static_cast<const num_value *>(a), static_cast<const num_value *>(b));
                }))
                break;
        }
        num_set_int(cc_number(cc, n), counter);
    }
    num_clear(&probe);
}

// No given values, so every eligible class is counted from 1.
void eq_number_classes(EqSolver *s) { eq_number_classes_given(s, 0, nullptr, nullptr); }

// Whether an integral number fits a 64-bit integer; when it does, `out`
// receives it exactly.
static bool fits_int64(const num_value *v, std::int64_t *out) {
    static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's long is 64 bits here");
    // A number is integral only when its denominator is 1, and it fits when the numerator fits a
    // long.
    if (mpz_cmp_ui(mpq_denref(v->q), 1) != 0 || !mpz_fits_slong_p(mpq_numref(v->q))) return false;
    *out = mpz_get_si(mpq_numref(v->q));
    return true;
}

ts_value EqGetValue(EqSolver *s, const tb_term *t) {
    ts_value value{};
    value.kind = TS_VALUE_NONE;
    tb_term *curry = cc_curry_term(s->flattening, t);
    // A term that was never translated has no value.
    if (!curry) return value;
    CongruenceClosure *cc = s->closure;
    tb_bank *bank = s->flattening->input;
    int r = cc_rep(cc, curry->id);
    // A distinguished class takes the input term of its representative node as its value.
    if (cc->nodes[r].distinguished) {
        value.kind = TS_VALUE_TERM;
        value.payload.term.term = cc_node_input(s->flattening, r);
        value.payload.term.sig = bank->sig;
        return value;
    }
    if (sig_term_type(bank->sig, t) == TB_OBJECT) {
        // Each object class gets one fresh object, cached at its representative, so every member
        // of the class returns the same term.
        if (!cc->fresh[r]) cc->fresh[r] = tb_mk_fresh_object(bank);
        value.kind = TS_VALUE_TERM;
        value.payload.term.term = cc->fresh[r];
        value.payload.term.sig = bank->sig;
        return value;
    }
    const num_value *number = cc_number(cc, r);
    switch (number->type) {
    case TB_INT:
        // An integer that does not fit 64 bits goes on as the nearest
        // double rather than as a wrong exact integer.
        if (fits_int64(number, &value.payload.integer)) {
            value.kind = TS_VALUE_INTEGER;
        } else {
            value.kind = TS_VALUE_REAL;
            value.payload.real = num_to_double(number);
        }
        break;
    case TB_REAL:
        value.kind = TS_VALUE_REAL;
        value.payload.real = num_to_double(number);
        break;
    default:
        msg_warning("EqGetValue() encountered unknown number type");
        break;
    }
    return value;
}
