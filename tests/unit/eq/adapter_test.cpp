// The equality solver behind the theory-solver record.
#include "fixture.h"
#include "theory/eq_adapter.h"

namespace {

using Lits = std::vector<int>;

// Owns one equality solver and the vectors passed to it. The destructor clears the conflict list
// before freeing it, so the sets held inside are released too.
struct Adapter {
    ts_solver *ts;
    vec *conflicts = vec_new();
    vec *literals = vec_new();
    vec *explanation = vec_new();

    explicit Adapter(EqBank &p) {
        // Keeps the solver's allocation message, which is printed at higher output levels, out of
        // the test output.
        OutputLevel quiet(0);
        ts = ts_new_eq_solver(p.bank);
    }
    ~Adapter() {
        ts_destroy(ts);
        ts_conflict_list_clear(conflicts);
        vec_free(conflicts);
        vec_free(literals);
        vec_free(explanation);
    }
    // Copying is deleted because two copies would destroy the same solver and vectors.
    Adapter(const Adapter &) = delete;
    Adapter &operator=(const Adapter &) = delete;

    EqAdapterState *state() { return static_cast<EqAdapterState *>(ts->state); }

    void assign(Lits lits) {
        // Resetting the count reuses the buffer and drops the previous call's literals before the
        // new ones are pushed.
        literals->count = 0;
        for (int l : lits) ts_literal_push(literals, l);
        ts_assign(ts, literals);
    }
    Lits implications() {
        // Drains the implication queue until ts_next_implication reports no more, so a second call
        // returns only what arrived since the first.
        Lits out;
        solver_literal l;
        while (ts_next_implication(ts, &l)) out.push_back(l);
        return out;
    }
    // Converts the i-th conflict set, so callers check the count first.
    Lits conflict(int i = 0) { return literals_of(static_cast<vec *>(conflicts->items[i])); }
    static Lits literals_of(const vec *v) {
        Lits out;
        for (int i = 0; i < v->count; ++i) out.push_back(ts_literal_at(v, i));
        return out;
    }
};

TEST(EqAdapter, NameKindAndBank) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b");
    p.eq(a, b);
    OutputLevel level(2);
    ts_solver *ts = nullptr;
    // At output level 2, creating the solver prints exactly one allocation line.
    EXPECT_EQ(msg_output_of([&] { ts = ts_new_eq_solver(p.bank); }),
              "# Allocating Congruence Closure based equational reasoner.\n");
    // The name is the table's own entry, the same pointer.
    EXPECT_EQ(ts_name(ts), ts_solver_names[TS_EQ_SOLVER]);
    EXPECT_STREQ(ts_name(ts), "EQ Solver");
    EXPECT_EQ(ts_is_eq_solver(ts), 1);
    EXPECT_EQ(ts_term_bank(ts), p.bank);
    ts_solver *other = nullptr;
    // Level 0 silences the second creation, and both solvers share one name pointer.
    output_level = 0;
    other = ts_new_eq_solver(p.bank);
    EXPECT_EQ(ts_name(other), ts_name(ts));
    ts_destroy(other);
    ts_destroy(ts);
    // A record that names itself with an equal text elsewhere is not the kind.
    static const char copy[] = "EQ Solver";
    ts_solver *fake = ts_solver_new();
    fake->ts_name = [](ts_solver *) -> const char * { return copy; };
    // The kind test compares name pointers, so a record returning an equal text stored elsewhere
    // is not taken for the equality solver.
    EXPECT_EQ(ts_is_eq_solver(fake), 0);
    std::free(fake);
}

TEST(EqAdapter, ChecksAgreeAndReplaceOldConflictSets) {
    EqBank p;
    tb_term *x = p.var("x"), *y = p.var("y"), *z = p.var("z");
    int xy = p.eq(x, y), yz = p.eq(y, z), xz = p.eq(x, z);
    Adapter ad(p);
    // x = y and y = z together with x != z is inconsistent, and the single conflict set lists the
    // negated literal first.
    ad.assign({xy, yz, -xz});
    EXPECT_EQ(IsConsistentApprox(ad.ts, ad.conflicts), 0);
    ASSERT_EQ(ad.conflicts->count, 1);
    EXPECT_EQ(ad.conflict(), (Lits{-xz, xy, yz}));
    EXPECT_EQ(IsConsistentComplete(ad.ts, ad.conflicts), 0);
    ASSERT_EQ(ad.conflicts->count, 1);  // the earlier set was released
    EXPECT_EQ(ad.conflict(), (Lits{-xz, xy, yz}));
    // A consistent answer leaves the list empty.
    Adapter fresh(p);
    // A stale set is pushed first to show that a consistent check empties the list.
    vec_push(fresh.conflicts, vec_new());
    fresh.assign({xy});
    EXPECT_EQ(IsConsistentComplete(fresh.ts, fresh.conflicts), 1);
    EXPECT_EQ(fresh.conflicts->count, 0);
}

TEST(EqAdapter, PopRestoresTheSolverAndTheImplicationCursor) {
    EqBank p;
    tb_term *a = p.var("a"), *b = p.var("b"), *c = p.var("c"), *d = p.var("d");
    int ab = p.eq(a, b), bc = p.eq(b, c), ac = p.eq(a, c), cd = p.eq(c, d), bd = p.eq(b, d);
    Adapter ad(p);
    ad.assign({ab, bc});
    EXPECT_EQ(IsConsistentApprox(ad.ts, ad.conflicts), 1);
    EXPECT_EQ(ad.implications(), Lits{ac});
    // A push followed at once by a pop keeps the cursor at 1, so ac, already read, is not reported
    // again.
    ts_push_backtrack_point(ad.ts);
    ts_pop_backtrack_point(ad.ts);
    EXPECT_EQ(ad.implications(), Lits{});  // nothing reported again
    EXPECT_EQ(ad.state()->cursor, 1);

    ts_push_backtrack_point(ad.ts);
    ad.assign({cd});
    EXPECT_EQ(IsConsistentApprox(ad.ts, ad.conflicts), 1);
    EXPECT_EQ(ad.implications(), Lits{bd});
    // The explanation's order is not fixed, so it is sorted before comparing: b = c and c = d give
    // b = d.
    ts_explain(ad.ts, bd, ad.explanation);
    Lits why = Adapter::literals_of(ad.explanation);
    std::sort(why.begin(), why.end());
    EXPECT_EQ(why, (Lits{bc, cd}));
    // Popping drops the level and its saved cursor, and the cursor returns to its value at the
    // push.
    ts_pop_backtrack_point(ad.ts);
    EXPECT_EQ(ad.state()->cursor, 1);
    EXPECT_EQ(ad.state()->levels->count, 0);
    EXPECT_EQ(ad.state()->saved_cursors->count, 0);
    // The implication made after the point is forgotten with it.
    ad.assign({cd});
    EXPECT_EQ(ad.implications(), Lits{bd});
}

TEST(EqAdapter, ClassesAreNumberedOncePerChange) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y");
    int xy = p.eq(x, y);
    Adapter ad(p);
    // x != y leaves two classes, so the two values must differ.
    ad.assign({-xy});
    EXPECT_EQ(IsConsistentComplete(ad.ts, ad.conflicts), 1);
    EXPECT_EQ(ad.state()->classes_numbered, 0);
    ts_value vx = ts_get_value(ad.ts, x);
    // Classes are numbered on the first value query and not again until something changes.
    EXPECT_EQ(ad.state()->classes_numbered, 1);
    ts_value vy = ts_get_value(ad.ts, y);
    EXPECT_EQ(vx.kind, TS_VALUE_INTEGER);
    EXPECT_EQ(vy.kind, TS_VALUE_INTEGER);
    EXPECT_NE(vx.payload.integer, vy.payload.integer);
    // A push, an assignment and a pop each clear the count, so the next query numbers the classes
    // afresh.
    ts_push_backtrack_point(ad.ts);
    EXPECT_EQ(ad.state()->classes_numbered, 0);
    ts_get_value(ad.ts, x);
    EXPECT_EQ(ad.state()->classes_numbered, 1);
    ad.assign({});
    EXPECT_EQ(ad.state()->classes_numbered, 0);
    ts_get_value(ad.ts, x);
    ts_pop_backtrack_point(ad.ts);
    EXPECT_EQ(ad.state()->classes_numbered, 0);
}

}  // namespace
