// Atom index: equation records per atom and atom lists per Curry node.
#include "eq/cc_atoms.h"

#include <cstdlib>
#include <cstring>

#include "util/pool.h"

// Counts each node's atoms in first[side + 1], turns the counts into start offsets by a prefix
// sum, then fills atoms[] at those offsets. For example, atom 5 with sides 3 and 7 adds one to
// first[4] and one to first[8].
CcAtomIndex *cc_atoms_create(CurryFlattening *f) {
    CcAtomIndex *x = static_cast<CcAtomIndex *>(pool_alloc(sizeof(CcAtomIndex)));
    tb_bank *in = f->input;
    x->slot_count = in->table->size;
    x->slots = static_cast<CcAtomSlot *>(pool_xmalloc(sizeof(CcAtomSlot) * (std::size_t)x->slot_count));
    std::memset(x->slots, 0, sizeof(CcAtomSlot) * (std::size_t)x->slot_count);
    // One more than the node count, so that node ids 1..n index first[] and fill[] directly.
    // first[] gets one extra entry for the end offset of the last list.
    x->list_count = cc_node_count(f) + 1;
    x->first = static_cast<int *>(pool_xmalloc(sizeof(int) * ((std::size_t)x->list_count + 1)));
    std::memset(x->first, 0, sizeof(int) * ((std::size_t)x->list_count + 1));

    // Records, and the length of each node's list.
    int listed = 0;
    for (int i = 1; i < x->slot_count; ++i) {
        tb_term *t = tb_term_at(in, i);
        // Only binary, non-numeral terms can compare two sides. Any other term keeps its zeroed
        // slot: kind 0, no records and no list entry.
        if (!t || (t->flags & TB_NUMERAL) || t->arity != 2) continue;
        int kind = (int)(sig_flags(in->sig, t->symbol) & SIG_REL_MASK);
        if (kind == 0) continue;
        tb_term *dt = cc_curry_term(f, t->args[0]);
        tb_term *ct = cc_curry_term(f, t->args[1]);
        // An atom with a side that has no Curry term also stays kind 0.
        if (!dt || !ct) continue;
        int d = dt->id, c = ct->id;
        CcAtomSlot &s = x->slots[i];
        s.kind = kind;
        // Both records are built for every kind. The sign of lit_source is the literal that
        // justifies the record.
        s.equality = cc_constant_equation(d, c);
        s.equality->lit_source = i;
        s.disequality = cc_constant_equation(d, c);
        s.disequality->lit_source = -i;
        s.disequality->disequality = 1;
        switch (kind) {
        case CC_KIND_EQ:
            s.when_true = s.equality;
            s.when_false = s.disequality;
            break;
        // A true "<" asserts that the two sides differ, so the disequality record is justified by
        // +i. A false "<" asserts nothing, so when_false stays null from the memset.
        case CC_KIND_LT:
            s.disequality->lit_source = i;
            s.when_true = s.disequality;
            break;
        // A false "<=" means the sides differ, justified by -i. A true "<=" asserts nothing.
        default:  // CC_KIND_LE
            s.when_false = s.disequality;
            break;
        }
        x->first[d + 1]++;
        if (c != d) x->first[c + 1]++;
        // Total list entries, used to size atoms[]. An atom whose two sides are one node counts
        // once.
        listed += c != d ? 2 : 1;
    }
    // Prefix sum: with counts of 2, 0 and 1 for nodes 1 to 3, first[2], first[3] and first[4]
    // become 2, 2 and 3.
    for (int g = 1; g <= x->list_count; ++g) x->first[g] += x->first[g - 1];

    // Fill each list in decreasing atom number.
    x->atoms = static_cast<int *>(pool_xmalloc(sizeof(int) * (std::size_t)(listed > 0 ? listed : 1)));
    // A per-node write cursor, starting at each list's offset and moving right as atoms are
    // placed.
    int *fill = static_cast<int *>(pool_xmalloc(sizeof(int) * (std::size_t)x->list_count));
    std::memcpy(fill, x->first, sizeof(int) * (std::size_t)x->list_count);
    // Walking from the highest atom number down fills each list in decreasing atom number.
    for (int i = x->slot_count - 1; i >= 1; --i) {
        const CcAtomSlot &s = x->slots[i];
        if (s.kind == 0) continue;
        // The sides are read back from the equality record, which only kind != 0 slots have.
        int d = s.equality->lhs.a, c = s.equality->rhs.a;
        x->atoms[fill[d]++] = i;
        if (c != d) x->atoms[fill[c]++] = i;
    }
    std::free(fill);
    return x;
}

// when_true and when_false only alias equality or disequality, so freeing those two records
// releases every record of a slot.
void cc_atoms_destroy(CcAtomIndex *x) {
    for (int i = 1; i < x->slot_count; ++i) {
        CcAtomSlot &s = x->slots[i];
        if (s.kind == 0) continue;
        cc_equation_free(s.equality);
        cc_equation_free(s.disequality);
    }
    std::free(x->slots);
    std::free(x->first);
    std::free(x->atoms);
    pool_free(x, sizeof(CcAtomIndex));
}

// The sign selects the polarity: l = -5 returns slots[5].when_false, and l = 5 returns
// slots[5].when_true.
CcEquation *cc_atom_record(const CcAtomIndex *x, int l) {
    int i = l < 0 ? -l : l;
    if (!cc_atom_in_range(x, i)) return nullptr;
    return l > 0 ? x->slots[i].when_true : x->slots[i].when_false;
}

CcEquation *cc_atom_equation(const CcAtomIndex *x, int l) {
    int i = l < 0 ? -l : l;
    if (!cc_atom_in_range(x, i)) return nullptr;
    return x->slots[i].equality;
}

// Prints every atom of kind != 0, writing "----- None ----" for a polarity without a record.
void cc_atoms_print(FILE *out, const CcAtomIndex *x) {
    std::fputs("Atoms  Positive   Negative\n", out);
    for (int i = 1; i < x->slot_count; ++i) {
        const CcAtomSlot &s = x->slots[i];
        if (s.kind == 0) continue;
        std::fprintf(out, "%4ld: ", (long)i);
        if (s.when_true)
            cc_equation_print(out, s.when_true);
        else
            std::fputs("----- None ----", out);
        std::fputc(' ', out);
        if (s.when_false)
            cc_equation_print(out, s.when_false);
        else
            std::fputs("----- None ----", out);
        std::fputc('\n', out);
    }
    std::fputs("Constant  Indexed atoms\n", out);
    // Node 0 is skipped. first[g + 1] stays in bounds because first[] has list_count + 1 entries.
    for (int g = 1; g < x->list_count; ++g) {
        if (x->first[g] == x->first[g + 1]) continue;
        std::fprintf(out, "%4ld:", (long)g);
        for (int k = x->first[g]; k < x->first[g + 1]; ++k) std::fprintf(out, " %ld", (long)x->atoms[k]);
        std::fputc('\n', out);
    }
}
