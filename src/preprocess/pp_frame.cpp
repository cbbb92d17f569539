// The pass frame: formula size, parents index, mark spreading, and the
// helpers the passes share (atom collection, side-constraint conjunction).
#include "preprocess/pp_frame.h"

#include "preprocess/pp_walk.h"

pp_parents *pp_parents_new() {
    pp_parents *p = new pp_parents;
    // Cell 0 is reserved so that 0 can mean an empty list or the end of a chain.
    p->term.push_back(nullptr);  // cell 0 stands for "no cell"
    p->next.push_back(0);
    return p;
}

void pp_free_parents(pp_parents *parents) { delete parents; }

namespace {

// Appends the parent at the tail of the child's list, keeping parents in indexing order; the
// arrays grow to the larger of twice their size and id + 1, so size 4 with id 10 becomes 11.
void add_parent(pp_parents *p, const tb_term *child, tb_term *parent) {
    std::size_t id = (std::size_t)child->id;
    if (id >= p->head.size()) {
        std::size_t size = p->head.size() * 2 > id + 1 ? p->head.size() * 2 : id + 1;
        p->head.resize(size, 0);
        p->tail.resize(size, 0);
    }
    int cell = (int)p->term.size();
    p->term.push_back(parent);
    p->next.push_back(0);
    // A tail of 0 means the child has no parent yet, so the new cell also becomes the head.
    if (p->tail[id])
        p->next[(std::size_t)p->tail[id]] = cell;
    else
        p->head[id] = cell;
    p->tail[id] = cell;
}

// A Boolean term whose arguments are all Boolean (a connective, a Boolean
// variable, a predicate over Booleans).
bool purely_boolean(const tb_bank *bank, const tb_term *t) {
    // Purely Boolean terms never carry a mark, which keeps the spread inside the non-Boolean
    // terms.
    if (pp::type_of(bank, t) != TB_BOOLEAN) return false;
    for (int i = 0; i < t->arity; ++i)
        if (pp::type_of(bank, t->args[i]) != TB_BOOLEAN) return false;
    return true;
}

}  // namespace

unsigned long pp_formula_size(tb_bank *bank, tb_term *root) {
    // Sized by the bank's term count, so every term id is assumed to be at most bank->count.
    std::vector<unsigned char> visited((std::size_t)bank->count + 1, 0);
    vec *stack = vec_new();
    unsigned long size = 0;
    vec_push(stack, root);
    while (stack->count > 0) {
        tb_term *t = static_cast<tb_term *>(vec_pop(stack));
        if (visited[(std::size_t)t->id]) continue;
        visited[(std::size_t)t->id] = 1;
        // Each distinct term counts once, so shared subterms do not inflate the size.
        ++size;
        for (int i = 0; i < t->arity; ++i)
            if (!visited[(std::size_t)t->args[i]->id]) vec_push(stack, t->args[i]);
    }
    vec_free(stack);
    return size;
}

void pp_index_parents(tb_bank *, tb_term *root, ivec_cell bit, ivec *flags, pp_parents *parents) {
    vec *stack = vec_new();
    vec_push(stack, root);
    while (stack->count > 0) {
        tb_term *t = static_cast<tb_term *>(stack->items[stack->count - 1]);
        // A term that already has the bit, from this call or an earlier one for another atom, is
        // skipped with its whole subterm.
        if (ivec_get(flags, t->id) & bit) {
            --stack->count;
            continue;
        }
        bool pushed = false;
        for (int i = 0; i < t->arity; ++i) {
            if (!(ivec_get(flags, t->args[i]->id) & bit)) {
                vec_push(stack, t->args[i]);
                pushed = true;
            }
        }
        if (pushed) continue;
        --stack->count;
        // The bit is set only after the arguments are done, so each term records its parents once
        // even when reached from several atoms.
        ivec_ref(flags, t->id) |= bit;
        if (parents)
            for (int i = 0; i < t->arity; ++i) add_parent(parents, t->args[i], t);
    }
    vec_free(stack);
}

void pp_spread_mark(tb_bank *bank, tb_term *t, ivec_cell set, ivec_cell required, ivec *flags,
                    const pp_parents *parents) {
    // The marked set is the connected component of `t` among the terms that
    // may carry the mark, so the order of the visits does not matter.
    vec *stack = vec_new();
    vec_push(stack, t);
    while (stack->count > 0) {
        tb_term *u = static_cast<tb_term *>(vec_pop(stack));
        ivec_cell &f = ivec_ref(flags, u->id);
        // The spread stops at terms outside indexed atoms, at numerals, at purely Boolean terms
        // and at terms already marked.
        if (!(f & required) || pp::is_numeral(u) || purely_boolean(bank, u) || (f & set)) continue;
        f |= set;
        // The mark goes down to the arguments and up to the parents, covering the whole connected
        // component.
        for (int i = u->arity - 1; i >= 0; --i) vec_push(stack, u->args[i]);
        if (parents)
            for (int c = pp_first_parent(parents, u); c; c = pp_next_parent(parents, c))
                vec_push(stack, pp_parent_at(parents, c));
    }
    vec_free(stack);
}

namespace pp {

void collect_atoms(tb_bank *bank, tb_term *root, std::vector<tb_term *> &atoms) {
    std::vector<unsigned char> visited((std::size_t)bank->count + 1, 0);
    vec *stack = vec_new();
    vec_push(stack, root);
    while (stack->count > 0) {
        tb_term *t = static_cast<tb_term *>(vec_pop(stack));
        if (visited[(std::size_t)t->id]) continue;
        visited[(std::size_t)t->id] = 1;
        // Propositional terms are walked into; the first non-propositional term on each path is an
        // atom, listed once.
        if (tb_is_propositional(bank, t)) {
            for (int i = 0; i < t->arity; ++i)
                if (!visited[(std::size_t)t->args[i]->id]) vec_push(stack, t->args[i]);
        } else {
            atoms.push_back(t);
        }
    }
    vec_free(stack);
}

tb_term *conjoin_constraints(tb_bank *bank, tb_term *root, const std::vector<tb_term *> &constraints) {
    // Walking from the last constraint gives a left-nested chain: with constraints c0, c1, c2 the
    // result is and(and(and(root, c2), c1), c0).
    for (std::size_t i = constraints.size(); i-- > 0;) root = tb_mk_and(bank, root, constraints[i]);
    return root;
}

}  // namespace pp
