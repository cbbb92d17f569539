/*
 * Tests two growable tables. The first is vec, a pointer vector that starts at capacity 128 and
 * doubles. The second is ivec, an integer table that grows on both reads and writes past its end,
 * either by a fixed step or by doubling when the step is 0. The tests check growth sizes, order,
 * copies and the small cell helpers.
 */
#include "util/vec.h"

#include <gtest/gtest.h>

namespace {

TEST(Vec, GrowsByDoublingAndKeepsOrder) {
    vec *v = vec_new();
    EXPECT_EQ(v->capacity, 128);
    EXPECT_EQ(v->count, 0);
    std::vector<int> values(600);
    // Capacity doubles only when a push finds the vector full: the 129th push gives 256, the 257th
    // gives 512, and 600 items end at 1024.
    for (int i = 0; i < 600; ++i) {
        vec_push(v, &values[i]);
        if (i == 127) {
            EXPECT_EQ(v->capacity, 128);
        } else if (i == 128) {
            EXPECT_EQ(v->capacity, 256);
        } else if (i == 256) {
            EXPECT_EQ(v->capacity, 512);
        }
    }
    EXPECT_EQ(v->capacity, 1024);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(v->items[i], &values[i]);
    EXPECT_EQ(vec_pop(v), &values[599]);
    EXPECT_EQ(v->count, 599);
    vec_set_count(v, 2);
    EXPECT_EQ(v->count, 2);
    vec_free(v);
}

TEST(Ivec, GrowsOnReadByStepOrByDoubling) {
    ivec *t = ivec_new(1024, 1024);
    EXPECT_EQ(ivec_count_nonzero(t), 0);
    // With step 1024, reading index 1024 grows 1024 to 2048. Writing index 5000 then adds three
    // steps, giving 5120.
    EXPECT_EQ(ivec_get(t, 1024), 0);
    EXPECT_EQ(t->size, 2048);
    ivec_set(t, 5000, 7);
    EXPECT_EQ(t->size, 5120);
    EXPECT_EQ(ivec_get(t, 5000), 7);
    EXPECT_EQ(ivec_get(t, 4999), 0);
    ivec_free(t);

    // With step 0 the size doubles, 4 to 8 to 16, until index 9 fits.
    ivec *d = ivec_new(4, 0);
    ivec_set(d, 2, 3);
    ivec_set(d, 9, 1);
    EXPECT_EQ(d->size, 16);
    EXPECT_EQ(ivec_get(d, 2), 3);
    EXPECT_EQ(ivec_count_nonzero(d), 2);
    ivec_free(d);
}

TEST(Ivec, CellsHoldPointersAndTheSmallHelpersAgree) {
    ivec *t = ivec_new_flagged(8, 8);
    EXPECT_EQ(t->flag, 1);
    int x = 0;
    ivec_set(t, 3, reinterpret_cast<ivec_cell>(&x));
    EXPECT_EQ(reinterpret_cast<int *>(ivec_get(t, 3)), &x);
    // One past the highest nonzero cell, 3.
    EXPECT_EQ(ivec_trimmed_size(t), 4);
    // Append writes at the trimmed end, index 4, and returns that index. Add_at then returns the
    // new value, 9 + 1.
    EXPECT_EQ(ivec_append(t, 9), 4);
    EXPECT_EQ(ivec_add_at(t, 4, 1), 10);
    ivec *c = ivec_copy(t);
    ivec_clear_at(t, 4);
    // Clearing past the end neither writes nor grows the table.
    ivec_clear_at(t, 100);  // beyond the table: nothing happens
    EXPECT_EQ(t->size, 8);
    EXPECT_EQ(ivec_get(t, 4), 0);
    EXPECT_EQ(ivec_get(c, 4), 10);
    // Cell 4 takes c's 10, and t's size becomes 24.
    ivec_add(t, c, 20);
    EXPECT_EQ(ivec_get(t, 4), 10);
    EXPECT_EQ(t->size, 24);
    ivec_free(t);
    ivec_free(c);
}

}  // namespace
