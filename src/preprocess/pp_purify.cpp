// Purification for the Nelson-Oppen combination: every place where an
// uninterpreted function application meets arithmetic is cut by a fresh
// constant "_c<i>" with a defining equality, so that each atom belongs to
// one theory and the equality and arithmetic solvers share only constants.
#include <cstdio>
#include <map>
#include <vector>

#include "preprocess/passes.h"
#include "preprocess/pp_walk.h"

namespace {

// A numeral's constant is shared by value and by the constant's type: an
// integer position never receives a real constant.
struct numeral_key {
    tb_type type;           // type of the constant
    const num_value *value; // value of the numeral (owned by its interned term)
};

struct numeral_key_less {
    bool operator()(const numeral_key &a, const numeral_key &b) const {
        if (a.type != b.type) return a.type < b.type;
        return num_cmp(a.value, b.value) < 0;
    }
};

struct purifier {
    tb_bank *bank;
    signature *sig;
    std::vector<tb_term *> definitions;  // in creation order
    std::map<numeral_key, tb_term *, numeral_key_less> numerals;
    int counter = 0;
    char name[32];

    bool is_app(const tb_term *t) const { return tb_is_uif_app(bank, t) != 0; }
    bool is_arith(const tb_term *t) const {
        return pp::is_numeral(t) || tb_is_add(bank, t) || tb_is_sub(bank, t) || tb_is_mul(bank, t) ||
               tb_is_neg(bank, t);
    }

    // A fresh constant of `type` standing for `s`, defined by k = s. Names
    // already declared (by the user, say) are skipped.
    tb_term *make_constant(tb_term *s, tb_type type) {
        for (;;) {
            std::snprintf(name, sizeof name, "_c%d", counter);
            if (!sig_lookup(sig, name)) break;
            ++counter;
        }
        tb_term *k = tb_declare_var(bank, name, type);
        definitions.push_back(tb_mk_eq(bank, k, s));
        ++counter;
        return k;
    }

    // The constant of a numeral in a place of `type`, made on first use.
    tb_term *numeral_constant(tb_term *numeral, tb_type type) {
        numeral_key key{type, &numeral->value};
        auto found = numerals.find(key);
        if (found != numerals.end()) return found->second;
        tb_term *k = make_constant(numeral, type);
        numerals.emplace(key, k);
        return k;
    }

    tb_term *rule(tb_term *t, tb_term **A) {
        if (tb_is_propositional(bank, t)) return tb_rebuild(bank, t, A);
        if (tb_is_eq(bank, t)) {
            if ((is_app(A[0]) && is_arith(A[1])) || (is_app(A[1]) && is_arith(A[0]))) {
                int side = pp::is_numeral(A[0]) ? 0 : pp::is_numeral(A[1]) ? 1 : 0;
                tb_term *s = A[side];
                if (pp::is_numeral(s))
                    A[side] = numeral_constant(s, pp::type_of(bank, A[1 - side]));
                else
                    A[side] = make_constant(s, pp::type_of(bank, s));
            }
        } else if (tb_is_le(bank, t) || tb_is_ge(bank, t) || tb_is_lt(bank, t) || tb_is_gt(bank, t)) {
            for (int i = 0; i < t->arity; ++i)
                if (is_app(A[i])) A[i] = make_constant(A[i], pp::type_of(bank, A[i]));
        } else if (is_app(t)) {
            for (int i = 0; i < t->arity; ++i) {
                if (!is_arith(A[i])) continue;
                if (pp::is_numeral(A[i]))
                    A[i] = numeral_constant(A[i], pp::type_of(bank, A[i]));
                else
                    A[i] = make_constant(A[i], pp::type_of(bank, A[i]));
            }
        } else if (is_arith(t)) {
            for (int i = 0; i < t->arity; ++i)
                if (is_app(A[i])) A[i] = make_constant(A[i], pp::type_of(bank, A[i]));
        }
        return tb_rebuild(bank, t, A);
    }

    // Joins the definitions level by level: each level consumes the list
    // from its end two by two, (last & second last); with an odd count the
    // last pair made also takes the remaining first element.
    tb_term *join_definitions() {
        std::vector<tb_term *> current = definitions;
        while (current.size() > 1) {
            std::vector<tb_term *> next;
            std::size_t j = current.size();
            while (j >= 2) {
                next.push_back(tb_mk_and(bank, current[j - 1], current[j - 2]));
                j -= 2;
            }
            if (j == 1) next.back() = tb_mk_and(bank, next.back(), current[0]);
            current.swap(next);
        }
        return current[0];
    }
};

}  // namespace

tb_term *pp_purify(tb_bank *bank, tb_term *root) {
    purifier p;
    p.bank = bank;
    p.sig = bank->sig;
    ivec *result = pp::new_id_map(bank, 4096);
    tb_term *r = pp::rewrite(root, result, [&](tb_term *t, tb_term **args) { return p.rule(t, args); });
    ivec_free(result);
    if (p.definitions.empty()) return r;
    tb_term *D = p.join_definitions();
    return tb_mk_and(bank, r, D);
}
