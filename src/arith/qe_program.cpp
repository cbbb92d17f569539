// Running the quantifier-elimination program and reading its answer.
#include "qe_program.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <gmp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/msg.h"
#include "util/num.h"

namespace {

// A failure of the platform program ends the run as a failure inside the
// kit itself would: with exit status 1.
const int kFailureExit = 1;

std::string g_program = "/usr/bin/qepcad";
double g_time_limit = 600.0;
std::size_t g_output_cap = std::size_t(64) << 20;
long g_first_cells = 2000000;
long g_retry_cells = 50000000;
long g_runs = 0;

// ---- reading the output -------------------------------------------------

std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

std::string trim(const std::string &s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool starts_with(const std::string &s, const char *prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool all_digits(const std::string &s, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// An exact integer or fraction such as "-17/16".
bool parse_exact(const std::string &s, mpq_class *value) {
    std::size_t b = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t slash = s.find('/');
    if (slash == std::string::npos) {
        if (!all_digits(s, b, s.size())) return false;
    } else if (!all_digits(s, b, slash) || !all_digits(s, slash + 1, s.size())) {
        return false;
    }
    mpq_class q;
    if (mpq_set_str(q.get_mpq_t(), s.c_str(), 10) != 0 || mpz_sgn(mpq_denref(q.get_mpq_t())) == 0) return false;
    q.canonicalize();
    *value = q;
    return true;
}

// A decimal approximation such as "-1.41421356237309504880+" (the trailing
// sign tells the direction of the rounding). Converted exactly, so the
// result does not depend on the process locale.
bool parse_decimal(const std::string &s, double *value) {
    std::string t = s;
    if (!t.empty() && (t.back() == '+' || t.back() == '-')) t.pop_back();
    std::size_t b = (!t.empty() && t[0] == '-') ? 1 : 0;
    std::size_t dot = t.find('.');
    std::string digits;
    std::size_t decimals = 0;
    if (dot == std::string::npos) {
        if (!all_digits(t, b, t.size())) return false;
        digits = t.substr(b);
    } else {
        if (!all_digits(t, b, dot) || !all_digits(t, dot + 1, t.size())) return false;
        digits = t.substr(b, dot - b) + t.substr(dot + 1);
        decimals = t.size() - dot - 1;
    }
    mpq_t q;
    mpq_init(q);
    mpz_set_str(mpq_numref(q), digits.c_str(), 10);
    if (b) mpz_neg(mpq_numref(q), mpq_numref(q));
    mpz_ui_pow_ui(mpq_denref(q), 10, decimals);
    mpq_canonicalize(q);
    *value = qn_mpq_to_double(q);
    mpq_clear(q);
    return true;
}

// Reads the coordinates of the witness cell whose block starts at line
// `first` (the "Information about the cell" line).
bool parse_witness(const std::vector<std::string> &lines, std::size_t first, QeAnswer *answer) {
    std::vector<std::vector<std::string>> texts;  // per coordinate, its "=" texts
    bool truth_seen = false;
    for (std::size_t i = first + 1; i < lines.size(); ++i) {
        std::string l = trim(lines[i]);
        if (!l.empty() && l.find_first_not_of('-') == std::string::npos) break;  // end rule
        if (starts_with(l, "Truth value")) {
            std::size_t colon = l.find(':');
            if (colon == std::string::npos || trim(l.substr(colon + 1)).compare(0, 1, "T") != 0)
                return false;
            truth_seen = true;
        } else if (starts_with(l, "Coordinate ")) {
            std::size_t eq = l.find(" = ");
            if (eq == std::string::npos) return false;
            std::string num = l.substr(11, eq - 11);
            if (!all_digits(num, 0, num.size()) || num.size() > 6) return false;
            std::size_t k = std::strtoul(num.c_str(), nullptr, 10);
            if (k == 0) return false;
            if (texts.size() < k) texts.resize(k);
            texts[k - 1].assign(1, trim(l.substr(eq + 3)));
            // Continuation lines "= ..." belong to this coordinate.
            while (i + 1 < lines.size()) {
                std::string c = trim(lines[i + 1]);
                if (!starts_with(c, "= ")) break;
                texts[k - 1].push_back(trim(c.substr(2)));
                ++i;
            }
        }
    }
    if (!truth_seen) return false;
    answer->witness.assign(texts.size(), 0.0);
    answer->exact_witness.assign(texts.size(), mpq_class(0));
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::vector<std::string> &t = texts[k];
        if (t.empty()) continue;  // not shown: reads 0
        mpq_class q;
        if (parse_exact(t[0], &q)) {
            answer->witness[k] = qn_mpq_to_double(q.get_mpq_t());
            answer->exact_witness[k] = q;
            continue;
        }
        double v;
        bool found = false;
        for (std::size_t j = t.size(); j-- > 0 && !found;) found = parse_decimal(t[j], &v);
        if (!found) return false;
        answer->witness[k] = v;
        answer->exact_witness[k].reset();
    }
    return true;
}

// ---- running the program -------------------------------------------------

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Moves a descriptor above the three standard ones, so that the child's
// redirections cannot overwrite one another.
int high_fd(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) msg_syserror("cannot create a pipe for the quantifier-elimination program", kFailureExit);
    close(fd);
    return moved;
}

void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0)
        msg_syserror("cannot create a pipe for the quantifier-elimination program", kFailureExit);
    fds[0] = high_fd(fds[0]);
    fds[1] = high_fd(fds[1]);
}

struct RawRun {
    int status = 0;          // waitpid status
    bool timed_out = false;
    bool overflow = false;
    std::string output;
};

// ---- keeping the program from outliving this process -------------------
//
// The program is not started directly but through a watcher: a child of
// this process that starts the program as its own child and waits for it.
// The watcher is a child subreaper, so anything the program started and left
// behind (qepcad runs its computer-algebra helper in a session of its own)
// becomes the watcher's child when the program ends, and the watcher kills
// it. The watcher holds the read end of a lifeline pipe whose only write end
// is this process's: when this process ends, however it ends, or closes the
// lifeline, the watcher kills the program and everything left behind, then
// exits. The watcher and the program run in a process group of their own,
// so that a kill of this process's whole group leaves the watcher to do
// that. The program dies with the watcher (PR_SET_PDEATHSIG). The watcher
// ends the way the program ended (exit status or signal), so that this
// process sees the program's own end.

// The watcher's pid and the lifeline's write end while the program runs
// (0 and -1 otherwise); read by the handler of SIGINT and SIGTERM.
volatile sig_atomic_t g_watcher = 0;
volatile sig_atomic_t g_lifeline = -1;

// Ends the program and everything it left behind, waits for that, then
// lets the signal end this process as it would have without a handler.
extern "C" void end_program_then_die(int sig) {
    int fd = g_lifeline;
    pid_t pid = static_cast<pid_t>(g_watcher);
    if (fd >= 0) close(fd);
    if (pid > 0) {
        int saved = errno;
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = saved;
    }
    // The signal is blocked while the handler runs and arrives again, with
    // the default action, on return.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

// While the program runs, SIGINT and SIGTERM (when they have their default
// action; an ignored or handled signal is left alone) end it first. The
// signals are held back while the watcher is started and reaped, so that the
// handler always sees a living watcher or none.
//
// SIGCHLD has its default action meanwhile, whatever this process was given:
// with SIGCHLD ignored (a daemon or a process manager may pass that on
// through exec) or with SA_NOCLDWAIT, the kernel reaps the watcher itself and
// waiting for it fails. The caller's action is put back afterwards.
class ChildGuard {
  public:
    ChildGuard() {
        struct sigaction child;
        std::memset(&child, 0, sizeof child);
        child.sa_handler = SIG_DFL;
        sigemptyset(&child.sa_mask);
        sigaction(SIGCHLD, &child, &saved_child_);
        sigemptyset(&held_);
        sigaddset(&held_, SIGINT);
        sigaddset(&held_, SIGTERM);
        struct sigaction act;
        std::memset(&act, 0, sizeof act);
        act.sa_handler = end_program_then_die;
        sigemptyset(&act.sa_mask);
        for (int k = 0; k < 2; ++k) {
            struct sigaction old;
            sigaction(kSignals[k], nullptr, &old);
            installed_[k] = old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO);
            if (installed_[k]) sigaction(kSignals[k], &act, &saved_[k]);
        }
    }
    ~ChildGuard() {
        for (int k = 0; k < 2; ++k)
            if (installed_[k]) sigaction(kSignals[k], &saved_[k], nullptr);
        sigaction(SIGCHLD, &saved_child_, nullptr);
    }
    void hold() { sigprocmask(SIG_BLOCK, &held_, &before_); }
    void release() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  private:
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};
    sigset_t held_, before_;
    struct sigaction saved_[2];
    struct sigaction saved_child_;
    bool installed_[2] = {false, false};
};
constexpr int ChildGuard::kSignals[2];

// Waits for the watcher to end and reaps it; the lifeline is closed then.
void reap(ChildGuard &guard, pid_t pid, int *status) {
    guard.hold();
    pid_t w;
    do w = waitpid(pid, status, 0);
    while (w < 0 && errno == EINTR);
    int saved = errno;
    g_watcher = 0;
    if (g_lifeline >= 0) close(g_lifeline);
    g_lifeline = -1;
    guard.release();
    errno = saved;
    if (w < 0) msg_syserror("cannot wait for the quantifier-elimination program", kFailureExit);
}

// Makes the watcher end the program and whatever it left behind, and waits
// for that.
void end_and_reap(ChildGuard &guard, pid_t pid, int *status) {
    guard.hold();
    if (g_lifeline >= 0) close(g_lifeline);
    g_lifeline = -1;
    guard.release();
    reap(guard, pid, status);
}

void set_action(int sig, void (*handler)(int)) {
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

extern "C" void note_child(int) {}

// Kills the processes named in the list of this process's children that
// the kernel keeps; returns how many. -1 when the list cannot be read.
int kill_listed_children() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/children", static_cast<long>(getpid()));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string list;
    char chunk[512];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) list.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    if (n < 0) return -1;
    int killed = 0;
    const char *p = list.c_str();
    for (;;) {
        char *end = nullptr;
        long pid = std::strtol(p, &end, 10);
        if (end == p) break;
        if (pid > 0 && kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++killed;
        p = end;
    }
    return killed;
}

// Kills every child of this process found by the parent field of each
// process's stat line; returns how many.
int kill_children_by_scan() {
    pid_t self = getpid();
    DIR *proc = opendir("/proc");
    if (proc == nullptr) return 0;
    int killed = 0;
    while (dirent *e = readdir(proc)) {
        char *end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char path[64], line[512];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n = read(fd, line, sizeof line - 1);
        close(fd);
        if (n <= 0) continue;
        line[n] = '\0';
        // "pid (name) state ppid ...": the name may hold anything but ends
        // at the last ')'.
        const char *close_paren = std::strrchr(line, ')');
        char state = 0;
        long ppid = 0;
        if (close_paren && std::sscanf(close_paren + 1, " %c %ld", &state, &ppid) == 2 && ppid == self &&
            kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++killed;
    }
    closedir(proc);
    return killed;
}

// Kills and reaps every remaining child, including those that become
// children (as orphans) while this runs.
void end_all_children() {
    for (;;) {
        pid_t w;
        while ((w = waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        if (w < 0 && errno == ECHILD) return;
        if (w < 0) continue;  // interrupted
        int killed = kill_listed_children();
        if (killed <= 0) killed = kill_children_by_scan();
        if (killed == 0) {
            // A child that is just being handed over: look again shortly.
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        while (waitpid(-1, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// The call that closes a range of descriptors in the watcher (see
// qe_replace_close_range).
int (*g_close_range)(unsigned, unsigned, int) = close_range;

// Reads a descriptor number from a /proc/self/fd entry; -1 for "." and "..".
int fd_number(const char *name) {
    if (*name == '\0') return -1;
    int n = 0;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9' || n > (1 << 24)) return -1;
        n = n * 10 + (*name - '0');
    }
    return n;
}

// Closes every descriptor that /proc/self/fd lists from 3 up, except `keep_a`
// and `keep_b`; false when the listing cannot be read. The listing runs in
// descriptor order, so closing the ones already listed skips none to come.
bool close_listed(int keep_a, int keep_b) {
    int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    alignas(dirent64) char buf[4096];
    ssize_t n;
    while ((n = getdents64(dir, buf, sizeof buf)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const dirent64 *e = reinterpret_cast<const dirent64 *>(buf + at);
            at += e->d_reclen;
            int fd = fd_number(e->d_name);
            if (fd >= 3 && fd != dir && fd != keep_a && fd != keep_b) close(fd);
        }
    }
    close(dir);
    return n == 0;
}

// Closes every descriptor from 3 up except `keep_a` and `keep_b`, with
// async-signal-safe calls only. close_range is missing on kernels before
// 5.9; then the descriptors are closed one by one: those /proc lists, or
// every number below the descriptor limit when /proc cannot be read.
void close_all_but(int keep_a, int keep_b) {
    unsigned low = static_cast<unsigned>(keep_a < keep_b ? keep_a : keep_b);
    unsigned high = static_cast<unsigned>(keep_a < keep_b ? keep_b : keep_a);
    bool ok = true;
    if (low > 3 && g_close_range(3, low - 1, 0) != 0) ok = false;
    if (high > low + 1 && g_close_range(low + 1, high - 1, 0) != 0) ok = false;
    if (g_close_range(high + 1, ~0U, 0) != 0) ok = false;
    if (ok || close_listed(keep_a, keep_b)) return;
    rlimit lim;
    rlim_t top = rlim_t(1) << 20;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < top) top = lim.rlim_cur;
    for (rlim_t fd = 3; fd < top; ++fd)
        if (static_cast<int>(fd) != keep_a && static_cast<int>(fd) != keep_b) close(static_cast<int>(fd));
}

// The program's side of the start, in the watcher's child: only
// async-signal-safe calls between fork and exec. The program starts with
// every signal at its default action and none blocked, whatever this
// process was given (an ignored signal stays ignored through exec), and dies
// with the watcher.
[[noreturn]] void exec_program(pid_t watcher, int lifeline, int report, const char *path, char *const argv[],
                               char *const envp[]) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != watcher) _exit(127);
    close(lifeline);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) set_action(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, envp);
    int e = errno;
    msg_write_all(report, &e, sizeof e);
    _exit(127);
}

// The watcher (see above). `in` and `out` become the program's standard
// input and its standard output and error; a failure to start the program
// is written to `report` as an error number. `parent_ends` are the caller's
// ends of the pipes (the lifeline's write end among them): closed here first
// by number, since the lifeline works only while the caller holds its write
// end alone.
[[noreturn]] void run_watcher(const int (&parent_ends)[4], int in, int out, int report, int lifeline,
                              const char *path, char *const argv[], char *const envp[]) {
    for (int fd : parent_ends) close(fd);
    // A process group of its own: a signal sent to the caller's whole group
    // (a terminal's interrupt, a test runner's kill on a timeout, even
    // SIGKILL) ends the caller, and through the lifeline the program, but
    // not this process, which must outlive the program to clean up after it.
    // Signals that still arrive are ignored: this process ends only through
    // the lifeline or with the program.
    setpgid(0, 0);
    set_action(SIGINT, SIG_IGN);
    set_action(SIGTERM, SIG_IGN);
    set_action(SIGHUP, SIG_IGN);
    set_action(SIGQUIT, SIG_IGN);
    set_action(SIGPIPE, SIG_IGN);
    set_action(SIGCHLD, note_child);
    sigset_t with_child, without_child;
    sigemptyset(&with_child);
    sigaddset(&with_child, SIGCHLD);
    sigprocmask(SIG_SETMASK, &with_child, nullptr);
    sigemptyset(&without_child);
    int e = 0;
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
        e = errno;
        msg_write_all(report, &e, sizeof e);
        _exit(127);
    }
    // Only the standard descriptors, the report pipe (closed at the exec)
    // and the lifeline stay open here.
    close_all_but(report, lifeline);

    pid_t self = getpid();
    pid_t program = fork();
    if (program == 0) exec_program(self, lifeline, report, path, argv, envp);
    if (program < 0) {
        e = errno;
        msg_write_all(report, &e, sizeof e);
        _exit(127);
    }
    // The report pipe stays open until this process exits: its end tells
    // the caller that the program and everything it left behind are gone.
    close(0);
    close(1);
    close(2);

    int status = 0;
    bool ended = false;
    for (;;) {
        pid_t w = waitpid(program, &status, WNOHANG);
        if (w == program) {
            ended = true;
            break;
        }
        pollfd fd{lifeline, POLLIN, 0};
        int r = ppoll(&fd, 1, nullptr, &without_child);
        if (r > 0) break;  // the lifeline is closed: end the program
        if (r < 0 && errno != EINTR) break;
    }
    if (!ended) {
        kill(program, SIGKILL);
        while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
        }
    }
    end_all_children();
    if (!ended) _exit(127);
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        // End by the same signal, without a core file.
        int sig = WTERMSIG(status);
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        set_action(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(sig);
        _exit(128 + sig);
    }
    _exit(127);
}

RawRun run_once(const std::string &script, long cells) {
    ++g_runs;
    int in[2], out[2], report[2], lifeline[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(report);
    make_pipe(lifeline);

    std::string cells_arg = "+N" + std::to_string(cells);
    char arg0[] = "qepcad";
    char arg1[] = "-noecho";
    char *argv[] = {arg0, arg1, &cells_arg[0], nullptr};
    char env0[] = "PATH=/usr/bin:/bin";
    char env1[] = "qe=/usr/lib/qepcad";
    char *envp[] = {env0, env1, nullptr};

    ChildGuard guard;
    guard.hold();
    pid_t pid = fork();
    if (pid == 0) {
        const int parent_ends[4] = {in[1], out[0], report[0], lifeline[1]};
        run_watcher(parent_ends, in[0], out[1], report[1], lifeline[0], g_program.c_str(), argv, envp);
    }
    int fork_error = errno;
    if (pid > 0) {
        g_watcher = static_cast<sig_atomic_t>(pid);
        g_lifeline = lifeline[1];
    } else {
        close(lifeline[1]);
    }
    guard.release();
    close(in[0]);
    close(out[1]);
    close(report[1]);
    close(lifeline[0]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(report[0]);
        msg_error(kFailureExit, "cannot run the quantifier-elimination program %s: %s", g_program.c_str(),
                  std::strerror(fork_error));
    }
    // The child may close its input early; a write then fails with EPIPE
    // instead of ending this process.
    struct sigaction ignore, saved;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved);
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);

    RawRun run;
    double deadline = now_seconds() + g_time_limit;
    std::size_t written = 0;
    int in_fd = in[1];
    if (script.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    char buf[65536];
    bool eof = false;
    while (!eof) {
        double left = deadline - now_seconds();
        if (left <= 0) {
            run.timed_out = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = pollfd{out[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = pollfd{in_fd, POLLOUT, 0};
        double ms = left * 1000.0 + 1.0;
        int pr = poll(fds, n, ms > 1e9 ? 1000000000 : static_cast<int>(ms));
        if (pr < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            end_and_reap(guard, pid, &run.status);
            errno = saved;
            msg_syserror("cannot wait for the quantifier-elimination program", kFailureExit);
        }
        if (in_fd >= 0 && fds[1].revents != 0) {
            ssize_t w = write(in_fd, script.data() + written, script.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == script.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
        if (fds[0].revents != 0) {
            ssize_t r = read(out[0], buf, sizeof buf);
            if (r == 0) {
                eof = true;
            } else if (r > 0) {
                run.output.append(buf, static_cast<std::size_t>(r));
                if (run.output.size() > g_output_cap) {
                    run.overflow = true;
                    break;
                }
            } else if (errno != EAGAIN && errno != EINTR) {
                eof = true;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out[0]);
    sigaction(SIGPIPE, &saved, nullptr);

    if (run.timed_out || run.overflow) {
        close(report[0]);
        end_and_reap(guard, pid, &run.status);
        return run;
    }
    // The output is closed. The watcher holds the report pipe until it
    // exits; an error number comes first when the program could not be
    // started.
    std::string report_bytes;
    for (;;) {
        double left = deadline - now_seconds();
        pollfd fd{report[0], POLLIN, 0};
        int pr = left <= 0 ? 0 : poll(&fd, 1, left * 1000.0 + 1.0 > 1e9 ? 1000000000 : static_cast<int>(left * 1000.0 + 1.0));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) {
            run.timed_out = true;
            break;
        }
        ssize_t r = read(report[0], buf, sizeof buf);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        report_bytes.append(buf, static_cast<std::size_t>(r));
    }
    close(report[0]);
    if (run.timed_out) {
        end_and_reap(guard, pid, &run.status);
        return run;
    }
    reap(guard, pid, &run.status);
    int start_error = 0;
    if (report_bytes.size() >= sizeof start_error) {
        std::memcpy(&start_error, report_bytes.data(), sizeof start_error);
        msg_error(kFailureExit, "cannot run the quantifier-elimination program %s: %s", g_program.c_str(),
                  std::strerror(start_error));
    }
    return run;
}

// The program's own reason for a failure, when it printed one.
std::string failure_reason(const std::string &output) {
    const char *key = "Reason for the failure:";
    std::size_t at = output.rfind(key);
    if (at == std::string::npos) return "";
    std::size_t end = output.find('\n', at);
    return trim(output.substr(at + std::strlen(key), end == std::string::npos ? std::string::npos : end - at - std::strlen(key)));
}

}  // namespace

QeParseStatus qe_parse_output(const std::string &output, QeAnswer *answer) {
    *answer = QeAnswer();
    if (output.find("Too few cells reclaimed") != std::string::npos) return QE_PARSE_OUT_OF_CELLS;
    std::vector<std::string> lines = split_lines(output);
    std::size_t i = 0;
    while (i < lines.size() && trim(lines[i]) != "An equivalent quantifier-free formula:") ++i;
    if (i == lines.size()) return QE_PARSE_UNREADABLE;
    ++i;
    while (i < lines.size() && trim(lines[i]).empty()) ++i;
    if (i == lines.size()) return QE_PARSE_UNREADABLE;
    std::string verdict = trim(lines[i]);
    if (verdict == "FALSE") return QE_PARSE_OK;
    if (verdict != "TRUE") return QE_PARSE_UNREADABLE;
    answer->truth = true;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find("Information about the cell") == std::string::npos) continue;
        if (!parse_witness(lines, k, answer)) return QE_PARSE_UNREADABLE;
        break;
    }
    return QE_PARSE_OK;
}

QeAnswer qe_run_script(const std::string &script) {
    long cells = g_first_cells;
    for (int attempt = 0;; ++attempt) {
        RawRun run = run_once(script, cells);
        const char *prog = g_program.c_str();
        if (run.timed_out)
            msg_error(kFailureExit, "the quantifier-elimination program %s did not finish within %g seconds",
                      prog, g_time_limit);
        if (run.overflow)
            msg_error(kFailureExit, "the quantifier-elimination program %s wrote more than %zu bytes",
                      prog, g_output_cap);
        QeAnswer answer;
        QeParseStatus st = qe_parse_output(run.output, &answer);
        if (st == QE_PARSE_OUT_OF_CELLS) {
            if (attempt == 0 && g_retry_cells > cells) {
                cells = g_retry_cells;
                continue;
            }
            msg_error(kFailureExit, "the quantifier-elimination program %s ran out of memory cells (+N%ld)",
                      prog, cells);
        }
        if (WIFSIGNALED(run.status))
            msg_error(kFailureExit, "the quantifier-elimination program %s was ended by signal %d (%s)",
                      prog, WTERMSIG(run.status), strsignal(WTERMSIG(run.status)));
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            std::string reason = failure_reason(run.output);
            msg_error(kFailureExit, "the quantifier-elimination program %s failed with exit status %d%s%s",
                      prog, WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1,
                      reason.empty() ? "" : ": ", reason.c_str());
        }
        if (st == QE_PARSE_UNREADABLE)
            msg_error(kFailureExit, "unreadable answer from the quantifier-elimination program %s", prog);
        return answer;
    }
}

void qe_set_program(const char *absolute_path) {
    if (absolute_path == nullptr || absolute_path[0] != '/')
        msg_internal("arith/qe_program.cpp", __LINE__, "the quantifier-elimination program needs an absolute path");
    g_program = absolute_path;
}
const char *qe_program() { return g_program.c_str(); }
void qe_set_time_limit(double seconds) { g_time_limit = seconds; }
void qe_set_output_cap(std::size_t bytes) { g_output_cap = bytes; }
void qe_set_cell_budgets(long first, long retry) {
    g_first_cells = first;
    g_retry_cells = retry;
}
long qe_run_count() { return g_runs; }
void qe_replace_close_range(int (*call)(unsigned first, unsigned last, int flags)) {
    g_close_range = call != nullptr ? call : close_range;
}
