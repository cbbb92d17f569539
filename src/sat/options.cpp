/*
 * Creates an option record filled with defaults and prints a model value according to its kind.
 */
#include "sat/options.h"

#include "terms/term_print.h"
#include "util/msg.h"
#include "util/pool.h"

solver_options *solver_options_new() {
    // The allocator returns a raw block, so each field is assigned here; a new field needs its own
    // line.
    auto *o = static_cast<solver_options *>(pool_xmalloc(sizeof(solver_options)));
    o->solver_mode = 0;
    o->multiple_math_solvers = 1;
    o->early_pruning = 1;
    o->forward_reasoning = 1;
    o->triggering = 0;
    o->triggering2 = 0;
    o->keep_theory_conflicts = 1;
    o->validate_theory_conflicts = 0;
    o->ms_flags = 0;
    o->restarts = 1;
    o->eq_layering = 1;
    o->static_learning = 1;
    o->diff_trans_static_learning = 0;
    o->bool_only = 0;
    return o;
}

void solver_print_value(FILE *out, const ts_value *value) {
    switch (value->kind) {
    case TS_VALUE_NONE:
        std::fputs("?", out);
        break;
    case TS_VALUE_BOOLEAN:
        std::fprintf(out, "%s", value->payload.boolean ? "true" : "false");
        break;
    case TS_VALUE_INTEGER:
        std::fprintf(out, "%lld", static_cast<long long>(value->payload.integer));
        break;
    case TS_VALUE_REAL:
        // In fprintf, "%lf" prints a double exactly as "%f" does.
        std::fprintf(out, "%lf", value->payload.real);
        break;
    case TS_VALUE_TERM:
        // A term value is printed against its own signature.
        tb_print_term(out, value->payload.term.sig, value->payload.term.term);
        break;
    default:
        msg_internal("../../SAT_SOLVER/Solver_C", 309, "Unknown value type %d", value->kind);
    }
}
