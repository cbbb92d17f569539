// The block pool and checked allocation.
//
// Small fixed-size records (4 to 1027 bytes) come from exact-size free lists
// and go back to them; larger and smaller requests go to the system
// allocator. A pooled block carries no header: its owner gives the same size
// back when it frees it. The checked allocators never return null for a
// non-zero size: on failure they release every pooled block, retry once, and
// otherwise end the run with "Out of Memory" (exit 1). GMP's allocations and
// operator new take the same path.
#pragma once

#include <cstddef>

constexpr std::size_t POOL_MIN = 4;
constexpr std::size_t POOL_MAX = 1027;
constexpr std::size_t POOL_SLOTS = 1024;

void *pool_xmalloc(std::size_t size);
void *pool_xrealloc(void *block, std::size_t size);
char *pool_xstrdup(const char *text);   // freed with free()

void *pool_alloc_slow(std::size_t size);
void pool_free_slow(void *block, std::size_t size);

// Slot i holds free blocks of i + 4 bytes; a free block's first word links
// to the next free block of its slot.
extern void *pool_slots[POOL_SLOTS];

inline void *pool_alloc(std::size_t size) {
    if (size >= POOL_MIN && size <= POOL_MAX) {
        void *b = pool_slots[size - POOL_MIN];
        if (b) {
            pool_slots[size - POOL_MIN] = *static_cast<void **>(b);
            return b;
        }
    }
    return pool_alloc_slow(size);
}

inline void pool_free(void *block, std::size_t size) {
    if (size >= POOL_MIN && size <= POOL_MAX) {
        *static_cast<void **>(block) = pool_slots[size - POOL_MIN];
        pool_slots[size - POOL_MIN] = block;
        return;
    }
    pool_free_slow(block, size);
}

// pool_alloc of `count` ints, all zero.
void *pool_alloc_zeroed(std::size_t count);

// Gives every pooled block back to the system.
void pool_release();

// Number of free blocks held for a size (0 outside the pooled range).
std::size_t pool_free_count(std::size_t size);

// Test hook: the next `n` calls of the system allocator made by the checked
// allocators fail as if memory were exhausted.
void pool_inject_failures(int n);
