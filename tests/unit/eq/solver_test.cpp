// The equality solver front: literals, checks, conflict sets, implied
// literals with explanations, backtrack points, class numbers and values.
#include "eq/eq_solver.h"

#include <algorithm>
#include <cstdint>

#include "fixture.h"

namespace {

using Lits = std::vector<int>;

// A solver over the problem, created quietly.
struct Solver {
    // The solver handle, owned by this wrapper: the destructor destroys it, and copying is deleted
    // so that no two wrappers destroy the same solver.
    EqSolver *s;
    explicit Solver(EqBank &p) {
        // Output level 0 while eq_create runs keeps the creation announcement out of test output;
        // the first test shows that announcement is printed at level two.
        OutputLevel quiet(0);
        s = eq_create(p.bank);
    }
    ~Solver() { eq_destroy(s); }
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;
    // Converting to the raw pointer lets a Solver be passed straight to the eq_ functions, as the
    // tests below do.
    operator EqSolver *() const { return s; }

    // Every literal the solver reports as implied, in the order eq_implied_all gives them, copied
    // into a std::vector by the fixture's literals helper.
    Lits implied() { return literals(eq_implied_all(s)); }
    Lits explain(int literal) {
        vec *out = vec_new();
        // A placeholder item put in before the call: if eq_explain_literal appended without
        // clearing the vector, the placeholder would appear in the result and the explanation
        // comparisons below would fail.
        vec_push(out, reinterpret_cast<void *>(static_cast<std::intptr_t>(99)));  // emptied first
        eq_explain_literal(s, literal, out);
        Lits result = literals(out);
        vec_free(out);
        return result;
    }
};

TEST(EqSolver, CreationAnnouncesItselfAtLevelTwo) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    p.eq(a, b);
    OutputLevel level(2);
    EqSolver *s = nullptr;
    // At level two eq_create prints exactly this line; at level one, below, creating and
    // destroying a solver print nothing.
    EXPECT_EQ(msg_output_of([&] { s = eq_create(p.bank); }),
              "# Allocating Congruence Closure based equational reasoner.\n");
    eq_destroy(s);
    output_level = 1;
    EXPECT_EQ(msg_output_of([&] { eq_destroy(eq_create(p.bank)); }), "");
}

TEST(EqSolver, CongruenceIsImpliedAndExplainedByTheArgumentEquality) {
    EqBank p;
    p.function("f", 1);
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *fa = p.app("f", {a});
    tb_term *fb = p.app("f", {b});
    int ffab = p.eq(fa, fb), ab = p.eq(a, b);
    Solver s(p);
    // Only a = b is asserted; f(a) = f(b) comes from congruence, so check succeeds and that
    // literal is true and implied, with a = b as its sole reason.
    eq_assert(s, ab);
    EXPECT_EQ(eq_check(s), 1);
    EXPECT_EQ(eq_literal_value(s, ffab), 1);
    EXPECT_EQ(s.implied(), Lits{ffab});
    EXPECT_EQ(s.explain(ffab), Lits{ab});
    // Asking twice gives the same explanation, so explaining a literal leaves the solver's answers
    // as they were.
    EXPECT_EQ(s.explain(ffab), Lits{ab});
}

TEST(EqSolver, ViolatedDisequalityComesFirstInTheConflictSet) {
    EqBank p;
    tb_term *x = p.var("x"), *y = p.var("y"), *z = p.var("z");
    int xy = p.eq(x, y), yz = p.eq(y, z), xz = p.eq(x, z);
    // The eq_assert calls below use bare numbers, so this pins the atom numbering to the order the
    // equalities were made.
    ASSERT_EQ((Lits{xy, yz, xz}), (Lits{1, 2, 3}));
    Solver s(p);
    eq_assert(s, 1);
    eq_assert(s, 2);
    // x = y and y = z put x and z in one class, which violates the asserted x != z.
    eq_assert(s, -3);
    EXPECT_EQ(eq_check(s), 0);
    EXPECT_EQ(eq_first_violated(s), -3);
    // The conflict set lists the violated disequality first, then the equalities that joined its
    // two sides.
    EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{-3, 1, 2}));
    // The same vector, rebuilt the same way.
    EXPECT_EQ(eq_conflict_set(s), s.s->conflict);
    EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{-3, 1, 2}));
}

TEST(EqSolver, DisequalityAssertedAfterTheMergeIsViolatedToo) {
    EqBank p;
    tb_term *x = p.var("x"), *y = p.var("y"), *z = p.var("z");
    p.eq(x, y);
    p.eq(y, z);
    p.eq(x, z);
    Solver s(p);
    eq_assert(s, -3);
    // The disequality alone, and then with x = y, is consistent; only y = z joins x and z, so the
    // check after a merge also tests disequalities asserted before it.
    EXPECT_EQ(eq_check(s), 1);
    eq_assert(s, 1);
    EXPECT_EQ(eq_check(s), 1);
    eq_assert(s, 2);
    EXPECT_EQ(eq_check(s), 0);
    // The same order as when the disequality came last: the set does not follow the order of
    // assertion.
    EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{-3, 1, 2}));
}

TEST(EqSolver, MergingTwoObjectConstantsIsAConflictOfTheClosure) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *c1 = p.constant("c1"), *c2 = p.constant("c2");
    int l1 = p.eq(a, c1), l2 = p.eq(a, c2), l3 = p.eq(a, b);
    Solver s(p);
    eq_assert(s, l1);
    eq_assert(s, l2);
    OutputLevel level(4);
    int answer = -1;
    // Joining a with both constants merges c1 and c2; at level four check traces the negative
    // closure result and the violated entry.
    EXPECT_EQ(msg_output_of([&] { answer = eq_check(s); }), "\neq:cc_neg\n# Violated: 2147483647\n");
    EXPECT_EQ(answer, 0);
    // The violation lies in the closure itself, not in any asserted literal, so eq_first_violated
    // gives the EQ_VIOLATED_CLOSURE marker.
    EXPECT_EQ(eq_first_violated(s), EQ_VIOLATED_CLOSURE);
    // The merge still happened.
    CongruenceClosure *cc = s.s->closure;
    // c1 and c2 share a representative: the merge was made before the conflict was found and check
    // does not undo it.
    EXPECT_EQ(cc_rep(cc, cc_curry_term(s.s->flattening, c1)->id), cc_rep(cc, cc_curry_term(s.s->flattening, c2)->id));
    Lits set = literals(eq_conflict_set(s));
    // The order of this conflict set is not fixed, so it is sorted before comparing.
    std::sort(set.begin(), set.end());
    EXPECT_EQ(set, (Lits{l1, l2}));
    // While inconsistent, a literal is recorded but merges nothing.
    output_level = 0;
    eq_assert(s, l3);
    // a = b is counted among the assigned literals, yet its value stays 2, the value also seen for
    // literals nothing decides, because no merge was made for it.
    EXPECT_EQ(s.s->assigned->count, 3);
    EXPECT_EQ(eq_literal_value(s, l3), 2);
}

TEST(EqSolver, ConsistentCheckTracesAtLevelFour) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    p.eq(a, b);
    Solver s(p);
    OutputLevel level(4);
    // A consistent check traces the positive closure result at level four and nothing at level
    // three.
    EXPECT_EQ(msg_output_of([&] { EXPECT_EQ(eq_check(s), 1); }), "\neq:cc_pos\n");
    output_level = 3;
    EXPECT_EQ(msg_output_of([&] { EXPECT_EQ(eq_check(s), 1); }), "");
}

TEST(EqSolver, OrderAtomsAssertTheirDisequalities) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y");
    // Three atoms over one pair of real variables: equality, strict order and non-strict order.
    int xy = p.eq(x, y), lt = p.lt(x, y), le = p.le(x, y);
    {
        // x < y with x = y: violated by +lt.
        Solver s(p);
        eq_assert(s, lt);
        // x < y asserts x != y, so merging x and y violates it, and the conflict lists the order
        // literal before the equality.
        eq_assert(s, xy);
        EXPECT_EQ(eq_check(s), 0);
        EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{lt, xy}));
    }
    {
        // !(x <= y) with x = y: violated by -le.
        Solver s(p);
        // The negation of x <= y also asserts x != y.
        eq_assert(s, -le);
        eq_assert(s, xy);
        EXPECT_EQ(eq_check(s), 0);
        EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{-le, xy}));
    }
    {
        // x = y implies !(x < y) and x <= y.
        Solver s(p);
        eq_assert(s, xy);
        EXPECT_EQ(eq_check(s), 1);
        EXPECT_EQ(eq_literal_value(s, lt), 0);
        // From x = y the closure decides both order atoms, x < y false and x <= y true, each
        // explained by the equality alone.
        EXPECT_EQ(eq_literal_value(s, le), 1);
        EXPECT_EQ(s.implied(), (Lits{le, -lt}));  // x's atom list, decreasing atom numbers
        EXPECT_EQ(s.explain(-lt), Lits{xy});
        EXPECT_EQ(s.explain(le), Lits{xy});
    }
    {
        // Literals that assert nothing: x < y false, x <= y true.
        Solver s(p);
        eq_assert(s, -lt);
        eq_assert(s, le);
        EXPECT_EQ(eq_check(s), 1);
        // Neither literal records a disequality: x < y false and x <= y true both allow x = y.
        EXPECT_EQ(s.s->disequalities->count, 0);
    }
}

TEST(EqSolver, TransitivityIsImpliedWithBothLiterals) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    int ab = p.eq(a, b), bc = p.eq(b, c), ac = p.eq(a, c);
    Solver s(p);
    eq_assert(s, ab);
    eq_assert(s, bc);
    EXPECT_EQ(eq_check(s), 1);
    // eq_implied_literal indexes the implied list; past its end it gives 0, so a caller can stop
    // at the first 0.
    EXPECT_EQ(eq_implied_literal(s, 0), ac);
    EXPECT_EQ(eq_implied_literal(s, 1), 0);
    Lits why = s.explain(ac);
    std::sort(why.begin(), why.end());
    // Both equalities are needed for a = c; their order in the explanation is not fixed, hence the
    // sort.
    EXPECT_EQ(why, (Lits{ab, bc}));
    // Assigned atoms are never reported.
    eq_assert(s, ac);
    // a = c was reported before it was assigned and stays listed once; asserting it adds no second
    // entry.
    EXPECT_EQ(s.implied(), Lits{ac});
}

TEST(EqSolver, DifferentInterpretedClassesImplyANegatedEquality) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    tb_term *c1 = p.constant("c1"), *c2 = p.constant("c2");
    int ab = p.eq(a, b), l1 = p.eq(a, c1), l2 = p.eq(b, c2);
    Solver s(p);
    eq_assert(s, l1);
    eq_assert(s, l2);
    // a and b sit in classes holding different object constants, so a = b is false without being
    // asserted, and its negation is implied with the two constant equalities as reason.
    EXPECT_EQ(eq_literal_value(s, ab), 0);
    EXPECT_EQ(s.implied(), Lits{-ab});
    EXPECT_EQ(s.explain(-ab), (Lits{l1, l2}));
}

TEST(EqSolver, IntegerAndRealNumeralsOfOneValueAreOneConstant) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y");
    tb_term *one = p.num("1"), *one_real = p.num("1.0");
    // The two numerals are separate terms, yet the solver treats them as one constant.
    ASSERT_NE(one, one_real);
    int x1 = p.eq(x, one), y1 = p.eq(y, one_real), xy = p.eq(x, y);
    {
        Solver s(p);
        eq_assert(s, x1);
        eq_assert(s, y1);
        EXPECT_EQ(eq_check(s), 1);
        // x = 1 and y = 1.0 put x and y in one class, so x = y is true before it is asserted.
        EXPECT_EQ(eq_literal_value(s, xy), 1);
        eq_assert(s, xy);
        EXPECT_EQ(eq_check(s), 1);
    }
    {
        Solver s(p);
        eq_assert(s, x1);
        eq_assert(s, y1);
        eq_assert(s, -xy);
        EXPECT_EQ(eq_check(s), 0);
        // With x != y asserted the shared constant makes a conflict, listed disequality first.
        EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{-xy, x1, y1}));
    }
}

TEST(EqSolver, BacktrackPointsRestoreTheWholeState) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c"), *d = p.var("d");
    int ab = p.eq(a, b), bc = p.eq(b, c), ac = p.eq(a, c), cd = p.eq(c, d);
    Solver s(p);
    eq_assert(s, ab);
    // Backtrack points are numbered from one in the order they are set.
    EXPECT_EQ(eq_set_bt(s), 1);
    // The closure as it stands at point one, compared again after backtracking to it.
    ClosureSnapshot at1(s.s->closure);
    eq_assert(s, bc);
    eq_assert(s, -cd);
    // b = c with a = b implies a = c; c != d only records a disequality.
    EXPECT_EQ(s.implied(), Lits{ac});
    EXPECT_EQ(eq_set_bt(s), 2);
    eq_assert(s, cd);
    EXPECT_EQ(eq_check(s), 0);
    // c = d against the asserted c != d: the conflict names both literals.
    EXPECT_EQ(literals(eq_conflict_set(s)), (Lits{-cd, cd}));
    EXPECT_EQ(eq_set_bt(s), 3);
    eq_bt(s, 2);  // back to the second point, the third is dropped
    // Going back to point two drops points two and three, leaving only the first open, and empties
    // the conflict vector.
    EXPECT_EQ(s.s->points->count, 1);
    EXPECT_EQ(eq_conflict_set(s)->count, 0);
    EXPECT_EQ(s.s->conflict->count, 0);
    // Point two was set after b = c and c != d, so those remain and a = c is still true.
    EXPECT_EQ(eq_check(s), 1);
    EXPECT_EQ(eq_literal_value(s, ac), 1);
    EXPECT_EQ(s.implied(), Lits{ac});  // reported before the point: kept
    // Back to point one: everything asserted after it is undone, including the disequality, the
    // assigned and implied flags, the implied list and the violated mark.
    eq_bt(s, 1);
    EXPECT_EQ(s.s->points->count, 0);
    EXPECT_TRUE(ClosureSnapshot(s.s->closure) == at1);
    EXPECT_EQ(literals(s.s->assigned), Lits{ab});
    EXPECT_EQ(s.s->disequalities->count, 0);
    EXPECT_EQ(s.implied(), Lits{});
    EXPECT_EQ(eq_literal_value(s, ac), 2);
    EXPECT_EQ(s.s->atoms->slots[bc].assigned, 0);
    EXPECT_EQ(s.s->atoms->slots[ac].implied, 0);
    EXPECT_EQ(s.s->violated, 0);
    // The same literals again give the same answers.
    eq_assert(s, bc);
    EXPECT_EQ(s.implied(), Lits{ac});
}

TEST(EqSolver, BacktrackTracesAndRejectsLevelsThatAreNotOpen) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    p.eq(a, b);
    Solver s(p);
    OutputLevel level(4);
    // At level four each call traces its name and argument; a literal is shown by its atom under
    // ass_true or ass_false.
    EXPECT_EQ(msg_output_of([&] { eq_set_bt(s); }), "\neq:set_bt(1)\n");
    EXPECT_EQ(msg_output_of([&] { eq_assert(s, 1); }), "\neq:ass_true(a=b)\n");
    EXPECT_EQ(msg_output_of([&] { eq_assert(s, -1); }), "\neq:ass_false(a=b)\n");
    EXPECT_EQ(msg_output_of([&] { eq_bt(s, 1); }), "\neq:bt(1)\n");
    output_level = 0;
    // No point is open after eq_bt(s, 1), so 0, 1 and 2 are all rejected, each ending its child
    // run with status 5 and this message.
    for (int level : {0, 1, 2}) {
        // The failure ends the process, so it runs in a child whose exit code and error text are
        // captured.
        ChildResult r = run_fatal_in_child([&] {
            eq_bt(s, level);
        });
        EXPECT_EQ(r.exit_code, 5) << level;
        EXPECT_NE(r.err.find("is not an open backtrack point"), std::string::npos);
    }
}

TEST(EqSolver, LiteralsOfAtomsTheSolverNeverSawAreIgnored) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    int ab = p.eq(a, b);
    Solver s(p);
    tb_term *c = p.var("c");
    // This atom exists in the problem but not in the solver, which has no slot for it.
    int late = p.eq(a, c);  // numbered after the solver was made
    // A number past every slot the solver has.
    int beyond = s.s->atoms->slot_count + 10;
    OutputLevel level(4);
    std::string trace = msg_output_of([&] {
        eq_assert(s, late);
        eq_assert(s, -beyond);
    });
    // The out-of-range literal is traced with an empty atom.
    EXPECT_NE(trace.find("\neq:ass_false()\n"), std::string::npos);
    EXPECT_EQ(eq_check(s), 1);
    // Both ignored literals stay undecided, and so does a = b, which nothing asserted.
    EXPECT_EQ(eq_literal_value(s, late), 2);
    EXPECT_EQ(eq_literal_value(s, beyond), 2);
    EXPECT_EQ(eq_literal_value(s, ab), 2);
    ts_value v = EqGetValue(s, c);
    // c occurs only in the late atom, so the solver gives it no value.
    EXPECT_EQ(v.kind, TS_VALUE_NONE);
}

TEST(EqSolver, ClassNumbersSkipTheValuesOfNumerals) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y"), *z = p.real_var("z");
    int x1 = p.eq(x, p.num("1"));
    // This numeral is written as a real, yet its value 2 is still kept from the class numbers.
    int y2 = p.eq(y, p.num("2.0"));
    int xz = p.eq(x, z);
    int half = p.eq(z, p.num("0.5"));
    (void)xz;
    (void)half;
    Solver s(p);
    eq_assert(s, y2);
    eq_number_classes(s);
    CongruenceClosure *cc = s.s->closure;
    std::vector<long> numbers;
    // Collects, in node order from node 1, the number of each node with negative rep that holds no
    // numeral and is not distinguished: the plain classes.
    for (int n = 1; n < cc->node_count; ++n) {
        const CcNode &node = cc->nodes[n];
        if (node.rep >= 0 || node.has_numeral || node.distinguished) continue;
        ASSERT_EQ(cc->numbers[n].type, TB_INT);
        numbers.push_back(num_to_int64(&cc->numbers[n]));
    }
    ASSERT_GE(numbers.size(), 3u);
    // 1, 2 taken by numerals (of either type); then every integer in turn.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], (long)i + 3);
    // Values: the numeral of the class, else the class number.
    ts_value vy = EqGetValue(s, y);
    EXPECT_EQ(vy.kind, TS_VALUE_REAL);
    EXPECT_EQ(vy.payload.real, 2.0);
    // x = z was never asserted, so x and z are different plain classes and their numbers differ.
    ts_value vx = EqGetValue(s, x), vz = EqGetValue(s, z);
    EXPECT_EQ(vx.kind, TS_VALUE_INTEGER);
    EXPECT_EQ(vz.kind, TS_VALUE_INTEGER);
    EXPECT_NE(vx.payload.integer, vz.payload.integer);
    // x = 1 joins x's class with the numeral and the value follows at once, without renumbering.
    eq_assert(s, x1);
    ts_value v1 = EqGetValue(s, x);
    EXPECT_EQ(v1.kind, TS_VALUE_INTEGER);
    EXPECT_EQ(v1.payload.integer, 1);
}

// Values that other solvers gave to some terms: a plain class takes the
// first value given to one of its members, a class with a numeral keeps
// the numeral, and the classes left are numbered past every given value
// and every numeral, so that no two classes share a value.
TEST(EqSolver, ClassesTakeTheValuesGivenToTheirMembers) {
    EqBank p;
    tb_term *x = p.int_var("x"), *y = p.int_var("y"), *z = p.int_var("z");
    tb_term *w = p.int_var("w"), *u = p.int_var("u"), *q = p.int_var("q");
    tb_term *r = p.real_var("r"), *t = p.real_var("t");
    int xy = p.eq(x, y);
    int zw = p.eq(z, w);
    int u7 = p.eq(u, p.num("7"));
    int rt = p.eq(r, t);
    (void)zw;
    Solver s(p);
    // x = y, u = 7 and r = t are asserted; z = w is not, so z and w stay in separate classes.
    for (int l : {xy, u7, rt}) eq_assert(s, l);
    ASSERT_EQ(eq_check(s), 1);
    auto real = [](double d) {
        ts_value v{};
        v.kind = TS_VALUE_REAL;
        v.payload.real = d;
        return v;
    };
    auto integer = [](std::int64_t i) {
        ts_value v{};
        v.kind = TS_VALUE_INTEGER;
        v.payload.integer = i;
        return v;
    };
    ts_value none{};
    // q is a term the solver never saw; z's value is not known; x comes
    // after y, so the class of both keeps y's value.
    std::vector<tb_term *> terms = {y, w, q, u, x, z, t};
    std::vector<ts_value> values = {real(101.0), integer(1), real(2.0), integer(8), integer(5), none,
                                    real(0.333333343267440796)};
    // The given integers 1, 2, 5, 8 and 101 are all reserved even where unused: q is unknown to
    // the solver, u's class keeps its numeral 7, and x's class already took y's value.
    eq_number_classes_given(s, (int)terms.size(), terms.data(), values.data());

    struct Expect {
        tb_term *term;
        ts_value_kind kind;
        double value;
    };
    // x takes y's given real though x is declared integer: a given value keeps the kind it was
    // given with.
    for (const Expect &e : {Expect{x, TS_VALUE_REAL, 101.0}, Expect{y, TS_VALUE_REAL, 101.0},
                            Expect{w, TS_VALUE_INTEGER, 1}, Expect{u, TS_VALUE_INTEGER, 7},
                            Expect{r, TS_VALUE_REAL, 0.333333343267440796},
                            Expect{t, TS_VALUE_REAL, 0.333333343267440796}}) {
        SCOPED_TRACE(sig_name(p.sig, e.term->symbol));
        ts_value v = EqGetValue(s, e.term);
        ASSERT_EQ(v.kind, e.kind);
        // Integers are compared through double; the values here are small enough to be exact.
        EXPECT_EQ(v.kind == TS_VALUE_INTEGER ? (double)v.payload.integer : v.payload.real, e.value);
    }
    // Every other plain class, z's among them, is numbered in node order
    // with the integers that no numeral (7) and no given value (1, 2, 5, 8,
    // 101) has.
    CongruenceClosure *cc = s.s->closure;
    std::vector<std::int64_t> numbers;
    // Roots of the three classes that took given values, left out of the numbering check.
    int given_reps[] = {cc_rep(cc, cc_curry_term(s.s->flattening, x)->id),
                        cc_rep(cc, cc_curry_term(s.s->flattening, w)->id),
                        cc_rep(cc, cc_curry_term(s.s->flattening, r)->id)};
    for (int n = 1; n < cc->node_count; ++n) {
        const CcNode &node = cc->nodes[n];
        if (node.rep >= 0 || node.has_numeral || node.distinguished) continue;
        if (n == given_reps[0] || n == given_reps[1] || n == given_reps[2]) continue;
        ASSERT_EQ(cc->numbers[n].type, TB_INT);
        numbers.push_back(num_to_int64(&cc->numbers[n]));
    }
    ASSERT_GE(numbers.size(), 4u);
    const std::vector<std::int64_t> taken = {1, 2, 5, 7, 8, 101};
    std::int64_t expected = 0;
    for (std::int64_t got : numbers) {
        // Steps to the next integer not taken, so the expected numbers run 3, 4, 6, 9, 10 and on.
        do ++expected;
        while (std::find(taken.begin(), taken.end(), expected) != taken.end());
        EXPECT_EQ(got, expected);
    }
    ts_value vz = EqGetValue(s, z);
    ASSERT_EQ(vz.kind, TS_VALUE_INTEGER);
    // z's value is one of those class numbers.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), vz.payload.integer), numbers.end());
    // Without given values the classes are numbered as before: x's class
    // gets a class number again.
    eq_number_classes(s);
    EXPECT_EQ(EqGetValue(s, x).kind, TS_VALUE_INTEGER);
}

// An integer value is handed on exactly when it fits 64 bits, and as the
// nearest double when it does not: never as a saturated integer.
TEST(EqSolver, IntegerValuesBeyondSixtyFourBitsGoOnAsDoubles) {
    struct Case {
        const char *numeral;
        ts_value_kind kind;
        std::int64_t integer;  // for kind integer
        double real;           // for kind real
    };
    // The two ends of the 64-bit range stay integers; one past either end, and larger magnitudes,
    // become the nearest double.
    const Case cases[] = {
        {"9223372036854775807", TS_VALUE_INTEGER, INT64_MAX, 0},
        {"-9223372036854775808", TS_VALUE_INTEGER, INT64_MIN, 0},
        {"9223372036854775808", TS_VALUE_REAL, 0, 9223372036854775808.0},
        {"-9223372036854775809", TS_VALUE_REAL, 0, -9223372036854775808.0},
        {"100000000000000000000", TS_VALUE_REAL, 0, 1e20},
        {"-100000000000000000000000000000000000000000", TS_VALUE_REAL, 0, -1e41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.numeral);
        EqBank p;
        tb_term *x = p.int_var("x"), *y = p.int_var("y");
        // A leading minus is built by tb_mk_neg over the numeral written without its sign.
        tb_term *n = c.numeral[0] == '-' ? tb_mk_neg(p.bank, p.num(c.numeral + 1)) : p.num(c.numeral);
        int xn = p.eq(x, n);
        // y is in the class only through x, so its value checks that the class, not just the
        // numeral term, carries the value.
        int xy = p.eq(y, x);
        Solver s(p);
        eq_assert(s, xn);
        eq_assert(s, xy);
        ASSERT_EQ(eq_check(s), 1);
        eq_number_classes(s);
        for (tb_term *t : {x, y}) {
            ts_value v = EqGetValue(s, t);
            ASSERT_EQ(v.kind, c.kind);
            if (c.kind == TS_VALUE_INTEGER)
                EXPECT_EQ(v.payload.integer, c.integer);
            else
                EXPECT_EQ(v.payload.real, c.real);
        }
    }
}

TEST(EqSolver, ObjectValuesAreConstantsOrFreshConstantsPerClass) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c");
    tb_term *k = p.constant("k");
    int ab = p.eq(a, b), ck = p.eq(c, k);
    Solver s(p);
    eq_assert(s, ck);
    // Point one is set after c = k and before a = b, so backtracking to it splits a from b.
    EXPECT_EQ(eq_set_bt(s), 1);
    eq_assert(s, ab);
    eq_number_classes(s);
    ts_value vc = EqGetValue(s, c);
    EXPECT_EQ(vc.kind, TS_VALUE_TERM);
    // c's class holds the constant k, so its value is k itself, with the problem's signature.
    EXPECT_EQ(vc.payload.term.term, k);
    EXPECT_EQ(vc.payload.term.sig, p.sig);
    ts_value va = EqGetValue(s, a), vb = EqGetValue(s, b);
    ASSERT_EQ(va.kind, TS_VALUE_TERM);
    // a and b share one fresh object constant, made for their class.
    EXPECT_EQ(va.payload.term.term, vb.payload.term.term);
    EXPECT_STREQ(sig_name(p.sig, va.payload.term.term->symbol), "fresh_object_1_0");
    EXPECT_EQ(sig_term_type(p.sig, va.payload.term.term), TB_OBJECT);
    // The fresh constant stays with its node across backtracking.
    int rep_a = cc_rep(s.s->closure, cc_curry_term(s.s->flattening, a)->id);
    eq_bt(s, 1);
    EXPECT_EQ(s.s->closure->fresh[rep_a], va.payload.term.term);
}

TEST(EqSolver, LargeIntegerNumeralsKeepTheirExactValue) {
    EqBank p;
    tb_term *x = p.int_var("x");
    int big = p.eq(x, p.num("9007199254740993"));  // 2^53 + 1
    Solver s(p);
    eq_assert(s, big);
    ts_value v = EqGetValue(s, x);
    // Read straight after the assert, with no check or numbering; 2^53 + 1 has no exact double, so
    // the test fails if the value passes through double.
    ASSERT_EQ(v.kind, TS_VALUE_INTEGER);
    EXPECT_EQ(v.payload.integer, 9007199254740993LL);
}

}  // namespace
