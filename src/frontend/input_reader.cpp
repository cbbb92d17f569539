// Declarations of the input language (VAR, CONST and DEFINE entries) and the
// meaning of a name used in a formula.
//
// Every user error here is reported at the position the parser recorded for
// the entry: "line %d, column %d: ", the message, then "Syntax error" with
// exit code 2. Conflicts with an earlier declaration of another kind are
// reported by the signature itself.
#include "frontend/input_reader.h"

#include <cstdint>
#include <cstdlib>

#include "frontend/reader_support.h"
#include "terms/term_api.h"
#include "util/msg.h"

tb_bank *drv_bank = nullptr;
signature *drv_signature = nullptr;
tb_term *drv_formula = nullptr;
vec *drv_variables = nullptr;

namespace {

// A positioned input error: "line %d, column %d: " at the recorded
// position, the message (`before`, the name, `after`), then "Syntax error".
[[noreturn]] void input_error(const char *before, const char *name, const char *after) {
    msg_begin_fatal();
    pb_print_position(msg_err);
    std::fprintf(msg_err, "%s%s%s", before, name, after);
    msg_error(QN_EXIT_INPUT, "Syntax error");
}

[[noreturn]] void input_error(const char *message) { input_error(message, "", ""); }

tb_term *symbol_term(int symbol) { return rd_symbol_term(drv_bank, symbol); }

bool is_theory_type(tb_type t) { return t == TB_INT || t == TB_REAL || tb_is_word_type(t); }

}  // namespace

tb_term *pb_use_name(const char *name) {
    int symbol = sig_lookup(drv_signature, name);
    if (symbol == 0) input_error("Variable/constant '", name, "' undeclared\n");
    if (!sig_is_var(drv_signature, symbol) && !sig_is_object_constant(drv_signature, symbol))
        input_error("'", name, "' is not a variable or constant\n");
    tb_term *t = symbol_term(symbol);
    if (sig_flags(drv_signature, symbol) & SIG_DEFINED) return static_cast<tb_term *>(tb_user(t));
    return t;
}

void pb_declare(vec *names, vec *types) {
    const int arity = types->count - 1;
    if (arity == 0) {
        const tb_type t = rd_type_at(types, 0);
        const std::uint32_t flags = is_theory_type(t) ? SIG_THEORY_VAR : t == TB_BOOLEAN ? SIG_PREDICATE : 0;
        for (int k = names->count - 1; k >= 0; --k) {
            const char *name = static_cast<const char *>(names->items[k]);
            const bool known = sig_lookup(drv_signature, name) != 0;
            const int symbol = sig_declare(drv_signature, name, 0, flags, t);
            tb_term *term = symbol_term(symbol);
            if (!known) vec_push(drv_variables, term);
        }
    } else {
        // The result type is on top; argument i (from 0) lies i + 1 below it.
        const tb_type result = rd_type_at(types, arity);
        for (int k = names->count - 1; k >= 0; --k) {
            const char *name = static_cast<const char *>(names->items[k]);
            if (result == TB_BOOLEAN) input_error("Booleans are not allowed as function return types\n");
            const bool known = sig_lookup(drv_signature, name) != 0;
            const int symbol = sig_declare(drv_signature, name, arity, SIG_FUNCTION, result);
            for (int i = 0; i < arity; ++i) {
                const tb_type t = rd_type_at(types, arity - 1 - i);
                if (t == TB_BOOLEAN)
                    input_error("Booleans are not allowed as arguments for predicates and functions\n");
                rd_set_arg_type(drv_signature, symbol, name, known, i, t);
            }
        }
    }
    rd_free_names(names);
    vec_free(types);
}

void pb_declare_consts(vec *names) {
    for (int k = names->count - 1; k >= 0; --k) {
        const char *name = static_cast<const char *>(names->items[k]);
        if (sig_lookup(drv_signature, name) != 0) input_error("'", name, "' declared twice\n");
        sig_declare(drv_signature, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
    }
    rd_free_names(names);
}

void pb_define(const char *name, tb_type type, tb_term *body) {
    std::uint32_t flags = SIG_DEFINED;
    if (is_theory_type(type))
        flags |= SIG_THEORY_VAR;
    else if (type == TB_BOOLEAN)
        flags |= SIG_PREDICATE;
    else if (type == TB_OBJECT)
        flags |= SIG_OBJECT_CONSTANT;
    if (sig_lookup(drv_signature, name) != 0) input_error("Defined symbol '", name, "' is already declared\n");
    // The body must have the declared type itself (a word of the declared
    // width); only an integer numeral may stand for a real one.
    const tb_type body_type = sig_term_type(drv_signature, body);
    if (body_type != type) {
        if (type == TB_REAL && body_type == TB_INT && (body->flags & TB_NUMERAL))
            body = tb_mk_real(drv_bank, &body->value);
        else
            input_error("Type mismatch in definition of symbol '", name, "'\n");
    }
    const int symbol = sig_declare(drv_signature, name, 0, flags, type);
    tb_set_user(symbol_term(symbol), body);
}
