// Static learning: the clauses learnt from object equalities, bounds and
// difference atoms, their soundness on random atom sets, the traces, the
// validation by fresh theory solvers and the place in the solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/child.h"
#include "sat/static_learning.h"
#include "sat_fixtures.h"
#include "terms/terms.h"
#include "theory/ts_solver.h"

namespace {

// Prints the term into a POSIX memory stream; buffer and size are valid only once the stream is
// closed, so the string is built after fclose and the buffer is released with free afterwards.
std::string printed_term(tb_bank *bank, const tb_term *t) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    tb_print_term(out, bank->sig, t);
    std::fclose(out);
    std::string s(buffer, size);
    std::free(buffer);
    return s;
}

// A solver over a bank of test atoms: every atom made through `at` gets the
// next SAT variable, as the translation into clauses gives them.
struct Sl {
    Options options;
    std::unique_ptr<Solver> solver;
    tb_bank *bank = nullptr;

    // The tweak edits the options before the Solver is built from them, so each test's option
    // changes are already set when the solver is constructed; bank is read only once the solver
    // exists.
    explicit Sl(const std::function<void(solver_options &)> &tweak = {}) {
        if (tweak) tweak(*options.o);
        solver.reset(new Solver(*options.o));
        bank = solver->bank();
    }

    tb_term *real(const char *name) { return tb_declare_real(bank, name); }
    tb_term *integer(const char *name) { return tb_declare_int(bank, name); }
    tb_term *object(const char *name) { return tb_declare_object(bank, name); }
    // Object constants are built by hand: a nullary symbol of kind SIG_OBJECT_CONSTANT and sort
    // TB_OBJECT, interned as a term. This gives the constant side that the object-equality rule
    // pairs up.
    tb_term *constant(const char *name) {
        int n = sig_declare(bank->sig, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
        return tb_intern(bank, tb_new_term(n, 0, 0));
    }
    tb_term *num(const char *text) { return tb_mk_number(bank, text); }
    tb_term *sub(tb_term *a, tb_term *b) { return tb_mk_sub(bank, a, b); }

    // The atom `a op b`, registered as an atom of the solver.
    tb_term *at(const char *op, tb_term *a, tb_term *b) { return atom(tb_mk_relation(bank, op, a, b)); }
    // Index 0 marks a term not yet registered. A new atom gets TB_ATOM and a fresh solver variable
    // v stored as v + 1, so the first atom made is variable 0 with index 1. A term that already
    // has an index is returned unchanged and takes no new variable.
    tb_term *atom(tb_term *t) {
        if (t->index == 0) {
            tb_set_flags(t, TB_ATOM);
            int v = solver->new_variable();
            tb_set_index(bank, t, v + 1);
        }
        return t;
    }
    // pos and neg undo the +1 offset set in atom(); neg is the same variable with the sign bit
    // set.
    Literal pos(const tb_term *atom) { return lit_make(atom->index - 1, false); }
    Literal neg(const tb_term *atom) { return lit_make(atom->index - 1, true); }

    // tb_term_at with variable + 1 finds the atom again by the index atom() stored; a negative
    // literal is printed with a leading "!".
    std::string show(Literal p) {
        return (lit_sign(p) ? "!" : "") + printed_term(bank, tb_term_at(bank, lit_var(p) + 1));
    }
    // A clause as its literals' texts, sorted, joined by " | ".
    std::string show(const Clause &c) {
        std::vector<std::string> lits;
        for (int i = 0; i < c.size(); ++i) lits.push_back(show(c[i]));
        return join(lits);
    }
    // Sorting first makes a clause's text independent of literal order, so {!b, !a} and {!a, !b}
    // both read "!a | !b".
    static std::string join(std::vector<std::string> lits) {
        std::sort(lits.begin(), lits.end());
        std::string s;
        for (const std::string &l : lits) s += (s.empty() ? "" : " | ") + l;
        return s;
    }
    // Builds the expected text exactly as show(Clause) builds the learnt one, so tests compare
    // clauses as strings.
    std::string clause(std::initializer_list<Literal> lits) {
        std::vector<std::string> texts;
        for (Literal p : lits) texts.push_back(show(p));
        return join(texts);
    }
    // The learnt clauses in the order they were added.
    std::vector<std::string> learnt() {
        std::vector<std::string> out;
        for (Clause *c : solver->theory_clauses()) out.push_back(show(*c));
        return out;
    }
    // Only the order is dropped: duplicates stay, which matters where a case expects the same
    // clause twice.
    std::vector<std::string> learnt_sorted() {
        std::vector<std::string> out = learnt();
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// ---- Object equalities ---------------------------------------------------

TEST(StaticLearningObjects, EqualitiesWithDifferentConstantsExcludeEachOtherPairwise) {
    Sl t;
    tb_term *x = t.object("x"), *y = t.object("y");
    tb_term *a = t.constant("a"), *b = t.constant("b"), *c = t.constant("c");
    // Written as b = x on purpose: the constant may stand on either side and the clause with x = a
    // and x = c is still expected.
    tb_term *xa = t.at("=", x, a);
    tb_term *xb = t.at("=", b, x);
    tb_term *xc = t.at("=", x, c);
    tb_term *ya = t.at("=", y, a);  // another term: its own list, alone
    t.at("=", x, y);                // no constant side
    ASSERT_TRUE(sl_learn(*t.solver));
    // Three constants on x give 3 * 2 / 2 = 3 pairwise exclusions; y = a is alone on y and x = y
    // has no constant side, so neither adds a clause.
    EXPECT_EQ(t.learnt_sorted(), sorted({t.clause({t.neg(xa), t.neg(xb)}), t.clause({t.neg(xa), t.neg(xc)}),
                                         t.clause({t.neg(xb), t.neg(xc)})}));
    (void)ya;
}

// ---- Bounds ---------------------------------------------------------------

TEST(StaticLearningBounds, TheRulesOnSmallBoundSets) {
    // build registers the atoms in order, so their SAT variables follow the order of the s.at
    // calls, and returns the clauses expected for them.
    struct Case {
        const char *name;
        std::function<std::vector<std::string>(Sl &, tb_term *)> build;  // the expected clauses
    };
    const Case cases[] = {
        {"t <= 3, t < 5, t >= 7: weaker bound implied, incompatible ones excluded (one twice)",
         [](Sl &s, tb_term *t) {
             tb_term *le3 = s.at("<=", t, s.num("3"));
             tb_term *lt5 = s.at("<", t, s.num("5"));
             tb_term *ge7 = s.at(">=", t, s.num("7"));
             // t < 5 and t >= 7 are expected twice while t <= 3 and t >= 7 only once;
             // learnt_sorted keeps duplicates, so the counts are checked too.
             return std::vector<std::string>{
                 s.clause({s.neg(le3), s.pos(lt5)}), s.clause({s.neg(le3), s.neg(ge7)}),
                 s.clause({s.neg(lt5), s.neg(ge7)}), s.clause({s.neg(lt5), s.neg(ge7)})};
         }},
        {"t <= 3 and t >= 3 are compatible",
         [](Sl &s, tb_term *t) {
             // Both bounds hold at t = 3, so no clause relates them.
             s.at("<=", t, s.num("3"));
             s.at(">=", t, s.num("3"));
             return std::vector<std::string>{};
         }},
        {"t < 3 and t >= 3 exclude each other (found from both ends)",
         [](Sl &s, tb_term *t) {
             tb_term *lt = s.at("<", t, s.num("3"));
             tb_term *ge = s.at(">=", t, s.num("3"));
             // The same pair is listed twice because the exclusion is learnt once from each end.
             return std::vector<std::string>{s.clause({s.neg(lt), s.neg(ge)}), s.clause({s.neg(lt), s.neg(ge)})};
         }},
        {"t = 3 implies t >= 3 and t <= 3",
         [](Sl &s, tb_term *t) {
             tb_term *eq = s.at("=", t, s.num("3"));
             tb_term *ge = s.at(">=", t, s.num("3"));
             tb_term *le = s.at("<=", t, s.num("3"));
             // No clause links t >= 3 and t <= 3 themselves, as both hold at 3.
             return std::vector<std::string>{s.clause({s.neg(eq), s.pos(ge)}), s.clause({s.neg(eq), s.pos(le)})};
         }},
        {"a numeral on the left reads the relation from the other side",
         [](Sl &s, tb_term *t) {
             tb_term *a = s.at(">=", s.num("2"), t);  // t <= 2
             tb_term *b = s.at("<", s.num("4"), t);   // t > 4
             // 2 >= t reads as t <= 2 and 4 < t as t > 4; the two listed orders join to the same
             // text, so this is one exclusion expected twice.
             return std::vector<std::string>{s.clause({s.neg(a), s.neg(b)}), s.clause({s.neg(b), s.neg(a)})};
         }},
        {"t = 1, t = 2, t = 3: equalities exclude each other; each implies the bounds around it",
         [](Sl &s, tb_term *t) {
             tb_term *e1 = s.at("=", t, s.num("1"));
             tb_term *e2 = s.at("=", t, s.num("2"));
             tb_term *e3 = s.at("=", t, s.num("3"));
             tb_term *lt2 = s.at("<", t, s.num("2"));
             return std::vector<std::string>{
                 s.clause({s.neg(e1), s.neg(e2)}), s.clause({s.neg(e1), s.neg(e3)}),
                 s.clause({s.neg(e2), s.neg(e3)}),
                 s.clause({s.neg(e1), s.pos(lt2)}),  // rule 10
                 s.clause({s.neg(e2), s.neg(lt2)}),  // rule 9 (t < 2 is below t = 2)
                 s.clause({s.neg(e3), s.neg(lt2)})};  // rule 9
         }},
        {"a strict bound at the same value as an equality excludes it",
         [](Sl &s, tb_term *t) {
             tb_term *e = s.at("=", t, s.num("2"));
             // "2.0" and "2" are the same value, so t > 2.0 excludes t = 2 exactly as t > 2 would.
             tb_term *gt = s.at(">", t, s.num("2.0"));
             return std::vector<std::string>{s.clause({s.neg(e), s.neg(gt)})};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh solver per case restarts variable numbering, so each case's atoms begin at
        // variable 0.
        Sl s;
        tb_term *t = s.real("t");
        std::vector<std::string> expected = c.build(s, t);
        ASSERT_TRUE(sl_learn(*s.solver));
        EXPECT_EQ(s.learnt_sorted(), sorted(expected));
    }
}

TEST(StaticLearningBounds, EqualValuesAreOneValueWhateverTheirNumeralTerms) {
    // t = 1 and t = 1.0 are two atoms over one value: they must not exclude
    // each other, nor t <= 1 and t >= 1.0; one of the two equalities stands
    // for the value and implies both bounds.
    Sl s;
    tb_term *t = s.real("t");
    tb_term *e = s.at("=", t, s.num("1"));
    tb_term *e10 = s.at("=", t, s.num("1.0"));
    tb_term *le = s.at("<=", t, s.num("1"));
    tb_term *ge = s.at(">=", t, s.num("1.0"));
    tb_term *two = s.at("=", t, s.num("2"));
    // The two numerals give two distinct atoms, so the test really has two equalities over one
    // value.
    ASSERT_NE(e, e10);
    ASSERT_TRUE(sl_learn(*s.solver));
    std::vector<std::string> learnt = s.learnt();
    for (const std::string &c : {s.clause({s.neg(e), s.neg(e10)}), s.clause({s.neg(le), s.neg(ge)})})
        EXPECT_EQ(std::count(learnt.begin(), learnt.end(), c), 0) << c;
    // The kept equality: the one of the two that the list keeps.
    tb_term *kept = nullptr;
    // Whichever equality has the clause with t <= 1 exactly once is the one standing for the value
    // 1.
    for (tb_term *cand : {e, e10})
        if (std::count(learnt.begin(), learnt.end(), s.clause({s.neg(cand), s.pos(le)})) == 1) kept = cand;
    ASSERT_NE(kept, nullptr);
    // Five clauses in all: the kept equality implies t <= 1 and t >= 1.0 and excludes t = 2; t = 2
    // excludes t <= 1 (2 > 1) and implies t >= 1.0. The other equality appears in none of them.
    EXPECT_EQ(s.learnt_sorted(), sorted({s.clause({s.neg(kept), s.pos(le)}), s.clause({s.neg(kept), s.pos(ge)}),
                                         s.clause({s.neg(kept), s.neg(two)}),
                                         s.clause({s.neg(two), s.neg(le)}),
                                         s.clause({s.neg(two), s.pos(ge)})}));
}

// x, y and x + y each carry only one atom, so no two atoms share a term and nothing is learnt.
TEST(StaticLearningBounds, AtomsOnDifferentTermsAreNotRelated) {
    Sl s;
    tb_term *x = s.integer("x"), *y = s.integer("y");
    s.at("<=", x, s.num("1"));
    s.at(">=", y, s.num("5"));
    tb_term *sum = tb_mk_add(s.bank, x, y);
    s.at("<", sum, s.num("0"));
    ASSERT_TRUE(sl_learn(*s.solver));
    EXPECT_TRUE(s.learnt().empty());
}

TEST(StaticLearningBounds, DeepTermsAreIndexedWithoutRecursion) {
    Sl s;
    tb_term *x = s.integer("x");
    tb_term *t = s.integer("y");
    // The loop makes a chain of 199999 nested subtractions; indexing this one term has to cope
    // with that depth.
    for (int i = 1; i < 200000; ++i) t = tb_mk_sub(s.bank, x, t);
    tb_term *le = s.at("<=", t, s.num("3"));
    tb_term *ge = s.at(">=", t, s.num("5"));
    ASSERT_TRUE(sl_learn(*s.solver));
    // Compared by literal codes: the term is too deep to print.
    const SatVec<Clause *> &learnt = s.solver->theory_clauses();
    // Two clauses: t <= 3 and t >= 5 exclude each other, learnt once from each end as in the t < 3
    // / t >= 3 case.
    ASSERT_EQ(learnt.size, 2);
    for (Clause *c : learnt) {
        // Only the first two literals are read; the size check follows on the next line.
        std::vector<Literal> lits{(*c)[0], (*c)[1]};
        std::sort(lits.begin(), lits.end());
        EXPECT_EQ(c->size(), 2);
        EXPECT_EQ(lits, (std::vector<Literal>{s.neg(le), s.neg(ge)}));
    }
}

// The value of a relation atom over one term t at a point.
bool holds(const tb_bank *bank, const tb_term *atom, const tb_term *point, const tb_term *t) {
    const num_value *l = atom->args[0] == t ? &point->value : &atom->args[0]->value;
    const num_value *r = atom->args[1] == t ? &point->value : &atom->args[1]->value;
    int c = num_cmp(l, r);
    if (tb_is_lt(bank, atom)) return c < 0;
    if (tb_is_le(bank, atom)) return c <= 0;
    if (tb_is_eq(bank, atom)) return c == 0;
    if (tb_is_ge(bank, atom)) return c >= 0;
    return c > 0;
}

TEST(StaticLearningBounds, EveryClauseHoldsOnRandomBoundSets) {
    // The numerals include equal values written differently (1 and 1.0, 2 and 2.0), so random sets
    // also exercise the one-value rule.
    const char *numerals[] = {"0", "1", "1.0", "3/2", "2", "2.0", "5/2", "3"};
    const char *ops[] = {"<", "<=", "=", ">=", ">"};
    Rng rng(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Sl s;
        tb_term *t = s.real("t");
        int n = 2 + rng.below(9);
        for (int i = 0; i < n; ++i) {
            tb_term *c = s.num(numerals[rng.below(8)]);
            const char *op = ops[rng.below(5)];
            if (rng.below(2))
                s.at(op, t, c);
            else
                s.at(op, c, t);
        }
        ASSERT_TRUE(sl_learn(*s.solver));
        // Points: quarters from -1 to 4 cover every numeral and every gap.
        num_value four, x;
        num_init(&four);
        num_init(&x);
        num_set_int(&four, 4);
        // q from -4 to 16 over 4 gives -1 to 4 in steps of 1/4, so the points hit every numeral
        // and fall between and beyond them.
        for (int q = -4; q <= 16; ++q) {
            num_set_int(&x, q);
            num_div(&x, &four, &x);
            tb_term *p = tb_mk_numeral(s.bank, &x);
            for (Clause *c : s.solver->theory_clauses()) {
                bool sat = false;
                for (int i = 0; i < c->size(); ++i) {
                    Literal l = (*c)[i];
                    tb_term *atom = tb_term_at(s.bank, lit_var(l) + 1);
                    // A literal is true when its atom's truth differs from its sign, so a negated
                    // literal is true where its atom is false; a clause passes at a point if any
                    // literal is true there.
                    sat = sat || holds(s.bank, atom, p, t) != lit_sign(l);
                }
                EXPECT_TRUE(sat) << s.show(*c) << " fails at t = " << printed_term(s.bank, p);
            }
        }
        // The numeric values are cleared each round after the last point is checked.
        num_clear(&four);
        num_clear(&x);
    }
}

// ---- Differences -----------------------------------------------------------

TEST(StaticLearningDifferences, BinaryAndTernaryClauses) {
    struct Case {
        const char *name;
        std::function<std::vector<std::string>(Sl &, tb_term *, tb_term *, tb_term *)> build;
    };
    const Case cases[] = {
        {"two bounds on the same difference term add nothing",
         [](Sl &s, tb_term *x, tb_term *y, tb_term *) {
             // Both bounds sit on the same term x - y, so the difference learner finds no relation
             // between two terms.
             s.at("<=", s.sub(x, y), s.num("3"));
             s.at("<=", s.sub(x, y), s.num("5"));
             return std::vector<std::string>{};
         }},
        {"x - y <= 3 implies y - x >= -5",
         [](Sl &s, tb_term *x, tb_term *y, tb_term *) {
             // x - y <= 3 is y - x >= -3, which implies the weaker y - x >= -5.
             tb_term *a = s.at("<=", s.sub(x, y), s.num("3"));
             tb_term *five = s.num("5");
             tb_term *m5 = tb_mk_neg(s.bank, five);
             tb_term *b = s.at(">=", s.sub(y, x), m5);
             return std::vector<std::string>{s.clause({s.neg(a), s.pos(b)})};
         }},
        {"equal bounds from two difference terms imply each other",
         [](Sl &s, tb_term *x, tb_term *y, tb_term *) {
             tb_term *a = s.at("<", s.sub(x, y), s.num("2"));
             tb_term *two = s.num("2");
             tb_term *m2 = tb_mk_neg(s.bank, two);
             // -2 < y - x is y - x > -2, which is x - y < 2 again, so each atom implies the other:
             // two clauses.
             tb_term *b = s.at("<", m2, s.sub(y, x));  // y - x > -2
             return std::vector<std::string>{s.clause({s.neg(a), s.pos(b)}), s.clause({s.neg(b), s.pos(a)})};
         }},
        {"an equality over a difference adds no edge",
         [](Sl &s, tb_term *x, tb_term *y, tb_term *) {
             s.at("=", s.sub(x, y), s.num("1"));
             // x - y = 1 would give y - x = -1 < 0, yet nothing is expected, because an equality
             // adds no edge to the graph.
             s.at(">=", s.sub(y, x), s.num("0"));
             return std::vector<std::string>{};
         }},
        {"a path of two bounds implies the bound on the direct edge, also through negations",
         [](Sl &s, tb_term *x, tb_term *y, tb_term *z) {
             tb_term *xy = s.at("<=", s.sub(x, y), s.num("1"));
             tb_term *yz = s.at("<", s.sub(y, z), s.num("2"));
             // x - y <= 1 and y - z < 2 add up to x - z < 3, strict because one step is strict:
             // this is the first clause.
             tb_term *xz = s.at("<", s.sub(x, z), s.num("3"));
             // x - z < 3 and z - y <= -2 give x - y < 1.
             return std::vector<std::string>{s.clause({s.neg(xy), s.neg(yz), s.pos(xz)}),
                                             s.clause({s.neg(xz), s.pos(yz), s.pos(xy)})};
         }},
        {"a path that is not strict enough does not imply the strict bound",
         [](Sl &s, tb_term *x, tb_term *y, tb_term *z) {
             tb_term *xy = s.at("<=", s.sub(x, y), s.num("1"));
             tb_term *yz = s.at("<=", s.sub(y, z), s.num("2"));
             tb_term *xz = s.at("<", s.sub(x, z), s.num("3"));
             // x - y <= 1 and y - z <= 2 give only x - z <= 3; what is learnt is
             // that x - z < 3 and y - x < -1 give y - z < 2, so y - z <= 2.
             return std::vector<std::string>{s.clause({s.neg(xz), s.pos(xy), s.pos(yz)})};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only sl_learn_differences is called here, so the learnt list holds that learner's
        // clauses alone.
        Sl s([](solver_options &o) { o.static_learning = 0; });
        tb_term *x = s.real("x");
        tb_term *y = s.real("y");
        tb_term *z = s.real("z");
        std::vector<std::string> expected = c.build(s, x, y, z);
        ASSERT_TRUE(sl_learn_differences(*s.solver));
        EXPECT_EQ(s.learnt_sorted(), sorted(expected));
    }
}

// A relation atom over variables, numerals, differences and negations as a
// linear form: the left side minus the right side is the sum of the
// coefficients times the variables plus a constant, compared with 0. The
// numerals and points of these tests are dyadic, so doubles hold every value
// exactly.
struct LinearAtom {
    // A variable may appear in several pairs; holds sums every pair, so repeated entries still
    // give the right total.
    std::vector<std::pair<int, double>> terms;  // variable term id, coefficient
    double constant = 0;
    int code = 0;  // -2 <, -1 <=, 0 =, 1 >=, 2 >

    // Left side coefficient +1 and right side -1 make the atom read (left - right) op 0. For x - y
    // <= 3: the numeral 3 adds -3 to the constant, then x - y pushes x with +1 and y with -1,
    // giving x - y - 3 <= 0.
    LinearAtom(const tb_bank *bank, const tb_term *atom) {
        code = tb_is_lt(bank, atom) ? -2 : tb_is_le(bank, atom) ? -1 : tb_is_eq(bank, atom) ? 0
             : tb_is_ge(bank, atom) ? 1 : 2;
        // An explicit stack of (term, coefficient).
        std::vector<std::pair<const tb_term *, double>> stack{{atom->args[0], 1.0}, {atom->args[1], -1.0}};
        while (!stack.empty()) {
            auto [t, k] = stack.back();
            stack.pop_back();
            if (tb_is_numeral(bank, t)) {
                constant += k * num_to_double(&t->value);
            } else if (tb_is_sub(bank, t)) {
                stack.push_back({t->args[0], k});
                stack.push_back({t->args[1], -k});
            } else if (tb_is_neg(bank, t)) {
                stack.push_back({t->args[0], -k});
            } else {
                // Any other term is a variable leaf, kept by its term id, which also indexes the
                // values vector in holds.
                terms.push_back({t->id, k});
            }
        }
    }
    // Adds each coefficient times the variable's value to the constant and compares the sum with 0
    // according to code.
    bool holds(const std::vector<double> &values) const {
        double d = constant;
        for (const auto &[id, k] : terms) d += k * values[id];
        switch (code) {
        case -2: return d < 0;
        case -1: return d <= 0;
        case 0: return d == 0;
        case 1: return d >= 0;
        default: return d > 0;
        }
    }
};

TEST(StaticLearningDifferences, EveryClauseHoldsOnRandomDifferenceSets) {
    const char *numerals[] = {"0", "1", "1/2", "2", "3/2"};
    const char *ops[] = {"<", "<=", "=", ">=", ">"};
    Rng rng(11);
    int ternary_seen = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The transitive difference rule is switched on, and both learners run below, so bound
        // clauses and difference clauses are all checked.
        Sl s([](solver_options &o) { o.diff_trans_static_learning = 1; });
        tb_term *v[3] = {s.real("x"), s.real("y"), s.real("z")};
        int n = 2 + rng.below(7);
        for (int i = 0; i < n; ++i) {
            // For rng.below(2) of 0 or 1, b is a + 1 or a + 2 modulo 3, never a, so every
            // difference is between two distinct variables.
            int a = rng.below(3), b = (a + 1 + rng.below(2)) % 3;
            tb_term *d = s.sub(v[a], v[b]);
            tb_term *c = s.num(numerals[rng.below(5)]);
            // Negative constants are built as negation terms, which LinearAtom folds in with a
            // flipped coefficient.
            if (rng.below(2)) c = tb_mk_neg(s.bank, c);
            const char *op = ops[rng.below(5)];
            if (rng.below(2))
                s.at(op, d, c);
            else
                s.at(op, c, d);
        }
        ASSERT_TRUE(sl_learn(*s.solver));
        ASSERT_TRUE(sl_learn_differences(*s.solver));
        // 3-literal clauses come from paths of two edges; the count is checked after all rounds so
        // the transitive rule is known to have run.
        for (Clause *c : s.solver->theory_clauses()) ternary_seen += c->size() == 3;
        std::vector<LinearAtom> atoms;
        // Entry k is the atom of SAT variable k, found at index k + 1 as atom() assigned it.
        for (int k = 0; k < s.solver->num_vars(); ++k) atoms.emplace_back(s.bank, tb_term_at(s.bank, k + 1));
        std::vector<double> values(s.bank->count + 1, 0.0);
        // Quarter points of [0, 3] for each variable.
        for (int p = 0; p < 13 * 13 * 13; ++p) {
            values[v[0]->id] = (p % 13) / 4.0;
            values[v[1]->id] = (p / 13 % 13) / 4.0;
            values[v[2]->id] = (p / 169) / 4.0;
            for (Clause *c : s.solver->theory_clauses()) {
                bool sat = false;
                for (int i = 0; i < c->size() && !sat; ++i) {
                    Literal l = (*c)[i];
                    sat = atoms[lit_var(l)].holds(values) != lit_sign(l);
                }
                ASSERT_TRUE(sat) << s.show(*c) << " fails at x = " << values[v[0]->id]
                                 << ", y = " << values[v[1]->id] << ", z = " << values[v[2]->id];
            }
        }
    }
    // Fails when no round produced a 3-literal clause, so ternary learning was never tested.
    EXPECT_GT(ternary_seen, 0);
}

// ---- Traces ------------------------------------------------------------------

TEST(StaticLearningTraces, CountsAtTheDefaultLevelAtomSetsAbove3GraphAbove5) {
    Sl s;
    tb_term *x = s.object("x");
    tb_term *a = s.constant("a"), *b = s.constant("b");
    tb_term *t = s.real("t");
    s.at("=", x, a);
    s.at("=", x, b);
    s.at("<=", t, s.num("3"));
    s.at(">", t, s.num("4"));
    s.at("=", t, s.num("1"));
    s.at("=", t, s.num("2"));
    {
        CaptureOut out(2);
        ASSERT_TRUE(sl_learn(*s.solver));
        // The 6 inequality clauses: t <= 3 and t > 4 exclude each other from both ends (2), each
        // of t = 1 and t = 2 implies t <= 3 (2) and excludes t > 4 (2).
        EXPECT_EQ(out.text(),
                  "Static learning added 1 clauses because of mutually exclusive object equalities of form t = o\n"
                  "Static learning added 1 clauses because of mutually exclusive math equalities of form t = c\n"
                  "Static learning added 6 clauses because of math inequalities of form t ~ c\n");
    }
    {
        Sl s4;
        tb_term *x4 = s4.object("x");
        tb_term *a4 = s4.constant("a"), *b4 = s4.constant("b");
        tb_term *xa = s4.at("=", x4, a4);
        tb_term *xb = s4.at("=", x4, b4);
        CaptureOut out(4);
        ASSERT_TRUE(sl_learn(*s4.solver));
        std::string text = out.text();
        // Only the start of the trace is matched exactly: the header and each atom of the set,
        // printed on its own indented line.
        std::string expected_set = "Performing static learning...\nAtom set:\n  " + printed_term(s4.bank, xa) + "\n  " +
                                   printed_term(s4.bank, xb) + "\n";
        EXPECT_EQ(text.substr(0, expected_set.size()), expected_set);
        EXPECT_NE(text.find("\nDone\nStatic learning added 1 clauses because of mutually exclusive object"),
                  std::string::npos);
    }
    {
        Sl d([](solver_options &o) { o.static_learning = 0; });
        tb_term *xr = d.real("x"), *yr = d.real("y");
        tb_term *a1 = d.at("<=", d.sub(xr, yr), d.num("3"));
        CaptureOut out(6);
        ASSERT_TRUE(sl_learn_differences(*d.solver));
        // One atom gives two edges: x to y of length <= 3 from the positive literal, and y to x of
        // length < -3 from the negated one, since x - y > 3 means y - x < -3. A single atom yields
        // no binary or ternary clause.
        EXPECT_EQ(out.text(), "Difference atom set:\n  " + printed_term(d.bank, a1) +
                                  "\nDifference graph:\n  From x to y of length <=3 because " + d.show(d.pos(a1)) +
                                  "\n  From y to x of length <-3 because " + d.show(d.neg(a1)) +
                                  "\nStatic learning added 0 binary clauses because of difference constraints of "
                                  "form x - y ~ c\nStatic learning added 0 ternary clauses because of difference "
                                  "constraints of form x - y ~ c\n");
    }
}

// ---- Conflicts and the solve ---------------------------------------------------

TEST(StaticLearningSolve, AClauseFalseAtTheRootStopsLearningAndTheSolveIsUnsatisfiable) {
    // Under Boolean-only the theory never speaks: only static learning can
    // find that t <= 3 and t >= 7 exclude each other.
    for (int learning : {1, 0}) {
        SCOPED_TRACE(learning ? "with static learning" : "without");
        Sl s([learning](solver_options &o) {
            o.bool_only = 1;
            o.static_learning = learning;
        });
        tb_term *t = s.real("t");
        tb_term *le = s.at("<=", t, s.num("3"));
        tb_term *ge = s.at(">=", t, s.num("7"));
        SatVec<Literal> unit;
        // Two unit clauses force both bounds true. With learning, the clause excluding them is
        // false at the root, the solve fails and no count line is printed; without it the
        // Boolean-only solver finds a model.
        unit.push(s.pos(le));
        ASSERT_TRUE(s.solver->add_problem_clause(unit));
        unit.clear();
        unit.push(s.pos(ge));
        ASSERT_TRUE(s.solver->add_problem_clause(unit));
        unit.release();
        CaptureOut out(2);
        SatVec<Literal> none;
        EXPECT_EQ(s.solver->solve_under_assumptions(none), !learning);
        std::string text = out.text();
        EXPECT_EQ(text.find("Static learning found a conflict\n") != std::string::npos, learning == 1) << text;
        EXPECT_EQ(text.find("Static learning added"), std::string::npos) << text;
        // The solver is back at decision level 0 after the solve in both cases.
        EXPECT_EQ(s.solver->decision_level(), 0);
    }
}

TEST(StaticLearningSolve, AConflictUnderAssumptionsFailsOnlyThatSolve) {
    Sl s([](solver_options &o) { o.bool_only = 1; });
    tb_term *t = s.integer("t");
    tb_term *lt = s.at("<", t, s.num("0"));
    tb_term *gt = s.at(">", t, s.num("0"));
    SatVec<Literal> assume;
    assume.push(s.pos(lt));
    assume.push(s.pos(gt));
    // The learnt exclusion of t < 0 and t > 0 makes these assumptions fail; the next solve assumes
    // t < 0 alone and succeeds, so the conflict did not make the whole problem unsatisfiable.
    EXPECT_FALSE(s.solver->solve_under_assumptions(assume));
    EXPECT_EQ(s.solver->decision_level(), 0);
    assume.clear();
    assume.push(s.pos(lt));
    EXPECT_TRUE(s.solver->solve_under_assumptions(assume));
    assume.release();
}

TEST(StaticLearningSolve, TheOptionsChooseTheLearnersAndTheClauseKind) {
    struct Case {
        // counts and difference_counts give whether the inequality count line and the binary
        // difference count line are expected in the trace.
        int static_learning, diff_trans, keep;
        bool counts, difference_counts;
    };
    const Case cases[] = {{1, 0, 1, true, false}, {0, 0, 1, false, false}, {0, 1, 1, false, true},
                          {1, 1, 0, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE("static " + std::to_string(c.static_learning) + " diff " + std::to_string(c.diff_trans) +
                     " keep " + std::to_string(c.keep));
        Sl s([&c](solver_options &o) {
            o.bool_only = 1;
            o.static_learning = c.static_learning;
            o.diff_trans_static_learning = c.diff_trans;
            o.keep_theory_conflicts = c.keep;
        });
        tb_term *x = s.real("x"), *y = s.real("y");
        s.at("<=", s.sub(x, y), s.num("1"));
        tb_term *m2 = tb_mk_neg(s.bank, s.num("2"));
        // y - x < -2 means x - y > 2, so it excludes x - y <= 1. The solve still succeeds since
        // both atoms may be false.
        s.at("<", s.sub(y, x), m2);
        CaptureOut out(2);
        SatVec<Literal> none;
        EXPECT_TRUE(s.solver->solve_under_assumptions(none));
        std::string text = out.text();
        EXPECT_EQ(text.find("because of math inequalities") != std::string::npos, c.counts);
        EXPECT_EQ(text.find("binary clauses because of difference") != std::string::npos, c.difference_counts);
        // Static learning comes before the first search run.
        std::size_t solving = text.find("Solving --");
        ASSERT_NE(solving, std::string::npos);
        EXPECT_EQ(text.find("Static learning", solving), std::string::npos);
        if (c.diff_trans) {
            // The difference learner finds just this one exclusion; keep_theory_conflicts decides
            // whether it is stored among the theory clauses or counted as a learnt clause.
            EXPECT_EQ(c.keep ? s.solver->theory_clauses().size : s.solver->num_learnts(), 1);
        }
    }
}

// ---- Validation --------------------------------------------------------------------

// A theory solver for validation: records what it is handed and gives the
// answer it is told.
struct Checks {
    std::vector<std::string> log;  // "<kind>:<literals>" per check
    // Nonzero makes every check answer consistent; zero makes each check report a conflict with
    // one empty entry.
    int consistent = 0;
    // Compared after the learning so that each solver made is known to be destroyed again.
    int made = 0, destroyed = 0;
};

// Per-solver state: a pointer back to the shared Checks, the kind name given by the maker and the
// literals assigned so far.
struct CheckState {
    Checks *checks;
    const char *kind;
    std::string assigned;
};

// Captureless lambdas serve as the callbacks. The state is owned by the ts_solver and freed in
// ts_destroy. ts_assign appends the literal codes comma-separated, and IsConsistentComplete logs
// "kind:literals" before giving the answer set in Checks.
ts_solver *check_solver(Checks *checks, const char *kind) {
    ts_solver *ts = ts_solver_new();
    ts->state = new CheckState{checks, kind, ""};
    ++checks->made;
    ts->ts_destroy = [](ts_solver *t) {
        auto *st = static_cast<CheckState *>(t->state);
        ++st->checks->destroyed;
        delete st;
    };
    ts->ts_name = [](ts_solver *t) { return static_cast<CheckState *>(t->state)->kind; };
    ts->ts_assign = [](ts_solver *t, ts_literal_set *set) {
        auto *st = static_cast<CheckState *>(t->state);
        for (int k = 0; k < set->count; ++k) st->assigned += (k ? "," : "") + std::to_string(ts_literal_at(set, k));
    };
    ts->IsConsistentComplete = [](ts_solver *t, ts_conflict_list *list) {
        auto *st = static_cast<CheckState *>(t->state);
        ts_conflict_list_clear(list);
        st->checks->log.push_back(std::string(st->kind) + ":" + st->assigned);
        if (st->checks->consistent) return 1;
        vec_push(list, vec_new());
        return 0;
    };
    return ts;
}

TEST(StaticLearningValidation, EachClauseIsRecheckedByAFreshSolverOfItsKind) {
    Sl s([](solver_options &o) { o.validate_theory_conflicts = 1; });
    Checks checks;
    s.solver->set_theory_solver_maker(
        [&checks](tb_bank *, const char *kind, int) { return check_solver(&checks, kind); });
    tb_term *x = s.object("x");
    tb_term *xa = s.at("=", x, s.constant("a"));
    tb_term *xb = s.at("=", x, s.constant("b"));
    tb_term *t = s.real("t");
    tb_term *lt = s.at("<", t, s.num("0"));
    tb_term *gt = s.at(">", t, s.num("0"));
    ASSERT_TRUE(sl_learn(*s.solver));
    auto sl = [](const tb_term *a) { return std::to_string(a->index); };
    // Three clauses, each checked by a fresh solver of its kind: the object pair by the equality
    // solver and the bound exclusion twice, once from each end, with its literals in the two
    // orders. The codes handed over print as the atoms' indexes.
    EXPECT_EQ(checks.log, (std::vector<std::string>{"EQ Solver:" + sl(xa) + "," + sl(xb),
                                                   "Math Solver:" + sl(lt) + "," + sl(gt),
                                                   "Math Solver:" + sl(gt) + "," + sl(lt)}));
    // Three solvers made and three destroyed: one per checked clause, none left alive.
    EXPECT_EQ(checks.made, 3);
    EXPECT_EQ(checks.destroyed, 3);
    EXPECT_EQ(s.learnt().size(), 3u);
}

TEST(StaticLearningValidation, TheSystemsTheorySolversConfirmEveryClause) {
    // No maker is replaced, so the built-in theory solvers check every clause; the asserts require
    // both learners to succeed on this mixed set.
    Sl s([](solver_options &o) {
        o.validate_theory_conflicts = 1;
        o.diff_trans_static_learning = 1;
    });
    tb_term *x = s.object("x");
    s.at("=", x, s.constant("a"));
    s.at("=", x, s.constant("b"));
    s.at("=", s.constant("c"), x);
    tb_term *t = s.integer("t"), *u = s.integer("u"), *w = s.integer("w");
    s.at("<=", t, s.num("3"));
    s.at(">", t, s.num("3"));
    s.at("=", t, s.num("1"));
    s.at("=", t, s.num("2"));
    s.at("<", s.sub(t, u), s.num("1"));
    s.at(">=", s.sub(u, t), s.num("2"));
    s.at("<=", s.sub(u, w), s.num("0"));
    s.at("<=", s.sub(t, w), s.num("1"));
    ASSERT_TRUE(sl_learn(*s.solver));
    ASSERT_TRUE(sl_learn_differences(*s.solver));
    int ternary = 0;
    for (Clause *c : s.solver->theory_clauses()) ternary += c->size() == 3;
    EXPECT_GT(ternary, 0);
    EXPECT_GT(s.learnt().size(), 10u);
}

TEST(StaticLearningValidation, AClauseTheTheoryDoesNotConfirmOrCannotCheckEndsTheRun) {
    // Failed validation ends the process, so the run happens in a child whose exit code and error
    // output are compared.
    ChildResult r = run_in_child([] {
        // The program name set here is the prefix expected on the second line of the error output.
        msg_program = "quennar";
        Sl s([](solver_options &o) { o.validate_theory_conflicts = 1; });
        auto *checks = new Checks;
        // The checking solver answers consistent, so the learnt exclusion of t <= 3 and t > 5 is
        // reported as not a conflict.
        checks->consistent = 1;
        s.solver->set_theory_solver_maker(
            [checks](tb_bank *, const char *kind, int) { return check_solver(checks, kind); });
        tb_term *t = s.real("t");
        s.at("<=", t, s.num("3"));
        s.at(">", t, s.num("5"));
        sl_learn(*s.solver);
    });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.err,
              "TL: static learning: not a conflict: {(t <= 3)@-1,(t > 5)@-1}\n"
              "quennar: Conflict set validation failed\n");

    r = run_in_child([] {
        msg_program = "quennar";
        Sl s([](solver_options &o) { o.validate_theory_conflicts = 1; });
        // A maker returning null leaves no solver to check the clause; the run ends with the same
        // exit code and the message names the solver kind.
        s.solver->set_theory_solver_maker([](tb_bank *, const char *, int) -> ts_solver * { return nullptr; });
        tb_term *t = s.real("t");
        s.at("<=", t, s.num("3"));
        s.at(">", t, s.num("5"));
        sl_learn(*s.solver);
    });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.err.find("Math Solver"), std::string::npos) << r.err;
}

}  // namespace
