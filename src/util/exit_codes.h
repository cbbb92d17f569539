// Exit statuses of quennar, in one place. Every fatal path ends the process
// with one of these; a normal run ends with 0 whatever the verdict.
#pragma once

enum qn_exit_code {
    QN_EXIT_OK = 0,
    QN_EXIT_USAGE = 1,     // command-line errors and "Out of Memory"
    QN_EXIT_INPUT = 2,     // type, declaration and syntax errors of the input, illegal theory mixing
    QN_EXIT_UNKNOWN = 3,   // no verdict: a theory solver could not decide within its limits
    QN_EXIT_INTERNAL = 5,  // internal consistency checks
    QN_EXIT_TYPE_CODE = 8, // an invalid type code; an invalid backtrack point
    QN_EXIT_ABORT = 255    // exit(-1): parse errors, math-solver configuration errors
};
