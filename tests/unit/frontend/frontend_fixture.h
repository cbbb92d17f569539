// Helpers shared by the reader tests: input text as a stream, and terms
// written as s-expressions for comparing structure.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gmp.h>
#include <string>
#include <vector>

#include "terms/term_api.h"

// A stream holding `text`, read from its start.
inline std::FILE *input_of(const std::string &text) {
    std::FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

// The term as an s-expression of full symbol names; numerals as their exact
// value with ":I" or ":R". The arguments of a symbol for which
// `commutative(name)` holds (one whose constructor orders its arguments by
// id) are printed sorted, so that expectations state the structure and not
// the id order.
inline std::string show_term(const signature *sig, const tb_term *t, bool (*commutative)(const std::string &)) {
    if (t->flags & TB_NUMERAL) {
        char *q = mpq_get_str(nullptr, 10, t->value.q);
        std::string s = std::string(q) + (t->value.type == TB_INT ? ":I" : ":R");
        void (*release)(void *, size_t);
        mp_get_memory_functions(nullptr, nullptr, &release);
        release(q, std::strlen(q) + 1);
        return s;
    }
    std::string name = sig_name(sig, t->symbol);
    if (t->arity == 0) return name;
    std::vector<std::string> args;
    for (int i = 0; i < t->arity; ++i) args.push_back(show_term(sig, t->args[i], commutative));
    if (commutative(name)) std::sort(args.begin(), args.end());
    std::string s = "(" + name;
    for (const std::string &a : args) s += " " + a;
    return s + ")";
}
