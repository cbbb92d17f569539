// Curry flattening of the problem's atoms into the equality solver's bank.
#include "eq/cc_flatten.h"

#include <vector>

#include "util/pool.h"

// The maps keep term pointers as ivec cells. A cell that was never set reads back as null, which
// every caller takes as "no entry".
static tb_term *map_get(ivec *map, int id) { return reinterpret_cast<tb_term *>(ivec_get(map, id)); }

static void map_set(ivec *map, int id, const tb_term *t) {
    ivec_set(map, id, reinterpret_cast<ivec_cell>(t));
}

// Numerals in the Curry bank ordered by value alone.
static int numeral_cmp(const void *a, const void *b) {
    // Only the value is compared, never the numeral's type, so an integer 2 and a real 2.0 find
    // the same splay entry and share one Curry node.
    return num_cmp(&static_cast<const tb_term *>(a)->value, &static_cast<const tb_term *>(b)->value);
}

// Records the translation of `input` as `curry`. A Curry node keeps the
// first input term that translated to it (only numerals of one value share).
static void set_maps(CurryFlattening *f, const tb_term *input, tb_term *curry) {
    // The forward map is always overwritten, but the reverse map keeps its first entry. For
    // example, if integer 3 and then real 3.0 both translate to node c, c still maps back to the
    // integer.
    map_set(f->to_curry, input->id, curry);
    if (!map_get(f->to_input, curry->id)) map_set(f->to_input, curry->id, input);
}

// The Curry constant of input symbol `symbol`, made with the given term
// flags when it is new.
static tb_term *curry_constant(CurryFlattening *f, int symbol, std::uint32_t flags) {
    // Each input symbol gets one Curry constant, cached by symbol number. A symbol used as an atom
    // and as a head of applications therefore yields the same node.
    tb_term *known = map_get(f->constants, symbol);
    if (known) return known;
    signature *in = f->input->sig;
    // The Curry symbol is declared with arity 0, because in Curry form every input symbol is a
    // constant that "@" applies. Its name and signature flags are copied from the input signature.
    int c = sig_declare(f->curry->sig, sig_name(in, symbol), 0, sig_flags(in, symbol), 0);
    tb_term *t = tb_intern(f->curry, tb_make_term(c, 0, flags));
    map_set(f->constants, symbol, t);
    return t;
}

// Translates a numeral or a term without arguments and records it.
static tb_term *translate_leaf(CurryFlattening *f, const tb_term *t) {
    tb_term *c;
    if (t->flags & TB_NUMERAL) {
        // A numeral is looked up by value first. Only the first numeral of a value is copied into
        // the Curry bank, and that copy fixes the node's type.
        splay_node *n = splay_find(&f->numerals, t, numeral_cmp);
        if (n) {
            c = static_cast<tb_term *>(n->item);
        } else {
            c = tb_intern(f->curry, tb_copy_tree(t));
            splay_insert(&f->numerals, c, numeral_cmp);
        }
    } else {
        // TB_INTERNED and TB_MARK are removed from the input flags, so the new constant carries
        // only the other flags when tb_intern adds it to the Curry bank.
        c = curry_constant(f, t->symbol, t->flags & ~(TB_INTERNED | TB_MARK));
    }
    set_maps(f, t, c);
    return c;
}

// Translates an input term and all its untranslated subterms, depth first
// with an explicit stack. Nodes are interned in the order of the recursive
// definition: the head constant, then for each argument its translation
// followed by the application node, whose rule is appended at once.
static tb_term *translate(CurryFlattening *f, const tb_term *root) {
    // A term without arguments needs no partial applications, so it skips the stack.
    if (root->arity == 0) return translate_leaf(f, root);
    struct frame {
        const tb_term *input;
        tb_term *x;   // the Curry term built so far
        int next;     // next argument to apply
    };
    // Each frame is an input term still being applied. fr.x grows by one "@" per argument, and
    // next counts the arguments already applied.
    std::vector<frame> stack;
    stack.push_back({root, nullptr, 0});
    tb_term *done = nullptr;  // the Curry term of the frame just finished
    for (;;) {
        frame &fr = stack.back();
        // The head constant is made with flags 0, and only on the frame's first visit.
        if (!fr.x) fr.x = curry_constant(f, fr.input->symbol, 0);
        // This step resumes a parent after a child frame. For f(g(a), b): frame g builds x=@(g,a),
        // pops, and sets done. Frame f then makes @(f,@(g,a)), and later @(@(f,@(g,a)),b).
        if (done) {
            // `done` is the translation of argument `next`, just finished.
            tb_term *app = tb_make_term(f->app_symbol, 2, 0, fr.x, done);
            fr.x = tb_intern(f->curry, app);
            vec_push(f->rules, cc_term_equation(fr.x));
            fr.next++;
            done = nullptr;
        }
        bool descended = false;
        while (fr.next < fr.input->arity) {
            const tb_term *arg = fr.input->args[fr.next];
            // A shared subterm that is already translated is reused rather than rebuilt, so each
            // input term is translated at most once.
            tb_term *y = map_get(f->to_curry, arg->id);
            if (!y) {
                if (arg->arity == 0) {
                    y = translate_leaf(f, arg);
                } else {
                    // fr.next stays unchanged, so this argument is applied when the child returns
                    // through done. fr is not used after push_back: the loop reads stack.back()
                    // again.
                    stack.push_back({arg, nullptr, 0});
                    descended = true;
                    break;
                }
            }
            tb_term *app = tb_make_term(f->app_symbol, 2, 0, fr.x, y);
            fr.x = tb_intern(f->curry, app);
            vec_push(f->rules, cc_term_equation(fr.x));
            fr.next++;
        }
        if (descended) continue;
        tb_term *result = fr.x;
        // Only the finished application maps back to the input term. The partial applications in
        // between get no to_input entry.
        set_maps(f, fr.input, result);
        stack.pop_back();
        if (stack.empty()) return result;
        done = result;
    }
}

CurryFlattening *cc_flatten_create(tb_bank *input) {
    CurryFlattening *f = static_cast<CurryFlattening *>(pool_alloc(sizeof(CurryFlattening)));
    f->input = input;
    signature *sig = sig_new();
    // "@" is the first symbol declared in the fresh Curry signature.
    f->app_symbol = sig_declare(sig, "@", 2, SIG_FUNCTION, 0);
    f->curry = tb_bank_new(sig);
    // Both maps are indexed by term id, starting at 1, hence the size count + 1.
    f->to_curry = ivec_new(input->count + 1, 0);
    f->to_input = ivec_new(input->count + 1, 0);
    f->rules = vec_new();
    f->numerals = nullptr;
    f->constants = ivec_new(input->sig->count + 1, 0);
    // Atoms are taken in table order. Empty slots are skipped, and so are atoms already translated
    // as subterms of earlier ones.
    for (int i = 1; i < input->table->size; ++i) {
        tb_term *t = tb_term_at(input, i);
        if (!t || map_get(f->to_curry, t->id)) continue;
        translate(f, t);
    }
    return f;
}

void cc_flatten_destroy(CurryFlattening *f) {
    // The signature is read first, because f->curry cannot be read after the bank is freed.
    signature *sig = f->curry->sig;
    // The numeral terms are interned in the Curry bank freed next, so only the tree nodes go here.
    splay_free_all(f->numerals, splay_noop);
    tb_bank_free(f->curry);
    sig_free(sig);
    ivec_free(f->to_curry);
    ivec_free(f->to_input);
    ivec_free(f->constants);
    // Each rule is a pooled record owned by the flattening and is freed one by one.
    for (int i = 0; i < f->rules->count; ++i) cc_equation_free(static_cast<CcEquation *>(f->rules->items[i]));
    vec_free(f->rules);
    pool_free(f, sizeof(CurryFlattening));
}

tb_term *cc_curry_term(CurryFlattening *f, const tb_term *input) { return map_get(f->to_curry, input->id); }

tb_term *cc_original_term(CurryFlattening *f, const tb_term *curry) { return map_get(f->to_input, curry->id); }

// The index is a Curry node number. Head constants and partial applications give null.
tb_term *cc_node_input(CurryFlattening *f, int node) { return map_get(f->to_input, node); }

CcPair cc_pair_new(int a, int b) { return CcPair{a, b}; }

CcPair cc_term_pair(const tb_term *curry) {
    // Node ids start at 1, so a second field of 0 can only mean a constant.
    if (curry->arity == 0) return CcPair{curry->id, 0};
    return CcPair{curry->args[0]->id, curry->args[1]->id};
}

CcEquation *cc_equation_new(CcPair lhs, CcPair rhs) {
    CcEquation *e = static_cast<CcEquation *>(pool_alloc(sizeof(CcEquation)));
    e->lhs = lhs;
    e->rhs = rhs;
    e->reason1 = 0;
    e->reason2 = 0;
    e->lit_source = 0;
    e->disequality = 0;
    return e;
}

CcEquation *cc_term_equation(const tb_term *curry) {
    // For node 7 = @(3,5), the rule reads {3,5} = {7,0}.
    return cc_equation_new(cc_term_pair(curry), CcPair{curry->id, 0});
}

CcEquation *cc_constant_equation(int a, int b) { return cc_equation_new(CcPair{a, 0}, CcPair{b, 0}); }

void cc_add_reason(CcEquation *e, int index) {
    // The first index fills reason1. Every later one goes to reason2, so a third call replaces the
    // second reason.
    if (e->reason1 == 0)
        e->reason1 = index;
    else
        e->reason2 = index;
}

void cc_equation_free(CcEquation *e) { pool_free(e, sizeof(CcEquation)); }

static void print_pair(FILE *out, CcPair p) {
    if (p.b != 0)
        std::fprintf(out, "@(%2ld,%2ld)", (long)p.a, (long)p.b);
    else
        std::fprintf(out, "%2ld", (long)p.a);
}

void cc_equation_print(FILE *out, const CcEquation *e) {
    print_pair(out, e->lhs);
    std::fputs(e->disequality ? "!=" : "==", out);
    print_pair(out, e->rhs);
    std::fprintf(out, "/* <= (%3ld, %3ld) LitSource = %3d */", (long)e->reason1, (long)e->reason2,
                 e->lit_source);
}

static void pad_to(FILE *out, int written, int column) {
    // Writes nothing when the printed text already reached the column.
    for (; written < column; ++written) std::fputc(' ', out);
}

static const char *const DUMP_RULE = "# ----------------------------------\n";

// One line of the first dump section, without its newline.
static void print_input_line(FILE *out, CurryFlattening *f, const tb_term *t) {
    // tb_print_term_raw returns the characters written, which pad_to uses to line the arrows up at
    // column 40.
    pad_to(out, tb_print_term_raw(out, f->input->sig, t), 40);
    tb_term *c = map_get(f->to_curry, t->id);
    if (c) {
        std::fputs(" <= ", out);
        tb_print_term_raw(out, f->curry->sig, c);
    } else {
        std::fputs(" <no equivalent>", out);
    }
}

void cc_flatten_dump(FILE *out, CurryFlattening *f) {
    std::fputs("# Normal terms and Curry equivalents\n", out);
    std::fputs(DUMP_RULE, out);
    // Ids run from 1 to count. Missing ids are skipped.
    for (int id = 1; id <= f->input->count; ++id) {
        tb_term *t = tb_term_by_id(f->input, id);
        if (!t) continue;
        print_input_line(out, f, t);
        std::fputc('\n', out);
    }
    std::fputs("# Curry terms and originals\n", out);
    std::fputs(DUMP_RULE, out);
    for (int id = 1; id <= f->curry->count; ++id) {
        tb_term *c = tb_term_by_id(f->curry, id);
        if (!c) continue;
        std::fprintf(out, "%4ld: ", (long)id);
        pad_to(out, tb_print_term_raw(out, f->curry->sig, c), 40);
        tb_term *t = map_get(f->to_input, id);
        if (t) {
            std::fputs(" <= ", out);
            tb_print_term_raw(out, f->input->sig, t);
        } else {
            std::fputs(" <no equivalent>", out);
        }
        std::fputc('\n', out);
    }
    std::fputs("# Flattening rules\n", out);
    std::fputs(DUMP_RULE, out);
    for (int i = 0; i < f->rules->count; ++i) {
        cc_equation_print(out, static_cast<CcEquation *>(f->rules->items[i]));
        std::fputc('\n', out);
    }
}

void cc_print_node_term(FILE *out, CurryFlattening *f, long node) {
    // The node is range-checked before the map lookup. Out-of-range nodes and nodes without an
    // input term print only the number.
    tb_term *t = node > 0 && node <= f->curry->count ? map_get(f->to_input, (int)node) : nullptr;
    if (!t) {
        std::fprintf(out, "%ld\n", node);
        return;
    }
    print_input_line(out, f, t);
    std::fprintf(out, " === %ld\n", node);
}
