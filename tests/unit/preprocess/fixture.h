// A bank over the predefined signature with a few declared symbols, and
// helpers to build, find and evaluate terms, shared by the pass tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "preprocess/passes.h"
#include "terms/terms.h"
#include "util/msg.h"

#include "../support/capture.h"
#include "../support/child.h"

struct PreprocessTest : ::testing::Test {
    signature *sig = nullptr;
    tb_bank *bank = nullptr;
    tb_term *p, *q, *c, *x, *y, *z, *w, *r, *s;

    void SetUp() override {
        msg_program = "quennar";
        msg_set_streams(stdout, stderr);
        output_level = 1;  // no pass chatter unless a test asks for it
        sig = sig_new_predefined();
        bank = tb_bank_new(sig);
        p = tb_declare_bool(bank, "p");
        q = tb_declare_bool(bank, "q");
        c = tb_declare_bool(bank, "c");
        x = tb_declare_int(bank, "x");
        y = tb_declare_int(bank, "y");
        z = tb_declare_int(bank, "z");
        w = tb_declare_int(bank, "w");
        r = tb_declare_real(bank, "r");
        s = tb_declare_real(bank, "s");
    }

    void TearDown() override {
        tb_bank_free(bank);
        sig_free(sig);
    }

    tb_term *num(const char *text) { return tb_mk_number(bank, text); }
    tb_term *i(int v) { return tb_mk_int(bank, v); }

    // Declares an uninterpreted function (or, with a Boolean result, a
    // predicate) of the given argument types.
    int declare_fun(const char *name, std::initializer_list<tb_type> args, tb_type result) {
        std::uint32_t flags = result == TB_BOOLEAN ? SIG_PREDICATE : SIG_FUNCTION;
        int n = sig_declare(sig, name, (int)args.size(), flags, result);
        int k = 0;
        for (tb_type t : args) sig_set_arg_type(sig, n, k++, t);
        return n;
    }

    // The application name(args...), built in one constructor call.
    tb_term *app(const char *name, std::initializer_list<tb_term *> args) {
        vec *v = vec_new();
        for (auto it = std::rbegin(args); it != std::rend(args); ++it) vec_push(v, *it);
        return tb_mk_app(bank, name, v);
    }

    tb_term *object_constant(const char *name) {
        int n = sig_declare(sig, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
        return tb_intern(bank, tb_new_term(n, 0, 0));
    }

    std::string name(const tb_term *t) { return sig_name(sig, t->symbol); }

    std::string show(const tb_term *t) {
        return printed_text([&](FILE *out) { tb_print_term(out, sig, t); });
    }

    // Every distinct term under the root, in no particular order.
    std::vector<tb_term *> subterms(tb_term *root) {
        std::vector<tb_term *> out, stack{root};
        std::vector<char> seen((std::size_t)bank->count + 1, 0);
        while (!stack.empty()) {
            tb_term *t = stack.back();
            stack.pop_back();
            if (seen[(std::size_t)t->id]) continue;
            seen[(std::size_t)t->id] = 1;
            out.push_back(t);
            for (int k = 0; k < t->arity; ++k) stack.push_back(t->args[k]);
        }
        return out;
    }

    // The number of distinct subterms of the root whose symbol is `symbol_name`.
    int count_symbol(tb_term *root, const std::string &symbol_name) {
        int n = 0;
        for (tb_term *t : subterms(root))
            if (!(t->flags & TB_NUMERAL) && name(t) == symbol_name) ++n;
        return n;
    }

    // The truth value of a formula over Boolean connectives, where every
    // other term (a Boolean variable, an atom) gets its value from `leaf`.
    // Iterative, so arbitrarily deep circuits are fine.
    bool eval(tb_term *root, const std::function<bool(tb_term *)> &leaf) {
        std::vector<signed char> value((std::size_t)bank->count + 1, -1);
        std::vector<tb_term *> stack{root};
        while (!stack.empty()) {
            tb_term *t = stack.back();
            if (value[(std::size_t)t->id] >= 0) {
                stack.pop_back();
                continue;
            }
            std::string n = name(t);
            bool connective = n == "&" || n == "|" || n == "xor" || n == "<->" || n == "->" ||
                              n == "nand" || n == "!" || n == "ITE(Boolean,Boolean,Boolean)";
            if (!connective) {
                value[(std::size_t)t->id] = n == "true" ? 1 : n == "false" ? 0 : leaf(t);
                stack.pop_back();
                continue;
            }
            bool pending = false;
            for (int k = 0; k < t->arity; ++k)
                if (value[(std::size_t)t->args[k]->id] < 0) {
                    stack.push_back(t->args[k]);
                    pending = true;
                }
            if (pending) continue;
            stack.pop_back();
            bool a = value[(std::size_t)t->args[0]->id] > 0;
            bool b = t->arity > 1 && value[(std::size_t)t->args[1]->id] > 0;
            bool v;
            if (n == "&") v = a && b;
            else if (n == "|") v = a || b;
            else if (n == "xor") v = a != b;
            else if (n == "<->") v = a == b;
            else if (n == "->") v = !a || b;
            else if (n == "nand") v = !(a && b);
            else if (n == "!") v = !a;
            else v = a ? b : value[(std::size_t)t->args[2]->id] > 0;
            value[(std::size_t)t->id] = v;
        }
        return value[(std::size_t)root->id] > 0;
    }
};

// What the body prints on msg_out at the given output level.
inline std::string captured(unsigned level, const std::function<void()> &body) {
    unsigned saved_level = output_level;
    output_level = level;
    std::string text = msg_output_of(body);
    output_level = saved_level;
    return text;
}
