// Static learning: at-most-one constraints over the equalities of a term
// with different numeric values.
#include "fixture.h"

namespace {

tb_term *disjunction(tb_bank *bank, std::initializer_list<tb_term *> atoms) {
    tb_term *f = nullptr;
    for (tb_term *a : atoms) f = f ? tb_mk_or(bank, f, a) : a;
    return f;
}

}  // namespace

struct PreprocessStaticTest : PreprocessTest {
    // Checks that `constraint` holds exactly when no two atoms of different
    // value groups hold together, over every assignment of `atoms`.
    void expect_at_most_one(tb_term *constraint, const std::vector<tb_term *> &atoms,
                            const std::vector<int> &value_group) {
        for (unsigned all = 0; all < (1u << atoms.size()); ++all) {
            bool ok = true;
            for (std::size_t a = 0; a < atoms.size(); ++a)
                for (std::size_t b = 0; b < atoms.size(); ++b)
                    if ((all >> a & 1) && (all >> b & 1) && value_group[a] != value_group[b]) ok = false;
            bool got = eval(constraint, [&](tb_term *t) -> bool {
                for (std::size_t a = 0; a < atoms.size(); ++a)
                    if (atoms[a] == t) return all >> a & 1;
                ADD_FAILURE() << "unexpected leaf " << show(t);
                return false;
            });
            EXPECT_EQ(got, ok) << "assignment " << all << " of " << show(constraint);
        }
    }
};

TEST_F(PreprocessStaticTest, ThreeValuesOfOneTermGetAnAtMostOneConstraint) {
    tb_term *e1 = tb_mk_eq(bank, x, i(1));
    tb_term *e2 = tb_mk_eq(bank, x, i(2));
    tb_term *e3 = tb_mk_eq(bank, x, i(3));
    tb_term *root = disjunction(bank, {e1, e2, e3});
    tb_term *out = nullptr;
    std::string trace = captured(4, [&] { out = pp_static_learn(bank, root); });
    ASSERT_EQ(name(out), "&");
    ASSERT_EQ(out->args[0], root);
    tb_term *C = out->args[1];
    expect_at_most_one(C, {e1, e2, e3}, {1, 2, 3});
    // The root is (x = 3) | ((x = 1) | (x = 2)) by id order; the atoms are
    // met last argument first, so x = 2 starts the group and the parents of
    // x follow in the order the index finished them.
    EXPECT_EQ(trace, "Atom set:\n  (x = 2)\n  (x = 1)\n  (x = 3)\nAdded constraint: " + show(C) + "\n");
    EXPECT_EQ(captured(3, [&] { pp_static_learn(bank, root); }), "");
}

TEST_F(PreprocessStaticTest, NothingToLearnLeavesTheRoot) {
    tb_term *e1 = tb_mk_eq(bank, x, i(1));
    tb_term *xy = tb_mk_eq(bank, x, y);
    tb_term *le = tb_mk_le(bank, x, i(2));
    tb_term *z1 = tb_mk_eq(bank, z, i(1));
    struct {
        const char *what;
        tb_term *root;
    } cases[] = {
        {"a single equality", e1},
        {"x = y", tb_mk_or(bank, xy, e1)},
        {"an order atom with a numeral", tb_mk_or(bank, le, e1)},
        {"two terms equated with one value each", tb_mk_and(bank, e1, z1)},
        {"no atom", tb_mk_and(bank, p, q)},
    };
    for (auto &k : cases) EXPECT_EQ(pp_static_learn(bank, k.root), k.root) << k.what;
}

TEST_F(PreprocessStaticTest, EachGroupIsConjoinedWhenComplete) {
    tb_term *x1 = tb_mk_eq(bank, x, i(1));
    tb_term *x2 = tb_mk_eq(bank, x, i(2));
    tb_term *y3 = tb_mk_eq(bank, y, i(3));
    tb_term *y4 = tb_mk_eq(bank, y, i(4));
    tb_term *left = tb_mk_or(bank, x1, x2);
    tb_term *right = tb_mk_or(bank, y3, y4);
    tb_term *root = tb_mk_and(bank, left, right);
    tb_term *out = pp_static_learn(bank, root);
    // ((root & C_y) & C_x): y's atoms are met first.
    ASSERT_EQ(name(out), "&");
    tb_term *inner = out->args[0];
    ASSERT_EQ(name(inner), "&");
    EXPECT_EQ(inner->args[0], root);
    expect_at_most_one(inner->args[1], {y3, y4}, {3, 4});
    expect_at_most_one(out->args[1], {x1, x2}, {1, 2});
}

TEST_F(PreprocessStaticTest, EqualValuesOfDifferentTypesAreOneValue) {
    tb_term *r1 = tb_mk_eq(bank, r, i(1));      // integer numeral
    tb_term *r1r = tb_mk_eq(bank, r, num("1.0"));  // real numeral, same value
    tb_term *r2 = tb_mk_eq(bank, r, num("2.0"));
    ASSERT_NE(r1, r1r);
    // Only the two equal values: nothing to exclude.
    tb_term *same = tb_mk_or(bank, r1, r1r);
    EXPECT_EQ(pp_static_learn(bank, same), same);

    tb_term *root = disjunction(bank, {r1, r1r, r2});
    tb_term *out = pp_static_learn(bank, root);
    ASSERT_EQ(name(out), "&");
    ASSERT_EQ(out->args[0], root);
    // r = 1 and r = 1.0 may hold together; neither with r = 2.
    expect_at_most_one(out->args[1], {r1, r1r, r2}, {1, 1, 2});
}
