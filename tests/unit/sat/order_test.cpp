// The activity order: tie behaviour of the reference array, and the heap
// representation checked against it operation by operation.
#include <gtest/gtest.h>

#include <vector>

#include "sat/order.h"
#include "sat_fixtures.h"

namespace {

// One order with the solver-side tables it reads.
struct OrderRig {
    SatVec<truth_value> values;
    SatVec<double> activity;
    double var_inc = 1.0;
    ActivityOrder order;
    explicit OrderRig(bool array_only, int vars = 0) {
        order.init(&values, &activity, &var_inc, array_only);
        for (int v = 0; v < vars; ++v) add();
    }
    ~OrderRig() {
        order.release();
        values.release();
        activity.release();
    }
    int add(double act = 1.0) {
        int v = values.size;
        values.push(TV_UNDEF);
        activity.push(act);
        order.add_variable(v);
        return v;
    }
    std::vector<int> snapshot() {
        SatVec<int> s;
        order.snapshot(s);
        std::vector<int> out(s.begin(), s.end());
        s.release();
        return out;
    }
};

TEST(ActivityOrder, EqualActivitiesKeepTheirOrderAndAStrictRiseOvertakes) {
    for (bool array_only : {true, false}) {
        OrderRig r(array_only, 5);
        EXPECT_EQ(r.snapshot(), (std::vector<int>{0, 1, 2, 3, 4}));
        r.order.bump(3);  // 2.0: overtakes everyone
        EXPECT_EQ(r.snapshot(), (std::vector<int>{3, 0, 1, 2, 4}));
        r.order.bump(1);  // 2.0 ties with 3 and stays behind it
        EXPECT_EQ(r.snapshot(), (std::vector<int>{3, 1, 0, 2, 4}));
        r.order.bump(4);
        EXPECT_EQ(r.snapshot(), (std::vector<int>{3, 1, 4, 0, 2}));
        r.order.bump(4);  // 3.0: now ahead of the 2.0s
        EXPECT_EQ(r.snapshot(), (std::vector<int>{4, 3, 1, 0, 2}));
        // An increment too small to change a large activity moves nothing.
        r.order.begin_unordered_changes();
        r.activity[0] = 1e20;
        r.order.rebuild();
        // The sort is not stable: selection swaps 3 behind its tie 1.
        EXPECT_EQ(r.snapshot(), (std::vector<int>{0, 4, 1, 3, 2}));
        r.order.begin_unordered_changes();
        r.activity[2] = 1e20;
        r.order.rebuild();
        std::vector<int> before = r.snapshot();
        r.order.bump(2);
        r.order.bump(0);
        EXPECT_EQ(r.snapshot(), before) << "array_only=" << array_only;
    }
}

TEST(ActivityOrder, DecisionsScanFromTheFirstUnassigned) {
    for (bool array_only : {true, false}) {
        OrderRig r(array_only, 4);
        r.order.bump(2);
        EXPECT_EQ(r.order.next_decision(), 2);
        r.values[2] = TV_TRUE;
        r.values[0] = TV_FALSE;
        EXPECT_EQ(r.order.next_decision(), 1);
        r.values[1] = TV_TRUE;
        r.values[3] = TV_TRUE;
        EXPECT_EQ(r.order.next_decision(), VAR_UNDEF);
        r.values[0] = TV_UNDEF;
        r.order.on_unassign(0);
        EXPECT_EQ(r.order.next_decision(), 0);
    }
}

// An unassigned variable bumped past the scan start stays visible to the
// next decision (otherwise the scan would find no variable at all here).
TEST(ActivityOrder, UnassignedVariableMovedBeforeTheScanStartIsStillDecided) {
    for (bool array_only : {true, false}) {
        OrderRig r(array_only, 4);
        r.values[0] = r.values[1] = TV_TRUE;
        ASSERT_EQ(r.order.next_decision(), 2);  // the scan start moves to position 2
        r.values[2] = TV_TRUE;
        r.order.bump(3);  // unassigned, moves to the front
        EXPECT_EQ(r.snapshot(), (std::vector<int>{3, 0, 1, 2}));
        EXPECT_EQ(r.order.next_decision(), 3) << "array_only=" << array_only;
    }
}

TEST(ActivityOrder, RescaleThatCreatesTiesKeepsTheArrayOrder) {
    for (bool array_only : {true, false}) {
        // Activities that differ by less than the precision left after
        // multiplying by 1e-100 twice become equal (subnormal); the array
        // keeps the formerly more active variable first.
        OrderRig r(array_only, 3);
        r.order.begin_unordered_changes();
        r.activity[0] = 1.0;
        r.activity[1] = 3.0;
        r.activity[2] = 2.0;
        r.order.rebuild();
        ASSERT_EQ(r.snapshot(), (std::vector<int>{1, 2, 0}));
        for (int i = 0; i < 4; ++i) r.order.rescale();  // everything underflows to 0
        EXPECT_EQ(r.activity[0], 0.0);
        EXPECT_EQ(r.activity[1], 0.0);
        r.var_inc = 1.0;
        r.order.bump(0);
        EXPECT_EQ(r.snapshot(), (std::vector<int>{0, 1, 2})) << "array_only=" << array_only;
        r.order.bump(2);
        EXPECT_EQ(r.snapshot(), (std::vector<int>{0, 2, 1})) << "array_only=" << array_only;
    }
}

TEST(ActivityOrder, BumpThatRescalesBreaksNewTiesByTheOldOrder) {
    for (bool array_only : {true, false}) {
        OrderRig r(array_only, 3);
        for (int i = 0; i < 3; ++i) r.order.rescale();  // all at 1e-300, still in order 0, 1, 2
        r.var_inc = 1e-300;
        r.order.bump(1);  // 2e-300
        r.order.bump(0);  // 2e-300, behind 1
        r.order.bump(0);  // 3e-300, ahead again: 0 was bumped last
        ASSERT_EQ(r.snapshot(), (std::vector<int>{0, 1, 2}));
        r.var_inc = 2e100;
        r.order.bump(2);  // rescale: 0 and 1 both become 0.0, 0 stays first
        EXPECT_EQ(r.activity[0], 0.0);
        EXPECT_EQ(r.activity[1], 0.0);
        EXPECT_EQ(r.snapshot(), (std::vector<int>{2, 0, 1})) << "array_only=" << array_only;
    }
}

TEST(ActivityOrder, BumpAboveTheLimitRescalesBeforeMoving) {
    for (bool array_only : {true, false}) {
        OrderRig r(array_only, 3);
        r.var_inc = 1e100;
        r.order.bump(1);  // 1 + 1e100 rounds to 1e100: not above the limit
        EXPECT_EQ(r.activity[1], 1e100);
        EXPECT_EQ(r.activity[0], 1.0);
        r.var_inc = 3e100;
        r.order.bump(2);  // above the limit: everything scaled by 1e-100
        EXPECT_EQ(r.activity[2], (1.0 + 3e100) * 1e-100);
        EXPECT_EQ(r.activity[1], 1e100 * 1e-100);
        EXPECT_EQ(r.activity[0], 1e-100);
        EXPECT_EQ(r.var_inc, 3e100 * 1e-100);
        EXPECT_EQ(r.snapshot(), (std::vector<int>{2, 1, 0}));
    }
}

// Random operations on both representations; after every operation the
// whole order and every decision must agree.
TEST(ActivityOrder, HeapAgreesWithArrayOnRandomOperations) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        Rng rng(seed);
        OrderRig a(true), h(false);
        int start = 1 + rng.below(40);
        for (int v = 0; v < start; ++v) {
            a.add();
            h.add();
        }
        for (int step = 0; step < 1500; ++step) {
            int n = a.values.size;
            int op = rng.below(100);
            if (op < 45) {
                int v = rng.below(n);
                a.order.bump(v);
                h.order.bump(v);
            } else if (op < 60) {
                int v = rng.below(n);
                if (a.values[v] == TV_UNDEF) {
                    a.values[v] = h.values[v] = TV_TRUE;
                } else {
                    a.values[v] = h.values[v] = TV_UNDEF;
                    a.order.on_unassign(v);
                    h.order.on_unassign(v);
                }
            } else if (op < 75) {
                int da = a.order.next_decision(), dh = h.order.next_decision();
                ASSERT_EQ(da, dh) << "seed " << seed << " step " << step;
                if (da != VAR_UNDEF) a.values[da] = h.values[da] = TV_FALSE;
            } else if (op < 85) {
                // Increments grow as they do after conflicts; now and then one
                // crosses the rescale limit.
                int pick = rng.below(8);
                double f = pick < 3 ? 1e30 : pick == 3 ? 1e-200 : 1.0 / 0.95;
                a.var_inc *= f;
                h.var_inc *= f;
            } else if (op < 88) {
                a.order.rescale();
                h.order.rescale();
            } else if (op < 92) {
                a.add();
                h.add();
            } else if (op < 95) {
                // Direct changes (a boost, an activity set to 0), then a rebuild.
                a.order.begin_unordered_changes();
                h.order.begin_unordered_changes();
                int v = rng.below(n);
                double x = rng.below(3) == 0 ? 0.0 : a.activity[v] * 7.0;
                a.activity[v] = h.activity[v] = x;
                a.order.rebuild();
                h.order.rebuild();
            } else {
                a.order.rebuild();
                h.order.rebuild();
            }
            ASSERT_EQ(a.snapshot(), h.snapshot()) << "seed " << seed << " step " << step << " op " << op;
            for (int v = 0; v < a.values.size; ++v) ASSERT_EQ(a.activity[v], h.activity[v]);
        }
    }
}

}  // namespace
