// Constraints of the Boolean solver: the abstract Constr and its one kind,
// the Clause with two watched literals.
//
// A clause of two or more literals sits in exactly two watch lists, those of
// the negations of its literals at positions 0 and 1 (the watch invariant);
// propagation, clause_new and the theory layer keep it, remove undoes it.
// Problem clauses carry neither class bit; learnt clauses carry the learnt
// bit; clauses derived by the theory layer carry both, so they always have
// an activity.
#pragma once

#include <cstdint>
#include <cstring>

#include "sat/literal.h"
#include "sat/sat_vec.h"
#include "util/vec.h"

class Solver;
class Clause;

class Constr {
public:
    // Unless release_only, takes the constraint out of every watch list; then
    // releases it. The constraint must not be used afterwards.
    virtual void remove(Solver &s, bool release_only) = 0;
    // Called for each constraint in the watch list of p when p has become
    // true. Re-registers the constraint in some watch list (the solver has
    // emptied the one being visited); false means conflict.
    virtual bool propagate(Solver &s, Literal p) = 0;
    // At decision level 0: true when the constraint is satisfied and can be
    // deleted; may shrink the constraint.
    virtual bool simplify(Solver &) { return false; }
    // Called when the variable of p is unassigned, for constraints that
    // registered in that variable's undo list.
    virtual void undo(Solver &, Literal) {}
    // Appends the literals whose truth forced p (for LIT_UNDEF: that caused
    // the conflict), each negated as stored.
    virtual void reason_literals(Solver &s, Literal p, SatVec<Literal> &out) = 0;
    // Adds 1 to counter[l] for each literal l.
    virtual void count_occurrences(Solver &s, ivec *counter) = 0;
    // Some literal is true.
    virtual bool is_satisfied(Solver &s) = 0;
    // The constraint was derived by the theory layer.
    virtual bool is_theory() const = 0;

protected:
    ~Constr() = default;  // constraints are released through remove()
};

// An entry of a watch list: the clause and, for a clause of two literals,
// its other literal (LIT_UNDEF for longer clauses). A two-literal clause never
// moves its watches, so propagation through it needs no clause memory except
// to write its literal order.
struct Watch {
    Clause *clause;
    Literal other;
};

class Clause final : public Constr {
public:
    // One block from the checked allocator: the header word, the literals,
    // and for a learnt clause its activity (0) after the last literal. The
    // literals are copied in order. Counted among the clauses `s` has made.
    static Clause *make(Solver &s, const Literal *lits, int n, bool learnt, bool theory);

    int size() const { return static_cast<int>(header_ >> 2); }
    bool learnt() const { return (header_ & 1u) != 0; }
    bool theory() const { return (header_ & 2u) != 0; }
    Literal &operator[](int i) { return lits_[i]; }
    Literal operator[](int i) const { return lits_[i]; }
    Literal *lits() { return lits_; }
    // The activity stored after the last literal; only for learnt clauses.
    float activity() const {
        float a;
        std::memcpy(&a, &lits_[size()], sizeof a);
        return a;
    }
    void set_activity(float a) { std::memcpy(&lits_[size()], &a, sizeof a); }

    void remove(Solver &s, bool release_only) override;
    inline bool propagate(Solver &s, Literal p) override;  // in solver.h
    // The watch entry of this clause in the list of the negation of one of
    // its first two literals, `watched`.
    Watch watch_entry(Literal watched) const {
        return Watch{const_cast<Clause *>(this), size() == 2 ? lits_[lits_[0] == watched ? 1 : 0] : LIT_UNDEF};
    }
    bool simplify(Solver &s) override;
    void reason_literals(Solver &s, Literal p, SatVec<Literal> &out) override;
    void count_occurrences(Solver &s, ivec *counter) override;
    bool is_satisfied(Solver &s) override;
    bool is_theory() const override { return theory(); }

private:
    Clause() = default;
    void set_size(int n) { header_ = (static_cast<std::uint32_t>(n) << 2) | (header_ & 3u); }

    std::uint32_t header_;  // size << 2 | theory bit << 1 | learnt bit
    Literal lits_[];
};

// Builds a clause from `lits` (see below) and stores it in *out, or sets
// *out to null when nothing is built. Returns false when the clause is
// false under the current assignment (no literal left).
// - A problem clause (learnt false) works on a copy: a true literal makes
//   the call succeed with nothing built; false literals are dropped; the rest
//   is sorted by code without repeats; a literal beside its negation (a
//   tautology) succeeds with nothing built.
// - A learnt clause is used as given: the first literal is the asserting one.
// - One literal left: it is enqueued with no reason, nothing is built.
// - Otherwise the clause is built and watched on positions 0 and 1. A learnt
//   clause gets the highest-level literal of positions 1.. into position 1,
//   a clause bump, and a bump of every literal's variable.
// The caller keeps the built clause in one of the solver's lists.
bool clause_new(Solver &s, const SatVec<Literal> &lits, bool learnt, Clause **out);

// The clause is the recorded reason of the variable of its position-0
// literal (such a clause is never deleted by the learnt-clause reduction).
bool clause_is_reason(Solver &s, Clause *c);
