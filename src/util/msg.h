// Messages, fatal errors, tracing and the CPU-time report.
//
// This is the one channel through which the system reports. A fatal routine
// prints "<program>: <message>" on the error stream, flushes every stream so
// that what was printed before the failure is kept, and ends the process
// with its code at once: no verdict, no report and no destructor runs after
// the message. All state is process-wide; the program is single-threaded.
#pragma once

#include <cstdarg>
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

void msg_warning(const char *message);
void msg_warningf(const char *fmt, ...) QN_PRINTF(1, 2);

// Prints on msg_out when output_level >= level (unsigned); returns the
// number of characters written, 0 when gated off.
int msg_trace(unsigned level, const char *fmt, ...) QN_PRINTF(2, 3);

// The closing CPU-time report (rule line, user, system and total time).
void msg_print_times(FILE *out);
