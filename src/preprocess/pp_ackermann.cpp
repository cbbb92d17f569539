// Ackermann's reduction: applications of uninterpreted predicates, and of
// the selected uninterpreted functions, become fresh variables "$<id>", with
// the functional-consistency constraints (equal arguments imply equal
// values) conjoined to the formula.
//
// Function selection: with the theory-mixing flag only the functions that
// meet arithmetic are removed. A term under an atom that is neither a
// numeral, a variable of Int, Real or Object type, an object constant, a
// typed equality nor a function application (that is: an arithmetic
// operator or an order relation) seeds a mark that spreads through every
// non-Boolean, non-numeral term connected to it; a function with a marked
// application is removed. Without the flag every term is a seed.
//
// A function with a Boolean argument is always removed: such arguments come
// from the bits of a word argument (the input language has no Boolean
// arguments), and the equality solver takes no Boolean terms.
#include <cstdio>
#include <vector>

#include "preprocess/passes.h"
#include "preprocess/pp_walk.h"

namespace {

// Flag bits of the selection.
constexpr ivec_cell F_INDEXED = 1;     // under an atom (parents indexed)
constexpr ivec_cell F_MIXING = 4;      // connected to arithmetic
constexpr ivec_cell F_SEEDED = 8;      // visited while seeding
constexpr ivec_cell F_COLLECTED = 0x10;  // visited while collecting

// One replaced application: its rewritten arguments (in the argument arena)
// and the variable that replaced it.
struct application {
    int first;  // offset of the arguments in the arena
    tb_term *var;
};

struct symbol_apps {
    bool seen = false;
    std::vector<application> apps;
};

// The replacement walk over the formula: every application that `remove`
// selects is replaced; the constraints are conjoined to the new root.
template <class Select>
tb_term *replace_applications(tb_bank *bank, tb_term *root, bool predicates, Select remove) {
    signature *sig = bank->sig;
    std::vector<symbol_apps> by_symbol((std::size_t)sig->count + 1);
    std::vector<tb_term *> arena;
    std::vector<tb_term *> constraints;
    char name[40];
    ivec *result = pp::new_id_map(bank, 1024);

    tb_term *r = pp::rewrite(root, result, [&](tb_term *t, tb_term **args) -> tb_term * {
        if (!remove(t)) return tb_rebuild(bank, t, args);
        std::snprintf(name, sizeof name, "$%ld", (long)t->id);
        tb_term *k = predicates ? tb_declare_bool(bank, name)
                                : tb_declare_var(bank, name, pp::type_of(bank, t));
        symbol_apps &list = by_symbol[(std::size_t)t->symbol];
        if (!list.seen) {
            list.seen = true;
            if (predicates)
                msg_trace(2, "Removing UIP %s with Ackermann's reduction\n", sig_name(sig, t->symbol));
            else
                msg_trace(2, "Removing UIF %s with Ackermann's reduction\n", sig_name(sig, t->symbol));
        }
        bool boolean_value = pp::type_of(bank, t) == TB_BOOLEAN;
        for (const application &earlier : list.apps) {
            tb_term *E = nullptr;
            for (int i = 0; i < t->arity; ++i) {
                tb_term *a = args[i];
                tb_term *b = arena[(std::size_t)(earlier.first + i)];
                tb_term *e = pp::type_of(bank, a) == TB_BOOLEAN ? tb_mk_iff(bank, a, b) : tb_mk_eq(bank, a, b);
                E = E ? tb_mk_and(bank, E, e) : e;
            }
            tb_term *R = boolean_value ? tb_mk_iff(bank, k, earlier.var) : tb_mk_eq(bank, k, earlier.var);
            constraints.push_back(tb_mk_implies(bank, E, R));
        }
        list.apps.push_back(application{(int)arena.size(), k});
        arena.insert(arena.end(), args, args + t->arity);
        return k;
    });

    r = pp::conjoin_constraints(bank, r, constraints);
    ivec_free(result);
    return r;
}

// An application with a Boolean argument (a bit of a word).
bool has_bit_argument(const tb_bank *bank, const tb_term *t) {
    for (int i = 0; i < t->arity; ++i)
        if (pp::type_of(bank, t->args[i]) == TB_BOOLEAN) return true;
    return false;
}

bool is_seed(const tb_bank *bank, const tb_term *t, int theory_mixing_only) {
    if (!theory_mixing_only) return true;
    return !(pp::is_numeral(t) || tb_is_int_var(bank, t) || tb_is_real_var(bank, t) ||
             tb_is_object_constant(bank, t) || tb_is_object_var(bank, t) || tb_is_eq(bank, t) ||
             tb_is_uif_app(bank, t));
}

// Visits the terms under `atom` that lack `bit` once each, giving them the
// bit first and calling `visit` on each after its arguments (the atom last).
template <class Visit>
void visit_under(tb_term *atom, ivec_cell bit, ivec *flags, Visit visit) {
    if (ivec_get(flags, atom->id) & bit) return;
    ivec_ref(flags, atom->id) |= bit;
    // Each entry is a term and the position of its next argument to visit.
    std::vector<std::pair<tb_term *, int>> stack;
    stack.emplace_back(atom, 0);
    while (!stack.empty()) {
        tb_term *t = stack.back().first;
        int i = stack.back().second;
        if (i < t->arity) {
            ++stack.back().second;
            tb_term *a = t->args[i];
            if (!(ivec_get(flags, a->id) & bit)) {
                ivec_ref(flags, a->id) |= bit;
                stack.emplace_back(a, 0);
            }
            continue;
        }
        stack.pop_back();
        visit(t);
    }
}

}  // namespace

tb_term *pp_remove_uips(tb_bank *bank, tb_term *root) {
    return replace_applications(bank, root, true, [&](const tb_term *t) { return tb_is_uip_app(bank, t) != 0; });
}

tb_term *pp_remove_uifs(tb_bank *bank, tb_term *root, int theory_mixing_only) {
    signature *sig = bank->sig;
    std::vector<tb_term *> atoms;
    pp::collect_atoms(bank, root, atoms);

    ivec *flags = pp::new_id_map(bank, 1024);
    pp_parents *parents = pp_parents_new();
    for (tb_term *a : atoms) pp_index_parents(bank, a, F_INDEXED, flags, parents);

    for (tb_term *a : atoms)
        visit_under(a, F_SEEDED, flags, [&](tb_term *t) {
            if (is_seed(bank, t, theory_mixing_only)) pp_spread_mark(bank, t, F_MIXING, F_INDEXED, flags, parents);
        });

    std::vector<unsigned char> selected((std::size_t)sig->count + 1, 0);
    for (tb_term *a : atoms)
        visit_under(a, F_COLLECTED, flags, [&](tb_term *t) {
            if (tb_is_uif_app(bank, t) && ((ivec_get(flags, t->id) & F_MIXING) || has_bit_argument(bank, t)))
                selected[(std::size_t)t->symbol] = 1;
        });

    ivec_free(flags);
    pp_free_parents(parents);

    return replace_applications(bank, root, false, [&](const tb_term *t) {
        return (std::size_t)t->symbol < selected.size() && selected[(std::size_t)t->symbol] && tb_is_uif_app(bank, t);
    });
}

tb_term *pp_remove_uifs_over_bits(tb_bank *bank, tb_term *root) {
    return replace_applications(bank, root, false, [&](const tb_term *t) {
        return tb_is_uif_app(bank, t) && has_bit_argument(bank, t);
    });
}
