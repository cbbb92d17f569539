// Static learning on equalities with constants: a term equals at most one
// numeric value, so for every term that the formula equates with two or
// more different values the pass conjoins the constraint that at most one
// of those values holds. The Boolean search then gets these exclusions
// without learning them from the arithmetic solver one conflict at a time.
#include <cstdio>
#include <map>
#include <vector>

#include "preprocess/passes.h"
#include "preprocess/pp_walk.h"

namespace {

constexpr ivec_cell F_INDEXED = 1;  // under the root (parents indexed)
constexpr ivec_cell F_GROUPED = 2;  // already in a group, or looked at as an atom

// The non-numeral side of a typed equality with exactly one numeral side,
// or null.
tb_term *equated_term(const tb_bank *bank, const tb_term *a) {
    if (!tb_is_eq(bank, a) || a->arity != 2) return nullptr;
    bool n0 = pp::is_numeral(a->args[0]), n1 = pp::is_numeral(a->args[1]);
    if (n0 == n1) return nullptr;
    return n0 ? a->args[1] : a->args[0];
}

struct value_less {
    bool operator()(const num_value *a, const num_value *b) const { return num_cmp(a, b) < 0; }
};

const tb_term *numeral_of(const tb_term *a) { return pp::is_numeral(a->args[0]) ? a->args[0] : a->args[1]; }

// The at-most-one constraint over x_1 ... x_n (n >= 2), in one sweep:
// !(x_1 & x_2 | (x_1 | x_2) & x_3 | ... | (x_1 | ... | x_(n-1)) & x_n).
tb_term *at_most_one(tb_bank *bank, const std::vector<tb_term *> &x) {
    tb_term *P = x[0];
    tb_term *Q = tb_mk_and(bank, x[0], x[1]);
    P = tb_mk_or(bank, P, x[1]);
    for (std::size_t i = 2; i < x.size(); ++i) {
        tb_term *Px = tb_mk_and(bank, P, x[i]);
        Q = tb_mk_or(bank, Q, Px);
        if (i + 1 < x.size()) P = tb_mk_or(bank, P, x[i]);
    }
    return tb_mk_not(bank, Q);
}

}  // namespace

tb_term *pp_static_learn(tb_bank *bank, tb_term *root) {
    std::vector<tb_term *> atoms;
    pp::collect_atoms(bank, root, atoms);
    if (atoms.empty()) return root;

    ivec *flags = ivec_new(1024, 1024);
    pp_parents *parents = pp_parents_new();
    pp_index_parents(bank, root, F_INDEXED, flags, parents);

    std::vector<tb_term *> group;
    // Equal-valued members (x = 1 and x = 1.0) stand for one value: the
    // constraint ranges over the values, each the disjunction of its members.
    std::vector<tb_term *> values;
    std::map<const num_value *, std::size_t, value_less> value_index;
    for (tb_term *a : atoms) {
        if (ivec_get(flags, a->id) & F_GROUPED) continue;
        ivec_ref(flags, a->id) |= F_GROUPED;
        tb_term *s = equated_term(bank, a);
        if (!s) continue;

        group.assign(1, a);
        for (int c = pp_first_parent(parents, s); c; c = pp_next_parent(parents, c)) {
            tb_term *h = pp_parent_at(parents, c);
            if (h == a || (ivec_get(flags, h->id) & F_GROUPED) || equated_term(bank, h) != s) continue;
            group.push_back(h);
            ivec_ref(flags, h->id) |= F_GROUPED;
        }
        if (group.size() < 2) continue;

        values.clear();
        value_index.clear();
        for (tb_term *m : group) {
            auto found = value_index.emplace(&numeral_of(m)->value, values.size());
            if (found.second)
                values.push_back(m);
            else
                values[found.first->second] = tb_mk_or(bank, values[found.first->second], m);
        }
        if (values.size() < 2) continue;

        tb_term *C = at_most_one(bank, values);
        root = tb_mk_and(bank, root, C);
        if (output_level > 3) {
            std::fputs("Atom set:\n", msg_out);
            for (tb_term *m : group) {
                std::fputs("  ", msg_out);
                tb_print_term(msg_out, bank->sig, m);
                std::fputc('\n', msg_out);
            }
            std::fputs("Added constraint: ", msg_out);
            tb_print_term(msg_out, bank->sig, C);
            std::fputc('\n', msg_out);
        }
    }

    ivec_free(flags);
    pp_free_parents(parents);
    return root;
}
