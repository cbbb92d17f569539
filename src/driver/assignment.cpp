/*
 * Prints one declared variable's model value, choosing the form by the variable's kind in the term
 * bank. Booleans and theory variables ask the solver for the value directly. A word variable has
 * no value of its own. Its value is rebuilt bit by bit: each bit's Boolean atom is found by name
 * in the global signature and queried, and GMP sums the bits so that the decimal is exact at any
 * width.
 */
#include "driver/assignment.h"

#include <gmp.h>
#include <string>

#include "frontend/input_reader.h"
#include "sat/front.h"
#include "terms/term_api.h"
#include "terms/term_bank.h"
#include "util/msg.h"

static const char *const DRIVER_MODULE = "../Preprocessor/quennar";

// Value of bit `b` of the word variable `w`: the model value of its bit atom,
// 0 when the atom was never made or has no value.
static int word_bit(solver_handle *solver, tb_bank *bank, const tb_term *w, int b) {
    // The bit atom's name is "#<term id>_<bit>"; bit 3 of the word with id 12 is looked up as
    // "#12_3".
    std::string name = "#" + std::to_string((long)w->id) + "_" + std::to_string(b);
    int symbol = sig_lookup(drv_signature, name.c_str());
    // A symbol of 0 means the name is not in the signature, so the bit prints as 0.
    if (symbol == 0) return 0;
    if (!sig_is_var(drv_signature, symbol))
        msg_internal(DRIVER_MODULE, 728, "%s is not a variable", name.c_str());
    tb_term *atom = tb_intern(bank, tb_new_term(symbol, 0, 0));
    ts_value v;
    solver_term_value(solver, atom, &v);
    return v.kind != TS_VALUE_NONE && v.payload.boolean != 0;
}

void drv_print_value(FILE *out, solver_handle *solver, tb_term *variable) {
    tb_bank *bank = solver_term_bank(solver);
    ts_value v;
    if (tb_is_bool_var(bank, variable)) {
        solver_term_value(solver, variable, &v);
        std::fputs(v.kind != TS_VALUE_NONE && v.payload.boolean != 0 ? "true" : "false", out);
    } else if (tb_is_int_var(bank, variable) || tb_is_real_var(bank, variable) ||
               tb_is_object_var(bank, variable)) {
        solver_term_value(solver, variable, &v);
        solver_print_value(out, &v);
    } else if (tb_is_word_var(bank, variable)) {
        int width = (int)tb_word_width(sig_term_type(drv_signature, variable));
        // The decimal value is exact at every width.
        mpz_t sum;
        mpz_init(sum);
        // The loop runs from the highest bit down so the bits print most significant first. With
        // width 4 and bits 3..0 equal to 1,0,1,0 the output is "1010_2 (10_10)".
        for (int b = width - 1; b >= 0; --b) {
            int bit = word_bit(solver, bank, variable, b);
            std::fputc(bit ? '1' : '0', out);
            if (bit) mpz_setbit(sum, (mp_bitcnt_t)b);
        }
        std::fputs("_2 (", out);
        mpz_out_str(out, 10, sum);
        std::fputs("_10)", out);
        mpz_clear(sum);
    } else {
        // Flushes `out` before the internal error so the partial "name = " text is written out
        // first.
        msg_flush(out);
        msg_internal(DRIVER_MODULE, 801, "Unknown variable type");
    }
}
