// Random assert/push/pop runs of the equality solver against a naive
// congruence closure recomputed from scratch over the input terms.
//
// Checked at every step: the consistency answer; conflict sets (asserted
// literals only, the violated literal first, inconsistent on their own);
// the value of every atom; implied literals (sound, each with an
// explanation of asserted literals that implies it, and complete: every
// unassigned atom whose value is decided gets reported); and that every
// backtrack restores the solver exactly to the state of its push.
#include <map>
#include <random>
#include <set>

#include "eq/eq_solver.h"
#include "fixture.h"

namespace {

using Lits = std::vector<int>;

// One random problem: object and real leaves, nested applications, and up to 16 numbered atoms.
// `terms` gives the naive closure its universe.
struct Problem {
    EqBank p;
    std::vector<tb_term *> terms;  // every subterm of an atom side, by id
    std::vector<int> atoms;        // atom numbers
    std::map<int, tb_term *> atom_term;

    explicit Problem(std::mt19937 &rng) {
        p.function("f", 1);
        p.function("g", 2);
        // h is declared by hand because EqBank::function only declares functions over objects; h
        // maps a real to a real.
        int h = sig_declare(p.sig, "h", 1, SIG_FUNCTION, TB_REAL);
        sig_set_arg_type(p.sig, h, 0, TB_REAL);
        std::vector<tb_term *> objects, reals;
        for (int i = 0; i < 5; ++i) objects.push_back(p.var(("v" + std::to_string(i)).c_str()));
        objects.push_back(p.constant("k0"));
        objects.push_back(p.constant("k1"));
        for (int i = 0; i < 3; ++i) reals.push_back(p.real_var(("r" + std::to_string(i)).c_str()));
        // "1" and "1.0" give two numerals of one value, and "2" and "0.5" give other values.
        for (const char *n : {"1", "1.0", "2", "0.5"}) reals.push_back(p.num(n));
        auto pick = [&](std::vector<tb_term *> &from) { return from[rng() % from.size()]; };
        // A few applications over the leaves, nested at most twice.
        for (int round = 0; round < 2; ++round) {
            // New f and g applications join `objects` only after the round, so the second round
            // can nest over the first. The h applications join `reals` at once, so a later h of
            // the same round can take an earlier one.
            std::vector<tb_term *> more;
            for (int i = 0; i < 3; ++i) {
                tb_term *a = pick(objects);
                more.push_back(p.app("f", {a}));
                tb_term *b = pick(objects);
                tb_term *c = pick(objects);
                more.push_back(p.app("g", {b, c}));
                tb_term *r = pick(reals);
                vec *args = vec_new();
                vec_push(args, r);
                reals.push_back(tb_mk_app(p.bank, "h", args));
            }
            objects.insert(objects.end(), more.begin(), more.end());
        }
        // Stops at 16 atoms or after 40 draws. Kinds 0 to 2 give an object equation, kind 3 a real
        // equation, and kind 4 a "<" or "<=" atom with equal odds.
        for (int tries = 0; tries < 40 && atoms.size() < 16; ++tries) {
            tb_term *t;
            int kind = rng() % 5;
            if (kind < 3) {
                tb_term *a = pick(objects);
                tb_term *b = pick(objects);
                t = tb_mk_eq(p.bank, a, b);
            } else {
                tb_term *a = pick(reals);
                tb_term *b = pick(reals);
                if (kind == 3)
                    t = tb_mk_eq(p.bank, a, b);
                else if (rng() % 2)
                    t = tb_mk_lt(p.bank, a, b);
                else
                    t = tb_mk_le(p.bank, a, b);
            }
            // Skips atoms that tb_is_true or tb_is_false reports, and terms whose index is already
            // set, such as the same atom drawn a second time.
            if (tb_is_true(p.bank, t) || tb_is_false(p.bank, t) || t->index != 0) continue;
            int n = p.atom(t);
            atoms.push_back(n);
            atom_term[n] = t;
        }
        // Every subterm of the atoms' sides.
        std::set<int> seen;
        std::vector<tb_term *> stack;
        for (auto &kv : atom_term) {
            stack.push_back(kv.second->args[0]);
            stack.push_back(kv.second->args[1]);
        }
        while (!stack.empty()) {
            tb_term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t->id).second) continue;
            terms.push_back(t);
            for (int i = 0; i < t->arity; ++i) stack.push_back(t->args[i]);
        }
    }

    // The relation kind of an atom, taken from the flags of its symbol under SIG_REL_MASK and
    // compared with the CC_KIND_ values.
    int kind(int atom) { return (int)(sig_flags(p.sig, atom_term[atom]->symbol) & SIG_REL_MASK); }
};

// Classes of the input terms under a set of literals, computed from scratch.
struct Naive {
    Problem &pr;
    std::map<int, int> parent;

    // Path halving: each step points id at its grandparent before moving on.
    int find(int id) {
        while (parent[id] != id) id = parent[id] = parent[parent[id]];
        return id;
    }
    bool unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        parent[a] = b;
        return true;
    }

    // The classes are built in three passes. Positive "=" literals unite their sides, and other
    // literals add nothing. Numerals of equal value are united, so "1" meets "1.0". Then passes
    // repeat until none unites two classes.
    Naive(Problem &problem, const Lits &lits) : pr(problem) {
        for (tb_term *t : pr.terms) parent[t->id] = t->id;
        for (int l : lits)
            if (l > 0 && pr.kind(l) == CC_KIND_EQ) unite(pr.atom_term[l]->args[0]->id, pr.atom_term[l]->args[1]->id);
        for (tb_term *a : pr.terms)
            for (tb_term *b : pr.terms)
                if ((a->flags & TB_NUMERAL) && (b->flags & TB_NUMERAL) && num_cmp(&a->value, &b->value) == 0)
                    unite(a->id, b->id);
        for (bool changed = true; changed;) {
            changed = false;
            for (tb_term *a : pr.terms)
                for (tb_term *b : pr.terms) {
                    // Leaves are skipped. Two applications are congruent when they share symbol
                    // and arity and each pair of arguments is already in one class.
                    if (a == b || a->arity == 0 || a->symbol != b->symbol || a->arity != b->arity) continue;
                    bool congruent = true;
                    for (int i = 0; i < a->arity; ++i)
                        congruent = congruent && find(a->args[i]->id) == find(b->args[i]->id);
                    if (congruent && unite(a->id, b->id)) changed = true;
                }
        }
    }

    // A term standing for a distinct value: an object constant or a numeral.
    bool interpreted(const tb_term *t) { return (t->flags & TB_NUMERAL) || tb_is_object_constant(pr.p.bank, t); }
    // The interpreted value of a class, or null.
    const tb_term *value(int id) {
        // Returns the first interpreted term of the class in `terms` order; any one serves, since
        // `consistent` rejects classes with two distinct values.
        int r = find(id);
        for (tb_term *t : pr.terms)
            if (find(t->id) == r && interpreted(t)) return t;
        return nullptr;
    }
    bool distinct_values(const tb_term *a, const tb_term *b) {
        // A class without a value is never distinct from anything. Numerals compare by value, so 1
        // and 1.0 are equal. Other interpreted terms differ when their term pointers differ.
        if (!a || !b) return false;
        if ((a->flags & TB_NUMERAL) && (b->flags & TB_NUMERAL)) return num_cmp(&a->value, &b->value) != 0;
        return a != b;
    }
    bool same(tb_term *a, tb_term *b) { return find(a->id) == find(b->id); }

    // A disequality that the literal asserts: true for "<", false for "=" and "<=".
    bool disequality(int l) {
        // For an "=" atom 5, the literal -5 gives true. The literal -l on a "<=" atom also gives
        // true, since not (a <= b) rules out a = b.
        int k = pr.kind(l < 0 ? -l : l);
        return (k == CC_KIND_EQ && l < 0) || (k == CC_KIND_LT && l > 0) || (k == CC_KIND_LE && l < 0);
    }

    // Inconsistent when one class holds two distinct values, such as k0 and k1 or 1 and 2, or when
    // a disequality literal's two sides share a class.
    bool consistent(const Lits &lits) {
        for (tb_term *a : pr.terms)
            for (tb_term *b : pr.terms)
                if (interpreted(a) && interpreted(b) && same(a, b) && distinct_values(a, b)) return false;
        for (int l : lits) {
            tb_term *t = pr.atom_term[l < 0 ? -l : l];
            if (disequality(l) && same(t->args[0], t->args[1])) return false;
        }
        return true;
    }

    // 1 true, 0 false, 2 undecided, as the solver defines atom values.
    int atom_value(int atom) {
        tb_term *t = pr.atom_term[atom];
        int k = pr.kind(atom);
        // Sides in one class make "<" false and make "=" and "<=" true. Of the atoms whose sides
        // are in different classes, only "=" atoms between distinct values get decided. Order
        // between unequal numerals, such as 1 < 2, stays 2.
        if (same(t->args[0], t->args[1])) return k == CC_KIND_LT ? 0 : 1;
        if (k == CC_KIND_EQ && distinct_values(value(t->args[0]->id), value(t->args[1]->id))) return 0;
        return 2;
    }
};

// Everything of the solver that a backtrack must restore.
struct SolverSnapshot {
    ClosureSnapshot closure;
    Lits assigned, implied, slots;
    int disequalities, violated;

    explicit SolverSnapshot(const EqSolver *s)
        : closure(s->closure), assigned(literals(s->assigned)), implied(literals(s->implied)),
          disequalities(s->disequalities->count), violated(s->violated) {
        // Slot 0 is skipped; for each later slot, both its assigned and its implied field are
        // recorded.
        for (int i = 1; i < s->atoms->slot_count; ++i) {
            slots.push_back(s->atoms->slots[i].assigned);
            slots.push_back(s->atoms->slots[i].implied);
        }
    }
    bool operator==(const SolverSnapshot &o) const {
        return closure == o.closure && assigned == o.assigned && implied == o.implied && slots == o.slots &&
               disequalities == o.disequalities && violated == o.violated;
    }
};

// Each literal of the subset must occur in assigned; order and repeats do not matter.
bool contains_all(const Lits &assigned, const Lits &subset) {
    std::set<int> have(assigned.begin(), assigned.end());
    for (int l : subset)
        if (!have.count(l)) return false;
    return true;
}

void run(unsigned seed, int steps) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Problem pr(rng);
    ASSERT_FALSE(pr.atoms.empty());
    // The output level is held at 0 until run returns.
    OutputLevel quiet(0);
    EqSolver *s = eq_create(pr.p.bank);
    Lits assigned;
    // Each push stores the solver snapshot and the naive assigned list; entry i belongs to level i
    // + 1.
    std::vector<std::pair<SolverSnapshot, Lits>> points;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        // Ops 0 and 1 push. Ops 2 and 3 pop when a point exists and otherwise fall through to an
        // assert, as do all other ops.
        int op = rng() % 10;
        if (op < 2) {
            points.emplace_back(SolverSnapshot(s), assigned);
            // eq_set_bt must return the new number of levels.
            ASSERT_EQ(eq_set_bt(s), (int)points.size());
            continue;
        }
        if (op < 4 && !points.empty()) {
            // The level is uniform over 1..size, or the top level half the time. With 3 points and
            // level 2, one point remains and the solver must equal points[1], the snapshot taken
            // at the second push.
            int level = 1 + (int)(rng() % points.size());
            if (rng() % 2) level = (int)points.size();
            eq_bt(s, level);
            ASSERT_EQ(s->points->count, level - 1);
            ASSERT_TRUE(SolverSnapshot(s) == points[level - 1].first);
            assigned = points[level - 1].second;
            points.erase(points.begin() + (level - 1), points.end());
            continue;
        }
        // Assert a literal of an unassigned atom.
        std::vector<int> free_atoms;
        for (int a : pr.atoms)
            if (std::find(assigned.begin(), assigned.end(), a) == assigned.end() &&
                std::find(assigned.begin(), assigned.end(), -a) == assigned.end())
                free_atoms.push_back(a);
        if (free_atoms.empty()) continue;
        int l = free_atoms[rng() % free_atoms.size()];
        if (rng() % 2) l = -l;
        eq_assert(s, l);
        assigned.push_back(l);

        Naive naive(pr, assigned);
        bool ok = naive.consistent(assigned);
        // eq_check gives 1 for consistent and 0 for inconsistent, matching the naive answer.
        ASSERT_EQ(eq_check(s), ok ? 1 : 0);
        // The conflict set must be non-empty, drawn from the asserted literals, and inconsistent
        // on its own. Unless the violation lies in the closure itself, the violated literal comes
        // first and is a disequality.
        if (!ok) {
            Lits conflict = literals(eq_conflict_set(s));
            ASSERT_FALSE(conflict.empty());
            EXPECT_TRUE(contains_all(assigned, conflict));
            Naive alone(pr, conflict);
            EXPECT_FALSE(alone.consistent(conflict));
            int v = eq_first_violated(s);
            if (v != EQ_VIOLATED_CLOSURE) {
                EXPECT_EQ(conflict[0], v);
                EXPECT_TRUE(alone.disequality(v));
            }
            continue;
        }
        // The value is checked for every atom, whether assigned or not.
        for (int a : pr.atoms) ASSERT_EQ(eq_literal_value(s, a), naive.atom_value(a)) << "atom " << a;
        Lits implied = literals(eq_implied_all(s));
        std::set<int> reported;
        // Each implied literal must name a new atom and match the naive polarity. Its explanation
        // must consist of asserted literals that alone give that value.
        for (int m : implied) {
            int atom = m < 0 ? -m : m;
            EXPECT_TRUE(reported.insert(atom).second);
            EXPECT_EQ(naive.atom_value(atom), m > 0 ? 1 : 0);
            vec *why = vec_new();
            eq_explain_literal(s, m, why);
            Lits because = literals(why);
            vec_free(why);
            EXPECT_TRUE(contains_all(assigned, because));
            Naive alone(pr, because);
            EXPECT_EQ(alone.atom_value(atom), m > 0 ? 1 : 0) << "explanation of " << m;
        }
        // Completeness: every free atom other than the one just asserted whose value the naive
        // closure decides must have been reported.
        for (int a : free_atoms)
            if (a != (l < 0 ? -l : l) && naive.atom_value(a) != 2) {
                EXPECT_TRUE(reported.count(a)) << "atom " << a;
            }
    }
    eq_destroy(s);
}

TEST(EqProperty, RandomAssertPushPopAgreesWithANaiveClosure) {
    // Runs 300 seeds of 120 steps each and stops after the first seed that fails.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        run(seed, 120);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
