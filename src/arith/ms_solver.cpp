// The math-solver front: literals to rows, variable numbering, backtrack
// points, conflict literals and values.
#include "arith/ms_solver.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "arith/ms_globals.h"
#include "util/msg.h"
#include "util/num.h"

namespace {

// Vec items hold ints cast through intptr_t; these two convert both ways, so heights, literals and
// conflict sets store plain ints with no allocation.
inline int item_int(const vec *v, int i) { return (int)reinterpret_cast<std::intptr_t>(v->items[i]); }
inline void push_int(vec *v, int x) { vec_push(v, reinterpret_cast<void *>(static_cast<std::intptr_t>(x))); }

// The readable form of a term, for messages.
std::string term_text(const tb_bank *bank, const tb_term *t) {
    // If no memory stream can be opened, the text is "?", so an error message can still be built.
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    if (!f) return "?";
    tb_print_term(f, bank->sig, t);
    // Closing the stream flushes it and sets buf and size; the buffer is then copied into the
    // string and freed here.
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
}

// Marked noreturn: callers such as term_polynomial go on after a failed test as if the term were
// valid.
[[noreturn]] void term_error(const tb_bank *bank, const char *what, const tb_term *t) {
    std::string message = std::string(what) + " " + term_text(bank, t);
    ms_configuration_error(message.c_str());
}

// The relation code of literal `lit` over atom `a`; 0 for an atom that is
// none of the six relations.
int literal_relation(const tb_bank *bank, const tb_term *a, int lit) {
    // A negative literal takes the complement relation, e.g. literal -a over atom a <= b gives
    // MS_GT.
    bool pos = lit > 0;
    if (tb_is_eq(bank, a)) return pos ? MS_EQ : MS_NE;
    if (tb_is_ne(bank, a)) return pos ? MS_NE : MS_EQ;
    if (tb_is_le(bank, a)) return pos ? MS_LE : MS_GT;
    if (tb_is_ge(bank, a)) return pos ? MS_GE : MS_LT;
    if (tb_is_lt(bank, a)) return pos ? MS_LT : MS_GE;
    if (tb_is_gt(bank, a)) return pos ? MS_GT : MS_LE;
    return 0;
}

enum TermKind { T_VAR, T_NUMERAL, T_NEG, T_ADD, T_SUB, T_MUL, T_POW, T_OTHER };

TermKind term_kind(const tb_bank *bank, const tb_term *t) {
    // Operators are recognised only with their own arity, so a variable with arguments or a
    // three-argument sum falls through to T_OTHER and is rejected.
    if (tb_is_theory_var(bank, t) && t->arity == 0) return T_VAR;
    if (tb_is_numeral(bank, t)) return T_NUMERAL;
    if (t->arity == 1 && tb_is_neg(bank, t)) return T_NEG;
    if (t->arity == 2) {
        if (tb_is_add(bank, t)) return T_ADD;
        if (tb_is_sub(bank, t)) return T_SUB;
        if (tb_is_mul(bank, t)) return T_MUL;
        if (tb_is_pow(bank, t)) return T_POW;
    }
    return T_OTHER;
}

// The exponent of a power term: its second argument must be a numeral with
// a non-negative integer value in the int range.
int power_exponent(const tb_bank *bank, const tb_term *t) {
    const tb_term *e = t->args[1];
    // The checks are: a numeral, denominator 1, sign not negative, numerator at most INT_MAX. So
    // the int64 value fits an int, and x^(1/2) or x^(-1) ends the run.
    if (!tb_is_numeral(bank, e) || mpz_cmp_ui(mpq_denref(e->value.q), 1) != 0 ||
        mpq_sgn(e->value.q) < 0 || mpz_cmp_si(mpq_numref(e->value.q), INT_MAX) > 0)
        term_error(bank, "Unsupported exponent in", t);
    return (int)num_to_int64(&e->value);
}

// Polynomials of the subterms of one atom, by term id.
class PolyMemo {
public:
    // Frees every polynomial it made, the root's included, which is why the result is copied out
    // before the walk returns.
    ~PolyMemo() {
        for (auto &e : map_) poly_free(e.second);
    }
    Polynomial *find(const tb_term *t) const {
        auto it = map_.find(t->id);
        return it == map_.end() ? nullptr : it->second;
    }
    // Called at most once per term id, because the walk tests find before it makes anything.
    Polynomial *make(const tb_term *t) {
        Polynomial *p = poly_new();
        map_[t->id] = p;
        return p;
    }

private:
    std::unordered_map<int, Polynomial *> map_;
};

// The polynomial of term `root` into `out`. Depth first with an explicit
// stack, argument 0 before argument 1, so variables are numbered in the
// order the walk first meets them; a shared subterm is translated once.
void term_polynomial(MathSolver *ms, tb_term *root, Polynomial *out) {
    tb_bank *bank = ms->bank;
    PolyMemo memo;
    struct Frame {
        tb_term *t;
        bool expanded;
    };
    std::vector<Frame> stack{{root, false}};
    while (!stack.empty()) {
        // This reference can dangle after a push_back reallocates the stack, so each branch that
        // pushes only continues and never reads f again.
        Frame &f = stack.back();
        tb_term *t = f.t;
        // A term already translated is dropped. This covers shared subterms and an argument pushed
        // twice, as in x * x.
        if (memo.find(t)) {
            stack.pop_back();
            continue;
        }
        TermKind kind = term_kind(bank, t);
        if (kind == T_VAR) {
            // Numbering happens here, so x numbers follow the order in which the walk first
            // reaches each variable.
            int k = ms_variable_number(ms, t);
            poly_set_variable(memo.make(t), k);
            stack.pop_back();
            continue;
        }
        if (kind == T_NUMERAL) {
            poly_set_rational(memo.make(t), mpq_class(t->value.q));
            stack.pop_back();
            continue;
        }
        if (kind == T_OTHER) term_error(bank, "Unsupported arithmetic term", t);
        // On the first visit the arguments are pushed and the frame stays; on the second visit
        // they are all in the memo and are combined.
        if (!f.expanded) {
            f.expanded = true;
            if (kind == T_NEG) {
                stack.push_back({t->args[0], false});
            } else if (kind == T_POW) {
                // The exponent is checked before the base is walked, so a bad exponent fails
                // without translating the base.
                power_exponent(bank, t);
                stack.push_back({t->args[0], false});
            } else {
                // The second argument is pushed first so that the first is on top and visited
                // first; in x + y, x gets the lower x number.
                stack.push_back({t->args[1], false});
                stack.push_back({t->args[0], false});
            }
            continue;
        }
        // Each argument frame is popped only after memo.make for its term, so both arguments have
        // polynomials here.
        Polynomial *a = memo.find(t->args[0]);
        Polynomial *p = memo.make(t);
        bool ok = true;
        switch (kind) {
        case T_NEG: poly_negate(p, a); break;
        case T_ADD: poly_add(p, a, memo.find(t->args[1])); break;
        case T_SUB: poly_sub(p, a, memo.find(t->args[1])); break;
        // poly_mul reports failure when the product would be too large; the error comes after the
        // switch.
        case T_MUL: ok = poly_mul(p, a, memo.find(t->args[1])); break;
        case T_POW:
            // A failing power reports the same message as a bad exponent, not "too large".
            if (!poly_pow(p, a, power_exponent(bank, t))) term_error(bank, "Unsupported exponent in", t);
            break;
        default: break;
        }
        if (!ok) term_error(bank, "Polynomial too large in", t);
        stack.pop_back();
    }
    // Copied into out because memo frees all its polynomials when it goes out of scope.
    poly_assign(out, memo.find(root));
}

void trace_literal_stack(MathSolver *ms) {
    // Same threshold as msg_trace level 4, so the loop is skipped entirely when its output would
    // be dropped.
    if (output_level <= 3) return;
    for (int i = 0; i < ms->literals->count; ++i) {
        int lit = item_int(ms->literals, i);
        // Each stacked literal already has a row, so this lookup only reads the cache.
        msg_trace(4, "%i->%i ", lit, ms_literal_constraint(ms, lit));
    }
}

// Pops the last open backtrack point.
void pop_point(MathSolver *ms) {
    msg_trace(4, "\nms:pop_backtrack_point\n");
    if (ms->heights->count == 0)
        msg_internal("arith/ms_solver.cpp", __LINE__, "no backtrack point to pop");
    // h is the layered solver's row count when the point was opened.
    int h = item_int(ms->heights, ms->heights->count - 1);
    --ms->heights->count;
    int top = ms_top_count(ms->solver);
    // A height above the current count would mean rows went missing below the point.
    if (h > top) msg_internal("arith/ms_solver.cpp", __LINE__, "backtrack height %d above the stack %d", h, top);
    ms_top_pop(ms->solver, top - h);
    // The literal list is cut to the same height, keeping one literal per stacked row.
    vec_set_count(ms->literals, h);
}

}  // namespace

MathSolver *ms_create(tb_bank *bank, MsFlags flags) {
    msg_trace(4, "ms:create(%i)\n", flags);
    MathSolver *ms = static_cast<MathSolver *>(pool_xmalloc(sizeof(MathSolver)));
    ms->bank = bank;
    ms->solver = ms_top_create(flags);
    ms->heights = vec_new();
    ms->variable_count = 0;
    // A default of 0 marks an absent entry: no x number yet, no row yet, no literal.
    ms->variable_numbers = ivec_new(1024, 0);
    ms->literal_rows = ivec_new(1024, 0);
    ms->row_literals = ivec_new(1024, 0);
    ms->literals = vec_new();
    // The limits are applied only when at least one is non-zero and the layered solver has a
    // simplex sub-solver.
    if ((cw_nodes != 0 || cw_depth != 0) && ms_top_simplex(ms->solver)) {
        // The values are clamped only for the %i trace; the unsigned values themselves go to the
        // integer handler.
        msg_trace(6, "ms: setting cwint parameters to %i %i.", cw_nodes > (unsigned)INT_MAX ? INT_MAX : (int)cw_nodes,
                  cw_depth > (unsigned)INT_MAX ? INT_MAX : (int)cw_depth);
        ms_top_set_integer_handler(ms->solver, cw_nodes, cw_depth);
    }
    if (cw_diseq_int) ms_top_set_diseq_int(ms->solver);
    return ms;
}

void ms_destroy(MathSolver *ms) {
    if (!ms) return;
    msg_trace(4, "ms:destroy\n");
    ms_top_destroy(ms->solver);
    vec_free(ms->heights);
    vec_free(ms->literals);
    ivec_free(ms->variable_numbers);
    ivec_free(ms->literal_rows);
    ivec_free(ms->row_literals);
    std::free(ms);
}

int ms_variable_number(MathSolver *ms, tb_term *v) {
    int k = (int)ivec_get(ms->variable_numbers, v->symbol);
    // x numbers start at 1 because of the pre-increment, so 0 safely means not numbered.
    if (k != 0) return k;
    k = ++ms->variable_count;
    ivec_set(ms->variable_numbers, v->symbol, k);
    if (output_level >= 4) {
        std::fprintf(msg_out, "Assigning variable ");
        tb_print_term_raw(msg_out, ms->bank->sig, v);
        std::fprintf(msg_out, " to x%i\n", k);
    }
    // Integer marking happens once, when the variable is first numbered.
    if (tb_is_int_var(ms->bank, v)) ms_top_mark_integer(ms->solver, k);
    return k;
}

int ms_literal_constraint(MathSolver *ms, int lit) {
    // The bound keeps 2|lit|+2 from overflowing, and INT_MIN is excluded because negating it
    // overflows. Example: lit 5 gives code 11, lit -5 gives code 12.
    if (lit == 0 || lit == INT_MIN || (lit < 0 ? -lit : lit) > (INT_MAX - 2) / 2)
        msg_internal("arith/ms_solver.cpp", __LINE__, "literal %d out of range", lit);
    int atom = lit < 0 ? -lit : lit;
    int code = 2 * atom + (lit > 0 ? 1 : 2);
    int row = (int)ivec_get(ms->literal_rows, code);
    // A stored 0 counts as no row yet, so the row is made.
    if (row != 0) return row;
    tb_term *a = tb_term_at(ms->bank, atom);
    if (!a || a->arity != 2) msg_internal("arith/ms_solver.cpp", __LINE__, "atom %d is not an arithmetic relation", atom);
    int relation = literal_relation(ms->bank, a, lit);
    if (relation == 0) msg_internal("arith/ms_solver.cpp", __LINE__, "atom %d is not an arithmetic relation", atom);
    Polynomial *lhs = poly_new();
    Polynomial *rhs = poly_new();
    term_polynomial(ms, a->args[0], lhs);
    term_polynomial(ms, a->args[1], rhs);
    // The two polynomials are temporary and are freed right after the row is added.
    row = msx_add(ms->solver->store, lhs, relation, rhs);
    poly_free(lhs);
    poly_free(rhs);
    ivec_set(ms->literal_rows, code, row);
    // This reverse map is what ms_push_conflict_set uses to turn conflict rows back into literals.
    ivec_set(ms->row_literals, row, lit);
    return row;
}

void ms_add_constraint(MathSolver *ms, int lit) {
    int row = ms_literal_constraint(ms, lit);
    // The literal is recorded before the row is pushed; pop_point cuts both stacks to the same
    // height.
    push_int(ms->literals, lit);
    msg_trace(4, "ms:add_constraint(%i->%i)\n", lit, row);
    ms_top_add(ms->solver, row);
}

int ms_push_backtrack_point(MathSolver *ms) {
    msg_trace(4, "ms:push_backtrack_point\n");
    // Records the current row count, and answers the new length of heights, which is the point's
    // number.
    push_int(ms->heights, ms_top_count(ms->solver));
    return ms->heights->count;
}

void ms_pop_backtrack_point(MathSolver *ms) { pop_point(ms); }

void ms_backtrack(MathSolver *ms, int n) {
    msg_trace(4, "ms:backtrack(%i)\n", n);
    if (n < 1 || n > ms->heights->count)
        msg_internal("arith/ms_solver.cpp", __LINE__, "backtrack point %d of %d", n, ms->heights->count);
    // Truncating to n leaves point n on top, and pop_point then closes it. Example: with 3 points
    // open, backtrack(2) cuts rows to point 2's height and leaves 1 open.
    vec_set_count(ms->heights, n);
    pop_point(ms);
}

int ms_is_satisfiable(MathSolver *ms) {
    msg_trace(4, "ms:is_satisfiable(");
    trace_literal_stack(ms);
    msg_trace(4, ")\n");
    return ms_top_is_satisfiable(ms->solver);
}

int ms_is_maybe_satisfiable(MathSolver *ms) {
    msg_trace(4, "ms:is_maybe_satisfiable( ");
    trace_literal_stack(ms);
    msg_trace(4, ")\n");
    return ms_top_is_maybe_satisfiable(ms->solver);
}

int ms_push_conflict_set(MathSolver *ms, vec *conflict) {
    msg_trace(4, "ms:push_conflict_set\n");
    std::vector<int> rows;
    int k = ms_top_conflict_set(ms->solver, rows);
    // Each row is mapped back through row_literals; the answer is the count the layered solver
    // reports.
    for (int r : rows) push_int(conflict, (int)ivec_get(ms->row_literals, r));
    return k;
}

void ms_push_implied_literals(MathSolver *) { msg_trace(4, "ms:push_implied_literals\n"); }

void ms_push_explanation(MathSolver *, int lit) { msg_trace(4, "ms:push_explanation(%i)\n", lit); }

// The model value of an exact rational: its nearest single-precision
// number, or its nearest double where the nearest single-precision number
// is infinite. Rounded once, from the rational itself.
static double model_value(const mpq_t q) {
    // Example: 1/3 gives the float 0.3333333433...; 10^300 overflows a float and so keeps its
    // nearest double.
    float f = qn_mpq_to_float(q);
    if (std::isinf(f)) return qn_mpq_to_double(q);
    return f;
}

// The same for a value known only as a double (an algebraic coordinate of
// the nonlinear sub-solver's witness): `d` rounded to single precision,
// unless that would overflow.
static double model_value(double d) {
    float f = (float)d;
    // An infinite d stays infinite; only a finite d that overflows single precision is kept as a
    // double.
    if (std::isinf(f) && std::isfinite(d)) return d;
    return f;
}

double ms_assigned_value(MathSolver *ms, tb_term *v) {
    msg_trace(4, "ms:assigned_value\n");
    // A numeral needs no solver: its own rational is rounded.
    if (tb_is_numeral(ms->bank, v)) return model_value(v->value.q);
    if (v->arity != 0 || v->symbol <= 0)
        msg_internal("arith/ms_solver.cpp", __LINE__, "value asked of a term that is not a variable");
    // A variable in no row gets an x number here; it has no exact value, so it falls through to
    // the double value.
    int k = ms_variable_number(ms, v);
    mpq_class exact;
    // The exact value is preferred, so rounding happens once from the rational rather than twice
    // through a double.
    if (ms_top_value_exact(ms->solver, k, exact)) return model_value(exact.get_mpq_t());
    return model_value(ms_top_value(ms->solver, k));
}

// Each enable ORs in its own bit, so earlier settings are kept.
void ms_enable_trace(MathSolver *ms) { ms_top_set_verbosity(ms->solver, ms->solver->verbosity | MS_VERB_TRACE); }

void ms_enable_statistics(MathSolver *ms) {
    ms_top_set_verbosity(ms->solver, ms->solver->verbosity | MS_VERB_STATISTICS);
}

void ms_enable_subsolver_trace(MathSolver *ms) {
    ms_top_set_verbosity(ms->solver, ms->solver->verbosity | MS_VERB_SUBSOLVERS);
}

// The layered solver stays owned by the math solver; the caller must not destroy it.
MsTopLevel *ms_top(MathSolver *ms) { return ms->solver; }
