#include "util/msg.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "../support/child.h"

namespace {

struct MsgTest : ::testing::Test {
    unsigned saved_level = output_level;
    std::FILE *capture = std::tmpfile();
    void SetUp() override {
        msg_set_streams(capture, stderr);
        msg_program = "quennar";
    }
    void TearDown() override {
        msg_set_streams(stdout, stderr);
        output_level = saved_level;
        std::fclose(capture);
    }
    std::string captured() { return slurp_file(capture); }
};

TEST_F(MsgTest, FatalRoutinesPrintOneLineAndExitWithTheirCode) {
    struct Case {
        std::function<void()> raise;
        int code;
        std::string err;
    };
    Case cases[] = {
        {[] { msg_error(2, "%s", "Syntax error"); }, 2, "quennar: Syntax error\n"},
        {[] { msg_error(5, "%s:%d: %s", "../../x", 12, "bad"); }, 5, "quennar: ../../x:12: bad\n"},
        {[] { msg_fatal("Out of Memory", 1); }, 1, "quennar: Out of Memory\n"},
        {[] { msg_fatal("Invalid type", 8); }, 8, "quennar: Invalid type\n"},
        {[] { msg_internal("../../eq_solver/cc", 99, "n=%d", 3); }, 5,
         "quennar: ../../eq_solver/cc:99: n=3\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = run_fatal_in_child([&] {
            msg_program = "quennar";
            std::fputs("before", msg_out);  // buffered: must survive the exit
            c.raise();
            std::fputs("after", msg_out);
        });
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "before");
    }
}

// Output that never reached its reader outranks whatever ended the run: the
// run's own message stays, then the write error, and the status is 1. Also
// when the failed write was an earlier flush, whose buffer is gone by the end.
TEST_F(MsgTest, ALostWriteIsReportedWhateverEndsTheRun) {
    struct Case {
        const char *what;
        std::function<void()> end;
        int code;  // the status when the output was written
        std::string err;
    };
    Case cases[] = {
        {"no verdict", [] { msg_error(3, "%s", "No verdict"); }, 3, "quennar: No verdict\n"},
        {"out of memory", [] { msg_fatal("Out of Memory", 1); }, 1, "quennar: Out of Memory\n"},
        {"internal check", [] { msg_internal("arith/x.cpp", 7, "bad"); }, 5, "quennar: arith/x.cpp:7: bad\n"},
        {"system error",
         [] {
             errno = ECHILD;
             msg_syserror("cannot wait", 1);
         },
         1, "quennar: cannot wait\nquennar: No child processes\n"},
        {"own message", [] {
             std::fputs("mathsolver error: x\n", msg_err);
             msg_exit(255);
         },
         255, "mathsolver error: x\n"},
    };
    const std::string lost = "quennar: Error writing the output\nquennar: No space left on device\n";
    enum Before { nothing_written, written, flush_failed };
    const char *before_names[] = {"nothing written", "written", "after a failed flush"};
    for (const Case &c : cases) {
        for (Before before : {nothing_written, written, flush_failed}) {
            SCOPED_TRACE(std::string(c.what) + ", " + before_names[before]);
            ChildResult r = run_fatal_in_child([&] {
                msg_program = "quennar";
                std::FILE *full = std::fopen("/dev/full", "w");
                if (!full) _exit(99);
                msg_set_streams(full, stderr);
                if (before != nothing_written) std::fputs("trace line\n", msg_out);
                if (before == flush_failed) msg_flush(msg_out);
                c.end();
            });
            // Nothing written: the ending's own status and message only.
            EXPECT_EQ(r.exit_code, before == nothing_written ? c.code : 1);
            EXPECT_EQ(r.err, before == nothing_written ? c.err : c.err + lost);
        }
    }
}

// In a log that holds both streams ("> log 2>&1") the output printed before
// a fatal message comes before it, though the output stream is buffered.
TEST_F(MsgTest, FatalMessagesComeAfterTheOutputPrintedBeforeThem) {
    struct Case {
        const char *what;
        std::function<void()> end;
        std::string message;
    };
    Case cases[] = {
        {"msg_error", [] { msg_error(3, "%s", "No verdict"); }, "quennar: No verdict\n"},
        {"msg_fatal", [] { msg_fatal("Out of Memory", 1); }, "quennar: Out of Memory\n"},
        {"msg_internal", [] { msg_internal("arith/x.cpp", 7, "bad"); }, "quennar: arith/x.cpp:7: bad\n"},
        {"msg_syserror",
         [] {
             errno = ECHILD;
             msg_syserror("cannot wait", 1);
         },
         "quennar: cannot wait\nquennar: No child processes\n"},
        {"own lines, then msg_error",
         [] {
             msg_begin_fatal();
             std::fputs("line 1, column 2: ", msg_err);
             msg_error(2, "%s", "Syntax error");
         },
         "line 1, column 2: quennar: Syntax error\n"},
        {"own message, then msg_exit",
         [] {
             msg_begin_fatal();
             std::fputs("mathsolver error: x\n", msg_err);
             msg_exit(255);
         },
         "mathsolver error: x\n"},
    };
    for (const Case &c : cases) {
        ChildResult r = run_fatal_in_child([&] {
            msg_program = "quennar";
            dup2(STDOUT_FILENO, STDERR_FILENO);  // one file for both, as "2>&1"
            std::fputs("trace line\n", msg_out);
            c.end();
        });
        EXPECT_EQ(r.out, "trace line\n" + c.message) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

// When the reader of the output has gone, the flush before a fatal message
// fails: the message is still printed, and then the run ends as such a run
// always does, by SIGPIPE, or (SIGPIPE ignored) as a write error.
TEST_F(MsgTest, AFatalMessageIsPrintedBeforeTheEndByAReaderThatHasGone) {
    const std::string message = "quennar: No verdict\n";
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default action");
        ChildResult r = run_fatal_in_child([&] {
            msg_program = "quennar";
            signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            int ends[2];
            if (pipe(ends) != 0) _exit(99);
            close(ends[0]);
            msg_set_streams(fdopen(ends[1], "w"), stderr);
            std::fputs("trace line\n", msg_out);
            msg_error(3, "%s", "No verdict");
        });
        if (ignored) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, message + "quennar: Error writing the output\nquennar: Broken pipe\n");
        } else {
            EXPECT_EQ(r.signal, SIGPIPE);
            EXPECT_EQ(r.err, message);
        }
    }
}

// Recurses until the stack runs out.
int recurse_without_end(volatile int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= 0) return recurse_without_end(depth + 1) + frame[0];
    return frame[0];
}

// A crash (SIGSEGV or SIGBUS, also by stack overflow) after a failed write
// to the output reports that write as the end of a run would, then ends by
// the same signal. Nothing is printed when no write failed.
TEST_F(MsgTest, ACrashReportsAnEarlierFailedWriteAndKeepsItsSignal) {
    const int kNotInstalled = 77;
    enum Before { nothing_written, written, flush_failed, overflowed };
    const char *before_names[] = {"nothing written", "written and flushed", "after a failed flush",
                                  "after a print that filled the buffer"};
    struct Crash {
        const char *what;
        int sig;
        std::function<void()> crash;
    };
    Crash crashes[] = {
        {"SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
        {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
        {"stack overflow", SIGSEGV, [] { recurse_without_end(0); }},
    };
    for (Before before : {nothing_written, written, flush_failed, overflowed}) {
        // The state of the output stream before the crash: to /dev/full, as
        // the end of a run reports it.
        auto prepare = [before] {
            msg_program = "quennar";
            rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            std::FILE *out = std::fopen(before == written ? "/dev/null" : "/dev/full", "w");
            if (!out) _exit(99);
            msg_set_streams(out, stderr);
            if (before == written || before == flush_failed) std::fputs("trace line\n", msg_out);
            if (before == overflowed) std::fputs(std::string(100000, 'x').c_str(), msg_out);
            // As the linear-programming sub-solver does before it calls lp_solve.
            msg_flush(msg_out);
        };
        ChildResult normal = run_fatal_in_child([&] {
            prepare();
            msg_finish_output();
        });
        const std::string report = normal.err;
        if (before == flush_failed)
            EXPECT_EQ(report, "quennar: Error writing the output\nquennar: No space left on device\n");
        else if (before == overflowed)  // the reason of a print that failed is not known
            EXPECT_EQ(report.rfind("quennar: Error writing the output\nquennar: ", 0), 0u) << report;
        else
            EXPECT_EQ(report, "");
        for (const Crash &c : crashes) {
            SCOPED_TRACE(std::string(c.what) + ", " + before_names[before]);
            ChildResult r = run_fatal_in_child([&] {
                prepare();
                if (!msg_install_crash_report()) _exit(kNotInstalled);
                c.crash();
            });
            if (r.exit_code == kNotInstalled) GTEST_SKIP() << "a sanitizer handles SIGSEGV";
            EXPECT_EQ(r.signal, c.sig);
            EXPECT_EQ(r.err, report);
        }
    }
}

TEST_F(MsgTest, SyserrorAddsTheSystemDescription) {
    ChildResult r = run_fatal_in_child([] {
        msg_program = "quennar";
        errno = ENOENT;
        msg_syserror("cannot open", 5);
    });
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.err, "quennar: cannot open\nquennar: No such file or directory\n");
}

TEST_F(MsgTest, WarningsDoNotEndTheRun) {
    std::FILE *err = std::tmpfile();
    msg_set_streams(capture, err);
    msg_warning("careful");
    msg_warningf("%d left", 3);
    EXPECT_EQ(slurp_file(err), "quennar: Warning: careful\nquennar: Warning: 3 left\n");
    std::fclose(err);
}

TEST_F(MsgTest, TraceIsGatedByTheOutputLevel) {
    output_level = 3;
    EXPECT_EQ(msg_trace(3, "at %d;", 3), 5);
    EXPECT_EQ(msg_trace(4, "above;"), 0);
    EXPECT_EQ(msg_trace(0, "zero;"), 5);
    output_level = 0;
    EXPECT_EQ(msg_trace(1, "one;"), 0);
    output_level = (unsigned)-1;  // "-output_level=-1" turns everything on
    EXPECT_EQ(msg_trace(4000000000u, "all;"), 4);
    EXPECT_EQ(captured(), "at 3;zero;all;");
}

TEST_F(MsgTest, CpuTimeReportHasItsExactShape) {
    msg_print_times(capture);
    std::string text = captured();
    std::regex shape(
        "\n# -------------------------------------------------\n"
        "# User time   : [0-9]+\\.[0-9]{3} s\n"
        "# System time : [0-9]+\\.[0-9]{3} s\n"
        "# Total time  : [0-9]+\\.[0-9]{3} s\n");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    EXPECT_EQ(text.find("\n# "), 0u);
    EXPECT_EQ(text.find('-'), 3u);
    EXPECT_EQ(text.find_last_of('-'), 3u + 48u);
}

}  // namespace
