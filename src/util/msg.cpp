#include "msg.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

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

// The system's description of the reason msg_finish_output would give now,
// once a write to msg_out has failed; null while none has, and again once it
// was reported. Read by the crash handler, so it is set here, outside any
// signal, and the handler only reads the pointer (strerror's text of a known
// error number stays put).
static const char *volatile g_output_reason = nullptr;

int msg_flush(FILE *stream) {
    errno = 0;
    int r = std::fflush(stream);
    if (stream != msg_out) return r;
    if (r != 0 && g_output_errno == 0) g_output_errno = errno != 0 ? errno : EIO;
    if ((r != 0 || std::ferror(stream)) && !g_output_reported)
        g_output_reason = std::strerror(g_output_errno != 0 ? g_output_errno : EIO);
    return r;
}

// SIGPIPE is blocked between msg_begin_fatal and msg_exit; the mask from
// before is put back by msg_exit.
static bool g_pipe_held = false;
static sigset_t g_mask_before_hold;

void msg_begin_fatal() {
    if (!g_pipe_held) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        g_pipe_held = sigprocmask(SIG_BLOCK, &pipe, &g_mask_before_hold) == 0;
    }
    msg_flush(msg_out);
}

void msg_exit(int code) {
    msg_exit_code = code;
    // A SIGPIPE raised by the flush before the message arrives now, after
    // it, and ends the run as a write to a reader that has gone always does.
    if (g_pipe_held) {
        g_pipe_held = false;
        sigprocmask(SIG_SETMASK, &g_mask_before_hold, nullptr);
    }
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
    msg_begin_fatal();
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
    msg_begin_fatal();
    std::fprintf(msg_err, "%s: %s\n", msg_program, message);
    msg_exit(code);
}

void msg_syserror(const char *message, int code) {
    int saved = errno;
    msg_begin_fatal();
    std::fprintf(msg_err, "%s: %s\n", msg_program, message);
    std::fflush(msg_err);
    errno = saved;
    std::perror(msg_program);
    msg_exit(code);
}

void msg_internal(const char *module, int line, const char *fmt, ...) {
    msg_begin_fatal();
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
    g_output_reason = nullptr;  // reported here: a crash from now on does not repeat it
    msg_syserror("Error writing the output", QN_EXIT_USAGE);
}

// ---- The crash report -------------------------------------------------------

void msg_write_all(int fd, const void *data, std::size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Writes the text on standard error with write(2) alone.
static void crash_write(const char *text) { msg_write_all(STDERR_FILENO, text, std::strlen(text)); }

// Only async-signal-safe calls: write, sigaction, raise. The signal is
// blocked while the handler runs, so the raised one arrives on return, with
// the default action, at the point of the fault.
static void crash_handler(int sig) {
    int saved = errno;
    const char *reason = g_output_reason;
    if (reason != nullptr) {
        crash_write(msg_program);
        crash_write(": Error writing the output\n");
        crash_write(msg_program);
        crash_write(": ");
        crash_write(reason);
        crash_write("\n");
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    errno = saved;
    raise(sig);
}

bool msg_install_crash_report() {
    int taken[2];
    int count = 0;
    for (int sig : {SIGSEGV, SIGBUS}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
            taken[count++] = sig;
    }
    if (count == 0) return false;
    // The handler's own stack: a crash by stack overflow has no room left on
    // the ordinary one. One that is already set is kept. Without one the
    // handler still runs on other crashes.
    int flags = 0;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
        flags = SA_ONSTACK;
    } else {
        std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(SIGSTKSZ), 65536);
        stack_t ss;
        std::memset(&ss, 0, sizeof ss);
        ss.ss_sp = std::malloc(size);
        ss.ss_size = size;
        if (ss.ss_sp != nullptr && sigaltstack(&ss, nullptr) == 0)
            flags = SA_ONSTACK;
        else
            std::free(ss.ss_sp);
    }
    bool installed = false;
    for (int k = 0; k < count; ++k) {
        struct sigaction act;
        std::memset(&act, 0, sizeof act);
        act.sa_handler = crash_handler;
        act.sa_flags = flags;
        sigemptyset(&act.sa_mask);
        if (sigaction(taken[k], &act, nullptr) == 0 && taken[k] == SIGSEGV) installed = true;
    }
    return installed;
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
