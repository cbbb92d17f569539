// The test-script reader: its state, the declarations and name checks that
// the grammar calls, the clauses of FORMULA sections, the command records,
// and the printing of a command.
//
// Name and type errors end the run through msg_error: exit code 5 for a
// Boolean atom name that is undeclared or has arguments, 2 for every other.
#include "frontend/test_script.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontend/input_reader.h"
#include "frontend/reader_support.h"
#include "frontend/test_script_reader.h"
#include "terms/term_api.h"
#include "terms/term_print.h"
#include "util/msg.h"
#include "util/pool.h"
#include "util/splay.h"

namespace {

// A clause of the FORMULA section being read. A literal whose atom is the
// constant true satisfies the clause; one that is the constant false is left
// out (so a clause of false literals only is the empty clause). The
// constants never become atoms of the solver, where they would be free
// variables.
struct Clause {
    std::vector<solver_literal> literals;  // in source order
    bool satisfied = false;
};

// The one reader state that the grammar callbacks share between pa_begin and pa_end. With no
// solver, clause callbacks do nothing, while declarations and commands still go through.
struct Reader {
    bool active = false;
    tb_bank *bank = nullptr;
    signature *sig = nullptr;
    vec *commands = nullptr;
    solver_handle *solver = nullptr;
    // Each name the script declared -> its type code (the result type for a
    // function); both values of a node hold it.
    splay_str_node *names = nullptr;
    Clause clause;                 // the clause being read
    std::vector<Clause> clauses;   // the clauses of the section being read, in source order
};

Reader reader;

constexpr const char *kModule = "frontend/test_script";

tb_term *symbol_term(int symbol) { return rd_symbol_term(reader.bank, symbol); }

void enter_name(const char *name, tb_type type) {
    // The type code is stored as both values of the node, and pa_declared_type reads it back from
    // the first.
    splay_str_insert(&reader.names, name, static_cast<long>(type), static_cast<long>(type));
}

// Indexed by the solver code of a command. pa_print_command checks the range PA_SOLVER_NONE ..
// PA_SOLVER_NL before it indexes.
const char *const solver_names[] = {"no", "eq", "lp", "li", "lt", "nl"};

}  // namespace

// ---- Reader state ----------------------------------------------------------

void pa_begin(FILE *in, tb_bank *bank, signature *sig, vec *commands, solver_handle *solver) {
    // The bank must own this signature, because symbols are looked up in one and terms are
    // interned in the other.
    if (!bank || !sig || !commands || bank->sig != sig)
        msg_internal(kModule, __LINE__, "script reader given no bank, no command list or a foreign signature");
    reader.active = true;
    reader.bank = bank;
    reader.sig = sig;
    reader.commands = commands;
    reader.solver = solver;
    reader.names = nullptr;
    reader.clause = Clause();
    reader.clauses.clear();
    // The input reader's globals are pointed at the same bank and signature, so its helpers work
    // on the script's terms. pa_end leaves them set.
    drv_bank = bank;
    drv_signature = sig;
    pa_restart(in);
}

void pa_end() {
    splay_str_free(reader.names);
    reader.names = nullptr;
    reader.clause = Clause();
    // Swapping with an empty vector releases the storage, not only the elements.
    std::vector<Clause>().swap(reader.clauses);
    reader.active = false;
    reader.bank = nullptr;
    reader.sig = nullptr;
    reader.commands = nullptr;
    reader.solver = nullptr;
}

bool pa_active() { return reader.active; }

void pa_run(FILE *in, tb_bank *bank, signature *sig, vec *commands, solver_handle *solver) {
    pa_begin(in, bank, sig, commands, solver);
    pa_parse();
    pa_end();
}

// Answers only for names that this script declared through pa_declare or pa_declare_consts, not
// for other symbols of the signature. It gives 1 and the stored type, or 0 and leaves *type
// untouched.
int pa_declared_type(const char *name, tb_type *type) {
    splay_str_node *n = splay_str_find(&reader.names, name);
    if (!n) return 0;
    *type = static_cast<tb_type>(n->value);
    return 1;
}

// ---- Declarations ----------------------------------------------------------

void pa_declare(vec *names, vec *types) {
    // Here the argument types lie in source order at indexes 0 .. arity - 1 and the result at
    // index arity. For example, {INT, REAL, INT} declares two arguments and an INT result.
    const int arity = types->count - 1;
    const tb_type result = rd_type_at(types, arity);
    std::uint32_t flags;
    // A name without arguments is a predicate when Boolean, plain when it is an object, and a
    // theory variable for any other type. A name with arguments is a predicate only for a Boolean
    // result.
    if (arity == 0)
        flags = result == TB_BOOLEAN ? SIG_PREDICATE : result == TB_OBJECT ? 0 : SIG_THEORY_VAR;
    else
        flags = result == TB_BOOLEAN ? SIG_PREDICATE : SIG_FUNCTION;
    for (int k = 0; k < names->count; ++k) {
        const char *name = static_cast<const char *>(names->items[k]);
        // This is looked up before sig_declare, so a redeclared name must keep its earlier
        // argument types, which rd_set_arg_type checks.
        const bool known = sig_lookup(reader.sig, name) != 0;
        const int symbol = sig_declare(reader.sig, name, arity, flags, result);
        for (int i = 0; i < arity; ++i) rd_set_arg_type(reader.sig, symbol, name, known, i, rd_type_at(types, i));
        enter_name(name, result);
    }
    rd_free_names(names);
    vec_free(types);
}

void pa_declare_consts(vec *names) {
    // Unlike the input language, no check is made here for a name that was already declared.
    for (int k = 0; k < names->count; ++k) {
        const char *name = static_cast<const char *>(names->items[k]);
        sig_declare(reader.sig, name, 0, SIG_OBJECT_CONSTANT, TB_OBJECT);
        enter_name(name, TB_OBJECT);
    }
    rd_free_names(names);
}

// ---- Names, applications and numbers ---------------------------------------

tb_term *pa_use_name(pa_name name) {
    const int symbol = sig_lookup(reader.sig, name.text);
    if (symbol == 0) msg_error(QN_EXIT_INPUT, "Identifier %s undeclared", name.text);
    // Only names of arity 0 may stand alone. Errors end the run before the text is freed.
    if (sig_arity(reader.sig, symbol) != 0) msg_error(QN_EXIT_INPUT, "Missing argument of %s", name.text);
    std::free(name.text);
    return symbol_term(symbol);
}

tb_term *pa_apply(pa_name name, vec *args) {
    const int symbol = sig_lookup(reader.sig, name.text);
    if (symbol == 0) msg_error(QN_EXIT_INPUT, "Identifier %s undeclared", name.text);
    if (sig_arity(reader.sig, symbol) != args->count)
        msg_error(QN_EXIT_INPUT, "Wrong number of arguments to %s at line %i", name.text, name.line);
    // Exact types: an integer argument where a real one is declared is an
    // error here, not a conversion.
    for (int i = 0; i < args->count; ++i) {
        const tb_type declared = sig_arg_type(reader.sig, symbol, i);
        const tb_type actual = sig_term_type(reader.sig, static_cast<tb_term *>(args->items[i]));
        // A declared type of 0 accepts an argument of any type.
        if (declared != 0 && actual != declared)
            msg_error(QN_EXIT_INPUT, "Argument %i of %s has wrong type", i, name.text);
    }
    // The constructor pops its arguments: the first one goes last.
    for (int i = 0, j = args->count - 1; i < j; ++i, --j) {
        void *swap = args->items[i];
        args->items[i] = args->items[j];
        args->items[j] = swap;
    }
    tb_term *t = tb_mk_app(reader.bank, name.text, args);
    std::free(name.text);
    return t;
}

tb_term *pa_bool_atom(pa_name name) {
    const int symbol = sig_lookup(reader.sig, name.text);
    if (symbol == 0) msg_error(QN_EXIT_INTERNAL, "Boolean variable %s undeclared", name.text);
    if (sig_arity(reader.sig, symbol) != 0)
        msg_error(QN_EXIT_INTERNAL, "Boolean variable %s does not have arity 0", name.text);
    std::free(name.text);
    return symbol_term(symbol);
}

tb_term *pa_number(pa_name digits) {
    tb_term *n = tb_mk_number(reader.bank, digits.text);
    std::free(digits.text);
    return n;
}

// The quotient is built by interning a "/" application directly rather than through a typed
// constructor. The only type check is the one below.
tb_term *pa_divide(tb_term *t, pa_name digits) {
    tb_term *n = pa_number(digits);
    const int symbol = sig_lookup(reader.sig, "/");
    if (symbol == 0) msg_error(QN_EXIT_INPUT, "Identifier %s undeclared", "/");
    if (sig_arity(reader.sig, symbol) != 2) msg_error(QN_EXIT_INPUT, "Wrong number of argument to %s", "/");
    const tb_type tt = sig_term_type(reader.sig, t);
    const tb_type tn = sig_term_type(reader.sig, n);
    // This rejects the quotient only when the two types differ and the divisor numeral is neither
    // INT nor REAL.
    if (tt != tn && tn != TB_INT && tn != TB_REAL)
        msg_error(QN_EXIT_INPUT, "Types of arguments to %s do not match", "/");
    return tb_intern(reader.bank, tb_make_term(symbol, 2, 0, t, n));
}

tb_term *pa_power(tb_term *t, pa_name digits) {
    tb_term *n = pa_number(digits);
    return tb_mk_pow(reader.bank, t, n);
}

// ---- Clauses ---------------------------------------------------------------

void pa_add_literal(tb_term *atom, int negated) {
    if (!reader.solver) return;
    Clause &c = reader.clause;
    // A literal is satisfied when its sign agrees with the constant: "true" unnegated, or "false"
    // negated. Any other constant literal is dropped.
    const bool is_true = tb_is_true(reader.bank, atom) != 0;
    if (is_true || tb_is_false(reader.bank, atom)) {
        if (is_true != (negated != 0)) c.satisfied = true;
        return;
    }
    // The solver maps the atom to its literal, and negation is the sign of that literal.
    const solver_literal l = solver_atom_literal(reader.solver, atom);
    c.literals.push_back(negated ? -l : l);
}

void pa_end_clause() {
    if (!reader.solver) return;
    // The clause is moved into the list and then reset, so the next clause starts empty and
    // unsatisfied.
    reader.clauses.push_back(std::move(reader.clause));
    reader.clause = Clause();
}

void pa_end_formula() {
    if (!reader.solver) return;
    // Clauses go to the solver from the last to the first, each with its literals reversed, and
    // satisfied ones are skipped. A clause left with no literals is passed with size 0.
    for (auto c = reader.clauses.rbegin(); c != reader.clauses.rend(); ++c) {
        if (c->satisfied) continue;
        std::vector<solver_literal> &l = c->literals;
        std::reverse(l.begin(), l.end());
        solver_add_clause(reader.solver, static_cast<int>(l.size()), l.data());
    }
    reader.clauses.clear();
}

// ---- Commands --------------------------------------------------------------

void pa_add_command(int solver, int command, tb_term *atom, pa_name digits) {
    int number = 0;
    // Without digits the number stays 0. A count above INT_MAX ends the run with its text and
    // line.
    if (digits.text) {
        if (!rd_read_count(digits.text, &number))
            msg_error(QN_EXIT_INPUT, "Backtrack point %s out of range at line %d", digits.text, digits.line);
        std::free(digits.text);
    }
    // The record comes from the pool and is appended to the caller's command list in script order.
    auto *c = static_cast<pa_command *>(pool_alloc(sizeof(pa_command)));
    c->solver = solver;
    c->command = command;
    c->atom = atom;
    c->number = number;
    vec_push(reader.commands, c);
}

void pa_print_command(FILE *out, const signature *sig, const pa_command *c) {
    if (c->solver < PA_SOLVER_NONE || c->solver > PA_SOLVER_NL)
        msg_internal(kModule, __LINE__, "Command record with solver code %d", c->solver);
    const char *s = solver_names[c->solver];
    // The first switch only validates. Noop prints without the solver prefix; assertions and nf
    // need an atom; any unknown code is an internal error.
    switch (c->command) {
    case PA_CMD_NOOP:
        std::fputs("# Noop\n", out);
        return;
    case PA_CMD_ASS_TRUE:
    case PA_CMD_ASS_FALSE:
    case PA_CMD_NF:
        if (!c->atom) msg_internal(kModule, __LINE__, "Command record %d without its atom", c->command);
        break;
    case PA_CMD_CC_POS:
    case PA_CMD_CC_NEG:
    case PA_CMD_SET_BT:
    case PA_CMD_BT:
    case PA_CMD_IMPLIED:
    case PA_CMD_PRINTSYSTEM:
    case PA_CMD_PRINTSOLUTION:
        break;
    default:
        msg_internal(kModule, __LINE__, "Command record with command code %d", c->command);
    }
    switch (c->command) {
    case PA_CMD_ASS_TRUE:
        std::fprintf(out, "%s:ass_true( ", s);
        tb_print_atom(out, sig, c->atom);
        std::fputs(" )\n", out);
        break;
    case PA_CMD_ASS_FALSE:
        std::fprintf(out, "%s:ass_false( ", s);
        tb_print_atom(out, sig, c->atom);
        std::fputs(" )\n", out);
        break;
    case PA_CMD_CC_POS: std::fprintf(out, "%s:cc_pos\n", s); break;
    case PA_CMD_CC_NEG: std::fprintf(out, "%s:cc_neg\n", s); break;
    case PA_CMD_NF:
        std::fprintf(out, "%s:nf( ", s);
        tb_print_term_raw(out, sig, c->atom);
        std::fputs(")\n", out);
        break;
    case PA_CMD_SET_BT: std::fprintf(out, "%s:set_bt( %d )\n", s, c->number); break;
    case PA_CMD_BT: std::fprintf(out, "%s:bt( %d )\n", s, c->number); break;
    case PA_CMD_IMPLIED: std::fprintf(out, "%s:implied\n", s); break;
    case PA_CMD_PRINTSYSTEM: std::fprintf(out, "%s:printsystem\n", s); break;
    case PA_CMD_PRINTSOLUTION: std::fprintf(out, "%s:printsolution\n", s); break;
    // Only the codes accepted by the first switch reach this point.
    default: break;
    }
}
