// The typed term constructors: type checks, choice of the typed symbol,
// local simplification, argument order by id, interning.
#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "terms/term_api.h"
#include "util/msg.h"

namespace {

// ---- Small helpers ----------------------------------------------------------

inline tb_type type_of(const tb_bank *bank, const tb_term *t) { return sig_term_type(bank->sig, t); }

// Numerals carry symbol 0, so every symbol test below excludes them through this flag first.
inline bool is_numeral(const tb_term *t) { return (t->flags & TB_NUMERAL) != 0; }

// The term is the nullary application of the predefined symbol in `slot`.
inline bool is_known(tb_bank *bank, const tb_term *t, sig_known_name slot) {
    // A numeral's symbol 0 could otherwise match the 0 that sig_known returns for a slot left
    // undeclared.
    if (is_numeral(t)) return false;
    int s = sig_known(bank->sig, slot);
    // Only the symbol is compared. For an SK_NOT test this holds for any application of the
    // negation symbol, which is what lets tb_mk_not read args[0].
    return s != 0 && t->symbol == s;
}
// Since terms are hash-consed, this matches the single interned true node and any uninterned node
// with the same symbol.
inline bool is_true(tb_bank *bank, const tb_term *t) { return is_known(bank, t, SK_TRUE); }
inline bool is_false(tb_bank *bank, const tb_term *t) { return is_known(bank, t, SK_FALSE); }

// Puts the smaller id first. Ids follow interning order, so for ids 7 and 3 the pair becomes (3,
// 7) whichever way it came in. A commutative operator then yields one node for a op b and b op a.
inline void order_by_id(tb_term *&a, tb_term *&b) {
    if (b->id < a->id) std::swap(a, b);
}

// ---- Type errors --------------------------------------------------------------

void error_begin(const tb_bank *bank) {
    // The fatal header goes out before the hook, so the hook's position text (for example from the
    // input reader) sits between the header and the message.
    msg_begin_fatal();
    // The hook is optional; with none set, only the header and the message are printed.
    if (bank->error_hook) bank->error_hook(msg_err);
}

// Declared noreturn, so every type-error path relies on msg_error ending the run with the
// input-error exit code.
[[noreturn]] void error_end() { msg_error(QN_EXIT_INPUT, "Syntax error"); }

// "<before><type a><middle><type b><after>" with both type words.
[[noreturn]] void two_type_error(const tb_bank *bank, const char *before, tb_type a,
                                 const char *middle, tb_type b, const char *after) {
    // The message is assembled in pieces because sig_print_type writes a type word straight to the
    // stream and has no string form.
    error_begin(bank);
    std::fputs(before, msg_err);
    sig_print_type(msg_err, a);
    std::fputs(middle, msg_err);
    sig_print_type(msg_err, b);
    std::fputs(after, msg_err);
    error_end();
}

// ---- Symbol lookup with the internal checks ------------------------------------

enum class family { boolean_op, boolean_const, ite, relation, arithmetic, word };

// Checks that the symbol found for `name` exists and has `arity` arguments;
// a failure is an internal error of the family's wording.
int checked(const tb_bank *bank, int s, const char *name, int arity, family f) {
    // A zero symbol is a predefined or typed operator missing from the signature. That is reported
    // as an internal error, apart from the input type errors that go through error_end.
    if (s == 0) {
        switch (f) {
        case family::boolean_op: msg_error(QN_EXIT_INTERNAL, "Boolean operator %s undeclared", name);
        case family::boolean_const: msg_error(QN_EXIT_INTERNAL, "Boolean constant %s undeclared", name);
        case family::relation:
            msg_error(QN_EXIT_INTERNAL, "Relational operator %s undeclared", name);
        case family::arithmetic:
            msg_error(QN_EXIT_INTERNAL, "Arithmetic operator %s undeclared", name);
        case family::ite:
        case family::word: msg_error(QN_EXIT_INTERNAL, "Operator %s undeclared", name);
        }
    }
    // A symbol that is found is still checked against the arity the constructor is about to build.
    // The node's argument array is sized from the caller's arity, not the signature's.
    int have = sig_arity(bank->sig, s);
    if (have != arity) {
        switch (f) {
        case family::boolean_op: msg_error(QN_EXIT_INTERNAL, "Wrong number of arguments to %s", name);
        case family::boolean_const:
            msg_error(QN_EXIT_INTERNAL, "Wrong arity of Boolean constant %s", name);
        case family::relation:
            msg_error(QN_EXIT_INTERNAL, "Wrong arity %d of the relational operator %s", have, name);
        case family::arithmetic:
            msg_error(QN_EXIT_INTERNAL, "Wrong arity %d of the arithmetic operator %s", have, name);
        case family::ite:
        case family::word: msg_error(QN_EXIT_INTERNAL, "Wrong arity %d of the %s operator", have, name);
        }
    }
    return s;
}

// Resolves a predefined slot through the signature's cache and uses the slot's own text as the
// name in any message.
int known_checked(tb_bank *bank, sig_known_name slot, int arity, family f) {
    return checked(bank, sig_known(bank->sig, slot), sig_known_text(slot), arity, f);
}

// A symbol that a constructor declares the first time it is needed: looked
// up by name, declared with the given arity, flags, result and argument types
// when absent, then checked.
int declared_on_use(tb_bank *bank, const std::string &name, int arity, std::uint32_t flags,
                    tb_type type, const tb_type *arg_types, family f) {
    signature *sig = bank->sig;
    // The first call declares the symbol and records each argument type. Later calls with the same
    // name find that entry and only check its arity, so a name maps to one symbol for the whole
    // run.
    int s = sig_lookup(sig, name.c_str());
    if (s == 0) {
        s = sig_declare(sig, name.c_str(), arity, flags, type);
        // arg_types must hold at least `arity` entries; it is read only when the symbol is new.
        for (int i = 0; i < arity; ++i) sig_set_arg_type(sig, s, i, arg_types[i]);
    }
    return checked(bank, s, name.c_str(), arity, f);
}

// For example, a width-16 word type gives "Word16"; this is the type part of the on-demand symbol
// names.
std::string word_name(tb_type t) { return "Word" + std::to_string(tb_word_width(t)); }

// Both arguments must already be interned in this bank, as tb_intern requires; the caller's flags
// go on the new node.
tb_term *intern2(tb_bank *bank, int s, std::uint32_t flags, tb_term *a, tb_term *b) {
    return tb_intern(bank, tb_make_term(s, 2, flags, a, b));
}

// ---- Boolean connectives -----------------------------------------------------

void check_boolean_args(tb_bank *bank, const char *op, const tb_term *a, const tb_term *b) {
    // The left argument is checked first, so when both are ill-typed only the left-hand error is
    // reported.
    if (type_of(bank, a) != TB_BOOLEAN) {
        error_begin(bank);
        std::fprintf(msg_err, "A non-Boolean left-hand argument to '%s'\n", op);
        error_end();
    }
    if (type_of(bank, b) != TB_BOOLEAN) {
        error_begin(bank);
        std::fprintf(msg_err, "A non-Boolean right-hand argument to '%s'\n", op);
        error_end();
    }
}

// Simplification is done by the caller; this only resolves the operator and interns. `ordered` is
// false only for implication, whose arguments cannot be swapped.
tb_term *build_connective(tb_bank *bank, sig_known_name slot, tb_term *a, tb_term *b,
                          bool ordered) {
    int s = known_checked(bank, slot, 2, family::boolean_op);
    if (ordered) order_by_id(a, b);
    return intern2(bank, s, 0, a, b);
}

// ---- Relations and arithmetic ----------------------------------------------------

// Relation operators in the order of their typed predefined symbols.
enum relation_op { R_EQ, R_NE, R_LE, R_GE, R_LT, R_GT, R_OTHER };

// The names sit in relation_op order, so the returned index doubles as the offset from each type's
// first typed relation slot.
relation_op relation_of(const char *op) {
    static const char *const names[] = {"=", "!=", "<=", ">=", "<", ">"};
    // Anything not in the table, for example "~", becomes R_OTHER and is later looked up by its
    // full typed name.
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(op, names[i]) == 0) return (relation_op)i;
    return R_OTHER;
}

enum arith_op { A_ADD, A_SUB, A_MUL, A_DIV, A_POW, A_OTHER };

arith_op arith_of(const char *op) {
    // The order matches arith_op, and the int_slots and real_slots tables in tb_mk_arith are
    // indexed by that value.
    static const char *const names[] = {"+", "-", "*", "/", "^"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(op, names[i]) == 0) return (arith_op)i;
    return A_OTHER;
}

// The typed symbol op suffix: from the cache when the operator has a
// predefined form (slot >= 0), else by name.
int typed_symbol(tb_bank *bank, const char *op, const char *suffix, int slot, int arity,
                 family f) {
    // A negative slot means no predefined symbol exists. The name is then the operator text plus
    // the type suffix, for example "%" with "(Int,Int)" gives "%(Int,Int)"; it must already be
    // declared, or the call fails with an internal error.
    if (slot >= 0) return known_checked(bank, (sig_known_name)slot, arity, f);
    std::string name = std::string(op) + suffix;
    return checked(bank, sig_lookup(bank->sig, name.c_str()), name.c_str(), arity, f);
}

[[noreturn]] void width_error(const tb_bank *bank, tb_type ta, tb_type tb, const char *op) {
    // For example, Word8 and Word16 arguments to "+" give widths 8 and 16 in the message. Mixed
    // widths are an input error, not an internal one.
    error_begin(bank);
    std::fprintf(msg_err, "Different width word arguments (%u and %u) to '%s'\n",
                 tb_word_width(ta), tb_word_width(tb), op);
    error_end();
}

}  // namespace

// ---- Type errors ---------------------------------------------------------------

void tb_type_error(const tb_bank *bank, const char *fmt, ...) {
    // The format and arguments follow vfprintf, so callers supply their own newline; the hook's
    // position text comes first.
    error_begin(bank);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(msg_err, fmt, ap);
    va_end(ap);
    error_end();
}

tb_type tb_word_type(const tb_bank *bank, long width) {
    // Widths run from 1 to TB_WORD_MAX_WIDTH. The type is the word tag or-ed with the width, so
    // width 8 gives TB_WORD | 8, and tb_word_width reads the width back.
    if (width < 1 || width > (long)TB_WORD_MAX_WIDTH)
        tb_type_error(bank, "Word width %ld is out of range (1 to 65535)\n", width);
    return TB_WORD | (tb_type)width;
}

// ---- Boolean constructors ----------------------------------------------------------

tb_term *tb_mk_true(tb_bank *bank) {
    int s = known_checked(bank, SK_TRUE, 0, family::boolean_const);
    // Interning returns the one existing true node after the first call, so repeated calls build
    // and free a temporary node each time. The node carries TB_ATOM.
    return tb_intern(bank, tb_new_term(s, 0, TB_ATOM));
}

tb_term *tb_mk_false(tb_bank *bank) {
    int s = known_checked(bank, SK_FALSE, 0, family::boolean_const);
    return tb_intern(bank, tb_new_term(s, 0, TB_ATOM));
}

tb_term *tb_mk_not(tb_bank *bank, tb_term *a) {
    // Constants fold before the type check, so !true gives false and !false gives true at once.
    if (is_false(bank, a)) return tb_mk_true(bank);
    if (is_true(bank, a)) return tb_mk_false(bank);
    // Double negation collapses: for a = !x this returns x itself, without building a node.
    if (is_known(bank, a, SK_NOT)) return a->args[0];
    if (type_of(bank, a) != TB_BOOLEAN) {
        error_begin(bank);
        std::fprintf(msg_err, "A non-Boolean argument to '%s'\n", "!");
        error_end();
    }
    // Only a Boolean that is neither a constant nor a negation reaches this point and gets a new
    // negation node.
    int s = known_checked(bank, SK_NOT, 1, family::boolean_op);
    return tb_intern(bank, tb_make_term(s, 1, 0, a));
}

tb_term *tb_mk_and(tb_bank *bank, tb_term *a, tb_term *b) {
    // Types are checked before any folding, so a non-Boolean argument is reported even beside a
    // constant.
    check_boolean_args(bank, "&", a, b);
    if (is_true(bank, a)) return b;
    if (is_true(bank, b)) return a;
    // After the true cases, a false on either side decides the result. Then a & a gives a, because
    // equal terms are one node.
    if (is_false(bank, a) || is_false(bank, b)) return tb_mk_false(bank);
    if (a == b) return a;
    // Ordering by id makes a & b and b & a the same interned node.
    return build_connective(bank, SK_AND, a, b, true);
}

tb_term *tb_mk_or(tb_bank *bank, tb_term *a, tb_term *b) {
    check_boolean_args(bank, "|", a, b);
    // This mirrors tb_mk_and with true and false swapped: false is the identity, and true decides
    // the result.
    if (is_false(bank, a)) return b;
    if (is_false(bank, b)) return a;
    if (is_true(bank, a) || is_true(bank, b)) return tb_mk_true(bank);
    if (a == b) return a;
    return build_connective(bank, SK_OR, a, b, true);
}

tb_term *tb_mk_xor(tb_bank *bank, tb_term *a, tb_term *b) {
    check_boolean_args(bank, "xor", a, b);
    if (is_false(bank, a)) return b;
    if (is_false(bank, b)) return a;
    // xor with true is negation, for example true xor p gives !p. With false it is the other
    // argument, and p xor p gives false.
    if (is_true(bank, a)) return tb_mk_not(bank, b);
    if (is_true(bank, b)) return tb_mk_not(bank, a);
    if (a == b) return tb_mk_false(bank);
    return build_connective(bank, SK_XOR, a, b, true);
}

tb_term *tb_mk_iff(tb_bank *bank, tb_term *a, tb_term *b) {
    check_boolean_args(bank, "<->", a, b);
    // iff with false is negation and iff with true is the other argument, so false <-> p gives !p
    // and true <-> p gives p. Then p <-> p gives true.
    if (is_false(bank, a)) return tb_mk_not(bank, b);
    if (is_false(bank, b)) return tb_mk_not(bank, a);
    if (is_true(bank, a)) return b;
    if (is_true(bank, b)) return a;
    if (a == b) return tb_mk_true(bank);
    return build_connective(bank, SK_IFF, a, b, true);
}

tb_term *tb_mk_nand(tb_bank *bank, tb_term *a, tb_term *b) {
    check_boolean_args(bank, "nand", a, b);
    // nand with true negates the other side, nand with false gives true, and p nand p gives !p.
    if (is_true(bank, a)) return tb_mk_not(bank, b);
    if (is_true(bank, b)) return tb_mk_not(bank, a);
    if (is_false(bank, a) || is_false(bank, b)) return tb_mk_true(bank);
    if (a == b) return tb_mk_not(bank, a);
    return build_connective(bank, SK_NAND, a, b, true);
}

tb_term *tb_mk_implies(tb_bank *bank, tb_term *a, tb_term *b) {
    check_boolean_args(bank, "->", a, b);
    // false -> b and a -> true are true, true -> b is b, and a -> false is !a. The arguments are
    // not reordered, because implication is not symmetric.
    if (is_false(bank, a)) return tb_mk_true(bank);
    if (is_true(bank, a)) return b;
    if (is_false(bank, b)) return tb_mk_not(bank, a);
    if (is_true(bank, b)) return tb_mk_true(bank);
    if (a == b) return tb_mk_true(bank);
    return build_connective(bank, SK_IMPLIES, a, b, false);
}

tb_term *tb_mk_bool_op(tb_bank *bank, const char *op, tb_term *a, tb_term *b) {
    // The operator is found by its own name with arity 2. The arguments are interned in the given
    // order, with no type check or simplification here.
    int s = checked(bank, sig_lookup(bank->sig, op), op, 2, family::boolean_op);
    return intern2(bank, s, 0, a, b);
}

// ---- Relations ----------------------------------------------------------------

tb_term *tb_mk_relation(tb_bank *bank, const char *op, tb_term *a, tb_term *b) {
    relation_op r = relation_of(op);
    // Two numerals are compared by value and folded to a constant, for example 2 <= 3 gives true.
    // A relation outside the table is an internal error here.
    if (is_numeral(a) && is_numeral(b)) {
        int c = num_cmp(&a->value, &b->value);
        bool holds = false;
        switch (r) {
        case R_EQ: holds = c == 0; break;
        case R_NE: holds = c != 0; break;
        case R_LE: holds = c <= 0; break;
        case R_LT: holds = c < 0; break;
        case R_GE: holds = c >= 0; break;
        case R_GT: holds = c > 0; break;
        case R_OTHER: msg_error(QN_EXIT_INTERNAL, "Evaluation of %s not handled", op);
        }
        return holds ? tb_mk_true(bank) : tb_mk_false(bank);
    }
    signature *sig = bank->sig;
    // Two object constants are equal only when they are the same node, because hash-consing makes
    // equal constants one node. So c = d for distinct constants folds to false.
    if (r == R_EQ && !is_numeral(a) && !is_numeral(b) && sig_is_object_constant(sig, a->symbol) &&
        sig_is_object_constant(sig, b->symbol))
        return a == b ? tb_mk_true(bank) : tb_mk_false(bank);

    tb_type ta = type_of(bank, a), tb = type_of(bank, b);
    int s;
    // Each Int relation slot is SK_EQ_INT plus the relation's offset, so "<" uses SK_EQ_INT +
    // R_LT. An unknown relation goes by the name "op(Int,Int)".
    if (ta == TB_INT && tb == TB_INT) {
        s = typed_symbol(bank, op, "(Int,Int)", r == R_OTHER ? -1 : SK_EQ_INT + r, 2,
                         family::relation);
    } else if ((ta == TB_REAL && (tb == TB_REAL || is_numeral(b))) ||
               (is_numeral(a) && tb == TB_REAL)) {
        s = typed_symbol(bank, op, "(Real,Real)", r == R_OTHER ? -1 : SK_EQ_REAL + r, 2,
                         family::relation);
    } else if (tb_is_word_type(ta) && tb_is_word_type(tb)) {
        // Word relations need equal widths and are declared on first use under names such as
        // "<=(Word8,Word8)", with a Boolean result.
        if (ta != tb) width_error(bank, ta, tb, op);
        std::string w = word_name(ta);
        const tb_type args[2] = {ta, ta};
        s = declared_on_use(bank, std::string(op) + "(" + w + "," + w + ")", 2, 0x31, TB_BOOLEAN,
                            args, family::relation);
    } else if (ta == TB_OBJECT && tb == TB_OBJECT && (r == R_EQ || r == R_NE)) {
        // Objects admit only = and != here, so the offset r is 0 or 1 from SK_EQ_OBJECT. Other
        // relations on objects fall through to the type error.
        s = typed_symbol(bank, op, "(Object,Object)", SK_EQ_OBJECT + r, 2, family::relation);
    } else {
        error_begin(bank);
        std::fputs("Illegal argument types '", msg_err);
        sig_print_type(msg_err, ta);
        std::fputs("' and '", msg_err);
        sig_print_type(msg_err, tb);
        std::fprintf(msg_err, "' to '%s'\n", op);
        error_end();
    }

    // The equal-argument fold comes after type selection, so x < x with ill-typed x is still
    // reported. For well-typed x, x = x, x <= x and x >= x give true, and x < x and x > x give
    // false.
    if (a == b) {
        if (r == R_EQ || r == R_LE || r == R_GE) return tb_mk_true(bank);
        if (r == R_LT || r == R_GT) return tb_mk_false(bank);
    }
    // Only equality is symmetric, so only its arguments are ordered by id, making a = b and b = a
    // one atom.
    if (r == R_EQ) order_by_id(a, b);
    // Every relation node is marked TB_ATOM for the Boolean layer.
    return intern2(bank, s, TB_ATOM, a, b);
}

tb_term *tb_mk_eq(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_relation(bank, "=", a, b); }
tb_term *tb_mk_le(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_relation(bank, "<=", a, b); }
tb_term *tb_mk_lt(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_relation(bank, "<", a, b); }
tb_term *tb_mk_ge(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_relation(bank, ">=", a, b); }
tb_term *tb_mk_gt(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_relation(bank, ">", a, b); }

tb_term *tb_mk_ne(tb_bank *bank, tb_term *a, tb_term *b) {
    // != is built as the negation of =, so it shares the equality atom and its folds. For example,
    // x != x gives !true, which is false.
    tb_term *eq = tb_mk_eq(bank, a, b);
    return tb_mk_not(bank, eq);
}

// ---- Arithmetic -----------------------------------------------------------------

tb_term *tb_mk_arith(tb_bank *bank, const char *op, tb_term *a, tb_term *b) {
    arith_op o = arith_of(op);
    // Two numerals fold with exact arithmetic; for example 6 / 4 gives the numeral num_div
    // returns. The numeral copies the result, so the local value is cleared afterwards.
    if (is_numeral(a) && is_numeral(b)) {
        num_value result;
        num_init(&result);
        switch (o) {
        case A_ADD: num_add(&a->value, &b->value, &result); break;
        case A_SUB: num_sub(&a->value, &b->value, &result); break;
        case A_MUL: num_mul(&a->value, &b->value, &result); break;
        case A_DIV:
            // The reader refuses a zero divisor; anything else reaching here
            // is a fault of the caller, not an input error.
            if (num_sign(&b->value) == 0)
                msg_error(QN_EXIT_INTERNAL, "Division by zero in %s", op);
            num_div(&a->value, &b->value, &result);
            break;
        // Powers and unknown operators are not evaluated on constants and stop with an internal
        // error.
        case A_POW:
        case A_OTHER: msg_error(QN_EXIT_INTERNAL, "Evaluation of %s not handled", op);
        }
        tb_term *n = tb_mk_numeral(bank, &result);
        num_clear(&result);
        return n;
    }
    // Division exists only between constants; a symbolic divisor or dividend is an internal error.
    if (o == A_DIV) msg_error(QN_EXIT_INTERNAL, "Operator %s supported only for constants", op);

    // Indexed by arith_op. The -1 entries (division, unknown) send the lookup to the full typed
    // name, though division has already stopped above.
    static const int int_slots[] = {SK_ADD_INT, SK_SUB_INT, SK_MUL_INT, -1, SK_POW_INT, -1};
    static const int real_slots[] = {SK_ADD_REAL, SK_SUB_REAL, SK_MUL_REAL, -1, SK_POW_REAL, -1};
    tb_type ta = type_of(bank, a), tb = type_of(bank, b);
    int s;
    if (ta == TB_INT && tb == TB_INT) {
        s = typed_symbol(bank, op, "(Int,Int)", int_slots[o], 2, family::arithmetic);
    } else if ((ta == TB_REAL && (tb == TB_REAL || is_numeral(b))) ||
               (is_numeral(a) && tb == TB_REAL)) {
        s = typed_symbol(bank, op, "(Real,Real)", real_slots[o], 2, family::arithmetic);
    } else if (tb_is_word_type(ta) && tb_is_word_type(tb)) {
        // Word arithmetic needs equal widths; the result has the operands' word type, with names
        // such as "+(Word8,Word8)".
        if (ta != tb) width_error(bank, ta, tb, op);
        std::string w = word_name(ta);
        const tb_type args[2] = {ta, ta};
        s = declared_on_use(bank, std::string(op) + "(" + w + "," + w + ")", 2, 0x32, ta, args,
                            family::arithmetic);
    } else {
        error_begin(bank);
        std::fprintf(msg_err, "'%s' cannot be applied to types '", op);
        sig_print_type(msg_err, ta);
        std::fputs("' and '", msg_err);
        sig_print_type(msg_err, tb);
        std::fputs("'\n", msg_err);
        error_end();
    }

    // Only + and * are commutative, so only they are ordered by id, giving one node for x + y and
    // y + x.
    if (o == A_ADD || o == A_MUL) order_by_id(a, b);
    // x - x folds only for Int and Real. Word operands still build a subtraction node. Int x - x
    // gives the Int numeral 0.
    if (o == A_SUB && a == b && (ta == TB_INT || ta == TB_REAL)) {
        // x - x is the zero of the operands' own type.
        num_value zero;
        num_init(&zero);
        num_set_type(&zero, ta);
        tb_term *n = tb_mk_numeral(bank, &zero);
        num_clear(&zero);
        return n;
    }
    return intern2(bank, s, 0, a, b);
}

tb_term *tb_mk_add(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_arith(bank, "+", a, b); }
tb_term *tb_mk_sub(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_arith(bank, "-", a, b); }
tb_term *tb_mk_mul(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_arith(bank, "*", a, b); }
tb_term *tb_mk_div(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_arith(bank, "/", a, b); }
tb_term *tb_mk_pow(tb_bank *bank, tb_term *a, tb_term *b) { return tb_mk_arith(bank, "^", a, b); }

tb_term *tb_mk_arith1(tb_bank *bank, const char *op, tb_term *a) {
    bool minus = std::strcmp(op, "-") == 0;
    // Of the unary operators, only negation folds on a numeral; for example -(5) gives the numeral
    // -5.
    if (is_numeral(a)) {
        if (!minus) msg_error(QN_EXIT_INTERNAL, "Evaluation of %s not handled", op);
        num_value result;
        num_init(&result);
        num_neg(&a->value, &result);
        tb_term *n = tb_mk_numeral(bank, &result);
        num_clear(&result);
        return n;
    }
    tb_type ta = type_of(bank, a);
    int s;
    // A unary operator without a predefined slot goes by name, for example "abs" gives "abs(Int)".
    if (ta == TB_INT) {
        s = typed_symbol(bank, op, "(Int)", minus ? SK_NEG_INT : -1, 1, family::arithmetic);
    } else if (ta == TB_REAL) {
        s = typed_symbol(bank, op, "(Real)", minus ? SK_NEG_REAL : -1, 1, family::arithmetic);
    } else if (tb_is_word_type(ta)) {
        const tb_type args[1] = {ta};
        // Word unary operators are declared on first use with the operand's word type as result,
        // for example "-(Word8)".
        s = declared_on_use(bank, std::string(op) + "(" + word_name(ta) + ")", 1, 0x12, ta, args,
                            family::arithmetic);
    } else {
        error_begin(bank);
        std::fprintf(msg_err, "'%s' cannot be applied to type '", op);
        sig_print_type(msg_err, ta);
        std::fputs("'\n", msg_err);
        error_end();
    }
    return tb_intern(bank, tb_make_term(s, 1, 0, a));
}

tb_term *tb_mk_neg(tb_bank *bank, tb_term *a) { return tb_mk_arith1(bank, "-", a); }

// ---- If-then-else -------------------------------------------------------------------

tb_term *tb_mk_ite(tb_bank *bank, tb_term *c, tb_term *t, tb_term *e) {
    // Both type checks, and the choice of symbol, run before any folding, so an ill-typed ITE is
    // reported even when its condition is a constant.
    if (type_of(bank, c) != TB_BOOLEAN) tb_type_error(bank, "First argument to ITE is not Boolean\n");
    tb_type tt = type_of(bank, t), te = type_of(bank, e);
    if (tt != te)
        two_type_error(bank, "Types of then ('", tt, "') and else ('", te,
                       "') arguments to ITE do not match\n");
    int s;
    if (tt == TB_BOOLEAN) {
        s = known_checked(bank, SK_ITE_BOOL, 3, family::ite);
    } else if (tt == TB_INT) {
        s = known_checked(bank, SK_ITE_INT, 3, family::ite);
    } else if (tt == TB_REAL) {
        s = known_checked(bank, SK_ITE_REAL, 3, family::ite);
    } else if (tt == TB_OBJECT) {
        s = known_checked(bank, SK_ITE_OBJECT, 3, family::ite);
    } else if (tb_is_word_type(tt)) {
        std::string w = word_name(tt);
        const tb_type args[3] = {TB_BOOLEAN, tt, tt};
        s = declared_on_use(bank, "ITE(Boolean," + w + "," + w + ")", 3, 0x12, tt, args,
                            family::ite);
    } else {
        two_type_error(bank, "Illegal types of then ('", tt, "') and else ('", te,
                       "') arguments to ITE\n");
    }

    // A constant condition picks its branch, and equal branches give that branch without looking
    // at the condition.
    if (is_false(bank, c)) return e;
    if (is_true(bank, c)) return t;
    if (t == e) return t;
    if (tt == TB_BOOLEAN) {
        // Boolean ITEs with a constant branch become connectives. ITE(c, false, e) gives !c & e,
        // and ITE(c, true, e) gives c | e. ITE(c, t, false) gives c & t, and ITE(c, t, true) gives
        // !c | t.
        if (is_false(bank, t)) {
            tb_term *not_c = tb_mk_not(bank, c);
            return tb_mk_and(bank, not_c, e);
        }
        if (is_true(bank, t)) return tb_mk_or(bank, c, e);
        if (is_false(bank, e)) return tb_mk_and(bank, c, t);
        if (is_true(bank, e)) {
            tb_term *not_c = tb_mk_not(bank, c);
            return tb_mk_or(bank, not_c, t);
        }
    }
    return tb_intern(bank, tb_make_term(s, 3, 0, c, t, e));
}

// ---- Applications and words -------------------------------------------------------

tb_term *tb_mk_app(tb_bank *bank, const char *name, vec *args) {
    signature *sig = bank->sig;
    // Only declared uninterpreted functions or predicates are accepted, with the exact declared
    // arity.
    int s = sig_lookup(sig, name);
    if (s == 0) tb_type_error(bank, "Function %s undeclared\n", name);
    int arity = sig_arity(sig, s);
    if (arity != args->count) tb_type_error(bank, "Wrong number of arguments to %s\n", name);
    if (!sig_is_uif(sig, s) && !sig_is_uip(sig, s))
        tb_type_error(bank, "%s is not an UIF or UIP\n", name);

    tb_term *n = tb_new_term(s, arity, 0);
    for (int i = 0; i < arity; ++i) {
        // Arguments are popped from the back, so the vector holds them last-to-first and argument
        // 0 is the last element.
        tb_term *arg = static_cast<tb_term *>(vec_pop(args));
        tb_type t = type_of(bank, arg);
        tb_type d = sig_arg_type(sig, s, i);
        // A type of 0 on either side skips the check. An Int numeral where Real is declared is
        // replaced by the Real numeral of the same value, for example 3 becomes Real 3.
        if (t != 0 && d != 0 && t != d) {
            if (t == TB_INT && d == TB_REAL && is_numeral(arg)) {
                arg = tb_mk_real(bank, &arg->value);
            } else {
                error_begin(bank);
                std::fprintf(msg_err, "Argument %i to %s has wrong type '", i + 1, name);
                sig_print_type(msg_err, t);
                std::fputs("', expected '", msg_err);
                sig_print_type(msg_err, d);
                std::fputs("'\n", msg_err);
                error_end();
            }
        }
        n->args[i] = arg;
    }
    // The vector is freed only after interning; a type error exits before that.
    tb_term *result = tb_intern(bank, n);
    vec_free(args);
    return result;
}

tb_term *tb_mk_extract(tb_bank *bank, tb_term *w, int high, int low) {
    tb_type tw = type_of(bank, w);
    if (!tb_is_word_type(tw)) tb_type_error(bank, "Subarray access on non-word argument\n");
    int n = (int)tb_word_width(tw);
    // Bits must satisfy width > high >= low >= 0. For example, high 5 and low 2 of an 8-bit word
    // give "@Word8[5,2]", with a result of width 5 - 2 + 1 = 4.
    if (!(n > high && high >= low && low >= 0))
        tb_type_error(bank, "Accessing bits %d...%d in word of width %d\n", high, low, n);
    std::string name = "@Word" + std::to_string(n) + "[" + std::to_string(high) + "," +
                       std::to_string(low) + "]";
    const tb_type args[1] = {tw};
    int s = declared_on_use(bank, name, 1, 0x12, TB_WORD | (tb_type)(high - low + 1), args,
                            family::word);
    return tb_intern(bank, tb_make_term(s, 1, 0, w));
}

namespace {

tb_term *rotate(tb_bank *bank, tb_term *w, int n, const char *direction, const char *not_word) {
    tb_type tw = type_of(bank, w);
    if (!tb_is_word_type(tw)) tb_type_error(bank, "%s", not_word);
    int m = (int)tb_word_width(tw);
    // The amount reduced into 0..m-1: a rotation by -k is one by m-k.
    int k = n % m;
    if (k < 0) k += m;
    if (k == 0) return w;
    // One symbol per width, direction and reduced amount, for example "@Word8>>5", declared on
    // first use with the operand's type.
    std::string name = "@Word" + std::to_string(m) + direction + std::to_string(k);
    const tb_type args[1] = {tw};
    int s = declared_on_use(bank, name, 1, 0x12, tw, args, family::word);
    return tb_intern(bank, tb_make_term(s, 1, 0, w));
}

}  // namespace

tb_term *tb_mk_rotr(tb_bank *bank, tb_term *w, int n) {
    return rotate(bank, w, n, ">>", "Rotating right on non-word argument\n");
}

tb_term *tb_mk_rotl(tb_bank *bank, tb_term *w, int n) {
    return rotate(bank, w, n, "<<", "Rotating left on non-word argument\n");
}

tb_term *tb_mk_word(tb_bank *bank, vec *args) {
    int count = args->count;
    // Argument j (from 0) is element count-1-j of the vector.
    long width = 0;
    std::string types;
    std::vector<tb_type> arg_types((std::size_t)count + 1);
    for (int j = 0; j < count; ++j) {
        // Reading from the back matches the pop order below, so arg_types[j] lines up with
        // n->args[j].
        const tb_term *a = static_cast<const tb_term *>(args->items[count - 1 - j]);
        tb_type t = type_of(bank, a);
        if (t == TB_BOOLEAN) {
            // A Boolean adds 1 bit, and a word adds its width. For example, Boolean then Word8
            // gives width 9 and the name "@Word9<Boolean,Word8>".
            width += 1;
            types += "Boolean";
        } else if (tb_is_word_type(t)) {
            width += (long)tb_word_width(t);
            types += word_name(t);
        } else {
            error_begin(bank);
            std::fputs("Word constructor operator cannot be applied to '", msg_err);
            sig_print_type(msg_err, t);
            std::fprintf(msg_err, "' (argument %d)\n", j + 1);
            error_end();
        }
        if (j + 1 < count) types += ",";
        arg_types[j] = t;
    }
    // The summed width goes through the range check, so words concatenated past TB_WORD_MAX_WIDTH
    // bits give a type error.
    tb_type result = tb_word_type(bank, width);
    std::string name = "@Word" + std::to_string(width) + "<" + types + ">";
    int s = declared_on_use(bank, name, count, 0x12, result, arg_types.data(), family::word);
    tb_term *n = tb_new_term(s, count, 0);
    // Each pop yields the next argument in order, since the vector is stored last-to-first.
    for (int j = 0; j < count; ++j) n->args[j] = static_cast<tb_term *>(vec_pop(args));
    tb_term *t = tb_intern(bank, n);
    vec_free(args);
    return t;
}

// ---- Numerals ---------------------------------------------------------------------

tb_term *tb_mk_numeral(tb_bank *bank, const num_value *value) {
    tb_term *n = tb_new_term(0, 0, TB_NUMERAL);
    // The value is copied into the node, so the caller keeps and clears its own. A duplicate is
    // freed by tb_intern and the existing numeral returned.
    num_copy(value, &n->value);
    return tb_intern(bank, n);
}

tb_term *tb_mk_int(tb_bank *bank, int v) {
    tb_term *n = tb_new_term(0, 0, TB_NUMERAL);
    num_set_int(&n->value, v);
    return tb_intern(bank, n);
}

tb_term *tb_mk_number(tb_bank *bank, const char *text) {
    tb_term *n = tb_new_term(0, 0, TB_NUMERAL);
    // The text must already be a valid numeral; a parse failure here is an internal error, not an
    // input error.
    if (num_parse(&n->value, text) != 0) msg_error(QN_EXIT_INTERNAL, "Invalid numeral %s", text);
    return tb_intern(bank, n);
}

tb_term *tb_mk_real(tb_bank *bank, const num_value *value) {
    tb_term *n = tb_new_term(0, 0, TB_NUMERAL);
    num_copy(value, &n->value);
    // Copies the value and retypes it as Real, so an Int 3 becomes the distinct Real numeral 3,
    // separate from Int 3 in the unique table.
    num_set_type(&n->value, TB_REAL);
    return tb_intern(bank, n);
}

tb_term *tb_rebuild(tb_bank *bank, const tb_term *t, tb_term *const *args) {
    // A numeral is rebuilt from its value alone, which also brings a numeral from another bank
    // into this one.
    if (is_numeral(t)) return tb_mk_numeral(bank, &t->value);
    // A term of this bank over the same arguments is itself.
    if ((t->flags & TB_INTERNED) && tb_term_by_id(bank, t->id) == t) {
        bool same = true;
        // Arguments are compared as pointers; any change means a new node.
        for (int i = 0; i < t->arity && same; ++i) same = t->args[i] == args[i];
        if (same) return const_cast<tb_term *>(t);
    }
    // The symbol, arity and flags such as TB_ATOM are carried over, less the interning and mark
    // bits that tb_intern sets. Nothing is type-checked or simplified.
    return tb_intern(bank, tb_make_term_args(t->symbol, t->arity,
                                             t->flags & ~(TB_INTERNED | TB_MARK), args));
}
