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

void msg_exit(int code) {
    msg_exit_code = code;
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
    errno = 0;
    bool failed = std::fflush(msg_out) != 0;
    int reason = errno;
    if (!failed && !std::ferror(msg_out)) return;
    // A write that failed before left the stream's error flag; the buffer
    // it could not write is written again here, which gives the reason.
    errno = reason != 0 ? reason : EIO;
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
