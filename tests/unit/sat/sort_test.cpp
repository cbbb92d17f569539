// The deterministic sort: its permutation of equal keys is part of the
// search's behaviour, so it is pinned against goldens computed from the
// algorithm's definition.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "sat/sat_sort.h"
#include "sat_fixtures.h"

namespace {

typedef std::pair<int, int> KeyTag;  // sorted by key only; the tag shows the permutation

std::vector<int> sorted_tags(std::vector<KeyTag> a) {
    sat_sort(a.data(), static_cast<int>(a.size()), [](const KeyTag &x, const KeyTag &y) { return x.first < y.first; });
    std::vector<int> tags;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(a[i - 1].first, a[i].first);
        }
        tags.push_back(a[i].second);
    }
    return tags;
}

TEST(SeededSort, PermutationOfEqualKeysMatchesGoldens) {
    struct Case {
        const char *name;
        std::vector<KeyTag> input;
        std::vector<int> expected;
    };
    std::vector<KeyTag> forty, fifteen, hundred;
    for (int i = 0; i < 40; ++i) forty.push_back({(7 * i) % 5, i});
    for (int i = 0; i < 15; ++i) fifteen.push_back({(3 * i) % 4, i});
    for (int i = 0; i < 100; ++i) hundred.push_back({0, i});
    std::vector<Case> cases = {
        {"quicksort over five keys", forty,
         {35, 30, 25, 20, 15, 10, 0,  5,  33, 28, 38, 23, 3,  18, 8,  13, 16, 31, 1,  6,
          21, 11, 36, 26, 9,  29, 34, 24, 19, 39, 4,  14, 7,  37, 32, 27, 2,  22, 12, 17}},
        {"selection only below 16", fifteen, {0, 4, 8, 12, 7, 11, 3, 2, 10, 6, 14, 5, 9, 13, 1}},
        {"all keys equal", hundred,
         {74, 73, 72, 71, 70, 69, 68, 67, 66, 65, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55,
          54, 53, 52, 51, 50, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88, 87, 86, 85,
          84, 83, 82, 81, 80, 79, 78, 77, 76, 75, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
          14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  49, 48, 47, 46, 45,
          44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25}},
    };
    for (const Case &c : cases) EXPECT_EQ(sorted_tags(c.input), c.expected) << c.name;
}

// The sort written recursively, straight from its definition: the seed
// starts afresh at every call, each range of 16 or more takes its pivot from
// the next seed, and the first part is sorted before the second.
struct ReferenceSort {
    double seed = SAT_SORT_SEED;
    void range(KeyTag *b, int len) {
        auto less = [](const KeyTag &x, const KeyTag &y) { return x.first < y.first; };
        if (len < 16) {
            for (int i = 0; i < len - 1; ++i) {
                int best = i;
                for (int j = i + 1; j < len; ++j)
                    if (less(b[j], b[best])) best = j;
                std::swap(b[i], b[best]);
            }
            return;
        }
        seed = std::fmod(seed * 1389796.0, 2147483647.0);
        KeyTag pivot = b[static_cast<int>(seed / 2147483647.0 * len)];
        int i = -1, j = len;
        for (;;) {
            do ++i;
            while (less(b[i], pivot));
            do --j;
            while (less(pivot, b[j]));
            if (i >= j) break;
            std::swap(b[i], b[j]);
        }
        range(b, i);
        range(b + i, len - i);
    }
};

std::vector<int> reference_tags(std::vector<KeyTag> a) {
    ReferenceSort().range(a.data(), static_cast<int>(a.size()));
    std::vector<int> tags;
    for (const KeyTag &k : a) tags.push_back(k.second);
    return tags;
}

// Many inputs, sorted one after the other: the permutation of equal keys
// is the definition's at every call, whatever was sorted before.
TEST(SeededSort, MatchesTheRecursiveDefinitionOnEveryCall) {
    Rng rng(7);
    for (int round = 0; round < 300; ++round) {
        int n = static_cast<int>(rng.below(round < 100 ? 40 : 3000));
        int keys = 1 + static_cast<int>(rng.below(round % 3 == 0 ? 3 : 60));
        std::vector<KeyTag> a;
        for (int i = 0; i < n; ++i) a.push_back({static_cast<int>(rng.below(keys)), i});
        ASSERT_EQ(sorted_tags(a), reference_tags(a)) << "round " << round << ", " << n << " elements";
    }
}

TEST(SeededSort, SortsLargeAndAdversarialInputs) {
    Rng rng(11);
    std::vector<std::vector<int>> inputs;
    std::vector<int> up, down, few;
    for (int i = 0; i < 20000; ++i) {
        up.push_back(i);
        down.push_back(20000 - i);
        few.push_back(rng.below(3));
    }
    inputs = {up, down, few};
    for (auto a : inputs) {
        sat_sort(a.data(), static_cast<int>(a.size()), [](int x, int y) { return x < y; });
        for (size_t i = 1; i < a.size(); ++i) ASSERT_LE(a[i - 1], a[i]);
    }
}

TEST(SortUniqueLiterals, OrdersRemovesRepeatsAndPairsNegations) {
    struct Case {
        std::vector<Literal> in, out;
    };
    std::vector<Case> cases = {
        {{}, {}},
        {{4}, {4}},
        {{9, 3, 9, 3, 3}, {3, 9}},
        {{5, 2, 4, 7, 6}, {2, 4, 5, 6, 7}},  // 4 and 5 (x2, ~x2) become neighbours
        {{17, 1, 30, 0, 22, 8, 1, 19, 6, 14, 2, 28, 3, 10, 12, 26, 24, 5, 16, 18},
         {0, 1, 2, 3, 5, 6, 8, 10, 12, 14, 16, 17, 18, 19, 22, 24, 26, 28, 30}},
    };
    for (const Case &c : cases) {
        SatVec<Literal> v;
        for (Literal l : c.in) v.push(l);
        sort_unique_literals(v);
        EXPECT_EQ(std::vector<Literal>(v.begin(), v.end()), c.out);
        v.release();
    }
}

}  // namespace
