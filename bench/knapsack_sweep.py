#!/usr/bin/env python3
"""Knapsack sweep: quennar (and z3 when installed) on random knapsack
conjunctions from bench/gen_knapsack.py, over a grid of sizes and a range of
seeds, one table row per size and option set.

usage: bench/knapsack_sweep.py [--quennar build/quennar] [--sizes 40x80:mixed,...]
                               [--seeds 1-5] [--timeout 30] [--mem-gb 5] [-j 3]
                               [--with=-cw_int --with=-lp ...] [--no-default]
                               [--no-z3] [--generator PATH] [--keep DIR] [--csv FILE]

A size is VARSxROWS:SHAPE (SHAPE mixed or le, see gen_knapsack.py). Every
input is generated into a temporary folder (or --keep DIR) and run once with
quennar's default options, once per --with option set (a set of several
options is one quoted string: --with="-cw -lp -cw_int"; the `=` is needed as
the value starts with a dash) and once with z3 on the SMT-LIB copy. Every run
gets the time limit and an address-space limit (RLIMIT_AS) of --mem-gb; at
the time limit its whole process group is killed.

Columns: solved/total within the limit; median and worst wall-clock time over
all seeds, an unsolved run counting as ">limit"; the largest peak resident
memory (ru_maxrss) of the runs; why unsolved runs ended (t: time limit,
m: "Out of Memory", e: other exit); z3's solved, median and worst.

Every generated formula is satisfiable, so "Result = 0" from quennar or
"unsat" from z3 is a wrong verdict: it is printed and the exit status is 1.
"""
import argparse
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(REPO, "bench", "gen_knapsack.py")
DEFAULT_SIZES = "20x20:mixed,30x30:mixed,40x80:mixed,30x40:le,150x300:le"
DEFAULT_SEEDS = "1-5"


def parse_sizes(text):
    sizes = []
    for item in text.split(","):
        dims, _, shape = item.strip().partition(":")
        shape = shape or "mixed"
        v, sep, r = dims.partition("x")
        if not sep or not v.isdigit() or not r.isdigit() or shape not in ("mixed", "le"):
            raise argparse.ArgumentTypeError("size %r is not VARSxROWS:mixed|le" % item)
        sizes.append((int(v), int(r), shape))
    return sizes


def parse_seeds(text):
    seeds = []
    for item in text.split(","):
        lo, sep, hi = item.strip().partition("-")
        if not lo.isdigit() or (sep and not hi.isdigit()):
            raise argparse.ArgumentTypeError("seeds %r are not like 1-5,9" % text)
        seeds.extend(range(int(lo), int(hi) + 1) if sep else [int(lo)])
    return seeds


def run_limited(cmd, out_path, timeout, mem_bytes):
    """Runs cmd in its own process group with stdout and stderr into out_path.
    Returns (seconds, peak resident MB, timed out, exit status)."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mem_bytes, mem_bytes))

    with open(out_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True,
                                preexec_fn=limit)
        timed_out = threading.Event()

        def kill():
            timed_out.set()
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(timeout, kill)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.monotonic() - start
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        try:  # whatever the run left behind in its group
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
    return seconds, usage.ru_maxrss / 1024.0, timed_out.is_set(), proc.returncode


def quennar_run(args, opts, base, tag):
    out = "%s.%s.out" % (base, tag)
    secs, mb, timed_out, rc = run_limited([args.quennar] + opts + [base + ".qn"], out,
                                          args.timeout, args.mem_gb << 30)
    with open(out, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    if "Result = 1" in text and not timed_out:
        verdict = "sat"
    elif "Result = 0" in text:
        verdict = "WRONG"
    elif timed_out:
        verdict = "t"
    elif "Out of Memory" in text:
        verdict = "m"
    else:
        verdict = "e"
    return verdict, secs, mb


def z3_run(args, base):
    out = base + ".z3.out"
    secs, mb, timed_out, rc = run_limited([args.z3, base + ".smt2"], out,
                                          args.timeout, args.mem_gb << 30)
    with open(out, "rb") as f:
        first = f.read().decode("utf-8", "replace").strip().split("\n")[0].strip()
    if timed_out:
        verdict = "t"
    elif first == "sat":
        verdict = "sat"
    elif first == "unsat":
        verdict = "WRONG"
    else:
        verdict = "e"
    return verdict, secs, mb


def summary(runs, timeout):
    """runs: list of (verdict, seconds, MB) -> solved, median, worst, MB, reasons."""
    solved = sum(1 for v, _, _ in runs if v == "sat")
    times = sorted(s if v == "sat" else float("inf") for v, s, _ in runs)

    def show(t):
        return ">%g" % timeout if t == float("inf") else "%.2f" % t

    med = statistics.median(times)
    reasons = {}
    for v, _, _ in runs:
        if v != "sat":
            reasons[v] = reasons.get(v, 0) + 1
    why = " ".join("%d%s" % (n, r) for r, n in sorted(reasons.items())) or "-"
    return ("%d/%d" % (solved, len(runs)), show(med), show(times[-1]),
            "%.0f" % max(mb for _, _, mb in runs), why)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                epilog="\n\n".join(__doc__.split("\n\n")[1:]),
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--quennar", default=os.path.join(REPO, "build", "quennar"))
    p.add_argument("--z3", default=shutil.which("z3"), help="z3 binary (default: from PATH)")
    p.add_argument("--no-z3", action="store_true", help="do not run z3")
    p.add_argument("--sizes", type=parse_sizes, default=parse_sizes(DEFAULT_SIZES),
                   help="VARSxROWS:SHAPE,... (default %s)" % DEFAULT_SIZES)
    p.add_argument("--seeds", type=parse_seeds, default=parse_seeds(DEFAULT_SEEDS),
                   help="seeds, e.g. 1-5,9 (default %s)" % DEFAULT_SEEDS)
    p.add_argument("--timeout", type=float, default=30, help="seconds per run (default 30)")
    p.add_argument("--mem-gb", type=int, default=5, help="address-space limit per run (default 5)")
    p.add_argument("-j", "--jobs", type=int, default=3, help="parallel runs (default 3)")
    p.add_argument("--with", dest="option_sets", action="append", default=[], metavar="OPTS",
                   help="another option set for quennar, e.g. --with=-cw_int (repeatable)")
    p.add_argument("--no-default", action="store_true", help="skip quennar's default options")
    p.add_argument("--generator", default=GENERATOR,
                   help="generator taking gen_knapsack.py's --vars --rows --shape --seed -o "
                   "(default bench/gen_knapsack.py)")
    p.add_argument("--keep", metavar="DIR", help="keep inputs and outputs in DIR")
    p.add_argument("--csv", metavar="FILE", help="write one line per run to FILE")
    args = p.parse_args()

    option_sets = ([] if args.no_default else [("default", [])]) + \
        [(s, s.split()) for s in args.option_sets]
    if not option_sets:
        p.error("nothing to run: --no-default without --with")
    use_z3 = bool(args.z3) and not args.no_z3
    work = args.keep or tempfile.mkdtemp(prefix="knapsack_sweep.")
    os.makedirs(work, exist_ok=True)

    jobs = []  # (size, seed, option-set name or "z3", base)
    for size in args.sizes:
        v, r, shape = size
        for seed in args.seeds:
            base = os.path.join(work, "k%d_%d_%s_s%d" % (v, r, shape, seed))
            subprocess.run([sys.executable, args.generator, "--vars", str(v), "--rows", str(r),
                            "--shape", shape, "--seed", str(seed), "-o", base], check=True)
            for name, _ in option_sets:
                jobs.append((size, seed, name, base))
            if use_z3:
                jobs.append((size, seed, "z3", base))

    opts_of = dict(option_sets)

    def do(job):
        size, seed, name, base = job
        if name == "z3":
            return job, z3_run(args, base)
        tag = "q" + "".join(c if c.isalnum() else "_" for c in name)
        return job, quennar_run(args, opts_of[name], base, tag)

    started = time.monotonic()
    results = {}
    wrong = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for (size, seed, name, base), res in pool.map(do, jobs):
            results.setdefault((size, name), []).append((seed, res))
            if res[0] == "WRONG":
                wrong.append("%s seed %d (%s): %s" % (base, seed, name,
                                                        "unsat" if name == "z3" else "Result = 0"))
    elapsed = time.monotonic() - started

    if args.csv:
        with open(args.csv, "w", encoding="ascii") as f:
            f.write("vars\trows\tshape\tseed\tsolver\tverdict\tseconds\tpeak_mb\n")
            for (size, name), runs in sorted(results.items()):
                for seed, (verdict, secs, mb) in sorted(runs):
                    f.write("%d\t%d\t%s\t%d\t%s\t%s\t%.3f\t%.1f\n"
                            % (size + (seed, name, verdict, secs, mb)))

    print("%s, seeds %s, %g s and %d GB per run, -j %d"
          % (os.path.basename(args.generator), ",".join(str(s) for s in args.seeds),
             args.timeout, args.mem_gb, args.jobs))
    head = "%5s %5s %-6s %-16s %7s %8s %8s %7s %-8s" % (
        "vars", "rows", "shape", "options", "solved", "median", "worst", "peakMB", "unsolved")
    if use_z3:
        head += " %9s %9s %9s" % ("z3 solved", "z3 median", "z3 worst")
    print(head)
    for size in args.sizes:
        z3_cols = ""
        if use_z3:
            s, med, worst, _, _ = summary([res for _, res in results[(size, "z3")]], args.timeout)
            z3_cols = " %9s %9s %9s" % (s, med, worst)
        for name, _ in option_sets:
            s, med, worst, mb, why = summary([res for _, res in results[(size, name)]],
                                             args.timeout)
            print("%5d %5d %-6s %-16s %7s %8s %8s %7s %-8s%s"
                  % (size + (name, s, med, worst, mb, why, z3_cols)))
    print("wall time %.0f s" % elapsed)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    if wrong:
        print("WRONG VERDICTS (every formula is satisfiable):", file=sys.stderr)
        for w in wrong:
            print("  " + w, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
