// The signature: symbol entries, the name map, the predefined symbols, type
// names and the symbol-kind predicates.
#include "terms/signature.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "util/msg.h"
#include "util/pool.h"

namespace {

// Starting number of entries in the symbol array; sig_declare doubles it as needed.
constexpr int SIG_INITIAL_CAPACITY = 16;

struct predefined_symbol {
    const char *name;
    int arity;
    std::uint32_t flags;
    tb_type type;
    // Room for three argument types; entries beyond the arity are zero.
    tb_type args[3];
};

constexpr tb_type B = TB_BOOLEAN;
constexpr tb_type I = TB_INT;
constexpr tb_type R = TB_REAL;
constexpr tb_type O = TB_OBJECT;

// The predefined symbols in declaration order: entry k receives number k+1,
// and its cache slot is k (sig_known_name lists them in the same order).
const predefined_symbol PREDEFINED[SIG_PREDEFINED_COUNT] = {
    {"<->", 2, 0x31, B, {B, B}},
    {"->", 2, 0x31, B, {B, B}},
    {"|", 2, 0x31, B, {B, B}},
    {"xor", 2, 0x31, B, {B, B}},
    {"&", 2, 0x31, B, {B, B}},
    {"nand", 2, 0x31, B, {B, B}},
    {"!", 1, 0x11, B, {B}},
    {"false", 0, 0x11, B, {}},
    {"true", 0, 0x11, B, {}},
    {"=", 2, 0x71, B, {}},
    {"!=", 2, 0x31, B, {}},
    {"<=", 2, 0xF1, B, {}},
    {">=", 2, 0x31, B, {}},
    {"<", 2, 0xB1, B, {}},
    {">", 2, 0x31, B, {}},
    {"=(Int,Int)", 2, 0x71, B, {I, I}},
    {"!=(Int,Int)", 2, 0x31, B, {I, I}},
    {"<=(Int,Int)", 2, 0xF1, B, {I, I}},
    {">=(Int,Int)", 2, 0x31, B, {I, I}},
    {"<(Int,Int)", 2, 0xB1, B, {I, I}},
    {">(Int,Int)", 2, 0x31, B, {I, I}},
    {"=(Real,Real)", 2, 0x71, B, {R, R}},
    {"!=(Real,Real)", 2, 0x31, B, {R, R}},
    {"<=(Real,Real)", 2, 0xF1, B, {R, R}},
    {">=(Real,Real)", 2, 0x31, B, {R, R}},
    {"<(Real,Real)", 2, 0xB1, B, {R, R}},
    {">(Real,Real)", 2, 0x31, B, {R, R}},
    {"=(Object,Object)", 2, 0x71, B, {O, O}},
    {"!=(Object,Object)", 2, 0x31, B, {O, O}},
    {"+", 2, 0x32, 0, {}},
    {"-", 2, 0x32, 0, {}},
    {"*", 2, 0x32, 0, {}},
    {"- ", 1, 0x12, 0, {}},
    {"+(Int,Int)", 2, 0x32, I, {I, I}},
    {"-(Int,Int)", 2, 0x32, I, {I, I}},
    {"*(Int,Int)", 2, 0x32, I, {I, I}},
    {"^(Int,Int)", 2, 0x32, I, {I, I}},
    {"-(Int)", 1, 0x12, I, {I}},
    {"+(Real,Real)", 2, 0x32, R, {R, R}},
    {"-(Real,Real)", 2, 0x32, R, {R, R}},
    {"*(Real,Real)", 2, 0x32, R, {R, R}},
    {"^(Real,Int)", 2, 0x32, R, {R, I}},
    {"^(Real,Real)", 2, 0x32, R, {R, R}},
    {"-(Real)", 1, 0x12, R, {R}},
    {"ITE(Boolean,Boolean,Boolean)", 3, 0x12, B, {B, B, B}},
    {"ITE(Boolean,Int,Int)", 3, 0x12, I, {B, I, I}},
    {"ITE(Boolean,Real,Real)", 3, 0x12, R, {B, R, R}},
    {"ITE(Boolean,Object,Object)", 3, 0x12, O, {B, O, O}},
};

// The name of a slot must be the predefined name of the same position.
static_assert(SK_AND == 4 && SK_TRUE == 8 && SK_NEG == 32 && SK_ITE_OBJECT == 47,
              "cache slots follow the predefined order");

// Slot 0 is no symbol; giving it a name lets name-reading functions such as sig_has_prefix run on
// number 0 without reading a null pointer.
const char EMPTY_NAME[] = "";

// The message buffer of a declaration conflict: the name plus room for the
// fixed text and two numbers.
char *conflict_buffer(const char *name, std::size_t *size) {
    *size = std::strlen(name) + 200;
    return static_cast<char *>(pool_xmalloc(*size));
}

}  // namespace

signature *sig_new() {
    signature *s = static_cast<signature *>(pool_alloc(sizeof(signature)));
    // Slot 0 is reserved, so symbol numbers start at 1 and sig_lookup can use 0 for "not
    // declared". Zeroing leaves every arg_types null, which the free calls in sig_free and
    // sig_set_arity accept.
    s->capacity = SIG_INITIAL_CAPACITY;
    s->count = 0;
    s->symbols = static_cast<sig_symbol *>(
        pool_xmalloc(sizeof(sig_symbol) * (std::size_t)s->capacity));
    std::memset(s->symbols, 0, sizeof(sig_symbol) * (std::size_t)s->capacity);
    s->symbols[0].name = EMPTY_NAME;
    s->names = nullptr;
    s->fresh = 0;
    std::memset(s->known, 0, sizeof s->known);
    return s;
}

signature *sig_new_predefined() {
    signature *s = sig_new();
    // On a fresh signature, entry k gets number k+1, and the cache is filled directly, so
    // sig_known needs no lookup for these.
    for (int k = 0; k < SIG_PREDEFINED_COUNT; ++k) {
        const predefined_symbol &p = PREDEFINED[k];
        int number = sig_declare(s, p.name, p.arity, p.flags, p.type);
        for (int i = 0; i < p.arity; ++i) sig_set_arg_type(s, number, i, p.args[i]);
        s->known[k] = number;
    }
    return s;
}

void sig_free(signature *s) {
    // Entries 1..count are freed; slot 0 has no argument array.
    for (int i = 1; i <= s->count; ++i) std::free(s->symbols[i].arg_types);
    std::free(s->symbols);
    splay_str_free(s->names);
    pool_free(s, sizeof(signature));
}

int sig_lookup(signature *s, const char *name) {
    // Unknown names give 0.
    splay_str_node *n = splay_str_find(&s->names, name);
    return n ? (int)n->value : 0;
}

int sig_known(signature *s, sig_known_name slot) {
    // A cached 0 means not found yet: the name is looked up and stored. If it is still undeclared
    // the slot stays 0 and is retried at the next call.
    int number = s->known[slot];
    if (number == 0) {
        number = sig_lookup(s, PREDEFINED[slot].name);
        s->known[slot] = number;
    }
    return number;
}

const char *sig_known_text(sig_known_name slot) { return PREDEFINED[slot].name; }

int sig_declare(signature *s, const char *name, int arity, std::uint32_t flags, tb_type type) {
    // A redeclaration must match the arity, flags and result type exactly, or the input is
    // rejected as fatal; argument types are not compared. A matching redeclaration returns the
    // existing number.
    int known = sig_lookup(s, name);
    if (known) {
        const sig_symbol &e = s->symbols[known];
        std::size_t size;
        if (e.arity != arity) {
            char *m = conflict_buffer(name, &size);
            std::snprintf(m, size, "Symbol %s used with inconsistent arities (was %d, now %d).",
                          name, e.arity, arity);
            msg_fatal(m, QN_EXIT_INPUT);
        }
        if (e.flags != flags) {
            char *m = conflict_buffer(name, &size);
            std::snprintf(m, size, "Symbol %s has inconsistent properties (was %u, now %u).", name,
                          (unsigned)e.flags, (unsigned)flags);
            msg_fatal(m, QN_EXIT_INPUT);
        }
        if (e.type != type) {
            char *m = conflict_buffer(name, &size);
            std::snprintf(m, size, "Symbol %s has inconsistent type (was %u, now %u).", name,
                          (unsigned)e.type, (unsigned)type);
            msg_fatal(m, QN_EXIT_INPUT);
        }
        return known;
    }
    int number = ++s->count;
    // Growth happens once count reaches capacity, so index count is always inside the array. For
    // example, with capacity 16, number 16 doubles the capacity to 32 and zeroes entries 16..31.
    if (s->count >= s->capacity) {
        int old = s->capacity;
        s->capacity *= 2;
        s->symbols = static_cast<sig_symbol *>(
            pool_xrealloc(s->symbols, sizeof(sig_symbol) * (std::size_t)s->capacity));
        std::memset(s->symbols + old, 0, sizeof(sig_symbol) * (std::size_t)(s->capacity - old));
    }
    splay_str_node *node = splay_str_insert(&s->names, name, number, number);
    sig_symbol &e = s->symbols[number];
    e.flags = flags;
    e.type = type;
    e.arg_types = nullptr;
    // The entry's name points at the key stored in the name tree node.
    e.name = node->key;
    // Arity starts at 0 so that sig_set_arity allocates the argument array for any positive arity.
    e.arity = 0;
    sig_set_arity(s, number, arity);
    return number;
}

int sig_declare_two_args(signature *s, const char *name, std::uint32_t flags, tb_type type,
                         tb_type first, tb_type second) {
    int before = s->count;
    int number = sig_declare(s, name, 2, flags, type);
    // Argument types are set only when a new symbol was declared; an existing symbol keeps the
    // argument types it has.
    if (s->count != before) {
        sig_set_arg_type(s, number, 0, first);
        sig_set_arg_type(s, number, 1, second);
    }
    return number;
}

int sig_set_arity(signature *s, int number, int arity) {
    sig_symbol &e = s->symbols[number];
    // An unchanged arity keeps the current argument types. Any change discards them and gives a
    // zeroed array of the new length, or null for arity 0.
    if (e.arity == arity) return number;
    std::free(e.arg_types);
    e.arg_types = nullptr;
    if (arity > 0) {
        e.arg_types = static_cast<tb_type *>(pool_xmalloc(sizeof(tb_type) * (std::size_t)arity));
        std::memset(e.arg_types, 0, sizeof(tb_type) * (std::size_t)arity);
    }
    e.arity = arity;
    return number;
}

int sig_fresh_object(signature *s, int arity) {
    std::string name;
    // The counter keeps the names unique within this signature, and the loop skips names already
    // declared. For example, fresh 4 and arity 2 give "fresh_object_5_2".
    do {
        ++s->fresh;
        name = "fresh_object_" + std::to_string(s->fresh) + "_" + std::to_string(arity);
    } while (sig_lookup(s, name.c_str()) != 0);
    return sig_declare(s, name.c_str(), arity, SIG_FUNCTION, 0);
}

const char *sig_type_suffix(const char *prefix, tb_type type) {
    // The returned pointer refers to a static buffer that the next call overwrites. sig_dump is
    // safe in this respect because it prints each result before calling again.
    static std::string buffer;
    buffer = prefix;
    // The bits are tested in this order, so the first matching bit decides the letter; word types
    // add their width, for example "W32".
    if (type == 0)
        buffer += '?';
    else if (type & TB_BOOLEAN)
        buffer += 'B';
    else if (type & TB_INT)
        buffer += 'I';
    else if (type & TB_REAL)
        buffer += 'R';
    else if (type & TB_WORD)
        buffer += "W" + std::to_string(tb_word_width(type));
    else if (type & TB_OBJECT)
        buffer += 'O';
    else
        msg_error(QN_EXIT_TYPE_CODE, "Unknown type: %i", (int)type);
    return buffer.c_str();
}

void sig_print_type(FILE *out, tb_type type) {
    // Types are compared for exact equality here, unlike the bit tests in sig_type_suffix.
    if (type == TB_BOOLEAN)
        std::fputs("boolean", out);
    else if (type == TB_INT)
        std::fputs("integer", out);
    else if (type == TB_REAL)
        std::fputs("real", out);
    else if (tb_is_word_type(type))
        std::fprintf(out, "word(%u)", tb_word_width(type));
    else if (type == TB_OBJECT)
        std::fputs("object", out);
    else
        msg_internal("../../DATATYPE_LIB/symboltypes", 82, "Unknown type %d", (int)type);
}

void sig_dump(const signature *s, FILE *out) {
    std::fputs("# ------- Signature -------\n", out);
    std::fputs("# -Enc--Symbol------Arity--Flags---\n", out);
    // One line per symbol 1..count: number, name, arity and flags, then either the argument types
    // and result (for example "I I --> B") or just the type of a symbol with arity 0.
    for (int i = 1; i <= s->count; ++i) {
        const sig_symbol &e = s->symbols[i];
        std::fprintf(out, "#  %3ld  %-12s  %3d  0x%02x  ", (long)i, e.name, e.arity, e.flags);
        if (e.arity != 0) {
            for (int k = 0; k < e.arity; ++k)
                std::fprintf(out, "%s ", sig_type_suffix("", e.arg_types[k]));
            std::fprintf(out, "--> %s\n", sig_type_suffix("", e.type));
        } else {
            std::fprintf(out, "%s\n", sig_type_suffix("", e.type));
        }
    }
    std::fputs("# ---------- End ----------\n", out);
}

// ---- Kind predicates ----------------------------------------------------

int sig_is_var(const signature *s, int number) {
    const sig_symbol &e = s->symbols[number];
    // The entry is read before the number check; number 0 reads the zeroed slot 0, and the check
    // makes the answer false.
    return number != 0 && e.arity == 0 && !(e.flags & (SIG_PREDEFINED | SIG_OBJECT_CONSTANT));
}

int sig_is_int_var(const signature *s, int number) {
    return sig_is_var(s, number) && (s->symbols[number].type & TB_INT);
}

int sig_is_real_var(const signature *s, int number) {
    return sig_is_var(s, number) && (s->symbols[number].type & TB_REAL);
}

int sig_is_word_var(const signature *s, int number) {
    return sig_is_var(s, number) && (s->symbols[number].type & TB_WORD);
}

int sig_is_object_var(const signature *s, int number) {
    const sig_symbol &e = s->symbols[number];
    // An object variable has none of the flag bits under the mask; an object constant has exactly
    // SIG_OBJECT_CONSTANT among them.
    return !(e.flags & 0x1F) && e.arity == 0 && e.type == TB_OBJECT;
}

int sig_is_object_constant(const signature *s, int number) {
    const sig_symbol &e = s->symbols[number];
    return (e.flags & 0x1F) == SIG_OBJECT_CONSTANT && e.arity == 0 && e.type == TB_OBJECT;
}

int sig_is_uif(const signature *s, int number) {
    return (s->symbols[number].flags & 0x1F) == SIG_FUNCTION;
}

int sig_is_uip(const signature *s, int number) {
    const sig_symbol &e = s->symbols[number];
    return (e.flags & 0x1F) == SIG_PREDICATE && e.arity != 0;
}

int sig_is_defined(const signature *s, int number) {
    return (s->symbols[number].flags & SIG_DEFINED) != 0;
}

int sig_is_not_symbol(const signature *s, int number) {
    // Only the exact name "!" counts.
    return std::strcmp(s->symbols[number].name, "!") == 0;
}

int sig_has_prefix(const signature *s, int number, const char *prefix) {
    // Compares only the first strlen(prefix) characters, so the symbol's name must start with the
    // prefix.
    return std::strncmp(s->symbols[number].name, prefix, std::strlen(prefix)) == 0;
}

// The prefixes include "(", so only the typed variants match: "+(Int,Int)" does, the untyped "+"
// does not.
int sig_is_add(const signature *s, int number) { return sig_has_prefix(s, number, "+("); }
int sig_is_mul(const signature *s, int number) { return sig_has_prefix(s, number, "*("); }
// "-(" matches both the binary and the unary typed minus; the arity separates "-(Int,Int)", which
// is 2, from "-(Int)", which is 1.
int sig_is_sub(const signature *s, int number) {
    return sig_has_prefix(s, number, "-(") && s->symbols[number].arity == 2;
}
int sig_is_neg(const signature *s, int number) {
    return sig_has_prefix(s, number, "-(") && s->symbols[number].arity == 1;
}
int sig_is_div(const signature *s, int number) { return sig_has_prefix(s, number, "/("); }
int sig_is_pow(const signature *s, int number) { return sig_has_prefix(s, number, "^("); }
// Because the prefix must start the name, "=(" does not match "!=(" or "<=(".
int sig_is_eq(const signature *s, int number) { return sig_has_prefix(s, number, "=("); }
int sig_is_ne(const signature *s, int number) { return sig_has_prefix(s, number, "!=("); }
int sig_is_le(const signature *s, int number) { return sig_has_prefix(s, number, "<=("); }
int sig_is_ge(const signature *s, int number) { return sig_has_prefix(s, number, ">=("); }
int sig_is_lt(const signature *s, int number) { return sig_has_prefix(s, number, "<("); }
int sig_is_gt(const signature *s, int number) { return sig_has_prefix(s, number, ">("); }
