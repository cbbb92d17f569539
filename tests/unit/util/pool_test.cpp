/*
 * Tests the size-classed block pool. Blocks freed into the pool come back last in, first out, and
 * only sizes 4 through 1027 are kept on free lists. Blocks from pool_xmalloc can join those lists.
 * One injected allocation failure empties the lists and the request still succeeds, while two
 * failures end the run with an out-of-memory message. The failure cases run through run_in_child,
 * whose exit code, stdout and stderr are then compared.
 */
#include "util/pool.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include "../support/child.h"
#include "util/msg.h"

namespace {

TEST(Pool, FreedBlockIsReusedLastInFirstOut) {
    void *a = pool_alloc(40);
    void *b = pool_alloc(40);
    pool_free(a, 40);
    pool_free(b, 40);
    // b was freed last, so it sits on top of the 40-byte list and is handed out first.
    EXPECT_EQ(pool_alloc(40), b);
    EXPECT_EQ(pool_alloc(40), a);
    pool_free(a, 40);
    pool_free(b, 40);
}

// The cases straddle both edges, 3 below and 1028 above. Take size 4 with a free count of n
// before: after one alloc and free its count is n + 1. Size 1028 stays at its old count.
TEST(Pool, OnlySizesFourToTenTwentySevenArePooled) {
    struct Case {
        std::size_t size;
        bool pooled;
    } cases[] = {{0, false}, {3, false}, {4, true}, {5, true}, {1027, true}, {1028, false}};
    for (const Case &c : cases) {
        std::size_t before = pool_free_count(c.size);
        void *b = pool_alloc(c.size);
        ASSERT_NE(b, nullptr);
        pool_free(b, c.size);
        // The streamed size names the case that failed.
        EXPECT_EQ(pool_free_count(c.size), before + (c.pooled ? 1 : 0)) << c.size;
    }
}

TEST(Pool, SmallBlocksFromTheSystemCanJoinThePool) {
    // A 4-byte block obtained from the system must still hold the free-list
    // link of a 64-bit build.
    void *b = pool_xmalloc(4);
    // Freeing the system block with a pooled size puts it on the 4-byte list, so the next
    // pool_alloc(4) returns the same address.
    pool_free(b, 4);
    void *c = pool_alloc(4);
    EXPECT_EQ(b, c);
    pool_free(c, 4);
}

TEST(Pool, OneAllocationFailureReleasesThePoolAndRecovers) {
    ChildResult r = run_in_child([] {
        msg_program = "quennar";
        void *blocks[3] = {pool_alloc(16), pool_alloc(16), pool_alloc(500)};
        pool_free(blocks[0], 16);
        pool_free(blocks[1], 16);
        pool_free(blocks[2], 500);
        // After one failure the 2000-byte request still succeeds. The expected "1 0 0" shows that
        // both the 16-byte and 500-byte lists were emptied on the way.
        pool_inject_failures(1);
        void *p = pool_xmalloc(2000);
        std::printf("%d %zu %zu", p != nullptr, pool_free_count(16), pool_free_count(500));
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "1 0 0");
    EXPECT_EQ(r.err, "");
}

TEST(Pool, TwoFailuresEndTheRunWithOutOfMemory) {
    struct Case {
        const char *name;
        std::function<void()> allocate;
    } cases[] = {
        {"malloc", [] { pool_xmalloc(64); }},
        {"realloc", [] { pool_xrealloc(nullptr, 64); }},
        {"pool", [] { pool_alloc(2000); }},
        {"strdup", [] { pool_xstrdup("text"); }},
        {"gmp", [] {
             mpz_t z;
             mpz_init(z);
             mpz_ui_pow_ui(z, 3, 100000);
         }},
    };
    // Each allocator, including GMP's growth of a large power, must exit with code 1 and print the
    // program name with "Out of Memory". Output written before the failure ("kept") survives, and
    // the line after the call never runs.
    for (const Case &c : cases) {
        ChildResult r = run_in_child([&] {
            msg_program = "quennar";
            std::fputs("kept", stdout);
            pool_inject_failures(2);
            c.allocate();
            std::fputs("not reached", stdout);
        });
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_EQ(r.err, "quennar: Out of Memory\n") << c.name;
        EXPECT_EQ(r.out, "kept") << c.name;
    }
}

TEST(Pool, ReallocKeepsContentsAndZeroedBlocksAreZero) {
    char *p = static_cast<char *>(pool_xrealloc(nullptr, 3));
    p[0] = 'a';
    p[1] = 'b';
    // Growing from 3 to 5000 bytes must carry the first bytes over. The grown block is then
    // released with std::free rather than pool_free.
    p = static_cast<char *>(pool_xrealloc(p, 5000));
    EXPECT_EQ(p[0], 'a');
    EXPECT_EQ(p[1], 'b');
    std::free(p);
    int *z = static_cast<int *>(pool_alloc_zeroed(100));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(z[i], 0);
    pool_free(z, 100 * sizeof(int));
}

}  // namespace
