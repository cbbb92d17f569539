// Running the quantifier-elimination program (qepcad) on one script.
//
// The program is started by absolute path without a shell, with a fixed
// environment (PATH=/usr/bin:/bin and qe=/usr/lib/qepcad, the folder where it
// finds its help text and helpers; the caller's environment is never passed
// on), every signal at its default action and none blocked, the script on
// its standard input through a pipe, and its standard output and error read
// back through one pipe with a size cap and a time bound. The program never
// outlives this process: it is killed when this process dies, however it
// dies, and SIGINT or SIGTERM to this process end the program first. A
// program that runs out of memory cells is run once more with a larger cell
// budget. Every other failure (missing program, crash, non-zero exit status,
// time or size exceeded, an answer that cannot be read) ends the run with a
// message and exit status 1.
#pragma once

#include <cstddef>
#include <gmpxx.h>
#include <optional>
#include <string>
#include <vector>

// What one run of the program decided about a closed existential formula.
struct QeAnswer {
    bool truth = false;
    // The coordinates x1, x2, ... of the first witness cell when the answer
    // is true and the program showed one, each the nearest double; empty
    // otherwise. A coordinate the cell does not show reads 0.
    std::vector<double> witness;
    // The same coordinates exactly, where the program printed them as an
    // integer or a fraction; empty entries for the algebraic ones, which it
    // shows only as decimal approximations.
    std::vector<std::optional<mpq_class>> exact_witness;
};

enum QeParseStatus {
    QE_PARSE_OK,
    QE_PARSE_OUT_OF_CELLS,   // the program gave up for lack of memory cells
    QE_PARSE_UNREADABLE      // no TRUE/FALSE answer or a witness that cannot be read
};

// Reads the answer and the first witness cell from the program's output.
QeParseStatus qe_parse_output(const std::string &output, QeAnswer *answer);

// Runs the program on `script` and returns its answer; ends the run on any
// failure (see above). The script must end the program's session itself.
QeAnswer qe_run_script(const std::string &script);

// Process-wide settings of the run. The program path must be absolute; the
// default is /usr/bin/qepcad. The time limit bounds each run of the program
// (default 600 seconds). The output cap bounds the bytes read from one run
// (default 64 MiB). The cell budgets are the +N values of the first run and
// of the retry (defaults 2000000 and 50000000).
void qe_set_program(const char *absolute_path);
const char *qe_program();
void qe_set_time_limit(double seconds);
void qe_set_output_cap(std::size_t bytes);
void qe_set_cell_budgets(long first, long retry);

// Number of program runs started so far in this process (tests use it to see
// that a check ran or did not run the program).
long qe_run_count();

// Replaces the close_range call with which the watcher closes the
// descriptors it inherited (null puts the system's back). Tests make it fail,
// as it does on kernels without it, to reach the descriptor-by-descriptor
// closing.
void qe_replace_close_range(int (*call)(unsigned first, unsigned last, int flags));
