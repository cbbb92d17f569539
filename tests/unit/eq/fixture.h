// A problem bank for the equality solver tests: object variables, object
// constants, uninterpreted functions and numerals, with helpers that build
// atoms and give them atom numbers as the solver front would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>
#include <string>
#include <vector>

#include "eq/cc_atoms.h"
#include "eq/cc_closure.h"
#include "eq/cc_flatten.h"
#include "terms/terms.h"
#include "util/msg.h"

#include "../support/capture.h"
#include "../support/child.h"

struct EqBank {
    signature *sig = nullptr;
    tb_bank *bank = nullptr;
    int next_atom = 1;

    EqBank() {
        msg_program = "quennar";
        sig = sig_new_predefined();
        bank = tb_bank_new(sig);
    }
    ~EqBank() {
        tb_bank_free(bank);
        sig_free(sig);
    }
    EqBank(const EqBank &) = delete;
    EqBank &operator=(const EqBank &) = delete;

    tb_term *var(const char *name) { return tb_declare_object(bank, name); }
    tb_term *real_var(const char *name) { return tb_declare_real(bank, name); }
    tb_term *int_var(const char *name) { return tb_declare_int(bank, name); }
    tb_term *bool_var(const char *name) { return tb_declare_bool(bank, name); }

    tb_term *constant(const char *name) {
        int n = sig_declare(sig, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
        return tb_intern(bank, tb_new_term(n, 0, 0));
    }

    // Declares an uninterpreted function over objects.
    void function(const char *name, int arity) {
        int n = sig_declare(sig, name, arity, SIG_FUNCTION, TB_OBJECT);
        for (int i = 0; i < arity; ++i) sig_set_arg_type(sig, n, i, TB_OBJECT);
    }

    tb_term *app(const char *name, std::initializer_list<tb_term *> args) {
        vec *v = vec_new();
        for (auto it = std::rbegin(args); it != std::rend(args); ++it) vec_push(v, *it);
        return tb_mk_app(bank, name, v);
    }

    tb_term *num(const char *text) { return tb_mk_number(bank, text); }

    // Gives the term the next atom number and returns the number.
    int atom(tb_term *t) {
        tb_set_flags(t, TB_ATOM);
        tb_set_index(bank, t, next_atom);
        return next_atom++;
    }
    int eq(tb_term *a, tb_term *b) { return atom(tb_mk_eq(bank, a, b)); }
    int lt(tb_term *a, tb_term *b) { return atom(tb_mk_lt(bank, a, b)); }
    int le(tb_term *a, tb_term *b) { return atom(tb_mk_le(bank, a, b)); }
};

// The ints stored in a vec (literal lists, the touched list).
inline int int_item(const vec *list, int i) { return (int)reinterpret_cast<std::intptr_t>(list->items[i]); }

inline std::vector<int> literals(const vec *list) {
    std::vector<int> out;
    for (int i = 0; i < list->count; ++i) out.push_back(int_item(list, i));
    return out;
}

// Runs `body` on a thread with a 256 KiB stack: a walk whose recursion
// depth followed the input would overflow it on the deep cases below.
inline void run_on_small_stack(const std::function<void()> &body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto call = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()> *>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Sets the output level for the lifetime of the guard.
struct OutputLevel {
    unsigned saved;
    explicit OutputLevel(unsigned level) : saved(output_level) { output_level = level; }
    ~OutputLevel() { output_level = saved; }
};

// The flattening, atom index and closure of a problem, without the front.
struct ClosureRig {
    CurryFlattening *f;
    CcAtomIndex *x;
    CongruenceClosure *cc;

    explicit ClosureRig(EqBank &p) {
        f = cc_flatten_create(p.bank);
        x = cc_atoms_create(f);
        cc = cc_create(f);
    }
    ~ClosureRig() {
        cc_destroy(cc);
        cc_atoms_destroy(x);
        cc_flatten_destroy(f);
    }
    ClosureRig(const ClosureRig &) = delete;
    ClosureRig &operator=(const ClosureRig &) = delete;

    int node(const tb_term *t) { return cc_curry_term(f, t)->id; }
    int rep(const tb_term *t) { return cc_rep(cc, node(t)); }
    bool same(const tb_term *a, const tb_term *b) { return rep(a) == rep(b); }
    // Asserts the equation that the literal of an "=" atom stands for.
    int assert_literal(int literal) { return cc_assert(cc, cc_atom_record(x, literal)); }
    std::vector<int> explain(const tb_term *a, const tb_term *b) {
        vec *out = vec_new();
        cc_explain(cc, node(a), node(b), out);
        std::vector<int> result = literals(out);
        vec_free(out);
        return result;
    }
};

// Everything of a closure's state that backtracking must restore.
struct ClosureSnapshot {
    std::vector<std::vector<int>> nodes;    // per node: rep, next, forest fields, touched, use list
    std::vector<int> conflict, touched, lookup;
    std::vector<const void *> equations;

    explicit ClosureSnapshot(const CongruenceClosure *cc) {
        for (int i = 1; i < cc->node_count; ++i) {
            const CcNode &n = cc->nodes[i];
            std::vector<int> row{n.rep,          n.next,     n.proof_parent, n.label1,
                                 n.label2,       n.cached_root, n.touched,   n.proof_rep,
                                 n.highest_node, -1};
            for (const CcUseCell *c = n.use; c; c = c->next) row.push_back(c->eq);
            nodes.push_back(row);
        }
        conflict = {cc->conflict[0], cc->conflict[1]};
        for (int i = 0; i < cc->touched->count; ++i) touched.push_back(int_item(cc->touched, i));
        touched.push_back(cc->touched_cursor);
        for (int i = 0; i < cc->lookup->entries->count; ++i) {
            const CcLookupEntry *e = static_cast<const CcLookupEntry *>(cc->lookup->entries->items[i]);
            lookup.insert(lookup.end(), {e->a, e->b, e->c, e->eq});
            // Every entry is found under its key.
            EXPECT_EQ(cc_lookup_find(cc->lookup, e->a, e->b), e);
        }
        for (int i = 0; i < cc->equations->count; ++i) equations.push_back(cc->equations->items[i]);
    }
    bool operator==(const ClosureSnapshot &o) const {
        return nodes == o.nodes && conflict == o.conflict && touched == o.touched && lookup == o.lookup &&
               equations == o.equations;
    }
};
