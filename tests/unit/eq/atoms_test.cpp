// Atom index: records per relation kind and polarity, atom lists per node.
#include "fixture.h"

namespace {

// A node's atoms are the slice of x->atoms from first[node] up to first[node + 1].
std::vector<int> atoms_of(const CcAtomIndex *x, int node) {
    return std::vector<int>(x->atoms + x->first[node], x->atoms + x->first[node + 1]);
}

TEST(EqAtoms, RecordsByKindAndPolarity) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y");
    tb_term *q = p.bool_var("q");
    int eq = p.eq(x, y), lt = p.lt(x, y), le = p.le(x, y);
    int gt = p.atom(tb_mk_gt(p.bank, x, y));
    int boolean = p.atom(q);
    CurryFlattening *f = cc_flatten_create(p.bank);
    CcAtomIndex *ix = cc_atoms_create(f);
    // These node numbers are what the records' sides are compared with.
    int dx = cc_curry_term(f, x)->id, dy = cc_curry_term(f, y)->id;

    struct Case {
        int literal;
        int lit_source;  // 0: no record
        int disequality;
    };
    // Only literals that fix an equality or a disequality get a record: x = y, and the
    // disequalities x != y, x < y and not x <= y. The literals not x < y and x <= y, both signs of
    // x > y and Boolean atoms have none.
    const Case cases[] = {
        {eq, eq, 0},  {-eq, -eq, 1}, {lt, lt, 1},        {-lt, 0, 0}, {le, 0, 0},
        {-le, -le, 1}, {gt, 0, 0},   {-gt, 0, 0},        {boolean, 0, 0}, {-boolean, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.literal);
        const CcEquation *r = cc_atom_record(ix, c.literal);
        if (c.lit_source == 0) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        // For each record the expectations require the source literal, the sign, and x's node on
        // the left with y's on the right.
        EXPECT_EQ(r->lit_source, c.lit_source);
        EXPECT_EQ(r->disequality, c.disequality);
        EXPECT_EQ(r->lhs.a, dx);
        EXPECT_EQ(r->lhs.b, 0);
        EXPECT_EQ(r->rhs.a, dy);
    }
    // Only =, < and <= atoms get a slot kind, while the > atom and the Boolean atom keep 0.
    EXPECT_EQ(ix->slots[eq].kind, CC_KIND_EQ);
    EXPECT_EQ(ix->slots[lt].kind, CC_KIND_LT);
    EXPECT_EQ(ix->slots[le].kind, CC_KIND_LE);
    EXPECT_EQ(ix->slots[gt].kind, 0);
    EXPECT_EQ(ix->slots[boolean].kind, 0);
    // The equality record is the atom's sides, whatever the sign.
    EXPECT_EQ(cc_atom_equation(ix, le), cc_atom_equation(ix, -le));
    // The shared equation record keeps the positive atom as its source.
    EXPECT_EQ(cc_atom_equation(ix, le)->lit_source, le);
    EXPECT_EQ(cc_atom_equation(ix, boolean), nullptr);
    // Lists in decreasing atom number; unindexed atoms are not listed.
    EXPECT_EQ(atoms_of(ix, dx), (std::vector<int>{le, lt, eq}));
    EXPECT_EQ(atoms_of(ix, cc_curry_term(f, q)->id), std::vector<int>{});
    // Atom numbers outside the index.
    EXPECT_EQ(cc_atom_record(ix, ix->slot_count + 5), nullptr);
    EXPECT_EQ(cc_atom_equation(ix, -(ix->slot_count + 5)), nullptr);
    cc_atoms_destroy(ix);
    cc_flatten_destroy(f);
}

TEST(EqAtoms, AtomWithOneNodeOnBothSidesIsListedOnce) {
    EqBank p;
    tb_term *x = p.real_var("x");
    // The constructor folds x <= x; build the atom directly.
    int sym = sig_lookup(p.sig, "<=(Real,Real)");
    tb_term *same = tb_intern(p.bank, tb_make_term(sym, 2, TB_ATOM, x, x));
    int atom = p.atom(same);
    CurryFlattening *f = cc_flatten_create(p.bank);
    CcAtomIndex *ix = cc_atoms_create(f);
    // x sits on both sides of the atom, yet it appears once in x's list, and its equation has the
    // same node on each side.
    EXPECT_EQ(atoms_of(ix, cc_curry_term(f, x)->id), std::vector<int>{atom});
    const CcEquation *e = cc_atom_equation(ix, atom);
    EXPECT_EQ(e->lhs.a, e->rhs.a);
    cc_atoms_destroy(ix);
    cc_flatten_destroy(f);
}

TEST(EqAtoms, DumpShowsRecordsAndLists) {
    EqBank p;
    tb_term *x = p.real_var("x"), *y = p.real_var("y");
    int lt = p.lt(x, y);
    CurryFlattening *f = cc_flatten_create(p.bank);
    CcAtomIndex *ix = cc_atoms_create(f);
    // The dump is captured as text and searched for lines built with the same format, so node and
    // atom numbers need not be known in advance.
    std::string dump = printed_text([&](FILE *out) { cc_atoms_print(out, ix); });
    int dx = cc_curry_term(f, x)->id, dy = cc_curry_term(f, y)->id;
    char line[200];
    // The positive record of x < y is a disequality, printed as dx!=dy with lt as its source, and
    // its negative side has no record, printed as None.
    std::snprintf(line, sizeof line, "%4d: %2d!=%2d/* <= (  0,   0) LitSource = %3d */ ----- None ----\n", lt, dx,
                  dy, lt);
    EXPECT_EQ(dump.rfind("Atoms  Positive   Negative\n", 0), 0u);
    EXPECT_NE(dump.find(line), std::string::npos);
    // The node section lists the one indexed atom under x and again under y.
    std::snprintf(line, sizeof line, "Constant  Indexed atoms\n%4d: %d\n%4d: %d\n", dx, lt, dy, lt);
    EXPECT_NE(dump.find(line), std::string::npos);
    cc_atoms_destroy(ix);
    cc_flatten_destroy(f);
}

}  // namespace
