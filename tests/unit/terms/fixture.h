// A bank over the predefined signature with a few declared symbols of every
// kind, shared by the term bank tests.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "terms/terms.h"
#include "util/msg.h"

#include "../support/capture.h"
#include "../support/child.h"

// Each test gets a fresh signature with the predefined symbols and a bank over it, with Boolean,
// integer, real, object and word terms declared in a fixed order that the id-ordering tests depend
// on.
struct TermsTest : ::testing::Test {
    signature *sig = nullptr;
    tb_bank *bank = nullptr;
    tb_term *p, *q, *x, *y, *r, *s, *a, *b, *o1, *o2, *w8, *v8, *w16;

    void SetUp() override {
        // Messages are prefixed with this program name, which the error tests expect.
        msg_program = "quennar";
        sig = sig_new_predefined();
        bank = tb_bank_new(sig);
        p = tb_declare_bool(bank, "p");
        q = tb_declare_bool(bank, "q");
        x = tb_declare_int(bank, "x");
        y = tb_declare_int(bank, "y");
        r = tb_declare_real(bank, "r");
        s = tb_declare_real(bank, "s");
        // a and b are object constants declared straight in the signature and interned by hand,
        // unlike o1 and o2 made by tb_declare_object.
        a = constant("a");
        b = constant("b");
        o1 = tb_declare_object(bank, "o1");
        o2 = tb_declare_object(bank, "o2");
        w8 = tb_declare_word(bank, "w8", 8);
        v8 = tb_declare_word(bank, "v8", 8);
        w16 = tb_declare_word(bank, "w16", 16);
    }

    void TearDown() override {
        // The bank is freed before the signature it was built over.
        tb_bank_free(bank);
        sig_free(sig);
    }

    tb_term *constant(const char *name) {
        int n = sig_declare(sig, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
        return tb_intern(bank, tb_new_term(n, 0, 0));
    }

    tb_term *num(const char *text) { return tb_mk_number(bank, text); }

    std::string name(const tb_term *t) { return sig_name(sig, t->symbol); }

    // Returns what printer wrote and, when count is given, stores the printer's return value,
    // which the print tests compare with the text length.
    std::string text(int (*printer)(FILE *, const signature *, const tb_term *), const tb_term *t,
                     int *count = nullptr) {
        int n = 0;
        std::string result = printed_text([&](FILE *out) { n = printer(out, sig, t); });
        if (count) *count = n;
        return result;
    }
    std::string show(const tb_term *t) { return text(tb_print_term, t); }
    std::string raw(const tb_term *t) { return text(tb_print_term_raw, t); }

    // A vector holding the terms in reverse order, as tb_mk_app and
    // tb_mk_word expect (the last element is the first argument).
    vec *reversed(std::initializer_list<tb_term *> terms) {
        vec *v = vec_new();
        for (auto it = std::rbegin(terms); it != std::rend(terms); ++it) vec_push(v, *it);
        return v;
    }
};
