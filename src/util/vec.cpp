/*
 * Implements the pooled vectors: vec keeps an items array sized at capacity pointers, and ivec a
 * cell array of size cells. Both hand these arrays back to the pool with the same byte count they
 * were taken at, since pooled blocks carry no header. Growing allocates a new array, copies the
 * old contents into it, and then frees the old one.
 */
#include "vec.h"

#include <cstdlib>
#include <cstring>

static const int VEC_FIRST_CAPACITY = 128;

vec *vec_new() {
    vec *v = static_cast<vec *>(pool_alloc(sizeof(vec)));
    v->capacity = VEC_FIRST_CAPACITY;
    v->count = 0;
    // With 8-byte pointers, 128 slots make 1024 bytes, which lies within the pooled range.
    v->items = static_cast<void **>(pool_alloc(VEC_FIRST_CAPACITY * sizeof(void *)));
    return v;
}

void vec_free(vec *v) {
    pool_free(v->items, (std::size_t)v->capacity * sizeof(void *));
    pool_free(v, sizeof(vec));
}

void vec_grow_full(vec *v) {
    int cap = v->capacity * 2;
    void **items = static_cast<void **>(pool_alloc((std::size_t)cap * sizeof(void *)));
    std::memcpy(items, v->items, (std::size_t)v->count * sizeof(void *));
    pool_free(v->items, (std::size_t)v->capacity * sizeof(void *));
    v->items = items;
    v->capacity = cap;
}

// qsort passes cmp the addresses of two slots, not the items themselves.
void vec_sort(vec *v, int (*cmp)(const void *, const void *)) {
    std::qsort(v->items, (std::size_t)v->count, sizeof(void *), cmp);
}

// Not zeroed; each caller clears or overwrites the cells.
static ivec_cell *ivec_block(int size) {
    return static_cast<ivec_cell *>(pool_alloc((std::size_t)size * sizeof(ivec_cell)));
}

ivec *ivec_new(int size, int step) {
    ivec *t = static_cast<ivec *>(pool_alloc(sizeof(ivec)));
    t->flag = 0;
    t->size = size;
    t->step = step;
    t->data = ivec_block(size);
    std::memset(t->data, 0, (std::size_t)size * sizeof(ivec_cell));
    return t;
}

ivec *ivec_new_flagged(int size, int step) {
    ivec *t = ivec_new(size, step);
    t->flag = 1;
    return t;
}

void ivec_free(ivec *t) {
    pool_free(t->data, (std::size_t)t->size * sizeof(ivec_cell));
    pool_free(t, sizeof(ivec));
}

void ivec_grow(ivec *t, int index) {
    int size;
    // This is the smallest multiple of step above index: step 10 and index 25 give 30. With step
    // 0, size 8 and index 20 double to 32.
    if (t->step > 0) {
        size = t->step * (index / t->step + 1);
    } else {
        size = t->size > 0 ? t->size : 1;
        while (size <= index) size *= 2;
    }
    ivec_cell *data = ivec_block(size);
    std::memcpy(data, t->data, (std::size_t)t->size * sizeof(ivec_cell));
    std::memset(data + t->size, 0, (std::size_t)(size - t->size) * sizeof(ivec_cell));
    pool_free(t->data, (std::size_t)t->size * sizeof(ivec_cell));
    t->data = data;
    t->size = size;
}

int ivec_count_nonzero(const ivec *t) {
    int n = 0;
    for (int i = 0; i < t->size; ++i)
        if (t->data[i] != 0) ++n;
    return n;
}

ivec *ivec_copy(const ivec *t) {
    ivec *c = ivec_new(t->size, t->step);
    std::memcpy(c->data, t->data, (std::size_t)t->size * sizeof(ivec_cell));
    return c;
}

void ivec_clear_at(ivec *t, int index) {
    if (index < t->size) t->data[index] = 0;
}

// Returns one past the last non-zero cell, or 0 when every cell is zero.
int ivec_trimmed_size(const ivec *t) {
    for (int i = t->size; i > 0; --i)
        if (t->data[i - 1] != 0) return i;
    return 0;
}

int ivec_append(ivec *t, ivec_cell value) {
    int i = ivec_trimmed_size(t);
    ivec_ref(t, i) = value;
    return i;
}

void ivec_add(ivec *a, ivec *b, int n) {
    for (int i = 0; i < n; ++i) {
        // Reading b through ivec_get grows b to n cells, just as a grows.
        ivec_cell bv = ivec_get(b, i);
        ivec_ref(a, i) += bv;
    }
}

ivec_cell ivec_add_at(ivec *t, int index, ivec_cell value) {
    return ivec_ref(t, index) += value;
}
