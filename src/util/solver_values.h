// The signed literal and the model value that pass between the Boolean
// solver, the theory layer, the theory solvers and the driver.
//
// Self-contained (no library code behind it), so that the theory solvers,
// which sit below the Boolean search, can use these records too.
#pragma once

#include <cstdint>

struct tb_term;
struct signature;

// +n is atom n, -n its negation, with n = SAT variable + 1 = the atom
// number (`index`) of the atom's term. Never 0.
typedef std::int32_t solver_literal;

// +a gives 2(a-1); -a gives 2(a-1)+1.
inline std::int32_t solver_to_literal(solver_literal a) {
    return a > 0 ? 2 * (a - 1) : 2 * (-a - 1) + 1;
}

// An even code l gives l/2 + 1, an odd one -(l/2 + 1).
inline solver_literal literal_to_solver(std::int32_t l) {
    return (l & 1) ? -(l / 2 + 1) : l / 2 + 1;
}

enum ts_value_kind : std::int32_t {
    TS_VALUE_NONE = 0,
    TS_VALUE_BOOLEAN = 1,  // payload.boolean is 0 or 1
    TS_VALUE_INTEGER = 2,  // payload.integer
    TS_VALUE_REAL = 3,     // payload.real
    TS_VALUE_TERM = 4      // payload.term: a term and the signature that prints it
};

// A model value. The payload is wide enough for two pointers, so a term
// value never loses address bits.
struct ts_value {
    std::int32_t kind;  // a ts_value_kind; 0 for a value not known
    union {
        std::int32_t boolean;
        std::int64_t integer;
        double real;
        struct {
            tb_term *term;
            signature *sig;
        } term;
    } payload;
};
