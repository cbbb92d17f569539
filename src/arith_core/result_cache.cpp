// Result cache: Zobrist-hashed bit sets of row numbers in a direct-mapped table.
#include "arith_core/result_cache.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_set>

#include "util/msg.h"

namespace {

// A fresh set has 256 bytes, room for row numbers 0 to 2047 before it grows.
constexpr int INITIAL_BYTES = 256;
// The first hash-word request generates at least this many words at once.
constexpr int INITIAL_WORDS = 16384;

// The hash words, extended on demand from one generator, so that word i is
// the same whatever the order in which words are asked for.
struct HashWords {
    // A fixed seed gives the same word sequence in every run, and words are only appended in
    // generation order, so word i does not depend on which index was asked for first.
    std::mt19937 gen{0x5A17C0DEu};
    std::vector<int> words;
    std::unordered_set<std::uint32_t> seen;

    void extend_to(std::size_t n) {
        words.reserve(n);
        while (words.size() < n) {
            // The shift leaves 31 bits, so every word is a non-negative int.
            std::uint32_t w = static_cast<std::uint32_t>(gen()) >> 1;  // raw 32-bit output, 31 bits kept
            // Repeated outputs are skipped, so all words are distinct and two different one-member
            // sets never share a hash.
            if (seen.insert(w).second) words.push_back(static_cast<int>(w));
        }
    }
};

HashWords &hash_words() {
    static HashWords h;
    return h;
}

void grow_to_hold(MsBitSet *s, int i) {
    std::size_t byte = static_cast<std::size_t>(i) / 8;
    std::size_t size = s->bits.size();
    if (byte < size) return;
    // Example: i = 5000 needs byte 625; a 256-byte set doubles to 512 and then 1024 bytes, the new
    // bytes zero.
    if (size == 0) size = INITIAL_BYTES;
    while (size <= byte) size *= 2;
    s->bits.resize(size, 0);
}

bool same_members(const MsBitSet *a, const MsBitSet *b) {
    const std::vector<unsigned char> &x = a->bits, &y = b->bits;
    // Sets can differ in byte length because any larger index grows a set, even when clearing, so
    // bytes past the shorter one must be zero for the sets to match.
    std::size_t common = x.size() < y.size() ? x.size() : y.size();
    for (std::size_t i = 0; i < common; ++i)
        if (x[i] != y[i]) return false;
    const std::vector<unsigned char> &longer = x.size() > y.size() ? x : y;
    for (std::size_t i = common; i < longer.size(); ++i)
        if (longer[i] != 0) return false;
    return true;
}

void check_member(int i) {
    if (i < 0) msg_internal("arith_core/result_cache.cpp", __LINE__, "negative row number %d in a row set", i);
}

MsBitSet &bucket_of(ResultCache *cache, const MsBitSet *key, int *index) {
    *index = key->hash % cache->n;
    return cache->buckets[(std::size_t)*index];
}

bool holds(const MsBitSet &bucket, const MsBitSet *key) {
    // The hash is a cheap filter; only the bytes prove equality, since different sets can share a
    // hash.
    return bucket.hash == key->hash && same_members(&bucket, key);
}

}  // namespace

int msx_hash_word(int i) {
    check_member(i);
    HashWords &h = hash_words();
    std::size_t need = static_cast<std::size_t>(i) + 1;
    // Any first request extends the table to at least 16384 words.
    if (need < INITIAL_WORDS) need = INITIAL_WORDS;
    if (h.words.size() < need) h.extend_to(need);
    return h.words[(std::size_t)i];
}

void msx_bitset_init(MsBitSet *s) {
    s->bits.assign(INITIAL_BYTES, 0);
    s->hash = MSX_HASH_EMPTY_SET;
}

void msx_bitset_set(MsBitSet *s, int i) {
    check_member(i);
    grow_to_hold(s, i);
    unsigned char mask = static_cast<unsigned char>(1u << (i % 8));
    unsigned char &byte = s->bits[(std::size_t)i / 8];
    // Returning on a set bit keeps the hash right: XORing the word again would take the member out
    // of it.
    if (byte & mask) return;
    byte |= mask;
    s->hash ^= msx_hash_word(i);
}

void msx_bitset_clear(MsBitSet *s, int i) {
    check_member(i);
    grow_to_hold(s, i);
    unsigned char mask = static_cast<unsigned char>(1u << (i % 8));
    unsigned char &byte = s->bits[(std::size_t)i / 8];
    // An absent member leaves the hash alone; for a present one the XOR undoes the word added when
    // it was set.
    if (!(byte & mask)) return;
    byte &= static_cast<unsigned char>(~mask);
    s->hash ^= msx_hash_word(i);
}

void msx_bitset_toggle(MsBitSet *s, int i) {
    // Going through set and clear keeps the hash in step with the bits.
    if (msx_bitset_test(s, i))
        msx_bitset_clear(s, i);
    else
        msx_bitset_set(s, i);
}

bool msx_bitset_test(const MsBitSet *s, int i) {
    check_member(i);
    std::size_t byte = static_cast<std::size_t>(i) / 8;
    // An index past the stored bytes reads as absent without growing the set.
    return byte < s->bits.size() && (s->bits[byte] & (1u << (i % 8)));
}

bool msx_bitset_equal(const MsBitSet *a, const MsBitSet *b) {
    return a->hash == b->hash && same_members(a, b);
}

void msx_bitset_copy(MsBitSet *dst, const MsBitSet *src) {
    if (dst == src) return;
    dst->bits = src->bits;
    dst->hash = src->hash;
}

void msx_bitset_print(const MsBitSet *s) {
    for (std::size_t byte = 0; byte < s->bits.size(); ++byte) {
        if (!s->bits[byte]) continue;
        for (int bit = 0; bit < 8; ++bit)
            if (s->bits[byte] & (1u << bit)) std::fprintf(msg_out, "%i ", (int)(byte * 8) + bit);
    }
}

// Counts bytes, not members: a fresh set reports 256.
int msx_bitset_size(const MsBitSet *s) { return static_cast<int>(s->bits.size()); }

ResultCache *msx_cache_create(int n) {
    // n is the modulus in bucket_of, so it must be at least 1.
    if (n < 1) msg_internal("arith_core/result_cache.cpp", __LINE__, "result cache of %d buckets", n);
    ResultCache *cache = new ResultCache();
    cache->n = n;
    cache->buckets.resize((std::size_t)n);  // empty buckets: no bytes, hash -1
    // hash -1 marks an empty bucket for insert, lookup and erase.
    for (MsBitSet &b : cache->buckets) b.hash = -1;
    cache->values.assign((std::size_t)n, 0);
    return cache;
}

void msx_cache_destroy(ResultCache *cache) { delete cache; }

void msx_cache_insert(ResultCache *cache, const MsBitSet *key, int value) {
    int b;
    MsBitSet &bucket = bucket_of(cache, key, &b);
    // The key always replaces what the bucket held: a different set there is evicted and counted
    // as a collision, and the same set is counted by whether its value changes.
    if (bucket.hash == -1)
        ++cache->insert_normal;
    else if (holds(bucket, key))
        ++(cache->values[(std::size_t)b] == value ? cache->insert_duplicate : cache->insert_change);
    else
        ++cache->insert_collision;
    ++cache->insert_total;
    msx_bitset_copy(&bucket, key);
    cache->values[(std::size_t)b] = value;
}

int msx_cache_lookup(ResultCache *cache, const MsBitSet *key) {
    int b;
    MsBitSet &bucket = bucket_of(cache, key, &b);
    ++cache->lookup_total;
    // Answers 1 only when the bucket holds an equal set; the stored value is not read here.
    if (bucket.hash == -1) {
        ++cache->lookup_failure;
        return 0;
    }
    if (holds(bucket, key)) {
        ++cache->lookup_success;
        return 1;
    }
    ++cache->lookup_collision;
    return 0;
}

void msx_cache_erase(ResultCache *cache, const MsBitSet *key) {
    int b;
    MsBitSet &bucket = bucket_of(cache, key, &b);
    ++cache->erase_total;
    if (bucket.hash == -1) {
        ++cache->erase_nothing;
    } else if (holds(bucket, key)) {
        ++cache->erase_normal;
        bucket.hash = -1;
        bucket.bits.clear();
        // Releasing the bytes returns the bucket to the state msx_cache_create leaves it in.
        bucket.bits.shrink_to_fit();
    } else {
        ++cache->erase_collision;
    }
}

void msx_cache_statistics(const ResultCache *c) {
    std::fprintf(msg_out, "insert_duplicate = %li\n", c->insert_duplicate);
    std::fprintf(msg_out, "insert_change    = %li\n", c->insert_change);
    std::fprintf(msg_out, "insert_collision = %li\n", c->insert_collision);
    std::fprintf(msg_out, "insert_normal    = %li\n", c->insert_normal);
    std::fprintf(msg_out, "insert_total     = %li\n", c->insert_total);
    std::fprintf(msg_out, "erase_collision  = %li\n", c->erase_collision);
    std::fprintf(msg_out, "erase_normal     = %li\n", c->erase_normal);
    std::fprintf(msg_out, "erase_nothing    = %li\n", c->erase_nothing);
    std::fprintf(msg_out, "erase_total      = %li\n", c->erase_total);
    std::fprintf(msg_out, "lookup_success   = %li\n", c->lookup_success);
    std::fprintf(msg_out, "lookup_collision = %li\n", c->lookup_collision);
    std::fprintf(msg_out, "lookup_failure   = %li\n", c->lookup_failure);
    std::fprintf(msg_out, "lookup_total     = %li\n", c->lookup_total);
}
