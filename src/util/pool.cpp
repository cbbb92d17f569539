/*
 * Backs the block pool with the system allocator, and sends GMP's allocations and operator new
 * failures along the same checked path. pool_alloc falls back to pool_alloc_slow and so to
 * pool_xmalloc, and pool_release empties every free list back to the system. A checked allocation
 * that fails releases the pool, retries once and otherwise ends the run; the test hook makes the
 * system calls fail on demand.
 */
#include "pool.h"

#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <new>

#include "msg.h"

// Zero-initialised as a global, so every list starts empty and the first block of each size comes
// from the system.
void *pool_slots[POOL_SLOTS];

static int injected_failures = 0;

// Every block is at least one pointer long, so that any block, whatever
// allocated it, can later hold the free-list link.
static std::size_t real_size(std::size_t size) {
    return size < sizeof(void *) ? sizeof(void *) : size;
}

static void *sys_malloc(std::size_t size) {
    if (injected_failures > 0) {
        --injected_failures;
        return nullptr;
    }
    return std::malloc(real_size(size));
}

static void *sys_realloc(void *block, std::size_t size) {
    if (injected_failures > 0 && size != 0) {
        --injected_failures;
        return nullptr;
    }
    // A zero-size realloc is never made to fail, and it is passed with size 0 rather than widened.
    if (size == 0) return std::realloc(block, 0);
    return std::realloc(block, real_size(size));
}

void pool_inject_failures(int n) { injected_failures = n; }

void pool_release() {
    for (std::size_t i = 0; i < POOL_SLOTS; ++i) {
        void *b = pool_slots[i];
        while (b) {
            void *next = *static_cast<void **>(b);
            std::free(b);
            b = next;
        }
        pool_slots[i] = nullptr;
    }
}

std::size_t pool_free_count(std::size_t size) {
    if (size < POOL_MIN || size > POOL_MAX) return 0;
    std::size_t n = 0;
    for (void *b = pool_slots[size - POOL_MIN]; b; b = *static_cast<void **>(b)) ++n;
    return n;
}

void *pool_xmalloc(std::size_t size) {
    void *p = sys_malloc(size);
    if (p) return p;
    pool_release();
    p = sys_malloc(size);
    if (p) return p;
    msg_fatal("Out of Memory", QN_EXIT_USAGE);
}

void *pool_xrealloc(void *block, std::size_t size) {
    void *p = block ? sys_realloc(block, size) : sys_malloc(size);
    // A null result for size 0 is returned as it is, without releasing the pool.
    if (p || size == 0) return p;
    pool_release();
    p = block ? sys_realloc(block, size) : sys_malloc(size);
    if (p) return p;
    msg_fatal("Out of Memory", QN_EXIT_USAGE);
}

char *pool_xstrdup(const char *text) {
    std::size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(pool_xmalloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

void *pool_alloc_slow(std::size_t size) { return pool_xmalloc(size); }

void pool_free_slow(void *block, std::size_t) { std::free(block); }

void *pool_alloc_zeroed(std::size_t count) {
    // The size is in bytes, not ints: with 4-byte int, count 10 asks for 40 bytes, which are
    // served from slot 36.
    std::size_t bytes = count * sizeof(int);
    void *b = pool_alloc(bytes);
    std::memset(b, 0, bytes);
    return b;
}

// GMP and operator new share the release-and-retry rule.
static void *gmp_alloc(std::size_t size) { return pool_xmalloc(size); }
static void *gmp_realloc(void *block, std::size_t, std::size_t size) {
    return pool_xrealloc(block, size);
}
static void gmp_free(void *block, std::size_t) { std::free(block); }

static void new_handler() {
    // A failure releases the pool and lets operator new retry once; when
    // there is nothing left to release the run ends.
    for (std::size_t i = 0; i < POOL_SLOTS; ++i) {
        // Only a non-empty list makes a retry worthwhile; returning lets operator new call the
        // allocator again.
        if (pool_slots[i]) {
            pool_release();
            return;
        }
    }
    msg_fatal("Out of Memory", QN_EXIT_USAGE);
}

namespace {
struct AllocatorSetup {
    // Runs during static initialisation, before main, so GMP numbers and new made from then on use
    // these hooks.
    AllocatorSetup() {
        mp_set_memory_functions(gmp_alloc, gmp_realloc, gmp_free);
        std::set_new_handler(new_handler);
    }
};
AllocatorSetup allocator_setup;
}  // namespace
