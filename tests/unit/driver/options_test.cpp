// The command line: every option sets exactly its own field, flag bit or
// driver setting and nothing else; the range checks of the numeric options.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../support/child.h"
#include "arith/ms_flags.h"
#include "arith/ms_globals.h"
#include "driver/drv_options.h"
#include "sat/options.h"
#include "util/msg.h"

namespace {

// Everything the command line can set, as one comparable record.
struct Settings {
    std::vector<std::int32_t> fields;  // the fourteen fields of solver_options, in order
    int print_debug, pp_static_learning, theory_mixing_only, bliwi, ibliwi, tliwi;
    unsigned output_level, cw_nodes, cw_depth;
    int cw_diseq_int;
    bool input_is_stdin;

    // Compares field by field, so a failing case can print both sides with show.
    bool operator==(const Settings &o) const {
        return fields == o.fields && print_debug == o.print_debug && pp_static_learning == o.pp_static_learning &&
               theory_mixing_only == o.theory_mixing_only && bliwi == o.bliwi && ibliwi == o.ibliwi &&
               tliwi == o.tliwi && output_level == o.output_level && cw_nodes == o.cw_nodes &&
               cw_depth == o.cw_depth && cw_diseq_int == o.cw_diseq_int && input_is_stdin == o.input_is_stdin;
    }
};

// Renders every setting on one line for the failure messages of the option test.
std::string show(const Settings &s) {
    std::string t = "fields";
    for (std::int32_t f : s.fields) t += " " + std::to_string(f);
    t += " print_debug " + std::to_string(s.print_debug) + " pp_static_learning " +
         std::to_string(s.pp_static_learning) + " theory_mixing_only " + std::to_string(s.theory_mixing_only) +
         " bliwi " + std::to_string(s.bliwi) + " ibliwi " + std::to_string(s.ibliwi) + " tliwi " +
         std::to_string(s.tliwi) + " output_level " + std::to_string(s.output_level) + " cw_nodes " +
         std::to_string(s.cw_nodes) + " cw_depth " + std::to_string(s.cw_depth) + " cw_diseq_int " +
         std::to_string(s.cw_diseq_int) + (s.input_is_stdin ? " stdin" : " file");
    return t;
}

// Parses the arguments after the program name from the defaults and reads
// everything back.
Settings parse(std::vector<std::string> args) {
    // The parser writes these globals directly and all tests share one process, so each parse
    // first resets them to the defaults the expectations assume.
    print_debug = 0;
    pp_static_learning = 0;
    drv_theory_mixing_only = 1;
    bliwi = ibliwi = tliwi = -1;
    output_level = 2;
    cw_nodes = cw_depth = 0;
    cw_diseq_int = 0;
    solver_options *o = solver_options_new();
    // This name becomes argv[0], and the usage text expected in the out-of-range test repeats it.
    args.insert(args.begin(), "quennar");
    std::vector<char *> argv;
    // These pointers point into args' strings, which stay alive until parse returns and are
    // writable, as a char * argv needs.
    for (std::string &a : args) argv.push_back(&a[0]);
    drv_parse_options(static_cast<int>(argv.size()), argv.data(), o);
    // Reads the options record as fourteen int32 values, which relies on solver_options being
    // exactly that run of 32-bit fields in the order of the enum below.
    const std::int32_t *f = reinterpret_cast<const std::int32_t *>(o);
    // drv_input compares equal to stdin unless a file name was given.
    Settings s{std::vector<std::int32_t>(f, f + 14), print_debug, pp_static_learning, drv_theory_mixing_only,
               bliwi, ibliwi, tliwi, output_level, cw_nodes, cw_depth, cw_diseq_int, drv_input == stdin};
    std::free(o);
    return s;
}

// Field positions in solver_options.
enum {
    // These are indexes into Settings::fields and must follow the field order of solver_options.
    SOLVER_MODE, MULTIPLE_MATH_SOLVERS, EARLY_PRUNING, FORWARD_REASONING, TRIGGERING, TRIGGERING2,
    KEEP_THEORY_CONFLICTS, VALIDATE_THEORY_CONFLICTS, MS_FLAGS, RESTARTS, EQ_LAYERING, STATIC_LEARNING,
    DIFF_TRANS_STATIC_LEARNING, BOOL_ONLY
};

}  // namespace

TEST(Options, EachOptionSetsExactlyItsOwnSetting) {
    // With no arguments these are the defaults that every case is compared against.
    const Settings defaults = parse({});
    EXPECT_EQ(defaults.fields, (std::vector<std::int32_t>{0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0}));
    // field and flag build the change a case expects: one field set to a value, or one bit ORed
    // into the MS_FLAGS field.
    auto field = [](int k, std::int32_t v) { return [=](Settings &s) { s.fields[(std::size_t)k] = v; }; };
    auto flag = [](int bit) { return [=](Settings &s) { s.fields[MS_FLAGS] |= bit; }; };
    // Each case is one option given alone. Its expected settings are the defaults with the change
    // applied, so an option that also touches any other setting fails the comparison.
    struct Case {
        const char *option;
        std::function<void(Settings &)> change;  // applied to the defaults
    } cases[] = {
        {"-remove_all_UIFs", [](Settings &s) { s.theory_mixing_only = 0; }},
        {"-cw_enable_fast_ne", flag(MS_CW_FAST_NE)},
        {"-NO", field(SOLVER_MODE, 1)},
        {"-bliwi=7", [](Settings &s) { s.bliwi = 7; }},
        {"-ibliwi=15", [](Settings &s) { s.ibliwi = 15; }},
        {"-tliwi=0", [](Settings &s) { s.tliwi = 0; }},
        {"-bliwi=3x", [](Settings &s) { s.bliwi = 3; }},
        {"-pp_static_learning", [](Settings &s) { s.pp_static_learning = 1; }},
        {"-no_static_learning", field(STATIC_LEARNING, 0)},
        {"-diff_trans_sl", field(DIFF_TRANS_STATIC_LEARNING, 1)},
        {"-noep", [](Settings &s) { s.fields[EARLY_PRUNING] = 0; s.fields[FORWARD_REASONING] = 0; }},
        {"-nofr", field(FORWARD_REASONING, 0)},
        {"-triggering", field(TRIGGERING, 1)},
        {"-triggering2", field(TRIGGERING2, 1)},
        {"-no_restarts", field(RESTARTS, 0)},
        {"-one_math_solver", field(MULTIPLE_MATH_SOLVERS, 0)},
        {"-eq_layering=eq", field(EQ_LAYERING, 1)},
        {"-eq_layering=eqind", field(EQ_LAYERING, 2)},
        {"-eq_layering=relind", field(EQ_LAYERING, 3)},
        {"-eq_layering=full", field(EQ_LAYERING, 4)},
        {"-bf", flag(MS_BF)},
        {"-cw", flag(MS_CW)},
        {"-lp", flag(MS_LP)},
        {"-oo", flag(MS_OO)},
        {"-qp", flag(MS_QP)},
        {"-ms_ep_full", flag(MS_EP_FULL)},
        {"-ms_ep_off", flag(MS_EP_OFF)},
        {"-ms_all_int", flag(MS_ALL_INT)},
        {"-ms_all_real", flag(MS_ALL_REAL)},
        {"-ms_hash", flag(MS_HASH)},
        {"-cw_ra", flag(MS_CW_RA)},
        {"-cw_int", flag(MS_CW_INT)},
        {"-cw_diseq_int", [](Settings &s) { s.cw_diseq_int = 1; }},
        {"-cw_diseq_ep", flag(MS_CW_DISEQ_EP)},
        {"-cw_nodes=123", [](Settings &s) { s.cw_nodes = 123; }},
        {"-cw_depth=45", [](Settings &s) { s.cw_depth = 45; }},
        {"-cw_nodes=2147483647", [](Settings &s) { s.cw_nodes = INT_MAX; }},
        {"-cw_depth= +9 and more", [](Settings &s) { s.cw_depth = 9; }},
        {"-cw_nodes=-0", [](Settings &s) { s.cw_nodes = 0; }},
        {"-volatile_tcs", field(KEEP_THEORY_CONFLICTS, 0)},
        {"-validate_tcs", field(VALIDATE_THEORY_CONFLICTS, 1)},
        {"-print_debug", [](Settings &s) { s.print_debug = 1; }},
        {"-bool_only", field(BOOL_ONLY, 1)},
        {"-output_level=5", [](Settings &s) { s.output_level = 5; }},
        {"-output_level=-1", [](Settings &s) { s.output_level = UINT_MAX; }},
        {"-output_level=abc", [](Settings &s) { s.output_level = 0; }},
        {"/dev/null", [](Settings &s) { s.input_is_stdin = false; }},
    };
    // The numeric cases show how values are scanned. Trailing text is ignored (-bliwi=3x gives 3),
    // and leading blanks and a sign are accepted (" +9" gives 9, -0 gives 0). For output_level, -1
    // wraps to UINT_MAX and text without digits gives 0.
    for (const Case &c : cases) {
        Settings want = defaults;
        c.change(want);
        Settings got = parse({c.option});
        EXPECT_TRUE(got == want) << c.option << "\n  got:  " << show(got) << "\n  want: " << show(want);
        // The /dev/null case opens the file as input, so it is closed before the next case runs.
        if (!got.input_is_stdin) std::fclose(drv_input);
    }
    // Options accumulate: the flag bits are ORed, later values win.
    Settings want = defaults;
    // -cw is given twice but sets a single bit, and of the two -eq_layering values the later one,
    // eqind (2), wins.
    want.fields[MS_FLAGS] = MS_CW | MS_QP;
    want.fields[EQ_LAYERING] = 2;
    EXPECT_TRUE(parse({"-cw", "-eq_layering=full", "-qp", "-cw", "-eq_layering=eqind"}) == want);
}

TEST(Options, NumericValuesOutOfRangeEndTheRunWithTheUsage) {
    // Taken with the accepted cases above: -bliwi takes 15 but not 16, and -cw_nodes takes
    // 2147483647 but not 2147483648. -1 is refused by -ibliwi and -cw_depth, although output_level
    // wraps it.
    struct Case {
        const char *option;
        const char *message;
    } cases[] = {
        {"-bliwi=16", "too large value for the option -bliwi\n"},
        {"-ibliwi=-1", "too large value for the option -ibliwi\n"},
        // Not wrapped into range by the scan: 2^32 is not 0, -(2^32 - 1) not 1.
        {"-cw_nodes=4294967296", "too large value for the option -cw_nodes\n"},
        {"-cw_nodes=-4294967295", "too large value for the option -cw_nodes\n"},
        {"-cw_nodes=2147483648", "too large value for the option -cw_nodes\n"},
        {"-cw_depth=4294967296", "too large value for the option -cw_depth\n"},
        {"-cw_depth=-4294967295", "too large value for the option -cw_depth\n"},
        {"-cw_depth=-1", "too large value for the option -cw_depth\n"},
        {"-cw_depth=99999999999999999999999", "too large value for the option -cw_depth\n"},
    };
    for (const Case &c : cases) {
        // A bad value ends the process, so each parse runs in a child whose exit code and standard
        // error are checked.
        ChildResult r = run_in_child([&] { parse({c.option}); });
        EXPECT_EQ(r.exit_code, 1) << c.option;
        // rfind with position 0 returning 0 means the error output begins with the message
        // followed by the usage line.
        EXPECT_EQ(r.err.rfind(std::string(c.message) + "quennar <options> [<input file>]\n", 0), 0u)
            << c.option << ": " << r.err;
    }
    // Without digits the option is not recognised at all.
    ChildResult r = run_in_child([] { parse({"-cw_nodes=x"}); });
    // The whole argument is quoted in the unknown-argument message.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("unknown command line argument `-cw_nodes=x'\n", 0), 0u) << r.err;
}
