#!/usr/bin/env python3
"""Run one quennar command under a range of address-space limits and tally
how each run ends.

usage: bench/oom_sweep.py [--from-kb K] [--to-kb K] [--step-kb K]
                          [--timeout S] [--jobs N] [--expect sat|unsat]
                          -- build/quennar [OPTIONS] FILE

Each run gets its own limit on the address space (RLIMIT_AS, as `ulimit -v`
sets it; by default 16384 KB to 30720 KB in steps of 512 KB, 29 limits), no
core file, and a wall-time limit (60 s), past which its whole process group
is killed. A run ends in one of these ways:

  sat, model checked   "Result = 1", and the printed assignment has a line
                       for every variable of FILE and satisfies every row of
                       FILE with integer values (bench/qn_rows.py)
  sat, MODEL WRONG     "Result = 1" with an assignment that breaks a row, or
                       leaves out a variable or the value of one in a row
  sat, not checked     "Result = 1" on a FILE whose rows this script cannot
                       read (it reads conjunctions of linear rows with integer
                       coefficients, as bench/gen_knapsack.py writes them)
  unsat                "Result = 0"
  Out of Memory        exit status 1 and "quennar: Out of Memory"
  signal NAME          killed by a signal (SIGSEGV, say)
  timeout              still running after the time limit
  exit N: LINE         anything else, with the last line of standard error

A verdict that contradicts --expect is marked WRONG; files written by
bench/gen_knapsack.py are satisfiable, so for them sat is expected unless
--expect says otherwise. For every run it also counts the lines of lp_solve's
"alloc of ... failed" messages on standard error, and it flags a run whose
standard output holds such a line (standard output should carry quennar's
own output only).

It prints one line per limit, then the tally: per outcome, the number of
runs, the limits they ran under and the range of "alloc of" lines. The exit
status is 1 when a verdict or a model was wrong, a run could not be started
(no such command, say) or standard output held an "alloc of" line, else 0.
"""
import argparse
import os
import re
import resource
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import qn_runner  # noqa: E402
from qn_rows import check_model, read_formula  # noqa: E402

def outcome(code, timed_out, out, err, formula, expect):
    if timed_out:
        return "timeout"
    verdict = None
    if re.search(r"^Result = 1$", out, re.M):
        verdict = "sat"
    elif re.search(r"^Result = 0$", out, re.M):
        verdict = "unsat"
    if verdict is not None and code == 0:
        wrong = " (WRONG)" if expect and verdict != expect else ""
        if verdict == "unsat":
            return "unsat" + wrong
        if formula is None:
            return "sat, not checked" + wrong
        why = check_model(out, formula)
        return ("sat, model checked" if why == "ok" else "sat, MODEL WRONG: " + why) + wrong
    if code < 0:
        try:
            return "signal " + signal.Signals(-code).name
        except ValueError:
            return "signal %d" % -code
    last = err.rstrip("\n").rsplit("\n", 1)[-1] if err.strip() else ""
    if code == 1 and last == "quennar: Out of Memory":
        return "Out of Memory"
    return "exit %d: %s" % (code, last[:100])


def limiter(kb):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kb * 1024, kb * 1024))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return apply


def run_one(cmd, kb, timeout, formula, expect):
    """One run under the limit `kb`, in a process group of its own that is
    killed at the time limit (the shared runner of the tests)."""
    t0 = time.monotonic()
    try:
        r = qn_runner.run(cmd, timeout, grace=None, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, preexec_fn=limiter(kb))
    except OSError as e:
        return {"kb": kb, "secs": 0.0, "allocs": 0, "leaked": 0,
                "outcome": "cannot run: %s" % e.strerror}
    secs = time.monotonic() - t0
    out = r.stdout.decode("utf-8", "replace")
    err = r.stderr.decode("utf-8", "replace")
    allocs = sum(1 for l in err.splitlines() if l.startswith("alloc of "))
    leaked = sum(1 for l in out.splitlines() if "alloc of" in l)
    return {"kb": kb, "secs": secs, "allocs": allocs, "leaked": leaked,
            "outcome": outcome(r.returncode, r.returncode is None, out, err, formula, expect)}


def sweep(cmd, limits, timeout, jobs, formula, expect):
    """Runs cmd under every limit, at most `jobs` at a time; yields results in
    the order of the limits."""
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        yield from pool.map(lambda kb: run_one(cmd, kb, timeout, formula, expect), limits)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                epilog=__doc__.split("\n\n", 2)[2],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--from-kb", type=int, default=16384, help="lowest limit in KB (default 16384)")
    p.add_argument("--to-kb", type=int, default=30720, help="highest limit in KB (default 30720)")
    p.add_argument("--step-kb", type=int, default=512, help="step between limits in KB (default 512)")
    p.add_argument("--timeout", type=float, default=60, help="seconds per run (default 60)")
    p.add_argument("--jobs", type=int, default=1, help="runs at a time (default 1)")
    p.add_argument("--expect", choices=("sat", "unsat"),
                   help="the right verdict (default: sat for a gen_knapsack.py file)")
    p.add_argument("command", nargs=argparse.REMAINDER,
                   help="-- then the quennar command; its last argument is the formula file")
    args = p.parse_args()
    cmd = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not cmd:
        p.error("no command given")
    if args.step_kb < 1 or args.jobs < 1 or args.from_kb < 1 or args.to_kb < args.from_kb:
        p.error("need 1 <= --from-kb <= --to-kb, --step-kb >= 1, --jobs >= 1")
    expect = args.expect
    if expect is None:
        try:
            with open(cmd[-1], encoding="ascii", errors="replace") as f:
                if f.readline().startswith("# gen_knapsack.py"):
                    expect = "sat"
        except OSError:
            pass
    formula = read_formula(cmd[-1])
    limits = list(range(args.from_kb, args.to_kb + 1, args.step_kb))
    print("# %s under %d limits, %d KB to %d KB, %g s each; expected: %s; model check: %s"
          % (" ".join(cmd), len(limits), limits[0], limits[-1], args.timeout,
             expect or "not known",
             "%d rows" % len(formula.rows) if formula is not None else "none"))
    print("%9s %7s %9s  %s" % ("limit KB", "secs", "alloc of", "outcome"))
    tally = {}
    for r in sweep(cmd, limits, args.timeout, args.jobs, formula, expect):
        flag = "  STDOUT HOLDS %d 'alloc of' LINES" % r["leaked"] if r["leaked"] else ""
        print("%9d %7.1f %9d  %s%s" % (r["kb"], r["secs"], r["allocs"], r["outcome"], flag),
              flush=True)
        key = r["outcome"].split(":")[0] if r["outcome"].startswith("sat, MODEL") else r["outcome"]
        tally.setdefault(key, []).append(r)
    print("# tally over %d runs:" % len(limits))
    for key, rs in sorted(tally.items(), key=lambda kv: -len(kv[1])):
        a = [r["allocs"] for r in rs]
        kb = [r["kb"] for r in rs]
        print("%4d  limits %5d-%5d KB, 'alloc of' lines %4d-%4d: %s"
              % (len(rs), min(kb), max(kb), min(a), max(a), key))
    leaked = sum(1 for rs in tally.values() for r in rs if r["leaked"])
    print("# runs with 'alloc of' lines on standard output: %d" % leaked)
    wrong = sum(len(rs) for key, rs in tally.items() if "WRONG" in key)
    if wrong:
        print("# runs with a wrong verdict or model: %d" % wrong)
    not_started = sum(len(rs) for key, rs in tally.items() if key.startswith("cannot run"))
    if not_started:
        print("# runs that could not be started: %d" % not_started)
    return 1 if wrong or leaked or not_started else 0


if __name__ == "__main__":
    sys.exit(main())
