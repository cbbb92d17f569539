// The text printers and the Graphviz dump. Each printer runs a stack of
// pending pieces (a term still to print, or a fixed text) so that the depth
// of a term never reaches the call stack.
#include "terms/term_print.h"

#include <cstring>
#include <vector>

#include "util/msg.h"
#include "util/num.h"

namespace {

// Selects the output style for print: readable uses short names and blanks around infix names, raw
// uses full names with no blanks, and atom prints a binary relation at the root as two raw
// operands around "=", "<" or "<=".
enum class form { readable, raw, atom };

// An entry of print's work stack: a term that is still to be expanded, or, when term is null, a
// fixed run of length characters at text.
struct piece {
    const tb_term *term;  // a term to print, or null for the text below
    const char *text;
    std::size_t length;
};

// Returns the count that fwrite reports, so a short write adds less to the printer's total.
int write_text(FILE *out, const char *text, std::size_t length) {
    return (int)std::fwrite(text, 1, length, out);
}

// Returns fprintf's count, which is negative on an output error and is added to the total as it
// is.
int write_numeral(FILE *out, const tb_term *t) {
    return std::fprintf(out, "%g", num_to_double(&t->value));
}

// Length of a symbol name up to (not including) its first "(".
std::size_t short_name_length(const char *name) {
    const char *paren = std::strchr(name, '(');
    return paren ? (std::size_t)(paren - name) : std::strlen(name);
}

// The stack is last-in first-out, so the pieces of each term are pushed in reverse order. For
// f(a,b) it writes "f(", pushes ")", b, "," and a, then pops a, ",", b and ")". Returns the sum of
// all write counts.
int print(FILE *out, const signature *sig, const tb_term *root, form how) {
    int written = 0;
    std::vector<piece> stack;
    auto push_text = [&](const char *text, std::size_t length) {
        stack.push_back({nullptr, text, length});
    };
    auto push_term = [&](const tb_term *t) { stack.push_back({t, nullptr, 0}); };

    // Only the root is checked for a relation kind, and only when it is a non-numeral of arity 2.
    // Relations nested below the root print as ordinary symbols.
    if (how == form::atom && !(root->flags & TB_NUMERAL) && root->arity == 2) {
        std::uint32_t kind = sig_flags(sig, root->symbol) & SIG_REL_MASK;
        const char *op = kind == SIG_REL_EQ ? "=" : kind == SIG_REL_LT ? "<"
                         : kind == SIG_REL_LE ? "<=" : nullptr;
        if (op) {
            // The right operand is pushed first so that the left operand is popped and written
            // first.
            push_term(root->args[1]);
            push_text(op, std::strlen(op));
            push_term(root->args[0]);
        } else {
            push_term(root);
        }
    } else {
        push_term(root);
    }
    // The atom form leaves readable false, so relation operands and anything that is not a
    // relation print in the raw form.
    bool readable = how == form::readable;

    while (!stack.empty()) {
        piece p = stack.back();
        stack.pop_back();
        if (!p.term) {
            written += write_text(out, p.text, p.length);
            continue;
        }
        const tb_term *t = p.term;
        if (t->flags & TB_NUMERAL) {
            written += write_numeral(out, t);
            continue;
        }
        const char *name = sig_name(sig, t->symbol);
        std::uint32_t flags = sig_flags(sig, t->symbol);
        // "(" is written at once and ")" is pushed first, so the closing parenthesis is popped
        // last, after both operands and the name.
        if ((flags & SIG_INFIX) && t->arity == 2) {
            // "(" a op b ")", with blanks around the short name when readable.
            written += write_text(out, "(", 1);
            push_text(")", 1);
            push_term(t->args[1]);
            if (readable) {
                push_text(" ", 1);
                push_text(name, short_name_length(name));
                push_text(" ", 1);
            } else {
                push_text(name, std::strlen(name));
            }
            push_term(t->args[0]);
            continue;
        }
        // A short name is used only in the readable form, and only for predefined symbols that are
        // not infix. Every other symbol keeps its full name.
        std::size_t length = readable && (flags & SIG_PREDEFINED) ? short_name_length(name)
                                                                   : std::strlen(name);
        written += write_text(out, name, length);
        // Constants print without "()".
        if (t->arity == 0) continue;
        written += write_text(out, "(", 1);
        push_text(")", 1);
        // The loop counts down from the last argument. A "," is pushed after each argument except
        // the first, so it is popped between that argument and the one before it.
        for (int i = t->arity - 1; i >= 0; --i) {
            push_term(t->args[i]);
            if (i > 0) push_text(",", 1);
        }
    }
    // Called once, after the whole stack has drained.
    msg_flush(out);
    return written;
}

// A DOT string body: quotes and backslashes escaped.
void write_dot_label(FILE *out, const char *text) {
    // Only '"' and '\' get a preceding backslash. Every other byte is copied unchanged.
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') std::fputc('\\', out);
        std::fputc(*c, out);
    }
}

}  // namespace

int tb_print_term(FILE *out, const signature *sig, const tb_term *t) {
    return print(out, sig, t, form::readable);
}

int tb_print_term_raw(FILE *out, const signature *sig, const tb_term *t) {
    return print(out, sig, t, form::raw);
}

int tb_print_atom(FILE *out, const signature *sig, const tb_term *t) {
    return print(out, sig, t, form::atom);
}

// A depth-first walk that uses an explicit stack and a visited mark keyed by term id. A subterm
// shared by several parents becomes one node, but it gets an edge from every argument slot that
// points to it.
void tb_write_dot(FILE *out, const signature *sig, const tb_term *root) {
    std::fputs("digraph term {\n", out);
    ivec *visited = ivec_new(1024, 4096);
    vec *stack = vec_new();
    vec_push(stack, const_cast<tb_term *>(root));
    while (stack->count > 0) {
        const tb_term *n = static_cast<const tb_term *>(vec_pop(stack));
        // A child can be pushed twice before it is first popped, so the mark is checked again
        // here.
        if (ivec_get(visited, n->id)) continue;
        ivec_set(visited, n->id, 1);
        for (int i = 0; i < n->arity; ++i)
            if (!ivec_get(visited, n->args[i]->id)) vec_push(stack, n->args[i]);
        std::fprintf(out, "n%d [label=\"", n->id);
        if (n->flags & TB_NUMERAL) {
            std::fprintf(out, "%g", num_to_double(&n->value));
        } else {
            write_dot_label(out, sig_name(sig, n->symbol));
        }
        std::fputs("\"];\n", out);
        for (int i = 0; i < n->arity; ++i)
            std::fprintf(out, "n%d -> n%d [label=%d];\n", n->id, n->args[i]->id, i);
    }
    vec_free(stack);
    ivec_free(visited);
    std::fputs("}\n", out);
}

void tb_print_nodes(FILE *out, const tb_bank *bank, int rules_only) {
    // Ids run from 1 to count inclusive. Empty slots are skipped.
    for (int id = 1; id <= bank->count; ++id) {
        const tb_term *t = bank->by_id[id];
        if (!t || (rules_only && !t->rule)) continue;
        std::fprintf(out, "# %5ld: ", (long)t->id);
        int n = tb_print_term_raw(out, bank->sig, t);
        // Pads from the raw print's own count. A raw form of 12 characters gets 28 blanks, and a
        // form of 40 or more characters gets none.
        for (; n < 40; ++n) std::fputc(' ', out);
        if (t->rule)
            std::fprintf(out, "rhs is %ld\n", (long)t->rule->id);
        else
            std::fputs("not a rule\n", out);
    }
}
