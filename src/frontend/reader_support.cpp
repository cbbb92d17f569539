// Helpers shared by the input reader and the test-script reader.
#include "frontend/reader_support.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "util/msg.h"

void *rd_type_item(tb_type t) { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(t)); }

// Type codes travel through vecs as pointer-sized integers; rd_type_item stores one and this reads
// item i back, so a list built with rd_type_item round-trips exactly.
tb_type rd_type_at(const vec *types, int i) {
    return static_cast<tb_type>(reinterpret_cast<std::uintptr_t>(types->items[i]));
}

void rd_free_names(vec *names) {
    // Each name text is released with free before the vector itself, so the caller must not keep
    // any of the strings.
    for (int i = 0; i < names->count; ++i) std::free(names->items[i]);
    vec_free(names);
}

// An application of the symbol with no arguments, interned so that every use of the name shares
// one term.
tb_term *rd_symbol_term(tb_bank *bank, int symbol) { return tb_intern(bank, tb_make_term(symbol, 0, 0)); }

void rd_set_arg_type(signature *sig, int symbol, const char *name, bool known, int i, tb_type t) {
    if (known && sig_arg_type(sig, symbol, i) != t)
        msg_error(QN_EXIT_INPUT, "Symbol %s has inconsistent type of argument %d (was %u, now %u).", name, i + 1,
                  sig_arg_type(sig, symbol, i), t);
    sig_set_arg_type(sig, symbol, i, t);
}

bool rd_read_count(const char *digits, int *value) {
    // The check after every digit keeps v below INT_MAX * 10 + 10, which fits a long long. For
    // example, "2147483648" reaches 2147483648 at its last digit, so the result is INT_MAX and
    // false.
    long long v = 0;
    for (const char *p = digits; *p; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) {
            *value = INT_MAX;
            return false;
        }
    }
    *value = static_cast<int>(v);
    return true;
}
