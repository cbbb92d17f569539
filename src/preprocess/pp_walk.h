// Helpers private to the passes: the bottom-up rewriting walk, the atom
// collector and the conjunction of side constraints.
#pragma once

#include <vector>

#include "terms/terms.h"
#include "util/msg.h"
#include "util/vec.h"

namespace pp {

inline tb_term *as_term(ivec_cell c) { return reinterpret_cast<tb_term *>(c); }
inline ivec_cell as_cell(tb_term *t) { return reinterpret_cast<ivec_cell>(t); }

// A map keyed by term id with room for every term of the bank.
inline ivec *new_id_map(const tb_bank *bank, int step) {
    int size = bank->count + 1 > 1024 ? bank->count + 1 : 1024;
    return ivec_new(size, step);
}

inline bool is_numeral(const tb_term *t) { return (t->flags & TB_NUMERAL) != 0; }

inline tb_type type_of(const tb_bank *bank, const tb_term *t) { return sig_term_type(bank->sig, t); }

// The bottom-up rewriting walk. Each term under `root` is finished once,
// after its arguments, the last argument of a term first. A nullary term
// maps to itself; any other term t maps to rule(t, new_args), new_args
// holding the results of its arguments in order. `result` maps ids to the
// results (0 = not finished) and is left filled for the caller. Returns the
// result of the root.
template <class Rule>
tb_term *rewrite(tb_term *root, ivec *result, Rule rule) {
    vec *stack = vec_new();
    std::vector<tb_term *> args;
    vec_push(stack, root);
    while (stack->count > 0) {
        tb_term *t = static_cast<tb_term *>(stack->items[stack->count - 1]);
        if (ivec_get(result, t->id)) {
            --stack->count;
            continue;
        }
        bool pushed = false;
        for (int i = 0; i < t->arity; ++i) {
            if (!ivec_get(result, t->args[i]->id)) {
                vec_push(stack, t->args[i]);
                pushed = true;
            }
        }
        if (pushed) continue;
        --stack->count;
        tb_term *r;
        if (t->arity == 0) {
            r = t;
        } else {
            args.resize((std::size_t)t->arity);
            for (int i = 0; i < t->arity; ++i) args[(std::size_t)i] = as_term(ivec_get(result, t->args[i]->id));
            r = rule(t, args.data());
        }
        ivec_set(result, t->id, as_cell(r));
    }
    vec_free(stack);
    return as_term(ivec_get(result, root->id));
}

// The atoms of the formula: the maximal non-propositional terms under the
// connectives, in the order of a depth-first walk from the root that
// expands the last argument of a connective first.
void collect_atoms(tb_bank *bank, tb_term *root, std::vector<tb_term *> &atoms);

// Conjoins the side constraints to `root`, the last pushed first:
// (((root & c_n) & c_(n-1)) ... & c_1).
tb_term *conjoin_constraints(tb_bank *bank, tb_term *root, const std::vector<tb_term *> &constraints);

}  // namespace pp
