/*
 * Builds, filters, watches, shrinks and releases the solver's clauses. make lays a clause out as
 * one block: a header word, the literals, and for a learnt clause an activity float. clause_new
 * sits above make: it screens a problem clause against the current assignment, handles the empty
 * and unit cases without building anything, and registers the clause in its two watch lists.
 * remove undoes that registration before the block is freed, and simplify compacts the literals in
 * place at the root.
 */
#include "sat/clause.h"

#include <cstdlib>
#include <new>

#include "sat/sat_sort.h"
#include "sat/solver.h"
#include "util/msg.h"
#include "util/pool.h"

Clause *Clause::make(Solver &s, const Literal *lits, int n, bool learnt, bool theory) {
    // The cap keeps the size within the 30 bits above the two class bits, e.g. n = 2^29 gives a
    // header of 2^31, which still fits in 32 bits.
    if (n < 0 || n > (1 << 29)) msg_fatal("Out of Memory", QN_EXIT_USAGE);
    std::size_t bytes = sizeof(Clause) + static_cast<std::size_t>(n) * sizeof(Literal) +
                        (learnt ? sizeof(float) : 0);
    void *block = pool_xmalloc(bytes);
    Clause *c = new (block) Clause();
    // For example, three learnt literals give 3 << 2 | 1 = 13.
    c->header_ = (static_cast<std::uint32_t>(n) << 2) | (theory ? 2u : 0u) | (learnt ? 1u : 0u);
    for (int i = 0; i < n; ++i) c->lits_[i] = lits[i];
    // set_activity finds its slot through size(), so the header must already be written.
    if (learnt) c->set_activity(0.0f);
    ++s.clauses_made_;
    return c;
}

bool clause_new(Solver &s, const SatVec<Literal> &lits, bool learnt, Clause **out) {
    *out = nullptr;
    const SatVec<Literal> *ps = &lits;
    if (!learnt) {
        SatVec<Literal> &copy = s.copy_scratch_;
        copy.clear();
        for (Literal l : lits) copy.push(l);
        // A false literal is overwritten by the last one, and --i rechecks the moved literal. The
        // changed order does not matter because the sort follows.
        for (int i = 0; i < copy.size; ++i) {
            truth_value v = s.value(copy[i]);
            if (v == TV_TRUE) return true;
            if (v == TV_FALSE) {
                copy[i] = copy.last();
                copy.pop();
                --i;
            }
        }
        sort_unique_literals(copy);
        // Codes 2v and 2v + 1 sort next to each other, e.g. 6 and 7 for variable 3, so checking
        // neighbours finds every complementary pair.
        for (int i = 1; i < copy.size; ++i)
            if (copy[i] == lit_neg(copy[i - 1])) return true;
        ps = &copy;
    }
    if (ps->size == 0) return false;
    if (ps->size == 1) return s.enqueue_literal((*ps)[0], nullptr);

    Clause *c = Clause::make(s, ps->data, ps->size, learnt, false);
    if (learnt) {
        // The highest-level literal after the asserting one watches with it,
        // so the clause stays watched correctly after the backjump.
        int best = 1;
        // At least two literals remain here, because sizes 0 and 1 returned above.
        int best_level = s.level_of(lit_var((*c)[1]));
        for (int i = 2; i < c->size(); ++i) {
            int lv = s.level_of(lit_var((*c)[i]));
            if (lv > best_level) {
                best = i;
                best_level = lv;
            }
        }
        Literal tmp = (*c)[1];
        (*c)[1] = (*c)[best];
        (*c)[best] = tmp;
        s.bump_clause(c);
        for (int i = 0; i < c->size(); ++i) s.bump_variable(lit_var((*c)[i]));
    }
    s.watch_clause(c);
    *out = c;
    return true;
}

bool clause_is_reason(Solver &s, Clause *c) { return s.reason_of(lit_var((*c)[0])) == c; }

// Removes the first occurrence of c from a watch list, keeping the order of
// the rest.
static void unwatch(SatVec<Watch> &ws, Clause *c) {
    int i = 0;
    while (i < ws.size && ws[i].clause != c) ++i;
    // A clause not in the list leaves the list unchanged.
    if (i == ws.size) return;
    for (; i + 1 < ws.size; ++i) ws[i] = ws[i + 1];
    ws.pop();
}

void Clause::remove(Solver &s, bool release_only) {
    // Only clauses of two or more literals were ever watched.
    if (!release_only && size() >= 2) {
        unwatch(s.watches_[lit_neg(lits_[0])], this);
        unwatch(s.watches_[lit_neg(lits_[1])], this);
    }
    this->~Clause();
    std::free(this);
}

bool Clause::simplify(Solver &s) {
    int n = size();
    int j = 0;
    for (int i = 0; i < n; ++i) {
        truth_value v = s.value(lits_[i]);
        if (v == TV_TRUE) return true;
        // Undefined literals are packed forward and false ones dropped. A true literal means the
        // clause is satisfied and can be deleted.
        if (v == TV_UNDEF) lits_[j++] = lits_[i];
    }
    if (j != n) {
        // The activity lives after the last literal: carry it down.
        float act = learnt() ? activity() : 0.0f;
        set_size(j);
        if (learnt()) set_activity(act);
    }
    return false;
}

void Clause::reason_literals(Solver &s, Literal p, SatVec<Literal> &out) {
    int n = size();
    // Position 0 holds p itself, so it is skipped. For a conflict (LIT_UNDEF) every literal is
    // part of the reason.
    for (int i = (p == LIT_UNDEF ? 0 : 1); i < n; ++i) out.push(lit_neg(lits_[i]));
    if (learnt()) s.bump_clause(this);
}

void Clause::count_occurrences(Solver &, ivec *counter) {
    int n = size();
    // The counter is indexed by literal code, so the two polarities of a variable are counted
    // apart.
    for (int i = 0; i < n; ++i) ivec_add_at(counter, lits_[i], 1);
}

bool Clause::is_satisfied(Solver &s) {
    int n = size();
    for (int i = 0; i < n; ++i)
        if (s.value(lits_[i]) == TV_TRUE) return true;
    return false;
}
