// SatVec: the Boolean solver's own growable array.
//
// A plain record {data, size, capacity} over the system allocator. Growing to
// hold n elements: a capacity of 0 becomes max(n, 4), any other capacity
// becomes 2 * capacity + 16 until it reaches n. The block is resized with the
// checked realloc, so it may move and a failure ends the run with "Out of
// Memory". Elements are moved bytewise, so T must be trivially relocatable
// (plain values, pointers, or SatVecs themselves). The record has no
// destructor: its owner calls release().
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "util/msg.h"
#include "util/pool.h"

template <class T>
struct SatVec {
    T *data = nullptr;
    int size = 0;      // elements 0 .. size-1 are live
    int capacity = 0;  // size <= capacity

    T &operator[](int i) { return data[i]; }
    const T &operator[](int i) const { return data[i]; }
    T &last() { return data[size - 1]; }
    const T &last() const { return data[size - 1]; }
    bool empty() const { return size == 0; }
    T *begin() { return data; }
    T *end() { return data + size; }
    const T *begin() const { return data; }
    const T *end() const { return data + size; }

    // Makes room for at least n elements.
    void reserve(int n) {
        if (n <= capacity) return;
        long long cap = capacity == 0 ? (n > 4 ? n : 4) : capacity;
        while (cap < n) cap = 2 * cap + 16;
        if (cap > INT_MAX) cap = INT_MAX;
        if (static_cast<unsigned long long>(cap) > SIZE_MAX / sizeof(T))
            msg_fatal("Out of Memory", QN_EXIT_USAGE);
        data = static_cast<T *>(pool_xrealloc(data, static_cast<std::size_t>(cap) * sizeof(T)));
        capacity = static_cast<int>(cap);
    }

    void push(const T &x) {
        if (size == capacity) {
            if (size == INT_MAX) msg_fatal("Out of Memory", QN_EXIT_USAGE);
            T copy = x;  // x may live in the block that moves
            reserve(size + 1);
            data[size++] = copy;
            return;
        }
        data[size++] = x;
    }

    void pop() { --size; }

    // Grows the size to n (no effect when already at least n); new elements
    // are all-zero bytes, or every byte set to `fill`.
    void grow_to(int n, unsigned char fill = 0) {
        if (n <= size) return;
        reserve(n);
        std::memset(static_cast<void *>(data + size), fill,
                    static_cast<std::size_t>(n - size) * sizeof(T));
        size = n;
    }

    // Keeps the first n elements.
    void shrink_to(int n) {
        if (n < size) size = n;
    }

    // Size 0; with `release_block` the block is freed and the capacity is 0.
    void clear(bool release_block = false) {
        size = 0;
        if (release_block) release();
    }

    void release() {
        std::free(data);
        data = nullptr;
        size = 0;
        capacity = 0;
    }
};
