#!/usr/bin/env python3
"""Knapsack sweep: quennar (and z3 when installed) on random knapsack
conjunctions from bench/gen_knapsack.py, over a grid of sizes and a range of
seeds, one table row per size, order of the bounds and option set.

usage: bench/knapsack_sweep.py [--quennar build/quennar] [--sizes 40x80:mixed,...]
                               [--seeds 1-5] [--bounds first,last]
                               [--timeout 30] [--mem-gb 5] [-j 3]
                               [--with=-cw_int --with=-lp ...] [--no-default]
                               [--no-z3] [--generator PATH] [--keep DIR] [--csv FILE]

A size is VARSxROWS:SHAPE (SHAPE mixed or le, see gen_knapsack.py). Each
size and seed is generated once per order of the bounds in --bounds (first:
the atoms xI >= 0 before the rows, last: after them; gen_knapsack.py's
--bounds, which is passed on unless --bounds is just `first`, the default).
Every input is generated into a temporary folder (or --keep DIR) and run once
with quennar's default options, once per --with option set (a set of several
options is one quoted string: --with="-cw -lp -cw_int"; the `=` is needed as
the value starts with a dash) and once with z3 on the SMT-LIB copy. Every run
gets the time limit and an address-space limit (RLIMIT_AS) of --mem-gb; at
the time limit its whole process group is killed.

Columns: the order of the bounds; solved/total within the limit; median and
worst wall-clock time over all seeds, an unsolved run counting as ">limit";
the largest peak resident memory (ru_maxrss) of the runs; why unsolved runs
ended (t: time limit, m: "Out of Memory", e: other exit, a non-zero exit
after "Result = 1" too, r: under -ms_all_real, which decides the rows over
the reals, a model with a value that is not an integer, so an answer to
another question, WRONG: see below); z3's solved, median and worst.
--csv writes one line per run: vars, rows, shape, bounds, seed, solver,
verdict, seconds, peak_mb.

Every generated formula is satisfiable, so "Result = 0" from quennar or
"unsat" from z3 is a wrong verdict. Every "Result = 1" of quennar has its
printed assignment checked exactly against the rows of the .qn file
(bench/qn_rows.py): every variable of the VAR list needs an assignment line,
every variable in a row an integer value, and every row must hold; a model
that fails is wrong as well (so are option sets that print no assignment).
Wrong verdicts and models are listed at the end and the exit status is 1.
A file not in the form qn_rows.py reads (from another --generator) has its
models counted as not checked.
"""
import argparse
import os
import re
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

from qn_rows import check_model, read_formula

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR = os.path.join(REPO, "bench", "gen_knapsack.py")
DEFAULT_SIZES = "20x20:mixed,30x30:mixed,40x80:mixed,30x40:le,150x300:le"
DEFAULT_SEEDS = "1-5"
BOUNDS = ("first", "last")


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


def parse_bounds(text):
    orders = []
    for item in text.split(","):
        if item.strip() not in BOUNDS:
            raise argparse.ArgumentTypeError("bounds %r are not first, last or first,last" % text)
        if item.strip() not in orders:
            orders.append(item.strip())
    return orders


def run_limited(cmd, out_path, timeout, mem_bytes):
    """Runs cmd in its own process group with stdout into out_path (NAME.out)
    and stderr into NAME.err. Returns (seconds, peak resident MB, timed out,
    exit status)."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mem_bytes, mem_bytes))

    with open(out_path, "wb") as out, open(err_path(out_path), "wb") as err:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=out, stderr=err,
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


def err_path(out_path):
    return out_path[:-len(".out")] + ".err"


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def quennar_run(args, opts, base, tag, formula):
    """One run of quennar on base.qn -> (verdict, seconds, MB, detail). The
    verdict is sat (a checked model, or "sat?" when formula is None and the
    model could not be checked), WRONG, or why it is unsolved: t (time
    limit), m (Out of Memory), e (other exit), r (a model that is not
    integral under -ms_all_real); detail says what was wrong."""
    out = "%s.%s.out" % (base, tag)
    secs, mb, timed_out, rc = run_limited([args.quennar] + opts + [base + ".qn"], out,
                                          args.timeout, args.mem_gb << 30)
    text, err = read_text(out), read_text(err_path(out))
    if re.search(r"^Result = 0$", text, re.M):
        return "WRONG", secs, mb, "Result = 0"
    if timed_out:
        return "t", secs, mb, ""
    if re.search(r"^Result = 1$", text, re.M):
        if formula is None:
            return ("sat?" if rc == 0 else "e"), secs, mb, ""
        why = check_model(text, formula)
        if why.endswith(" is not an integer") and "-ms_all_real" in opts:
            # Decided over the reals: a point of the relaxation, printed
            # rounded, which answers another question than the formula's.
            return "r", secs, mb, "Result = 1 over the reals: " + why
        if why != "ok":
            return "WRONG", secs, mb, "Result = 1, model wrong: " + why
        return ("sat" if rc == 0 else "e"), secs, mb, ""
    if "Out of Memory" in text + err:
        return "m", secs, mb, ""
    return "e", secs, mb, ""


def z3_run(args, base):
    out = base + ".z3.out"
    secs, mb, timed_out, rc = run_limited([args.z3, base + ".smt2"], out,
                                          args.timeout, args.mem_gb << 30)
    first = read_text(out).strip().split("\n")[0].strip()
    if timed_out:
        return "t", secs, mb, ""
    if first == "sat":
        return "sat", secs, mb, ""
    if first == "unsat":
        return "WRONG", secs, mb, "unsat"
    return "e", secs, mb, ""


def summary(runs, timeout):
    """runs: list of (verdict, seconds, MB, detail) -> solved, median, worst,
    MB, reasons. A model that could not be checked counts as solved."""
    solved_verdicts = ("sat", "sat?")
    solved = sum(1 for r in runs if r[0] in solved_verdicts)
    times = sorted(r[1] if r[0] in solved_verdicts else float("inf") for r in runs)

    def show(t):
        return ">%g" % timeout if t == float("inf") else "%.2f" % t

    med = statistics.median(times)
    reasons = {}
    for r in runs:
        if r[0] not in solved_verdicts:
            reasons[r[0]] = reasons.get(r[0], 0) + 1
    why = " ".join("%d%s" % (n, r) for r, n in sorted(reasons.items())) or "-"
    return ("%d/%d" % (solved, len(runs)), show(med), show(times[-1]),
            "%.0f" % max(r[2] for r in runs), why)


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
    p.add_argument("--bounds", type=parse_bounds, default=["first"],
                   help="orders of the bounds xI >= 0 to generate: first, last or "
                   "first,last (default first)")
    p.add_argument("--timeout", type=float, default=30, help="seconds per run (default 30)")
    p.add_argument("--mem-gb", type=int, default=5, help="address-space limit per run (default 5)")
    p.add_argument("-j", "--jobs", type=int, default=3, help="parallel runs (default 3)")
    p.add_argument("--with", dest="option_sets", action="append", default=[], metavar="OPTS",
                   help="another option set for quennar, e.g. --with=-cw_int (repeatable)")
    p.add_argument("--no-default", action="store_true", help="skip quennar's default options")
    p.add_argument("--generator", default=GENERATOR,
                   help="generator taking gen_knapsack.py's --vars --rows --shape --seed -o, "
                   "and --bounds unless --bounds is first (default bench/gen_knapsack.py)")
    p.add_argument("--keep", metavar="DIR", help="keep inputs and outputs in DIR")
    p.add_argument("--csv", metavar="FILE", help="write one line per run to FILE")
    args = p.parse_args()

    option_sets = ([] if args.no_default else [("default", [])]) + \
        [(s, s.split()) for s in args.option_sets]
    if not option_sets:
        p.error("nothing to run: --no-default without --with")
    if shutil.which(args.quennar) is None:
        p.error("no program to run at --quennar %s" % args.quennar)
    use_z3 = bool(args.z3) and not args.no_z3
    work = args.keep or tempfile.mkdtemp(prefix="knapsack_sweep.")
    os.makedirs(work, exist_ok=True)

    jobs = []  # (size, bounds, seed, option-set name or "z3", base)
    formulas = {}  # base -> its rows for the model check, or None
    for size in args.sizes:
        v, r, shape = size
        for bounds in args.bounds:
            for seed in args.seeds:
                base = os.path.join(work, "k%d_%d_%s_%s_s%d" % (v, r, shape, bounds, seed))
                cmd = [sys.executable, args.generator, "--vars", str(v), "--rows", str(r),
                       "--shape", shape, "--seed", str(seed), "-o", base]
                if args.bounds != ["first"]:
                    cmd[-2:-2] = ["--bounds", bounds]
                if subprocess.run(cmd).returncode != 0:
                    if not args.keep:
                        shutil.rmtree(work, ignore_errors=True)
                    sys.exit("knapsack_sweep.py: the generator failed: " + " ".join(cmd))
                formulas[base] = read_formula(base + ".qn")
                for name, _ in option_sets:
                    jobs.append((size, bounds, seed, name, base))
                if use_z3:
                    jobs.append((size, bounds, seed, "z3", base))

    opts_of = dict(option_sets)

    def do(job):
        size, bounds, seed, name, base = job
        if name == "z3":
            return job, z3_run(args, base)
        tag = "q" + "".join(c if c.isalnum() else "_" for c in name)
        return job, quennar_run(args, opts_of[name], base, tag, formulas[base])

    started = time.monotonic()
    results = {}
    wrong = []
    unchecked = 0
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for (size, bounds, seed, name, base), res in pool.map(do, jobs):
            results.setdefault((size, bounds, name), []).append((seed, res))
            if res[0] == "WRONG":
                wrong.append("%s (%s): %s" % (base + (".smt2" if name == "z3" else ".qn"),
                                              name, res[3]))
            unchecked += res[0] == "sat?"
    elapsed = time.monotonic() - started

    if args.csv:
        with open(args.csv, "w", encoding="ascii") as f:
            f.write("vars\trows\tshape\tbounds\tseed\tsolver\tverdict\tseconds\tpeak_mb\n")
            for (size, bounds, name), runs in sorted(results.items()):
                for seed, (verdict, secs, mb, _) in sorted(runs):
                    f.write("%d\t%d\t%s\t%s\t%d\t%s\t%s\t%.3f\t%.1f\n"
                            % (size + (bounds, seed, name, verdict, secs, mb)))

    print("%s, seeds %s, bounds %s, %g s and %d GB per run, -j %d"
          % (os.path.basename(args.generator), ",".join(str(s) for s in args.seeds),
             ",".join(args.bounds), args.timeout, args.mem_gb, args.jobs))
    head = "%5s %5s %-6s %-6s %-16s %7s %8s %8s %7s %-8s" % (
        "vars", "rows", "shape", "bounds", "options", "solved", "median", "worst", "peakMB",
        "unsolved")
    if use_z3:
        head += " %9s %9s %9s" % ("z3 solved", "z3 median", "z3 worst")
    print(head)
    for size in args.sizes:
        for bounds in args.bounds:
            z3_cols = ""
            if use_z3:
                s, med, worst, _, _ = summary([res for _, res in results[(size, bounds, "z3")]],
                                              args.timeout)
                z3_cols = " %9s %9s %9s" % (s, med, worst)
            for name, _ in option_sets:
                s, med, worst, mb, why = summary(
                    [res for _, res in results[(size, bounds, name)]], args.timeout)
                print("%5d %5d %-6s %-6s %-16s %7s %8s %8s %7s %-8s%s"
                      % (size + (bounds, name, s, med, worst, mb, why, z3_cols)))
    print("wall time %.0f s" % elapsed)
    if unchecked:
        print("models not checked (a .qn file not of linear integer rows): %d" % unchecked)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    if wrong:
        print("WRONG VERDICTS OR MODELS (every formula is satisfiable):", file=sys.stderr)
        for w in wrong:
            print("  " + w, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
