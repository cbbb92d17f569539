// Messages, fatal errors, tracing and the CPU-time report.
//
// This is the one channel through which the system reports. A fatal routine
// flushes the output stream (so that a log holding both streams reads in the
// order things happened), prints "<program>: <message>" on the error stream,
// flushes every stream so that what was printed before the failure is kept,
// and ends the process with its code at once: no verdict, no report and no
// destructor runs after the message. All state is process-wide; the program
// is single-threaded.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "exit_codes.h"

#define QN_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

extern FILE *msg_out;             // normal output: verdict, statistics, traces
extern FILE *msg_err;             // errors and warnings
extern const char *msg_program;   // printed before every message
extern int msg_exit_code;         // code of the fatal error being reported
extern unsigned output_level;     // verbosity; compared unsigned, so -1 means "everything"

void msg_set_streams(FILE *out, FILE *err);

// Writes "<program>: " and the formatted message with a newline on msg_err,
// then ends the process with `code`.
[[noreturn]] void msg_error(int code, const char *fmt, ...) QN_PRINTF(2, 3);
[[noreturn]] void msg_verror(int code, const char *fmt, va_list ap) QN_PRINTF(2, 0);

// Writes "<program>: <message>\n" and ends the process with `code`.
[[noreturn]] void msg_fatal(const char *message, int code);

// As msg_fatal, then the system's description of errno (perror style).
[[noreturn]] void msg_syserror(const char *message, int code);

// Internal consistency check failure: "<program>: <module>:<line>: <message>",
// exit status 5. The module path and line are the fixed ones the caller names.
[[noreturn]] void msg_internal(const char *module, int line, const char *fmt, ...) QN_PRINTF(3, 4);

// Begins a fatal message: every path that ends the run with a message calls
// it before its first write to the error stream (the fatal routines below
// do it themselves). Flushes msg_out through msg_flush, so that in a log
// that holds both streams what the run printed comes before the message; a
// failed flush is kept and reported after the message, by msg_exit.
//
// SIGPIPE is held back from here to msg_exit: when the reader of msg_out
// has gone, the run still prints its message, then ends by SIGPIPE as it
// would have without the early flush.
void msg_begin_fatal();

// Ends the process with `code` after flushing every stream; prints nothing
// of its own unless a write to msg_out failed: then, as msg_finish_output,
// "Error writing the output", the reason and exit status 1 instead of
// `code`. For paths that print their own message (command line, parse
// errors) and the end of every fatal routine.
[[noreturn]] void msg_exit(int code);

// Flushes msg_out at the end of a run. When a write to it failed (now or
// earlier), ends the process with "Error writing the output", the system's
// reason and exit status 1: output that did not reach its reader is no
// success, whatever the run ended with. Reports once.
void msg_finish_output();

// fflush(stream); when `stream` is msg_out and the flush fails, keeps the
// system's reason for msg_finish_output. Every flush of msg_out goes
// through here, since a failed flush discards what it could not write.
int msg_flush(FILE *stream);

// Writes all of `n` bytes to the descriptor `fd`, or as much as it takes,
// with write(2) alone (retried when interrupted), so that it may be called
// in a signal handler or in a child between fork and exec.
void msg_write_all(int fd, const void *data, std::size_t n);

// Installs handlers of SIGSEGV and SIGBUS, on a signal stack of their own
// so that they also run when the stack has overflowed. A crash (inside
// lp_solve under a memory limit, say) gives no chance to report a write to
// msg_out that failed before it: the handler writes that report, the same
// two lines as msg_finish_output, with write(2) alone, then ends the
// process by the same signal with its default action, so the exit status
// stays the signal's. When no write failed it prints nothing.
//
// A signal whose action is no longer the default one at start-up (a
// sanitizer's runtime reports crashes through its own handler) is left as
// it is. Returns true when the handler was installed for SIGSEGV.
bool msg_install_crash_report();

void msg_warning(const char *message);
void msg_warningf(const char *fmt, ...) QN_PRINTF(1, 2);

// Prints on msg_out when output_level >= level (unsigned); returns the
// number of characters written, 0 when gated off.
int msg_trace(unsigned level, const char *fmt, ...) QN_PRINTF(2, 3);

// The closing CPU-time report (rule line, user, system and total time).
void msg_print_times(FILE *out);
