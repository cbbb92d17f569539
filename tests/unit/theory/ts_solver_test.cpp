// The theory-solver record: dispatchers, literal containers, solver names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_theory.h"
#include "theory/ts_solver.h"

namespace {

// A record whose slots write what they were given into a trace the test owns.
struct Probe {
    // Holds one entry per slot call, in call order. The test compares the whole list at the end,
    // so a dispatcher that skipped, repeated or reordered a call would fail there.
    std::vector<std::string> calls;
    // The value the ts_get_value slot hands back unchanged, so the test can check that the whole
    // value survives the dispatcher.
    ts_value value{};
};

// Gets the Probe back from the record's state pointer. The Probe must outlive the record, because
// every slot goes through this cast.
Probe *probe_of(ts_solver *ts) { return static_cast<Probe *>(ts->state); }

// Fills every slot with a lambda that captures nothing and reaches its Probe only through
// ts->state. The slots return fixed, distinct values (7, 8, 1, 0, -12), so a dispatcher that
// returned anything other than its slot's own result would show up.
ts_solver *probe_new(Probe *p) {
    ts_solver *ts = ts_solver_new();
    ts->state = p;
    // The slot only records the call and does not free the record; the comment at the ts_destroy
    // call says the record is freed there.
    ts->ts_destroy = [](ts_solver *t) { probe_of(t)->calls.push_back("destroy"); };
    ts->ts_name = [](ts_solver *) { return static_cast<const char *>(ts_solver_names[TS_MATH_SOLVER]); };
    ts->ts_push_backtrack_point = [](ts_solver *t) {
        probe_of(t)->calls.push_back("push");
        return 7;
    };
    ts->ts_pop_backtrack_point = [](ts_solver *t) {
        probe_of(t)->calls.push_back("pop");
        return 8;
    };
    ts->ts_assign = [](ts_solver *t, ts_literal_set *set) {
        // Records the set's size: the two literals pushed by the test give "assign 2".
        probe_of(t)->calls.push_back("assign " + std::to_string(set->count));
    };
    ts->IsConsistentApprox = [](ts_solver *t, ts_conflict_list *) {
        probe_of(t)->calls.push_back("approx");
        return 1;
    };
    ts->IsConsistentComplete = [](ts_solver *t, ts_conflict_list *) {
        probe_of(t)->calls.push_back("complete");
        return 0;
    };
    // A negative literal, so a dispatcher that lost the sign would fail the check on l.
    ts->ts_next_implication = [](ts_solver *t, solver_literal *out) {
        probe_of(t)->calls.push_back("next");
        *out = -12;
        return 1;
    };
    // Records the count on entry. The caller had already pushed 9 and 10, so "from 0" in the trace
    // shows the explanation was emptied first. The single push of 4 then leaves exactly one
    // literal.
    ts->ts_explain = [](ts_solver *t, solver_literal l, ts_explanation *e) {
        probe_of(t)->calls.push_back("explain " + std::to_string(l) + " from " + std::to_string(e->count));
        ts_literal_push(e, 4);
    };
    ts->ts_get_value = [](ts_solver *t, tb_term *) { return probe_of(t)->value; };
    // This pointer is only compared and never followed.
    ts->ts_term_bank = [](ts_solver *) { return reinterpret_cast<tb_bank *>(0x10); };
    return ts;
}

TEST(TheoryRecord, DispatchersPassArgumentsAndResultsThrough) {
    Probe p;
    p.value.kind = TS_VALUE_INTEGER;
    // -2^40 does not fit in 32 bits, so a value narrowed on the way through would not compare
    // equal.
    p.value.payload.integer = -(1LL << 40);
    ts_solver *ts = probe_new(&p);
    EXPECT_EQ(ts_push_backtrack_point(ts), 7);
    EXPECT_EQ(ts_pop_backtrack_point(ts), 8);
    ts_literal_set *set = vec_new();
    ts_literal_push(set, 3);
    ts_literal_push(set, -5);
    ts_assign(ts, set);
    ts_conflict_list *list = vec_new();
    EXPECT_EQ(IsConsistentApprox(ts, list), 1);
    EXPECT_EQ(IsConsistentComplete(ts, list), 0);
    solver_literal l = 0;
    EXPECT_EQ(ts_next_implication(ts, &l), 1);
    EXPECT_EQ(l, -12);
    ts_explanation *e = vec_new();
    ts_literal_push(e, 9);
    ts_literal_push(e, 10);
    // The explanation is emptied before the solver fills it.
    ts_explain(ts, l, e);
    // ASSERT rather than EXPECT, so that ts_literal_at is not read past a wrong count.
    ASSERT_EQ(e->count, 1);
    EXPECT_EQ(ts_literal_at(e, 0), 4);
    ts_value v = ts_get_value(ts, nullptr);
    EXPECT_EQ(v.kind, TS_VALUE_INTEGER);
    EXPECT_EQ(v.payload.integer, -(1LL << 40));
    EXPECT_EQ(ts_term_bank(ts), reinterpret_cast<tb_bank *>(0x10));
    EXPECT_EQ(ts_name(ts), ts_solver_names[TS_MATH_SOLVER]);
    // Nothing may use ts after this call. The Probe lives on the stack, so its trace can still be
    // read below.
    ts_destroy(ts);  // the record itself is freed here (the sanitizer run sees a leak otherwise)
    EXPECT_EQ(p.calls, (std::vector<std::string>{"push", "pop", "assign 2", "approx", "complete", "next",
                                                 "explain -12 from 0", "destroy"}));
    // The containers belong to the test, not the record; the trace ends at "destroy" with no other
    // release.
    vec_free(set);
    vec_free(list);
    vec_free(e);
}

TEST(TheoryRecord, NamesAreTwoEntriesIdentifiedByAddress) {
    EXPECT_STREQ(ts_solver_names[TS_EQ_SOLVER], "EQ Solver");
    EXPECT_STREQ(ts_solver_names[TS_MATH_SOLVER], "Math Solver");
    EXPECT_NE(static_cast<const char *>(ts_solver_names[TS_EQ_SOLVER]),
              static_cast<const char *>(ts_solver_names[TS_MATH_SOLVER]));
    // Two records of one kind give the same pointer; a text equal to a name
    // elsewhere is not that name.
    FakeScript s;
    s.kind = ts_solver_names[TS_EQ_SOLVER];
    // Both records are built from the same script, so they share one kind pointer.
    ts_solver *a = fake_new(&s, 0), *b = fake_new(&s, 1);
    EXPECT_EQ(ts_name(a), ts_name(b));
    EXPECT_EQ(ts_name(a), ts_solver_names[TS_EQ_SOLVER]);
    char copy[12];
    std::strcpy(copy, "EQ Solver");
    // copy holds the same nine characters plus the terminator, yet its address differs. Names are
    // compared by pointer, not by text.
    EXPECT_NE(static_cast<const char *>(copy), ts_name(a));
    ts_destroy(a);
    ts_destroy(b);
    // One count for each ts_destroy call on a fake record.
    EXPECT_EQ(s.destroyed, 2);
}

TEST(TheoryRecord, LiteralContainersKeepSignedLiterals) {
    ts_literal_set *set = vec_new();
    std::vector<int> lits = {1, -1, 2147483647, -2147483647, 300};
    for (int l : lits) ts_literal_push(set, l);
    // Pushes -1 through -200, for 205 literals in all, so index 204 holds -200.
    for (int i = 0; i < 200; ++i) ts_literal_push(set, -i - 1);  // past the first block
    ASSERT_EQ(set->count, 205);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ts_literal_at(set, i), lits[i]);
    EXPECT_EQ(ts_literal_at(set, 204), -200);
    vec_free(set);
}

TEST(TheoryRecord, ClearingAConflictListReleasesEverySet) {
    ts_conflict_list *list = vec_new();
    for (int k = 0; k < 3; ++k) {
        ts_conflict_set *c = vec_new();
        // Set k holds k*100+1 literals, that is 1, 101 and 201, so the sets released differ in
        // size.
        for (int i = 0; i <= k * 100; ++i) ts_literal_push(c, i + 1);
        vec_push(list, c);
    }
    ts_conflict_list_clear(list);
    EXPECT_EQ(list->count, 0);
    // Clearing twice checks that an empty list is handled.
    ts_conflict_list_clear(list);  // an empty list stays empty
    EXPECT_EQ(list->count, 0);
    vec_free(list);
}

TEST(TheoryRecord, ChecksReleaseSetsLeftFromAnEarlierCall) {
    FakeScript s;
    // A script with one forbidden set, containing literal 1. Assigning 1 makes the checks fail
    // below.
    s.forbidden = {{1}};
    ts_solver *ts = fake_new(&s, 0);
    ts_conflict_list *list = vec_new();
    ts_literal_set *set = vec_new();
    ts_literal_push(set, 1);
    ts_push_backtrack_point(ts);
    ts_assign(ts, set);
    EXPECT_EQ(IsConsistentComplete(ts, list), 0);
    EXPECT_EQ(IsConsistentApprox(ts, list), 0);
    // The count is 1, not 2: the second check dropped the set left by the first check instead of
    // adding to it.
    EXPECT_EQ(list->count, 1);  // the set of the first call was released
    ts_pop_backtrack_point(ts);
    // After the pop, literal 1 is no longer assigned, so the check passes, and it still clears the
    // set left by the earlier call.
    EXPECT_EQ(IsConsistentComplete(ts, list), 1);
    EXPECT_EQ(list->count, 0);
    ts_destroy(ts);
    vec_free(set);
    vec_free(list);
    // The fake's fault list stays empty: no call in this sequence broke the fake's rules.
    EXPECT_TRUE(s.faults.empty());
}

}  // namespace
