// Runs a piece of code in a forked child with standard output and standard
// error captured, so tests can check what a fatal path prints and its exit
// status without ending the test process. A child that does not end in time
// is killed with everything in its process group.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "capture.h"
#include "processes.h"

struct ChildResult {
    int exit_code = -1;  // -1 when the child did not exit normally
    int signal = 0;      // the signal that ended the child, 0 when it exited
    bool timed_out = false;
    std::string out;
    std::string err;
};

// Waits at most `limit` seconds for the child `pid`, the leader of a process
// group of its own, then kills what is left of that group (all of it on a
// timeout, whatever the child left behind otherwise) and reaps the child.
// On a timeout everything below the child is killed too, also what runs in
// process groups of its own. Returns its wait status; *timed_out tells
// whether the limit was reached.
inline int wait_for_group(pid_t pid, double limit, bool *timed_out) {
    using clock = std::chrono::steady_clock;
    auto until = clock::now() + std::chrono::duration<double>(limit);
    *timed_out = false;
    for (useconds_t pause = 100;; pause = pause < 20000 ? pause * 2 : pause) {
        // Not reaped yet: the group keeps its number while it is killed.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        if (clock::now() >= until) {
            *timed_out = true;
            break;
        }
        usleep(pause);
    }
    // Found before the kill, while they are still below the child.
    std::vector<ProcessInfo> below;
    if (*timed_out) below = descendants(pid);
    killpg(pid, SIGKILL);
    for (const ProcessInfo &p : below)
        if (still_running(p)) kill(p.pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The child runs `body` in a process group of its own; when it returns, the
// child flushes and exits 0. A child still running after `limit` seconds is
// killed with its whole group (timed_out is set then).
inline ChildResult run_in_child(const std::function<void()> &body, double limit = 300) {
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    setpgid(pid, pid);  // as the child does: whichever runs first
    ChildResult r;
    int status = wait_for_group(pid, limit, &r.timed_out);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = slurp_file(out);
    r.err = slurp_file(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

// run_in_child for code that reports through the message streams: in the
// child, msg_out and msg_err are its standard output and standard error
// again, wherever the test process has pointed them.
inline ChildResult run_fatal_in_child(const std::function<void()> &body) {
    return run_in_child([&] {
        msg_set_streams(stdout, stderr);
        body();
    });
}
