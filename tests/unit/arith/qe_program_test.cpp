// Running the quantifier-elimination program: reading its answers and the
// failures of the run (missing program, bad exit, signal, time and size
// limits, lack of memory cells), with stand-in programs where qepcad itself
// cannot show the case.
#include "arith/qe_program.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "../support/child.h"
#include "../support/processes.h"
#include "util/msg.h"

namespace {

const char kTrue[] = "\nBefore Solution >\n\nAn equivalent quantifier-free formula:\n\nTRUE\n\n"
                     "=====================  The End  =======================\n";

struct QeProgramTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        msg_program = "quennar";
        char tmpl[] = "/tmp/qe_program_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        qe_set_program("/usr/bin/qepcad");
        qe_set_time_limit(600);
        qe_set_output_cap(std::size_t(64) << 20);
        qe_set_cell_budgets(2000000, 50000000);
        qe_replace_close_range(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // A stand-in program: a shell script in the test's own folder.
    std::string stand_in(const std::string &name, const std::string &body) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0700);
        return path;
    }
    // Runs a script through the program in a child; the child prints the
    // answer as "T" or "F" and the witness.
    ChildResult run(const std::string &script, double limit = 300) {
        return run_in_child(
            [&] {
                QeAnswer a = qe_run_script(script);
                std::printf("%s", a.truth ? "T" : "F");
                for (double v : a.witness) std::printf(" %.17g", v);
            },
            limit);
    }
};

TEST_F(QeProgramTest, ReadsTheAnswerAndTheFirstWitness) {
    const std::string witness_head =
        "Before Solution >\n---------- Information about the cell (2,2) ----------\n\n"
        "Level                       : 2\nTruth value                 : T    by trial evaluation.\n"
        "----------   Sample point  ---------- \n";
    struct Case {
        std::string output;
        QeParseStatus status;
        bool truth;
        std::vector<double> witness;
        std::vector<const char *> exact;  // the exact coordinates; null for the algebraic ones
    } cases[] = {
        {"\nAn equivalent quantifier-free formula:\n\nFALSE\n\n", QE_PARSE_OK, false, {}, {}},
        // Decided without a witness cell.
        {kTrue, QE_PARSE_OK, true, {}, {}},
        // Exact rationals are read exactly; an algebraic coordinate by its
        // last decimal approximation, also in the extended form.
        {witness_head +
             "alpha = the unique root of x^2 - 2 between -1449/1024 and -181/128\n"
             "      = -1.4142135623730950488016887242096980785697-\n\n"
             "Coordinate 1 = alpha\n             = -1.4142135623730950488016887242096980785697-\n"
             "Coordinate 2 = the unique root of x^2 - 3 between 1 and 2\n"
             "             = the unique root of x^2 - 3 between 1 and 2\n"
             "             = 1.7320508075688772935274463415058723669428+\n"
             "Coordinate 3 = -1/281474976710656\n             = -0.0000000000000035527136788005009293556+\n"
             "\n\n----------------------------------------------------\n"
             "---------- Information about the cell (2,4) ----------\n"
             "Truth value                 : T    by trial evaluation.\n"
             "Coordinate 1 = 7\n             = 7.0000\n"
             "----------------------------------------------------\n" +
             kTrue,
         QE_PARSE_OK,
         true,
         {-1.4142135623730951, 1.7320508075688772, -1.0 / 281474976710656.0},
         {nullptr, nullptr, "-1/281474976710656"}},
        // A witness of a lower level fixes only its own coordinates.
        {witness_head + "Coordinate 1 = 3\n             = 3.0000000000\n-----\n" + kTrue, QE_PARSE_OK, true, {3.0}, {"3"}},
        {"Failure occurred in:    GCSI (final check)\nReason for the failure: Too few cells reclaimed.\n",
         QE_PARSE_OUT_OF_CELLS, false, {}, {}},
        {"Before Solution >\n", QE_PARSE_UNREADABLE, false, {}, {}},
        {"\nAn equivalent quantifier-free formula:\n\nx1 > 0\n", QE_PARSE_UNREADABLE, false, {}, {}},
        {witness_head + "Coordinate 1 = beta\n             = something\n-----\n" + kTrue,
         QE_PARSE_UNREADABLE, true, {}, {}},
    };
    for (const Case &c : cases) {
        QeAnswer a;
        EXPECT_EQ(qe_parse_output(c.output, &a), c.status) << c.output;
        if (c.status != QE_PARSE_OK) continue;
        EXPECT_EQ(a.truth, c.truth) << c.output;
        ASSERT_EQ(a.witness.size(), c.witness.size()) << c.output;
        for (std::size_t k = 0; k < c.witness.size(); ++k) EXPECT_DOUBLE_EQ(a.witness[k], c.witness[k]);
        ASSERT_EQ(a.exact_witness.size(), c.exact.size()) << c.output;
        for (std::size_t k = 0; k < c.exact.size(); ++k) {
            EXPECT_EQ(a.exact_witness[k].has_value(), c.exact[k] != nullptr) << k << ": " << c.output;
            if (c.exact[k] && a.exact_witness[k]) {
                EXPECT_EQ(*a.exact_witness[k], mpq_class(c.exact[k])) << k;
            }
        }
    }
}

TEST_F(QeProgramTest, RunsTheProgramOnAScript) {
    ChildResult r = run("[t]\n(x1)\n0\n(Ex1)[x1^2 - 4 = 0].\ngo\ngo\ngo\nd-witness-list\ngo\nquit\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.out.substr(0, 2), "T ");
    double v = std::strtod(r.out.c_str() + 2, nullptr);
    EXPECT_EQ(std::abs(v), 2.0);
}

TEST_F(QeProgramTest, RetriesOnceWithMoreCells) {
    const std::string script =
        "[t]\n(x1,x2,x3)\n0\n(Ex1)(Ex2)(Ex3)[x1 x2 x3 - 1 > 0 /\\ x1^2 + x2^2 + x3^2 < 4 /\\ x3 = x1 x2].\n"
        "go\ngo\ngo\ngo\nquit\n";
    qe_set_cell_budgets(20000, 2000000);
    ChildResult ok = run_in_child([&] {
        long before = qe_run_count();
        QeAnswer a = qe_run_script(script);
        std::printf("%c %ld", a.truth ? 'T' : 'F', qe_run_count() - before);
    });
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_EQ(ok.out, "T 2");

    qe_set_cell_budgets(20000, 20000);
    ChildResult fail = run(script);
    EXPECT_EQ(fail.exit_code, 1);
    EXPECT_EQ(fail.err, "quennar: the quantifier-elimination program /usr/bin/qepcad ran out of memory cells (+N20000)\n");
}

TEST_F(QeProgramTest, FailuresEndTheRunWithAClearMessage) {
    std::string absent = dir + "/no-such-program";
    std::string crash = stand_in("crash", "kill -SEGV $$");
    // Never ends on its own: only the time limit ends it.
    std::string stuck = stand_in("stuck", "exec sleep 3600");
    std::string endless = stand_in("endless", "exec yes");
    std::string echo = stand_in("echo", "exec cat");
    std::string failing = stand_in("failing", "echo 'Reason for the failure: something broke.'\nexit 3");
    struct Case {
        std::string program;
        double limit;
        std::size_t cap;
        std::string err;
    } cases[] = {
        {absent, 600, 1 << 20,
         "quennar: cannot run the quantifier-elimination program " + absent + ": No such file or directory\n"},
        {"/bin/false", 600, 1 << 20, "quennar: the quantifier-elimination program /bin/false failed with exit status 1\n"},
        {failing, 600, 1 << 20,
         "quennar: the quantifier-elimination program " + failing + " failed with exit status 3: something broke.\n"},
        {crash, 600, 1 << 20,
         "quennar: the quantifier-elimination program " + crash + " was ended by signal 11 (Segmentation fault)\n"},
        {stuck, 0.3, 1 << 20,
         "quennar: the quantifier-elimination program " + stuck + " did not finish within 0.3 seconds\n"},
        {endless, 600, 1 << 20,
         "quennar: the quantifier-elimination program " + endless + " wrote more than 1048576 bytes\n"},
        // Echoes the script back: no answer in it.
        {echo, 600, 1 << 20, "quennar: unreadable answer from the quantifier-elimination program " + echo + "\n"},
    };
    for (const Case &c : cases) {
        qe_set_program(c.program.c_str());
        qe_set_time_limit(c.limit);
        qe_set_output_cap(c.cap);
        auto start = std::chrono::steady_clock::now();
        ChildResult r = run("[t]\n(x1)\n0\n(Ex1)[x1 > 0].\ngo\ngo\ngo\ngo\nquit\n", 20);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(r.timed_out) << c.program;
        EXPECT_EQ(r.exit_code, 1) << c.program;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Each failure is seen at once (the time limit within its 0.3 s).
        EXPECT_LT(took, 5.0) << c.program;
    }
}

// Fails like close_range on a kernel without it.
int close_range_missing(unsigned, unsigned, int) {
    errno = ENOSYS;
    return -1;
}

// Closes nothing: what the lifeline needs must not hang on the bulk close.
int close_range_closing_nothing(unsigned, unsigned, int) { return 0; }

TEST_F(QeProgramTest, StartsTheProgramWithAFixedEnvironmentAndTheScriptOnItsInput) {
    // Answers TRUE only when the environment, the arguments and the script
    // are exactly as the adapter promises (the caller's qe must not leak),
    // when the caller's descriptor 100 is not inherited, when no signal is
    // ignored or blocked, and when the program dies with its parent.
    std::string checker = stand_in(
        "checker",
        "[ \"$qe\" = /usr/lib/qepcad ] && [ \"$PATH\" = /usr/bin:/bin ] && [ -z \"$HOME\" ] || exit 7\n"
        "[ \"$1\" = -noecho ] && [ \"$2\" = +N2000000 ] && [ $# -eq 2 ] || exit 8\n"
        "[ \"$(cat)\" = 'the script' ] || exit 9\n"
        "[ -e /proc/$$/fd/100 ] && exit 10\n"
        "while read -r key value; do\n"
        "  case $key in\n"
        "    SigIgn:) [ \"$value\" = 0000000000000000 ] || exit 11;;\n"
        "    SigBlk:) [ \"$value\" = 0000000000000000 ] || exit 12;;\n"
        "  esac\n"
        "done < /proc/$$/status\n"
        "exec python3 -c 'import ctypes, sys\n"
        "death = ctypes.c_int(0)\n"
        "ctypes.CDLL(None).prctl(2, ctypes.byref(death))  # PR_GET_PDEATHSIG\n"
        "sys.exit(13) if death.value != 9 else print(\"\\nAn equivalent quantifier-free formula:\\n\\nTRUE\")'");
    setenv("qe", "/tmp/elsewhere", 1);
    qe_set_program(checker.c_str());
    qe_set_time_limit(20);
    std::string marker = dir + "/marker";
    std::ofstream(marker) << "the caller's file\n";
    // Also where close_range is missing and the descriptors are closed one
    // by one.
    for (auto call : {static_cast<int (*)(unsigned, unsigned, int)>(nullptr), close_range_missing}) {
        qe_replace_close_range(call);
        ChildResult r = run_in_child(
            [&] {
                // The caller's own signal state and descriptors.
                for (int sig : {SIGHUP, SIGUSR1, SIGPIPE, SIGALRM, SIGTTOU, SIGCHLD}) std::signal(sig, SIG_IGN);
                sigset_t blocked;
                sigemptyset(&blocked);
                for (int sig : {SIGUSR2, SIGINT, SIGTERM, SIGCHLD, SIGRTMIN}) sigaddset(&blocked, sig);
                sigprocmask(SIG_BLOCK, &blocked, nullptr);
                dup2(open(marker.c_str(), O_RDONLY), 100);
                QeAnswer a = qe_run_script("the script\n");
                std::printf("%s", a.truth ? "T" : "F");
            },
            60);
        EXPECT_FALSE(r.timed_out) << (call ? "with close_range failing" : "");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "T") << (call ? "with close_range failing" : "");
    }
    unsetenv("qe");
}

// Handlers for a caller's SIGCHLD.
extern "C" void ignore_child(int) {}
extern "C" void reap_every_child(int) {
    int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

// Started with SIGCHLD ignored (daemons and process managers pass that on),
// with SA_NOCLDWAIT, or with a handler that reaps every child, the run still
// waits for the program itself, and the caller's SIGCHLD is as it was
// afterwards.
TEST_F(QeProgramTest, WaitsForTheProgramWhateverTheCallerDoesWithSIGCHLD) {
    std::string answer = stand_in("answer", "printf '\\nAn equivalent quantifier-free formula:\\n\\nTRUE\\n'");
    struct Case {
        const char *name;
        void (*handler)(int);
        int flags;
        bool blocked;
    } cases[] = {
        {"ignored", SIG_IGN, 0, false},
        {"SA_NOCLDWAIT", ignore_child, SA_NOCLDWAIT, false},
        {"a handler that reaps every child", reap_every_child, 0, false},
        {"ignored and blocked", SIG_IGN, 0, true},
    };
    qe_set_time_limit(20);
    for (const std::string &program : {answer, std::string("/usr/bin/qepcad")}) {
        qe_set_program(program.c_str());
        for (const Case &c : cases) {
            ChildResult r = run_in_child(
                [&] {
                    struct sigaction act, after;
                    std::memset(&act, 0, sizeof act);
                    act.sa_handler = c.handler;
                    act.sa_flags = c.flags;
                    sigemptyset(&act.sa_mask);
                    sigaction(SIGCHLD, &act, nullptr);
                    sigset_t child;
                    sigemptyset(&child);
                    sigaddset(&child, SIGCHLD);
                    if (c.blocked) sigprocmask(SIG_BLOCK, &child, nullptr);
                    QeAnswer a = qe_run_script("[t]\n(x1)\n0\n(Ex1)[x1^2 = 4].\ngo\ngo\ngo\ngo\nquit\n");
                    sigaction(SIGCHLD, nullptr, &after);
                    sigset_t mask;
                    sigprocmask(SIG_BLOCK, nullptr, &mask);
                    bool same = after.sa_handler == c.handler && (after.sa_flags & SA_NOCLDWAIT) == c.flags &&
                                sigismember(&mask, SIGCHLD) == c.blocked;
                    std::printf("%s%s", a.truth ? "T" : "F", same ? "" : " (SIGCHLD changed)");
                },
                60);
            EXPECT_FALSE(r.timed_out) << program << ", SIGCHLD " << c.name;
            EXPECT_EQ(r.exit_code, 0) << program << ", SIGCHLD " << c.name << ": " << r.err;
            EXPECT_EQ(r.out, "T") << program << ", SIGCHLD " << c.name;
        }
    }
}

TEST_F(QeProgramTest, LargeScriptsAndEarlyExitsNeitherBlockNorKill) {
    std::string big(3 << 20, 'x');
    big += '\n';
    // Echoes the whole script while it is still being written.
    std::string echo = stand_in("echo", "cat\nprintf '\\nAn equivalent quantifier-free formula:\\n\\nFALSE\\n'");
    // Answers without reading its input: the write end sees a broken pipe.
    std::string early = stand_in("early", "printf '\\nAn equivalent quantifier-free formula:\\n\\nTRUE\\n'");
    for (const std::string &p : {echo, early}) {
        qe_set_program(p.c_str());
        ChildResult r = run(big);
        EXPECT_EQ(r.exit_code, 0) << p << r.err;
        EXPECT_EQ(r.out, p == echo ? "F" : "T");
    }
}

// A run ended from outside while the program works leaves nothing behind:
// not the program, and not what the program started in a session of its own
// (qepcad runs its computer-algebra helper so), whether the run is killed
// outright or asked to end with SIGTERM or SIGINT; the signals end the
// program before the run itself ends. So also where close_range is missing,
// and even with one that closes nothing.
TEST_F(QeProgramTest, NothingOutlivesARunEndedFromOutside) {
    using clock = std::chrono::steady_clock;
    std::string leaves = stand_in("leaves", "setsid sleep 300 </dev/null >/dev/null 2>&1 &\nexec sleep 300");
    // Five variables of high degree: qepcad works on this for minutes.
    const std::string hard =
        "[t]\n(x1,x2,x3,x4,x5)\n0\n(Ex1)(Ex2)(Ex3)(Ex4)(Ex5)[x1^3 x2 + x3^2 x4 x5 - x2^4 + 3 x5^3 x1 - 7 > 0 "
        "/\\ x1^2 + x2^2 + x3^2 + x4^2 + x5^2 < 1 /\\ x1 x2 x3 x4 x5 + x4^3 - x5^2 x3 = 2].\n"
        "go\ngo\ngo\ngo\nquit\n";
    struct Case {
        std::string program, script;
        std::string awaited;  // runs below the run once the program is at work
        int count;
        int (*close_range_call)(unsigned, unsigned, int);
        const char *variant;
    } cases[] = {
        {leaves, "x\n", "sleep", 2, nullptr, ""},
        {"/usr/bin/qepcad", hard, "Singular", 1, nullptr, ""},
        {leaves, "x\n", "sleep", 2, close_range_missing, " (close_range failing)"},
        {leaves, "x\n", "sleep", 2, close_range_closing_nothing, " (close_range closing nothing)"},
    };
    for (const Case &c : cases) {
        // A negative signal goes to the run's whole process group, as test
        // runners and timeout(1) send it.
        for (int sig : {SIGKILL, SIGTERM, SIGINT, -SIGKILL, -SIGTERM}) {
            std::string what = c.program + c.variant + " ended by signal " + std::to_string(sig);
            qe_set_program(c.program.c_str());
            qe_replace_close_range(c.close_range_call);
            pid_t run = fork();
            ASSERT_GE(run, 0);
            if (run == 0) {
                setpgid(0, 0);
                int null = open("/dev/null", O_RDWR);
                dup2(null, 1);
                dup2(null, 2);
                qe_run_script(c.script);
                _exit(0);
            }
            setpgid(run, run);
            std::vector<ProcessInfo> seen;
            for (auto until = clock::now() + std::chrono::seconds(30); clock::now() < until;) {
                seen = descendants(run);
                int n = 0;
                for (const ProcessInfo &p : seen) n += p.name == c.awaited && p.state != 'Z';
                if (n >= c.count) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            int found = 0;
            for (const ProcessInfo &p : seen) found += p.name == c.awaited;
            EXPECT_GE(found, c.count) << what;
            if (sig > 0) kill(run, sig);
            else killpg(run, -sig);
            bool timed_out = false;
            int status = wait_for_group(run, 20, &timed_out);
            EXPECT_FALSE(timed_out) << what;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == std::abs(sig)) << what;
            auto left = [&] {
                std::string names;
                for (const ProcessInfo &p : seen)
                    if (still_running(p)) names += " " + p.name + "(" + std::to_string(p.pid) + ")";
                return names;
            };
            if (std::abs(sig) != SIGKILL) {
                // Ended before the run ended.
                EXPECT_EQ(left(), "") << what;
            } else {
                for (auto until = clock::now() + std::chrono::seconds(10); clock::now() < until && !left().empty();)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_EQ(left(), "") << what;
            }
            for (const ProcessInfo &p : seen)
                if (still_running(p)) kill(p.pid, SIGKILL);  // a failed case leaves nothing either
        }
    }
}

}  // namespace
