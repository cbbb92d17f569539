/*
 * Turns the argument vector into settings in one pass, left to right. Each argument is tried
 * against a chain of exact names, then the numeric "<name>=<n>" forms, then "-version" and
 * "-output_level=". Any other dash argument is rejected, and the first plain argument is taken as
 * the input file. Matches write into the solver_options record, the driver globals or the
 * math-solver globals. Because the pass goes in order, a later argument overrides an earlier one
 * for plain assignments, while ms_flags options accumulate by OR. Every error goes through
 * usage_error, so parsing never returns with a bad argument.
 */
#include "driver/drv_options.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arith/ms_flags.h"
#include "arith/ms_globals.h"
#include "sat/options.h"
#include "util/msg.h"

// Stays null until drv_parse_options points it at standard input or at the opened file.
FILE *drv_input = nullptr;
int print_debug = 0;
int pp_static_learning = 0;
int drv_theory_mixing_only = 1;
// -1 means "not given"; main applies a boost only when the value is >= 0.
int bliwi = -1, ibliwi = -1, tliwi = -1;

static const char BANNER[] = "Veltrix 3 ( Jan 21 2005 15:26:34 gmp cc )\n";

struct usage_line {
    const char *option;
    const char *help;
    const char *help2;  // second line, or null
};

// Drives drv_print_usage only; parsing does not read this table. An entry with a second line
// prints it indented under the first help text.
static const usage_line USAGE[] = {
    {"-NO", "use Nelson-Oppen", nullptr},
    {"-pp_static_learning", "apply some static learning in preprocessor",
     "(OLD, ONLY for comparison purposes)"},
    {"-no_static_learning", "disable static learning", nullptr},
    {"-diff_trans_sl", "enable static learning based on difference transitivity", nullptr},
    {"-remove_all_UIFs", "remove all UIF symbols (default: not set)", nullptr},
    {"-bliwi=n", "increase the initial weights of", "all Boolean literals by 10^n, n<=15"},
    {"-ibliwi=n", "increase the initial weights of",
     "independent Boolean literals by 10^n, n<=15"},
    {"-tliwi=n", "increase the initial weights of", "theory literals by 10^n, n<=15"},
    {"-noep", "disable early pruning (forces -nofr, too)", nullptr},
    {"-nofr", "disable forward reasoning", nullptr},
    {"-one_math_solver", "disable the use of multiple math solvers", nullptr},
    {"-triggering", "enable triggering of theory atoms", nullptr},
    {"-triggering2", "enable triggering2 of theory atoms", nullptr},
    {"-no_restarts", "disable restart", nullptr},
    {"-eq_layering=eq", "give only the EQ theory clusters to EQ solver (default)", nullptr},
    {"-eq_layering=eqind", "give EQ theory clusters and all equalities between",
     "individual vars/constants to EQ solver"},
    {"-eq_layering=relind", "give EQ theory clusters and all relations between",
     "individual vars/constants to EQ solver"},
    {"-eq_layering=full", "give all theory atoms to EQ solver", nullptr},
    {"-cw", "enable Cassowary (linear real) solver", nullptr},
    {"-lp", "enable Lp (linear mixed) solver", nullptr},
    {"-oo", "enable Omega (linear integer) solver", nullptr},
    {"-qp", "enable Qepcad (non-linear) solver (default: -cw,-lp)", nullptr},
    {"-ms_ep_full", "early pruning calls to mathsolver are complete", nullptr},
    {"-ms_ep_off", "early pruning calls to mathsolver are disabled", nullptr},
    {"-ms_all_int", "mathsolver treats all variables as integers", nullptr},
    {"-ms_all_real", "mathsolver treats all variables as reals", nullptr},
    {"-ms_hash", "hash mathsolver results (untested)", nullptr},
    {"-cw_ra", "random access to Cassowary state", nullptr},
    {"-cw_int", "Cassowary handles integer variables", nullptr},
    {"-cw_diseq_int", "Cassowary does handle disequalities over reals",
     "when solving over integers"},
    {"-cw_diseq_ep", "Cassowary handles disequalities in early pruning", nullptr},
    {"-cw_enable_fast_ne", "Enable fast disequalities management", nullptr},
    {"-cw_depth=<n>", "set maximum depth for Cassowary integer handler", nullptr},
    {"-cw_nodes=<n>", "set maximum nodes for Cassowary integer handler", nullptr},
    {"-bool_only", "check consistency only at boolean level (UNSTABLE, for debugging)", nullptr},
    {"-volatile_tcs", "enable deletion of theory conflict clauses", nullptr},
    {"-validate_tcs", "validate theory conflict sets (SLOW, for debugging)", nullptr},
    {"-print_debug", "print some debug files", nullptr},
    {"-output_level=<n>", "Set output level to <n> (an atoi-parsable int)", nullptr},
};

void drv_print_usage(const char *argv0) {
    // The usage line shows only the last path component, so "/opt/bin/quennar" becomes "quennar".
    // A path ending in '/' leaves an empty name, which is replaced below.
    const char *base = std::strrchr(argv0, '/');
    base = base ? base + 1 : argv0;
    if (*base == '\0') base = "quennar";
    std::fprintf(stderr, "%s <options> [<input file>]\n\n", base);
    for (const usage_line &u : USAGE) {
        // "%-20s" pads the option to 20 columns after a 2-space indent. The second line's "%22s"
        // with "" prints 22 spaces, so both help lines start in the same column.
        std::fprintf(stderr, "  %-20s%s\n", u.option, u.help);
        if (u.help2) std::fprintf(stderr, "%22s%s\n", "", u.help2);
    }
}

// Writes the message, then the usage text, and ends the process with status 1.
[[noreturn]] static void usage_error(const char *argv0, const char *message) {
    // The message and usage text are written between msg_begin_fatal and msg_exit, so they come
    // out before the process ends with the usage status.
    msg_begin_fatal();
    std::fputs(message, stderr);
    drv_print_usage(argv0);
    msg_exit(QN_EXIT_USAGE);
}

// The numeric options "<name>=%u": "-bliwi=", "-ibliwi=", "-tliwi=" (0 to
// 15), "-cw_nodes=" and "-cw_depth=" (0 to INT_MAX, as the integer handler
// takes its limits as ints). Matches `a` as sscanf matches "<prefix>%u":
// optional blanks, an optional sign, at least one digit, anything after the
// digits ignored; returns false when `a` does not match. The value is kept
// exact instead of being wrapped into an unsigned int as sscanf would
// (4294967296 is not 0, -1 is not 4294967295): one that is negative or above
// `max` ends the run with "too large value for the option <name>" and the
// usage text.
static bool scan_option_value(const char *argv0, const char *a, const char *prefix, int max, int *value) {
    std::size_t n = std::strlen(prefix);
    // A prefix mismatch returns false so the caller's chain tries the next option; "-ibliwi=3"
    // fails the "-bliwi=" test here because it starts with "-i".
    if (std::strncmp(a, prefix, n) != 0) return false;
    const char *p = a + n;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // With no digit, for example "-bliwi=x", this returns false. The argument then falls through
    // to the unknown-argument error instead of the range error.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (v <= max) v = v * 10 + (*p - '0');  // stops growing once out of range
    // "-0" is accepted as 0 because only a negative non-zero value is rejected; "-bliwi=-2" is
    // rejected with the same "too large" message.
    if ((negative && v != 0) || v > max) {
        // The option's name is the prefix without its "=".
        usage_error(argv0, ("too large value for the option " + std::string(prefix, n - 1) + "\n").c_str());
    }
    *value = static_cast<int>(v);
    return true;
}

void drv_parse_options(int argc, char **argv, solver_options *options) {
    drv_input = stdin;
    bool file_given = false;
    // With an empty argument vector the usage text still gets a program name.
    const char *argv0 = argc > 0 ? argv[0] : "quennar";
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // n is written only by a scan_option_value call that returned true, so it is read only in
        // that branch.
        int n;
        if (std::strcmp(a, "-remove_all_UIFs") == 0) {
            drv_theory_mixing_only = 0;
        } else if (std::strcmp(a, "-cw_enable_fast_ne") == 0) {
            options->ms_flags |= MS_CW_FAST_NE;
        } else if (std::strcmp(a, "-NO") == 0) {
            options->solver_mode = 1;
        } else if (scan_option_value(argv0, a, "-bliwi=", 15, &n)) {
            bliwi = n;
        } else if (scan_option_value(argv0, a, "-ibliwi=", 15, &n)) {
            ibliwi = n;
        } else if (scan_option_value(argv0, a, "-tliwi=", 15, &n)) {
            tliwi = n;
        } else if (std::strcmp(a, "-pp_static_learning") == 0) {
            pp_static_learning = 1;
        } else if (std::strcmp(a, "-no_static_learning") == 0) {
            options->static_learning = 0;
        } else if (std::strcmp(a, "-diff_trans_sl") == 0) {
            options->diff_trans_static_learning = 1;
        } else if (std::strcmp(a, "-noep") == 0) {
            // Turning off early pruning also turns off forward reasoning; "-nofr" alone leaves
            // early pruning on.
            options->early_pruning = 0;
            options->forward_reasoning = 0;
        } else if (std::strcmp(a, "-nofr") == 0) {
            options->forward_reasoning = 0;
        } else if (std::strcmp(a, "-triggering") == 0) {
            options->triggering = 1;
        } else if (std::strcmp(a, "-triggering2") == 0) {
            options->triggering2 = 1;
        } else if (std::strcmp(a, "-no_restarts") == 0) {
            options->restarts = 0;
        } else if (std::strcmp(a, "-one_math_solver") == 0) {
            options->multiple_math_solvers = 0;
        } else if (std::strcmp(a, "-eq_layering=eq") == 0) {
            options->eq_layering = 1;
        } else if (std::strcmp(a, "-eq_layering=eqind") == 0) {
            options->eq_layering = 2;
        } else if (std::strcmp(a, "-eq_layering=relind") == 0) {
            options->eq_layering = 3;
        } else if (std::strcmp(a, "-eq_layering=full") == 0) {
            options->eq_layering = 4;
        } else if (std::strcmp(a, "-bf") == 0) {
            options->ms_flags |= MS_BF;
        } else if (std::strcmp(a, "-cw") == 0) {
            options->ms_flags |= MS_CW;
        } else if (std::strcmp(a, "-lp") == 0) {
            options->ms_flags |= MS_LP;
        } else if (std::strcmp(a, "-oo") == 0) {
            options->ms_flags |= MS_OO;
        } else if (std::strcmp(a, "-qp") == 0) {
            options->ms_flags |= MS_QP;
        } else if (std::strcmp(a, "-ms_ep_full") == 0) {
            options->ms_flags |= MS_EP_FULL;
        } else if (std::strcmp(a, "-ms_ep_off") == 0) {
            options->ms_flags |= MS_EP_OFF;
        } else if (std::strcmp(a, "-ms_all_int") == 0) {
            options->ms_flags |= MS_ALL_INT;
        } else if (std::strcmp(a, "-ms_all_real") == 0) {
            options->ms_flags |= MS_ALL_REAL;
        } else if (std::strcmp(a, "-ms_hash") == 0) {
            options->ms_flags |= MS_HASH;
        } else if (std::strcmp(a, "-cw_ra") == 0) {
            options->ms_flags |= MS_CW_RA;
        } else if (std::strcmp(a, "-cw_int") == 0) {
            options->ms_flags |= MS_CW_INT;
        } else if (std::strcmp(a, "-cw_diseq_int") == 0) {
            // These three options write math-solver globals directly rather than the options
            // record.
            cw_diseq_int = 1;
        } else if (std::strcmp(a, "-cw_diseq_ep") == 0) {
            options->ms_flags |= MS_CW_DISEQ_EP;
        } else if (scan_option_value(argv0, a, "-cw_nodes=", INT_MAX, &n)) {
            // n lies in 0..INT_MAX, so the unsigned limit gets exactly the number given.
            cw_nodes = static_cast<unsigned>(n);
        } else if (scan_option_value(argv0, a, "-cw_depth=", INT_MAX, &n)) {
            cw_depth = static_cast<unsigned>(n);
        } else if (std::strcmp(a, "-volatile_tcs") == 0) {
            options->keep_theory_conflicts = 0;
        } else if (std::strcmp(a, "-validate_tcs") == 0) {
            options->validate_theory_conflicts = 1;
        } else if (std::strcmp(a, "-print_debug") == 0) {
            print_debug = 1;
        } else if (std::strcmp(a, "-bool_only") == 0) {
            options->bool_only = 1;
        } else if (std::strcmp(a, "-version") == 0) {
            std::fputs(BANNER, msg_out);
            // The banner is always printed. The run ends here only when "-version" is the sole
            // argument; otherwise parsing continues and the formula is solved as usual.
            if (argc == 2) {
                msg_finish_output();
                std::fflush(nullptr);
                std::exit(QN_EXIT_OK);
            }
        } else if (std::strncmp(a, "-output_level=", 14) == 0) {
            // strtol stops at the first non-digit, so "-output_level=abc" sets level 0 and
            // "-output_level=3x" sets level 3.
            output_level = (unsigned)std::strtol(a + 14, nullptr, 10);
        } else if (a[0] == '-') {
            // Reached by any unmatched dash argument, including a lone "-" and numeric options
            // whose value has no digits.
            usage_error(argv0, ("unknown command line argument `" + std::string(a) + "'\n").c_str());
        } else if (!file_given) {
            // Only the first plain argument is opened; its handle replaces standard input for the
            // parser.
            drv_input = std::fopen(a, "r");
            if (!drv_input) {
                msg_begin_fatal();
                std::fprintf(stderr, "cannot open `%s' for input\n", a);
                msg_exit(QN_EXIT_USAGE);
            }
            file_given = true;
        } else {
            // A second plain argument is an error even when the first file opened without trouble.
            usage_error(argv0, "too many file arguments\n");
        }
    }
}
