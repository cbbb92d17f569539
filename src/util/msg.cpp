#include "msg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/resource.h>

FILE *msg_out = stdout;
FILE *msg_err = stderr;
const char *msg_program = "Unknown program";
int msg_exit_code = 0;
unsigned output_level = 2;

void msg_set_streams(FILE *out, FILE *err) {
    msg_out = out;
    msg_err = err;
}

// The reason of the first failed flush of msg_out, kept because glibc drops
// the buffer it could not write: a later flush then succeeds on an empty
// buffer and no longer gives the reason. 0 while no flush failed.
static int g_output_errno = 0;
// Set once a failed write has been reported, so that the exit it leads to
// does not report it again.
static bool g_output_reported = false;

int msg_flush(FILE *stream) {
    errno = 0;
    int r = std::fflush(stream);
    if (r != 0 && stream == msg_out && g_output_errno == 0) g_output_errno = errno != 0 ? errno : EIO;
    return r;
}

void msg_exit(int code) {
    msg_exit_code = code;
    // Whatever ends the run, what it printed before must have reached its
    // reader: a lost write ends the run as a failed write (status 1), after
    // the run's own message. This comes first, since std::cout's flush
    // flushes stdout too and would drop the reason.
    msg_finish_output();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

void msg_verror(int code, const char *fmt, va_list ap) {
    std::fprintf(msg_err, "%s: ", msg_program);
    std::vfprintf(msg_err, fmt, ap);
    std::fputc('\n', msg_err);
    msg_exit(code);
}

void msg_error(int code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    msg_verror(code, fmt, ap);
}

void msg_fatal(const char *message, int code) {
    std::fprintf(msg_err, "%s: %s\n", msg_program, message);
    msg_exit(code);
}

void msg_syserror(const char *message, int code) {
    int saved = errno;
    std::fprintf(msg_err, "%s: %s\n", msg_program, message);
    std::fflush(msg_err);
    errno = saved;
    std::perror(msg_program);
    msg_exit(code);
}

void msg_internal(const char *module, int line, const char *fmt, ...) {
    std::fprintf(msg_err, "%s: %s:%d: ", msg_program, module, line);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(msg_err, fmt, ap);
    va_end(ap);
    std::fputc('\n', msg_err);
    msg_exit(QN_EXIT_INTERNAL);
}

void msg_finish_output() {
    if (g_output_reported) return;
    bool failed = msg_flush(msg_out) != 0;
    if (!failed && !std::ferror(msg_out)) return;
    // A write that failed before left the stream's error flag. The reason
    // is that of the first failed flush; where only a print that filled
    // the buffer failed, it is the failure of the buffer written here.
    errno = g_output_errno != 0 ? g_output_errno : EIO;
    g_output_reported = true;
    msg_syserror("Error writing the output", QN_EXIT_USAGE);
}

void msg_warning(const char *message) {
    std::fprintf(msg_err, "%s: Warning: %s\n", msg_program, message);
}

void msg_warningf(const char *fmt, ...) {
    std::fprintf(msg_err, "%s: Warning: ", msg_program);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(msg_err, fmt, ap);
    va_end(ap);
    std::fputc('\n', msg_err);
}

int msg_trace(unsigned level, const char *fmt, ...) {
    if (output_level < level) return 0;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vfprintf(msg_out, fmt, ap);
    va_end(ap);
    return n;
}

void msg_print_times(FILE *out) {
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0)
        msg_syserror("Unable to get resource usage information", QN_EXIT_INTERNAL);
    std::fputs("\n# -------------------------------------------------\n", out);
    std::fprintf(out, "# User time   : %.3f s\n",
                 (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000.0);
    std::fprintf(out, "# System time : %.3f s\n",
                 (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1000000.0);
    long usec = (long)ru.ru_utime.tv_usec + (long)ru.ru_stime.tv_usec;
    long sec = (long)ru.ru_utime.tv_sec + (long)ru.ru_stime.tv_sec;
    std::fprintf(out, "# Total time  : %.3f s\n", (double)usec / 1000000.0 + (double)sec);
}
