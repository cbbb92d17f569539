// Runs a piece of code in a forked child with standard output and standard
// error captured, so tests can check what a fatal path prints and its exit
// status without ending the test process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"

struct ChildResult {
    int exit_code = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// The child runs `body`; when it returns, the child flushes and exits 0.
inline ChildResult run_in_child(const std::function<void()> &body) {
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ChildResult r;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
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
