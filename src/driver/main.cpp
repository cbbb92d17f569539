// quennar: reads one formula, preprocesses it, translates it into clauses,
// decides it and prints the verdict, the statistics and the assignment.
//
// Every failure ends the process inside the failing step through the fatal
// routines (message, flushed streams, exit code); nothing after it prints.
#include <cstdio>
#include <cstdlib>

#include "driver/assignment.h"
#include "driver/drv_options.h"
#include "frontend/input_reader.h"
#include "preprocess/passes.h"
#include "sat/front.h"
#include "terms/signature.h"
#include "terms/term_bank.h"
#include "terms/term_print.h"
#include "util/msg.h"

namespace {

// The text is flushed at once so that it appears before a long pass starts.
void progress(const char *text) {
    std::fputs(text, msg_out);
    msg_flush(msg_out);
}

void size_line(const char *what, tb_term *formula) {
    if (output_level > 1) {
        // The size is printed only above output level 1, whatever the caller's pass.
        std::fprintf(msg_out, "%s: %lu\n", what, pp_formula_size(drv_bank, formula));
        msg_flush(msg_out);
    }
}

// Writes the formula as a Graphviz graph into `name` in the current folder.
// A file that cannot be written is reported and the run goes on.
void dump(const char *name, tb_term *formula) {
    // Debug graphs are written only with "-print_debug"; otherwise every dump call returns here.
    if (!print_debug) return;
    FILE *f = std::fopen(name, "w");
    if (!f) {
        msg_warningf("cannot write the debug file %s", name);
        return;
    }
    tb_write_dot(f, drv_signature, formula);
    // A close failure is reported as well, because buffered writes can fail only when the file is
    // closed.
    if (std::fclose(f) != 0) msg_warningf("cannot write the debug file %s", name);
}

// One preprocessing pass with its progress lines, size line and dump.
template <typename Pass>
tb_term *run_pass(tb_term *formula, const char *start, const char *size_text, const char *dump_name,
                  Pass pass) {
    // The start and "done" lines appear only above output level 3. The size line and dump follow
    // their own conditions.
    if (output_level > 3) progress(start);
    formula = pass(formula);
    if (output_level > 3) progress("done\n");
    size_line(size_text, formula);
    dump(dump_name, formula);
    return formula;
}

void print_original_variables() {
    std::fputs("Original variables are: ", msg_out);
    for (int i = 0; i < drv_variables->count; ++i) {
        tb_term *v = static_cast<tb_term *>(drv_variables->items[i]);
        // The separator goes before every variable except the first, so the list ends without a
        // trailing comma.
        if (i > 0) std::fputs(", \n", msg_out);
        std::fprintf(msg_out, "%s:", sig_name(drv_signature, v->symbol));
        sig_print_type(msg_out, sig_term_type(drv_signature, v));
    }
    std::fputs("\n", msg_out);
    msg_flush(msg_out);
}

}  // namespace

int main(int argc, char **argv) {
    // Streams are set before option parsing, since "-version" and the fatal routines write through
    // them.
    msg_set_streams(stdout, stderr);
    msg_program = "quennar";
    msg_install_crash_report();

    solver_options *options = solver_options_new();
    drv_parse_options(argc, argv, options);

    solver_handle *solver = solver_create(options);
    // The bank and signature globals must be set before parsing, because the error hook and every
    // pass below use drv_bank and drv_signature.
    drv_bank = solver_term_bank(solver);
    drv_signature = drv_bank->sig;

    drv_variables = vec_new();
    drv_formula = nullptr;
    // The parse-position hook is active only while parsing, so later term errors do not report a
    // parser position.
    tb_set_error_hook(drv_bank, pb_print_position);
    pb_restart(drv_input);
    pb_parse();
    tb_set_error_hook(drv_bank, nullptr);
    // The parser leaves its result in drv_formula, which is why drv_formula was cleared before
    // parsing.
    tb_term *formula = drv_formula;

    if (output_level > 3) print_original_variables();
    dump("debug_original.dot", formula);
    size_line("Formula size", formula);

    // The passes run in a fixed order: if-then-else removal, word expansion and predicate removal.
    // Then comes purification or function removal, and finally optional static learning. Each pass
    // takes the previous pass's output.
    formula = run_pass(formula, "Removing non-Boolean if-then-elses...\n",
                       "Formula size after removing non-Boolean if-then-elses", "debug_iteless.dot",
                       [](tb_term *f) { return pp_eliminate_ites(drv_bank, f); });
    formula = run_pass(formula, "Expanding words to Booleans...\n",
                       "Formula size after expanding words to Booleans", "debug_wordless.dot",
                       [](tb_term *f) { return pp_expand_words(drv_bank, f); });
    formula = run_pass(formula, "Removing uninterpreted predicate symbols...\n",
                       "Formula size after removing uninterpreted predicate symbols",
                       "debug_UIPless.dot",
                       [](tb_term *f) { return pp_remove_uips(drv_bank, f); });
    // solver_mode 1 is set only by "-NO".
    if (options->solver_mode == 1) {
        formula = run_pass(formula, "Purifying formula...\n", "Formula size after purification",
                           "debug_purified.dot",
                           [](tb_term *f) {
                               // Functions over the bits of words go to neither solver.
                               return pp_purify(drv_bank, pp_remove_uifs_over_bits(drv_bank, f));
                           });
    } else {
        // The size text names the removal actually done, which "-remove_all_UIFs" widens from
        // theory-mixing symbols to all function symbols.
        const char *text = drv_theory_mixing_only
                               ? "Formula size after removing theory-mixing uninterpreted function symbols"
                               : "Formula size after removing uninterpreted function symbols";
        formula = run_pass(formula, "Removing uninterpreted function symbols...\n", text,
                           "debug_UIFless.dot", [](tb_term *f) {
                               return pp_remove_uifs(drv_bank, f, drv_theory_mixing_only);
                           });
    }
    // Runs only with "-pp_static_learning".
    if (pp_static_learning) {
        formula = run_pass(formula, "Static learning...\n", "Formula size after static learning",
                           "debug_static_learnt.dot",
                           [](tb_term *f) { return pp_static_learn(drv_bank, f); });
    }

    if (output_level > 1) progress("Translating formula to CNF and giving it to the solver...\n");
    pp_cnf_to_solver(solver, formula);
    if (output_level > 1) {
        progress("done\n");
        std::fprintf(msg_out, "The CNF in solver has %d atoms and %d clauses\n",
                     solver_num_atoms(solver), solver_num_clauses(solver));
        msg_flush(msg_out);
    }

    if (output_level > 5) {
        sig_dump(drv_signature, msg_out);
        tb_dump_table(msg_out, drv_bank);
        solver_print_cnf(solver, msg_out);
    }
    // Each boost runs only when its option was given, since an unset option stays at -1.
    if (bliwi >= 0) solver_boost_boolean_literals(solver, bliwi);
    if (ibliwi >= 0) solver_boost_independent_literals(solver, ibliwi);
    if (tliwi >= 0) solver_boost_theory_literals(solver, tliwi);
    if (output_level > 7) solver_print_activities(solver, msg_out);

    int result = solver_solve(solver, 0, nullptr);
    // 0 is unsatisfiable and 1 is satisfiable. Any other result ends the run inside msg_error with
    // the unknown status, so the lines below print only 0 or 1.
    if (result != 0 && result != 1) {
        // A theory solver gave up (a search limit) on assignments that decide
        // the problem: a verdict is printed only when it is established.
        msg_error(QN_EXIT_UNKNOWN, "%s",
                  "No verdict: the theory solvers could not decide the problem within their limits");
    }
    std::fprintf(msg_out, "Result = %d\n", result);
    // Any non-zero result reaching here is 1, so "SAT" matches a satisfiable verdict.
    std::fprintf(msg_out, "TSTP Exit Status: %s\n", result ? "SAT" : "UNS");

    // Statistics and the assignment are skipped under "-bool_only" and at output level 1 or below.
    if (!options->bool_only && output_level > 1) {
        std::fputs("Solver statistics:\n", msg_out);
        solver_print_statistics(solver, msg_out, "  ");
        if (result) {
            std::fputs("Assignment:\n", msg_out);
            for (int i = 0; i < drv_variables->count; ++i) {
                tb_term *v = static_cast<tb_term *>(drv_variables->items[i]);
                // Entries are separated by newlines. The last one gets its newline after the loop,
                // and only when there was at least one variable.
                if (i > 0) std::fputs("\n", msg_out);
                std::fprintf(msg_out, "%s = ", sig_name(drv_signature, v->symbol));
                drv_print_value(msg_out, solver, v);
            }
            if (drv_variables->count > 0) std::fputs("\n", msg_out);
        }
    }
    // The options record is released with free, after its last read just above.
    std::free(options);
    if (output_level != 0) msg_print_times(msg_out);
    solver_destroy(solver);
    vec_free(drv_variables);
    // All output is finished and every stream flushed before main returns status 0.
    msg_finish_output();
    std::fflush(nullptr);
    return 0;
}
