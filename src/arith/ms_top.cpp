// The layered math solver: creation from the flags, the row stack with the
// routing of rows to the sub-solvers, the complete and early checks, conflict
// sets, values, statistics and traces.
#include "arith/ms_top.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "arith/bf_solver.h"
#include "arith/lp_wrapper.h"
#include "arith/nl_solver.h"
#include "arith/omega_wrapper.h"
#include "simplex/cw_solver.h"
#include "util/msg.h"

namespace {

// How much of the stacked rows a "consistent" answer of a sub-solver covers.
enum Coverage {
    COVER_NONE = -1,   // no sub-solver answered "consistent"
    COVER_PART = 0,    // a part of the rows
    COVER_RELAXED = 1, // every row, but over the reals where integers are asked for
    COVER_FULL = 2     // every row with its integrality: the answer is established
};

bool tracing(const MsTopLevel *top) { return (top->verbosity & MS_VERB_TRACE) != 0; }

int stack_size(const MsTopLevel *top) { return (int)top->stack.size(); }

// Routing of a row; rows never change, so a pop recomputes where a row went.
bool goes_to_bf(const MsTopLevel *top, int row) { return top->bf && msx_is_bf(top->store, row); }
bool goes_to_oo(const MsTopLevel *top, int row) {
    return top->oo && msx_is_linear(top->store, row) && msx_is_integer(top->store, row);
}
bool goes_to_oo_exact(const MsTopLevel *top, int row) {
    return top->oo_exact && msx_is_linear(top->store, row) && msx_is_integer(top->store, row);
}

// The simplex that holds every linear row (the enabled one or the last
// resort), and the integer sets that hold every all-integer linear row.
CwSolver *simplex_of(const MsTopLevel *top) { return top->cw ? top->cw : top->cw_exact; }
int simplex_decider(const MsTopLevel *top) { return top->cw ? (int)MS_CW : (int)MS_CW_EXACT; }
OmegaWrapper *integer_sets_of(const MsTopLevel *top) { return top->oo ? top->oo : top->oo_exact; }
int integer_sets_decider(const MsTopLevel *top) { return top->oo ? (int)MS_OO : (int)MS_OO_EXACT; }

// Whether the row has an integer variable with a non-zero coefficient. A
// linear row has none exactly when it is of kind MSX_REAL; other rows are
// scanned once. Integer marks are set before a row over the variable is
// added, and the all-integer and all-real switches are fixed at creation.
bool row_has_integer_variable(MsTopLevel *top, int row) {
    if ((int)top->has_integer_variable.size() <= row) top->has_integer_variable.resize((std::size_t)row + 1, -1);
    signed char &known = top->has_integer_variable[(std::size_t)row];
    if (known < 0) {
        bool found = false;
        if (msx_is_linear(top->store, row)) {
            found = !msx_is_real(top->store, row);
        } else {
            for (const Monomial &m : msx_polynomial(top->store, row)->monomials()) {
                for (const MonoPower &f : m.powers)
                    if (msx_is_integer_variable(top->store, f.var)) found = true;
                if (found) break;
            }
        }
        known = found ? 1 : 0;
    }
    return known != 0;
}

void print_stack_rows(const MsTopLevel *top) {
    for (int r : top->stack) std::fprintf(msg_out, "c%i ", r);
}

void print_solution_text(MsTopLevel *top) {
    int n = msx_variable_count(top->store);
    for (int i = 1; i <= n; ++i) std::fprintf(msg_out, "x%i=%.3lf ", i, ms_top_value(top, i));
}

// The sub-solvers' answers during one complete check: the deciders and the
// best coverage of a "consistent" answer so far.
struct Consultation {
    MsTopLevel *top;
    int best = COVER_NONE;

    // A "consistent" answer of `decider` covering `coverage` of the rows. The
    // values come from the answer that covers most, the later one on a tie.
    void consistent(int decider, int coverage) {
        if (coverage >= best) {
            best = coverage;
            top->sat_decider = decider;
        }
    }
};

int bf_coverage(const MsTopLevel *top) {
    if (top->bf_count != stack_size(top)) return COVER_PART;
    return top->mixed_count == 0 ? COVER_FULL : COVER_RELAXED;
}

// The simplex sub-solver itself tells whether its integer handler decides
// the integrality of the stacked rows.
int cw_coverage(const MsTopLevel *top, CwSolver *cw) {
    if (top->nonlinear_count > 0) return COVER_PART;
    return top->intvar_count == 0 || cw_handles_integers(cw) ? COVER_FULL : COVER_RELAXED;
}

int oo_coverage(const MsTopLevel *top) {
    return top->integer_count == stack_size(top) ? COVER_FULL : COVER_PART;
}

int lp_coverage(const MsTopLevel *top) { return top->nonlinear_count == 0 ? COVER_FULL : COVER_PART; }

int qp_coverage(const MsTopLevel *top) { return top->intvar_count == 0 ? COVER_FULL : COVER_RELAXED; }

// The exact last resorts, when no answer so far holds for every row. The
// simplex over the stacked linear rows refutes them over the reals or, on
// rows without integer variables, establishes them. Over the integers the
// integer sets decide the all-integer rows; when no row mixes integer and
// real variables the other rows are over real variables only, so a point of
// the simplex for them and an integer point of the integer sets together
// satisfy the stack. `relaxed` and `integers` are the answers the two gave
// earlier in this check (-1: not asked); `lp_refuted` is set when linear
// programming found the linear rows infeasible, which these confirm or not.
int exact_fallbacks(MsTopLevel *top, Consultation &c, int &relaxed, int &integers, bool lp_refuted) {
    const int n = stack_size(top);
    CwSolver *simplex = simplex_of(top);
    if (relaxed < 0 && simplex && top->nonlinear_count < n) {
        relaxed = cw_is_satisfiable(simplex);
        if (relaxed == 0) {
            top->unsat_decider = simplex_decider(top);
            return 0;
        }
        if (relaxed == 1) c.consistent(simplex_decider(top), cw_coverage(top, simplex));
    }
    if (c.best == COVER_FULL || top->intvar_count == 0) return 1;
    bool splits = top->nonlinear_count == 0 && top->mixed_count == 0;
    OmegaWrapper *sets = integer_sets_of(top);
    if (!sets || !(splits || lp_refuted)) return 1;
    if (integers < 0) integers = oow_is_satisfiable(sets);
    if (integers == 0) {
        top->unsat_decider = integer_sets_decider(top);
        return 0;
    }
    if (!splits) return 1;
    if (top->integer_count == n) {
        c.consistent(integer_sets_decider(top), COVER_FULL);
    } else if (relaxed == 1) {
        top->split_real = simplex_decider(top);
        c.consistent(MS_SPLIT, COVER_FULL);
    }
    return 1;
}

// The consultation of a non-empty stack. The integer-set sub-solver runs
// after the simplex unless the simplex over the reals only decided, or its
// integer handler answered; it also runs when no answer so far holds for
// every row and it could establish one. Linear programming runs only while
// no answer holds for every row (with the simplex enabled, after the exact
// last resorts), and its "infeasible" is advice: the exact last resorts
// confirm it or the check stays undecided. The nonlinear
// sub-solver runs when non-linear rows are stacked, and when it is the one
// left that could establish an answer.
int consult(MsTopLevel *top) {
    Consultation c{top};
    const int n = stack_size(top);
    const MsFlags flags = top->flags;
    int last = 1;        // the latest answer
    int relaxed = -1;    // the simplex's answer, -1 when not asked
    int integers = -1;   // the integer sets' answer, -1 when not asked
    bool lp_refuted = false;

    if (top->bf) {
        int a = bf_is_satisfiable(top->bf);
        if (a == 0) {
            top->unsat_decider = MS_BF;
            return 0;
        }
        c.consistent(MS_BF, bf_coverage(top));
    }
    if (top->bf_count != n && !top->cw && !top->lp && !top->oo && !top->qp)
        ms_configuration_error("Satisfiable result from bf and cw/lp/oo/qp disabled.");

    if (top->cw && top->bf_count != n) {
        int a = cw_is_satisfiable(top->cw);
        if (a == 0) {
            top->unsat_decider = MS_CW;
            return 0;
        }
        if (a == 1) c.consistent(MS_CW, cw_coverage(top, top->cw));
        last = a;
        relaxed = a;
    }

    auto after_simplex = [&]() {
        return !((flags & MS_CW) && (flags & MS_ALL_REAL)) && (last == 2 || !(flags & MS_CW_INT));
    };

    if (top->oo && (after_simplex() || (c.best < COVER_FULL && top->integer_count == n))) {
        int a = oow_is_satisfiable(top->oo);
        if (a == 0) {
            top->unsat_decider = MS_OO;
            return 0;
        }
        c.consistent(MS_OO, oo_coverage(top));
        last = a;
        integers = a;
    }

    // With the simplex enabled the exact sub-solvers go first, and linear
    // programming is consulted only for what they leave open (a row mixing
    // integer and real variables). Otherwise it is the configured
    // sub-solver and goes first, with the exact ones behind it.
    if (top->cw && c.best < COVER_FULL && exact_fallbacks(top, c, relaxed, integers, false) == 0) return 0;
    if (top->lp && c.best < COVER_FULL) {
        int a = lpw_is_satisfiable(top->lp);
        // An undecided answer gives no point to read values from.
        if (a == 1) c.consistent(MS_LP, lp_coverage(top));
        lp_refuted = a == 0;
    }

    if (c.best < COVER_FULL && exact_fallbacks(top, c, relaxed, integers, lp_refuted) == 0) return 0;

    if (top->nonlinear_count > 0 && !top->qp) ms_configuration_error("Non-linear solver not enabled");
    if (top->qp && (top->nonlinear_count > 0 || (c.best < COVER_FULL && top->intvar_count == 0))) {
        int a = qpw_is_satisfiable(top->qp);
        if (a == 0) {
            top->unsat_decider = MS_QP;
            return 0;
        }
        c.consistent(MS_QP, qp_coverage(top));
    }
    return c.best == COVER_FULL ? 1 : 2;
}

// The complete check without its counter (an early check under MS_EP_FULL
// counts as an early check only).
int complete_check(MsTopLevel *top) {
    if (tracing(top)) std::fprintf(msg_out, "MS: # sat?\n");
    top->sat_decider = MS_NONE;
    top->unsat_decider = MS_NONE;
    int r;
    if (top->stack.empty()) {
        top->sat_decider = MS_EMPTY;
        r = 1;
    } else {
        r = consult(top);
    }
    if (tracing(top)) {
        if (r != 0) {
            std::fprintf(msg_out, "MS: sat; # Stack (%i): ", stack_size(top));
            print_stack_rows(top);
            std::fprintf(msg_out, "; Solution: ");
            print_solution_text(top);
            std::fprintf(msg_out, "\n");
        } else {
            std::vector<int> conflict;
            int k = ms_top_conflict_set(top, conflict);
            std::fprintf(msg_out, "MS: unsat; # Stack (%i): ", stack_size(top));
            print_stack_rows(top);
            std::fprintf(msg_out, "; Conflict set (%i): ", k);
            for (int i = 0; i < k; ++i) std::fprintf(msg_out, "c%i ", conflict[(std::size_t)i]);
            std::fprintf(msg_out, "\n");
        }
    }
    return r;
}

// A fresh stamp for the scratch marks (all marks are cleared when the
// counter wraps).
unsigned next_stamp(MsTopLevel *top) {
    if (++top->seen_stamp == 0) {
        std::fill(top->seen.begin(), top->seen.end(), 0u);
        top->seen_stamp = 1;
    }
    return top->seen_stamp;
}

// The conflict of a refutation by the integer sets, which hold exactly the
// stacked all-integer linear rows and name no smaller set. Rows that share no
// variable, directly or through other rows, are independent problems: the
// rows fall into groups by shared variables, and when there is more than one
// group, the first that is infeasible on its own is the conflict.
void integer_conflict(MsTopLevel *top, std::vector<int> &found) {
    const ConstraintStorage *store = top->store;
    std::vector<int> rows;
    for (int r : top->stack)
        if (msx_is_linear(store, r) && msx_is_integer(store, r)) rows.push_back(r);
    // Union-find over the variables; a row without variables is a group of
    // its own.
    std::vector<int> parent((std::size_t)msx_variable_count(store) + 1);
    for (std::size_t v = 0; v < parent.size(); ++v) parent[v] = (int)v;
    auto root = [&](int v) {
        while (parent[(std::size_t)v] != v) {
            parent[(std::size_t)v] = parent[(std::size_t)parent[(std::size_t)v]];
            v = parent[(std::size_t)v];
        }
        return v;
    };
    for (int r : rows) {
        const std::vector<MsxCoefficient> &cs = store->rows[(std::size_t)r].coefficients;
        for (std::size_t k = 1; k < cs.size(); ++k) {
            int a = root(cs[0].var), b = root(cs[k].var);
            if (a != b) parent[(std::size_t)std::max(a, b)] = std::min(a, b);
        }
    }
    // Groups in the order of their first row on the stack.
    std::vector<int> group_of_root(parent.size(), -1);
    std::vector<std::vector<int>> groups;
    for (int r : rows) {
        const std::vector<MsxCoefficient> &cs = store->rows[(std::size_t)r].coefficients;
        int g;
        if (cs.empty()) {
            g = (int)groups.size();
            groups.emplace_back();
        } else {
            int &slot = group_of_root[(std::size_t)root(cs[0].var)];
            if (slot < 0) {
                slot = (int)groups.size();
                groups.emplace_back();
            }
            g = slot;
        }
        groups[(std::size_t)g].push_back(r);
    }
    if (groups.size() > 1) {
        for (const std::vector<int> &g : groups) {
            OmegaWrapper *w = oow_create(top->store);
            for (int r : g) oow_push(w, r);
            bool infeasible = oow_is_satisfiable(w) == 0;
            oow_destroy(w);
            if (infeasible) {
                found = g;
                return;
            }
        }
    }
    found = rows;
}

void record_stacked_rows(MsTopLevel *top) {
    msx_bitset_init(&top->stacked_rows);
    for (int r : top->stack) msx_bitset_set(&top->stacked_rows, r);
}

}  // namespace

void ms_configuration_error(const char *message) {
    msg_begin_fatal();
    std::fprintf(msg_err, "mathsolver error: %s\n", message);
    msg_exit(QN_EXIT_ABORT);
}

MsTopLevel *ms_top_create(MsFlags flags) {
    MsTopLevel *top = new MsTopLevel;
    top->store = msx_create();
    if (!(flags & MS_SUBSOLVERS)) flags |= MS_CW | MS_LP;
    top->flags = flags;
    if ((flags & MS_ALL_INT) && (flags & MS_ALL_REAL))
        ms_configuration_error("Cannot enable both -all_int and -all_real");
    if (flags & MS_ALL_INT) msx_set_all_int(top->store);
    if (flags & MS_ALL_REAL) msx_set_all_real(top->store);

    if (flags & MS_BF) top->bf = bf_create(top->store);
    if (flags & MS_LP) top->lp = lpw_create(top->store);
    if (flags & MS_CW)
        top->cw = cw_create(top->store);
    else
        top->cw_exact = cw_create(top->store);
    if (flags & MS_OO)
        top->oo = oow_create(top->store);
    else
        top->oo_exact = oow_create(top->store);
    if (flags & MS_QP) top->qp = qpw_create(top->store);

    if (top->cw) cw_set_fast_ne(top->cw, (flags & MS_CW_FAST_NE) ? 1 : 0);
    if (flags & MS_HASH) ms_top_set_hash(top, MS_HASH_BUCKETS);
    if (flags & MS_CW_RA) {
        if (!top->cw) ms_configuration_error("Option -cw_ra needs Cassowary");
        cw_set_random_access(top->cw, 1);
    }
    if (flags & MS_CW_INT) {
        if (!top->cw) ms_configuration_error("Option -cw_int needs Cassowary");
        cw_set_integer_handler(top->cw, 1, 0, 0);
    }
    return top;
}

void ms_top_destroy(MsTopLevel *top) {
    if (!top) return;
    if (top->verbosity & MS_VERB_STATISTICS) {
        ms_top_statistics(top);
        if (top->bf) bf_statistics(top->bf);
        if (top->cw) cw_print_statistics(top->cw);
        if (top->lp) lpw_statistics(top->lp);
        if (top->oo) oow_statistics(top->oo);
    }
    bf_destroy(top->bf);
    cw_destroy(top->cw);
    cw_destroy(top->cw_exact);
    lpw_destroy(top->lp);
    oow_destroy(top->oo);
    oow_destroy(top->oo_exact);
    if (top->qp) qpw_destroy(top->qp);
    msx_cache_destroy(top->cache);
    msx_destroy(top->store);
    delete top;
}

void ms_top_add(MsTopLevel *top, int row) {
    if (row < 1 || row > msx_row_count(top->store))
        msg_internal("arith/ms_top.cpp", __LINE__, "row c%d is not in the store", row);
    ConstraintStorage *store = top->store;
    ++top->pushed;
    if (tracing(top)) {
        std::fprintf(msg_out, "MS: ");
        msx_print_constraint(store, row);
        std::fprintf(msg_out, "; # c%i\n", row);
    }
    if (top->flags & MS_HASH) msx_bitset_set(&top->stacked_rows, row);
    if (goes_to_bf(top, row)) {
        bf_push(top->bf, row);
        ++top->bf_count;
    }
    if (msx_is_linear(store, row)) {
        if (msx_relation(store, row) != MS_NE) ++top->linear_count;
        if (top->cw) cw_push(top->cw, row);
        if (top->cw_exact) cw_push(top->cw_exact, row);
        if (top->lp) lpw_push(top->lp, row);
        if (goes_to_oo(top, row)) oow_push(top->oo, row);
        if (goes_to_oo_exact(top, row)) oow_push(top->oo_exact, row);
        if (!top->lp && !msx_is_integer(store, row) && !msx_is_real(store, row))
            ms_configuration_error("Nothing available to handle mixed integer/real linear constraints");
    } else {
        ++top->nonlinear_count;
    }
    if (top->qp) qpw_push(top->qp, row);

    if (msx_is_integer(store, row)) ++top->integer_count;
    if (msx_is_mixed(store, row)) ++top->mixed_count;
    if (row_has_integer_variable(top, row)) ++top->intvar_count;
    if ((int)top->on_stack.size() <= row) top->on_stack.resize((std::size_t)row + 1, 0);
    ++top->on_stack[(std::size_t)row];
    top->stack.push_back(row);
}

void ms_top_pop(MsTopLevel *top, int n) {
    if (n < 0 || n > stack_size(top))
        msg_internal("arith/ms_top.cpp", __LINE__, "popping %d rows from a stack of %d", n, stack_size(top));
    ConstraintStorage *store = top->store;
    top->popped += n;
    if (tracing(top)) {
        std::fprintf(msg_out, "MS: pop %i; # ", n);
        for (int i = 0; i < n; ++i) std::fprintf(msg_out, "c%i ", top->stack[top->stack.size() - 1 - (std::size_t)i]);
        std::fprintf(msg_out, "\n");
    }
    for (int i = 0; i < n; ++i) {
        int row = top->stack.back();
        if (top->flags & MS_HASH) msx_bitset_clear(&top->stacked_rows, row);
        if (goes_to_bf(top, row)) {
            bf_pop(top->bf);
            --top->bf_count;
        }
        if (msx_is_linear(store, row)) {
            if (msx_relation(store, row) != MS_NE) --top->linear_count;
            if (top->cw) cw_pop(top->cw);
            if (top->cw_exact) cw_pop(top->cw_exact);
            if (top->lp) lpw_pop(top->lp);
            if (goes_to_oo(top, row)) oow_pop(top->oo);
            if (goes_to_oo_exact(top, row)) oow_pop(top->oo_exact);
        } else {
            --top->nonlinear_count;
        }
        if (top->qp) qpw_pop(top->qp);
        if (msx_is_integer(store, row)) --top->integer_count;
        if (msx_is_mixed(store, row)) --top->mixed_count;
        if (row_has_integer_variable(top, row)) --top->intvar_count;
        --top->on_stack[(std::size_t)row];
        top->stack.pop_back();
    }
}

int ms_top_count(const MsTopLevel *top) { return stack_size(top); }

const std::vector<int> &ms_top_stack(const MsTopLevel *top) { return top->stack; }

int ms_top_is_satisfiable(MsTopLevel *top) {
    ++top->complete_checks;
    return complete_check(top);
}

int ms_top_is_maybe_satisfiable(MsTopLevel *top) {
    ++top->early_checks;
    if (tracing(top)) {
        std::fprintf(msg_out, "MS: # maybe sat; Stack (%i): ", stack_size(top));
        print_stack_rows(top);
        std::fprintf(msg_out, "\n");
    }
    if (top->flags & MS_EP_OFF) return 1;
    if (top->flags & MS_EP_FULL) return complete_check(top);
    if ((top->flags & MS_HASH) && msx_cache_lookup(top->cache, &top->stacked_rows)) return 1;
    if (top->bf) {
        if (bf_is_satisfiable(top->bf) == 0) {
            top->unsat_decider = MS_BF;
            return 0;
        }
        if (top->bf_count == top->linear_count) return 1;
    }
    if (top->cw) {
        long k = top->early_checks;
        cw_set_check_number(top->cw, k > INT_MAX ? INT_MAX : (int)k);
        if (cw_is_maybe_satisfiable(top->cw) == 0) {
            top->unsat_decider = MS_CW;
            return 0;
        }
    } else if (top->lp) {
        // Linear programming's "infeasible" counts only when the simplex kept
        // as the last resort confirms it over the reals.
        if (lpw_is_satisfiable(top->lp) == 0 && cw_is_maybe_satisfiable(top->cw_exact) == 0) {
            top->unsat_decider = MS_CW_EXACT;
            return 0;
        }
    }
    if (top->cw || top->lp) top->sat_decider = MS_NONE;
    if (top->flags & MS_HASH) msx_cache_insert(top->cache, &top->stacked_rows, 1);
    return 1;
}

int ms_top_conflict_set(MsTopLevel *top, std::vector<int> &rows) {
    std::vector<int> found;
    if (top->unsat_decider == MS_BF) {
        bf_conflict_set(top->bf, found);
    } else if (top->unsat_decider == MS_CW || top->unsat_decider == MS_CW_EXACT) {
        found.assign(top->stack.size() + 1, 0);
        cw_conflict_set(top->unsat_decider == MS_CW ? top->cw : top->cw_exact, found.data(), (int)found.size());
    } else if (top->unsat_decider == MS_OO || top->unsat_decider == MS_OO_EXACT) {
        integer_conflict(top, found);
    }
    // Each row once, in the order given; a row that is not stacked (which no
    // sub-solver should report) makes the whole stack the conflict.
    rows.clear();
    if (top->seen.size() < top->on_stack.size()) top->seen.resize(top->on_stack.size(), 0);
    unsigned stamp = next_stamp(top);
    bool valid = true;
    for (int r : found) {
        if (r == 0) break;
        if (r < 0 || r >= (int)top->on_stack.size() || top->on_stack[(std::size_t)r] == 0) {
            valid = false;
            break;
        }
        if (top->seen[(std::size_t)r] == stamp) continue;
        top->seen[(std::size_t)r] = stamp;
        rows.push_back(r);
    }
    if (!valid || rows.empty()) {
        rows.clear();
        stamp = next_stamp(top);
        for (int r : top->stack) {
            if (top->seen[(std::size_t)r] == stamp) continue;
            top->seen[(std::size_t)r] = stamp;
            rows.push_back(r);
        }
    }
    return (int)rows.size();
}

void ms_top_conflict_set(MsTopLevel *top, int *rows) {
    std::vector<int> v;
    int k = ms_top_conflict_set(top, v);
    for (int i = 0; i < k; ++i) rows[i] = v[(std::size_t)i];
    rows[k] = 0;
}

double ms_top_value(MsTopLevel *top, int i) {
    if (i < 1) return 0.0;
    switch (top->sat_decider) {
    case MS_BF: return bf_value(top->bf, i);
    case MS_CW: return cw_value(top->cw, i);
    case MS_LP: return lpw_value(top->lp, i);
    case MS_QP: return qpw_value(top->qp, i);
    case MS_OO: return oow_value(top->oo, i);
    case MS_OO_EXACT: return oow_value(top->oo_exact, i);
    case MS_CW_EXACT: return cw_value(top->cw_exact, i);
    case MS_SPLIT:
        if (msx_is_integer_variable(top->store, i)) return oow_value(integer_sets_of(top), i);
        return top->split_real == MS_CW ? cw_value(top->cw, i) : cw_value(top->cw_exact, i);
    case MS_EMPTY: return 1.0;
    default: return 0.0;
    }
}

bool ms_top_value_exact(MsTopLevel *top, int i, mpq_class &out) {
    out = 0;
    if (i < 1) return true;
    int decider = top->sat_decider;
    if (decider == MS_SPLIT) decider = msx_is_integer_variable(top->store, i) ? integer_sets_decider(top) : top->split_real;
    switch (decider) {
    case MS_BF: bf_value_exact(top->bf, i, out); return true;
    case MS_CW: cw_value_exact(top->cw, i, out); return true;
    case MS_CW_EXACT: cw_value_exact(top->cw_exact, i, out); return true;
    case MS_LP: lpw_value_exact(top->lp, i, out); return true;
    case MS_OO: oow_value_exact(top->oo, i, out); return true;
    case MS_OO_EXACT: oow_value_exact(top->oo_exact, i, out); return true;
    case MS_QP: return qpw_value_exact(top->qp, i, out);
    case MS_EMPTY: out = 1; return true;
    default: return false;
    }
}

void ms_top_set_hash(MsTopLevel *top, int n) {
    msx_cache_destroy(top->cache);
    top->cache = nullptr;
    if (n > 0) {
        top->flags |= MS_HASH;
        top->cache = msx_cache_create(n);
        record_stacked_rows(top);
    } else {
        top->flags &= ~MS_HASH;
    }
}

void ms_top_set_verbosity(MsTopLevel *top, int bits) {
    top->verbosity = bits;
    int level = (bits & MS_VERB_SUBSOLVERS) ? 1 : 0;
    if (top->bf) bf_set_verbosity(top->bf, level);
    if (top->lp) lpw_set_verbosity(top->lp, level);
    if (top->cw) cw_set_verbosity(top->cw, level);
    if (top->qp) qpw_set_verbosity(top->qp, level);
}

void ms_top_mark_integer(MsTopLevel *top, int n) {
    msx_mark_integer(top->store, n);
    if (tracing(top)) std::fprintf(msg_out, "MS: integer x%i;\n", n);
}

void ms_top_set_integer_handler(MsTopLevel *top, unsigned nodes, unsigned depth) {
    if (!top->cw) return;
    int n = nodes > (unsigned)INT_MAX ? INT_MAX : (int)nodes;
    int d = depth > (unsigned)INT_MAX ? INT_MAX : (int)depth;
    cw_set_integer_handler(top->cw, 1, n, d);
}

void ms_top_set_diseq_int(MsTopLevel *top) {
    if (top->cw) cw_set_diseq_int(top->cw, 1);
}

CwSolver *ms_top_simplex(MsTopLevel *top) { return top->cw; }

void ms_top_statistics(MsTopLevel *top) {
    std::fprintf(msg_out, "MS: # BEGIN MATH SOLVER TOP LEVEL STATISTICS\n");
    std::fprintf(msg_out, "MS: # Solvers enabled:");
    if (top->flags & MS_BF) std::fprintf(msg_out, " BF");
    if (top->flags & MS_CW) std::fprintf(msg_out, " CW");
    if (top->flags & MS_LP) std::fprintf(msg_out, " LP");
    if (top->flags & MS_OO) std::fprintf(msg_out, " OO");
    if (top->flags & MS_QP) std::fprintf(msg_out, " QP");
    std::fprintf(msg_out, "\n");
    std::fprintf(msg_out, "MS: # Pushed constraints: %li\n", top->pushed);
    std::fprintf(msg_out, "MS: # Popped constraints: %li\n", top->popped);
    std::fprintf(msg_out, "MS: # Calls to is_satisfiable: %li\n", top->complete_checks);
    std::fprintf(msg_out, "MS: # Calls to is_maybe_satisfiable: %li\n", top->early_checks);
    if (top->flags & MS_HASH) msx_cache_statistics(top->cache);
    msx_statistics(top->store);
    std::fprintf(msg_out, "MS: # END MATH SOLVER TOP LEVEL STATISTICS\n");
}

void ms_top_status(MsTopLevel *top) {
    msx_status(top->store);
    std::fprintf(msg_out, "MS: # BEGIN MATH SOLVER TOP LEVEL STATUS\n");
    std::fprintf(msg_out, "MS: # Stack:\n");
    for (int r : top->stack) {
        std::fprintf(msg_out, "MS: # c%i: ", r);
        msx_print_constraint(top->store, r);
        std::fprintf(msg_out, "\n");
    }
    std::fprintf(msg_out, "MS: # END MATH SOLVER TOP LEVEL STATUS\n");
    if (top->cw) cw_print_status(top->cw);
    if (top->lp) lpw_status(top->lp);
}

void ms_top_print_solution(MsTopLevel *top) { print_solution_text(top); }
