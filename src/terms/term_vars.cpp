// Variable declaration (fresh names of the passes reuse a compatible
// declaration) and the kind predicates on terms.
#include <cstring>

#include "terms/term_api.h"
#include "util/msg.h"

namespace {

// Source path and lines named by the declaration-conflict messages.
const char TBAPI[] = "../../DATATYPE_LIB/tbapi";

// Full signature name of the term's head symbol.
inline const char *name_of(const tb_bank *bank, const tb_term *t) {
    return sig_name(bank->sig, t->symbol);
}

// Exact string match on the full name, so typed names such as the Boolean ITE must be given in
// full.
inline bool named(const tb_bank *bank, const tb_term *t, const char *name) {
    return std::strcmp(name_of(bank, t), name) == 0;
}

}  // namespace

// Looks up the name and keeps an existing symbol only when its entry fits the requested kind; a
// mismatch goes to msg_internal. An unknown name gets a new nullary symbol of that kind. The
// result is the interned nullary term of the symbol.
tb_term *tb_declare_var(tb_bank *bank, const char *name, tb_type type) {
    signature *sig = bank->sig;
    int s = sig_lookup(sig, name);
    if (type == TB_BOOLEAN) {
        if (s) {
            const sig_symbol &e = sig_entry(sig, s);
            // An existing Boolean must be a nullary, non-predefined predicate whose type has the
            // value 1 in the bits above the low 16.
            if (!(e.arity == 0 && (e.flags & SIG_PREDICATE) && !(e.flags & SIG_PREDEFINED) &&
                  (e.type >> 16) == 1))
                msg_internal(TBAPI, 1139, "%s already declared as something else as Boolean variable",
                             name);
        } else {
            s = sig_declare(sig, name, 0, SIG_PREDICATE, TB_BOOLEAN);
        }
    } else if (type == TB_INT) {
        if (s) {
            if (!sig_is_int_var(sig, s))
                msg_internal(TBAPI, 1184, "%s already declared as something else as integer variable",
                             name);
        } else {
            // Integer and real variables are declared with the theory-variable flag. Object
            // variables below are declared with no flags.
            s = sig_declare(sig, name, 0, SIG_THEORY_VAR, TB_INT);
        }
    } else if (type == TB_REAL) {
        if (s) {
            if (!sig_is_real_var(sig, s))
                msg_internal(TBAPI, 1161, "%s already declared as something else as real variable",
                             name);
        } else {
            s = sig_declare(sig, name, 0, SIG_THEORY_VAR, TB_REAL);
        }
    } else if (type == TB_OBJECT) {
        if (s) {
            if (!sig_is_object_var(sig, s))
                msg_internal(TBAPI, 1206, "%s already declared as something else as object variable",
                             name);
        } else {
            s = sig_declare(sig, name, 0, 0, TB_OBJECT);
        }
    } else if (tb_is_word_type(type)) {
        // Rebuilds the word type from its width through the bank, so any word type of width w
        // becomes the bank's type for width w.
        tb_type word = tb_word_type(bank, (long)tb_word_width(type));
        if (s) {
            const sig_symbol &e = sig_entry(sig, s);
            // An existing word must be a nullary theory variable that is not predefined. A
            // matching kind with a different width gets its own message.
            if (e.arity == 0 && (e.flags & (SIG_THEORY_VAR | SIG_PREDEFINED)) == SIG_THEORY_VAR &&
                tb_is_word_type(e.type)) {
                if (tb_word_width(e.type) != tb_word_width(word))
                    msg_internal(TBAPI, 1237, "%s already declared as word variable of different width",
                                 name);
            } else {
                msg_internal(TBAPI, 1235, "%s already declared as something else as word variable",
                             name);
            }
        } else {
            s = sig_declare(sig, name, 0, SIG_THEORY_VAR, word);
        }
    } else {
        // With an unknown type, s keeps whatever the lookup returned.
        msg_internal(TBAPI, 1257, "Unknown variable type");
    }
    // Term with no arguments, made canonical by interning.
    return tb_intern(bank, tb_new_term(s, 0, 0));
}

tb_term *tb_declare_bool(tb_bank *bank, const char *name) {
    return tb_declare_var(bank, name, TB_BOOLEAN);
}

tb_term *tb_declare_int(tb_bank *bank, const char *name) { return tb_declare_var(bank, name, TB_INT); }

tb_term *tb_declare_real(tb_bank *bank, const char *name) {
    return tb_declare_var(bank, name, TB_REAL);
}

tb_term *tb_declare_object(tb_bank *bank, const char *name) {
    return tb_declare_var(bank, name, TB_OBJECT);
}

// The word type is built here and normalized again inside tb_declare_var.
tb_term *tb_declare_word(tb_bank *bank, const char *name, long width) {
    tb_type type = tb_word_type(bank, width);
    return tb_declare_var(bank, name, type);
}

// The symbol from sig_fresh_object has its type set to TB_OBJECT before its term is interned.
tb_term *tb_mk_fresh_object(tb_bank *bank) {
    int s = sig_fresh_object(bank->sig, 0);
    sig_set_type(bank->sig, s, TB_OBJECT);
    return tb_intern(bank, tb_new_term(s, 0, 0));
}

// ---- Predicates -----------------------------------------------------------------

int tb_is_true(const tb_bank *bank, const tb_term *t) { return named(bank, t, "true"); }
// These connective tests compare the full symbol name only. They ignore arity and type.
int tb_is_false(const tb_bank *bank, const tb_term *t) { return named(bank, t, "false"); }
int tb_is_not(const tb_bank *bank, const tb_term *t) { return named(bank, t, "!"); }
int tb_is_and(const tb_bank *bank, const tb_term *t) { return named(bank, t, "&"); }
int tb_is_or(const tb_bank *bank, const tb_term *t) { return named(bank, t, "|"); }
int tb_is_xor(const tb_bank *bank, const tb_term *t) { return named(bank, t, "xor"); }
int tb_is_iff(const tb_bank *bank, const tb_term *t) { return named(bank, t, "<->"); }
int tb_is_implies(const tb_bank *bank, const tb_term *t) { return named(bank, t, "->"); }
int tb_is_nand(const tb_bank *bank, const tb_term *t) { return named(bank, t, "nand"); }
// Only the Boolean ITE matches. An ITE over other argument types has a different full name.
int tb_is_bool_ite(const tb_bank *bank, const tb_term *t) {
    return named(bank, t, "ITE(Boolean,Boolean,Boolean)");
}

// Relation and arithmetic tests delegate to the signature's test for the head symbol.
int tb_is_eq(const tb_bank *bank, const tb_term *t) { return sig_is_eq(bank->sig, t->symbol); }
int tb_is_ne(const tb_bank *bank, const tb_term *t) { return sig_is_ne(bank->sig, t->symbol); }
int tb_is_le(const tb_bank *bank, const tb_term *t) { return sig_is_le(bank->sig, t->symbol); }
int tb_is_ge(const tb_bank *bank, const tb_term *t) { return sig_is_ge(bank->sig, t->symbol); }
int tb_is_lt(const tb_bank *bank, const tb_term *t) { return sig_is_lt(bank->sig, t->symbol); }
int tb_is_gt(const tb_bank *bank, const tb_term *t) { return sig_is_gt(bank->sig, t->symbol); }
int tb_is_add(const tb_bank *bank, const tb_term *t) { return sig_is_add(bank->sig, t->symbol); }
int tb_is_sub(const tb_bank *bank, const tb_term *t) { return sig_is_sub(bank->sig, t->symbol); }
int tb_is_mul(const tb_bank *bank, const tb_term *t) { return sig_is_mul(bank->sig, t->symbol); }
int tb_is_pow(const tb_bank *bank, const tb_term *t) { return sig_is_pow(bank->sig, t->symbol); }
int tb_is_neg(const tb_bank *bank, const tb_term *t) { return sig_is_neg(bank->sig, t->symbol); }

// Uses only the term's own flag. The bank is not consulted.
int tb_is_numeral(const tb_bank *, const tb_term *t) { return (t->flags & TB_NUMERAL) != 0; }

int tb_is_var(const tb_bank *bank, const tb_term *t) { return sig_is_var(bank->sig, t->symbol); }

int tb_is_bool_var(const tb_bank *bank, const tb_term *t) {
    // The type is tested bitwise against TB_BOOLEAN, not compared for equality.
    return sig_is_var(bank->sig, t->symbol) && (sig_term_type(bank->sig, t) & TB_BOOLEAN);
}

int tb_is_int_var(const tb_bank *bank, const tb_term *t) {
    return sig_is_int_var(bank->sig, t->symbol);
}
int tb_is_real_var(const tb_bank *bank, const tb_term *t) {
    return sig_is_real_var(bank->sig, t->symbol);
}
int tb_is_word_var(const tb_bank *bank, const tb_term *t) {
    return sig_is_word_var(bank->sig, t->symbol);
}
int tb_is_object_var(const tb_bank *bank, const tb_term *t) {
    return sig_is_object_var(bank->sig, t->symbol);
}

// True for any symbol that carries the theory-variable flag.
int tb_is_theory_var(const tb_bank *bank, const tb_term *t) {
    return (sig_flags(bank->sig, t->symbol) & SIG_THEORY_VAR) != 0;
}

int tb_is_object_constant(const tb_bank *bank, const tb_term *t) {
    return sig_is_object_constant(bank->sig, t->symbol);
}

int tb_is_uif_app(const tb_bank *bank, const tb_term *t) { return sig_is_uif(bank->sig, t->symbol); }
int tb_is_uip_app(const tb_bank *bank, const tb_term *t) { return sig_is_uip(bank->sig, t->symbol); }

// Returns 0 for a term that is not word-typed and leaves *width untouched. Otherwise it returns 1
// and stores the width when width is non-null.
int tb_word_width(const tb_bank *bank, const tb_term *t, int *width) {
    tb_type type = sig_term_type(bank->sig, t);
    if (!tb_is_word_type(type)) return 0;
    if (width) *width = (int)tb_word_width(type);
    return 1;
}

int tb_is_propositional(const tb_bank *bank, const tb_term *t) {
    const signature *sig = bank->sig;
    // A symbol whose type is not exactly TB_BOOLEAN is rejected before any name is compared.
    if (sig_type(sig, t->symbol) != TB_BOOLEAN) return 0;
    // Holds the connective and constant names that count as propositional, with ITE only in its
    // Boolean form.
    static const char *const names[] = {"<->", "->", "|", "xor", "&", "nand", "!",
                                        "ITE(Boolean,Boolean,Boolean)", "true", "false"};
    const char *name = sig_name(sig, t->symbol);
    for (const char *n : names)
        if (std::strcmp(name, n) == 0) return 1;
    // Any other Boolean symbol counts only if the signature reports it as a variable.
    return sig_is_var(sig, t->symbol) && (sig_type(sig, t->symbol) & TB_BOOLEAN);
}
