// Running the quantifier-elimination program and reading its answer.
#include "qe_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gmp.h>
#include <poll.h>
#include <spawn.h>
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
bool parse_exact(const std::string &s, double *value) {
    std::size_t b = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t slash = s.find('/');
    if (slash == std::string::npos) {
        if (!all_digits(s, b, s.size())) return false;
    } else if (!all_digits(s, b, slash) || !all_digits(s, slash + 1, s.size())) {
        return false;
    }
    mpq_t q;
    mpq_init(q);
    bool ok = mpq_set_str(q, s.c_str(), 10) == 0 && mpz_sgn(mpq_denref(q)) != 0;
    if (ok) {
        mpq_canonicalize(q);
        *value = qn_mpq_to_double(q);
    }
    mpq_clear(q);
    return ok;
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
bool parse_witness(const std::vector<std::string> &lines, std::size_t first,
                   std::vector<double> *witness) {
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
    witness->assign(texts.size(), 0.0);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::vector<std::string> &t = texts[k];
        if (t.empty()) continue;  // not shown: reads 0.0
        double v;
        if (parse_exact(t[0], &v)) {
            (*witness)[k] = v;
            continue;
        }
        bool found = false;
        for (std::size_t j = t.size(); j-- > 0 && !found;) found = parse_decimal(t[j], &v);
        if (!found) return false;
        (*witness)[k] = v;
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

void kill_and_reap(pid_t pid, int *status) {
    kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

RawRun run_once(const std::string &script, long cells) {
    ++g_runs;
    int in[2], out[2];
    make_pipe(in);
    make_pipe(out);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors the caller opened without close-on-exec stay here.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string cells_arg = "+N" + std::to_string(cells);
    char arg0[] = "qepcad";
    char arg1[] = "-noecho";
    char *argv[] = {arg0, arg1, &cells_arg[0], nullptr};
    char env0[] = "PATH=/usr/bin:/bin";
    char env1[] = "qe=/usr/lib/qepcad";
    char *envp[] = {env0, env1, nullptr};

    pid_t pid = 0;
    int rc = posix_spawn(&pid, g_program.c_str(), &fa, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        msg_error(kFailureExit, "cannot run the quantifier-elimination program %s: %s",
                  g_program.c_str(), std::strerror(rc));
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
            kill_and_reap(pid, &run.status);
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
        kill_and_reap(pid, &run.status);
        return run;
    }
    // The output is closed; the child should be gone or about to go.
    long pause_ns = 1000000;
    for (;;) {
        pid_t w = waitpid(pid, &run.status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) msg_syserror("cannot wait for the quantifier-elimination program", kFailureExit);
        if (now_seconds() >= deadline) {
            run.timed_out = true;
            kill_and_reap(pid, &run.status);
            break;
        }
        timespec ts{0, pause_ns};
        nanosleep(&ts, nullptr);
        if (pause_ns < 50000000) pause_ns *= 2;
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
        if (!parse_witness(lines, k, &answer->witness)) return QE_PARSE_UNREADABLE;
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
