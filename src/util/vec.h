// Pooled growable vectors of pointers (vec) and zero-filled integer tables
// keyed by a small index such as a term id (ivec).
//
// vec: items 0 .. count-1 in insertion order; a new vector has 128 slots and
// doubles when full. ivec: every cell never written reads as 0; the table
// grows on reads as well as writes, by a fixed step or by doubling (step 0).
// Cells are wide enough to hold a pointer.
#pragma once

#include <cstdint>

#include "pool.h"

struct vec {
    int capacity;
    int count;
    void **items;
};

vec *vec_new();
void vec_free(vec *v);
void vec_grow_full(vec *v);
void vec_sort(vec *v, int (*cmp)(const void *, const void *));

inline void vec_push(vec *v, void *item) {
    if (v->count == v->capacity) vec_grow_full(v);
    v->items[v->count++] = item;
}

inline void *vec_pop(vec *v) { return v->items[--v->count]; }

inline vec *vec_set_count(vec *v, int n) {
    v->count = n;
    return v;
}

typedef std::intptr_t ivec_cell;

struct ivec {
    int flag;
    int size;
    int step;  // 0: doubling
    ivec_cell *data;
};

ivec *ivec_new(int size, int step);
ivec *ivec_new_flagged(int size, int step);
void ivec_free(ivec *t);
void ivec_grow(ivec *t, int index);
int ivec_count_nonzero(const ivec *t);
ivec *ivec_copy(const ivec *t);
void ivec_clear_at(ivec *t, int index);
int ivec_trimmed_size(const ivec *t);
int ivec_append(ivec *t, ivec_cell value);
void ivec_add(ivec *a, ivec *b, int n);
ivec_cell ivec_add_at(ivec *t, int index, ivec_cell value);

// Cell `index`, growing the table first when the index lies beyond it.
inline ivec_cell &ivec_ref(ivec *t, int index) {
    if (index >= t->size) ivec_grow(t, index);
    return t->data[index];
}
inline ivec_cell ivec_get(ivec *t, int index) { return ivec_ref(t, index); }
inline void ivec_set(ivec *t, int index, ivec_cell value) { ivec_ref(t, index) = value; }
