#!/usr/bin/env python3
"""Corpus benchmark: quennar (and z3 when installed) over ../shared/bench, one table per logic.

usage: bench/corpus_bench.py [--quennar build/quennar] [--timeout 20] [-j 3]
                             [--logic QF_LIA,QF_IDL] [--no-z3] [--out DIR]

The logics and the options quennar gets for each are those of the conformance
run (tests/conformance/logics.txt). The runs themselves are made by the
corpus's own runner (../shared/tools/benchrun), which kills the whole process
group of a run at the time limit; logics that share options are run together.
Its per-run results (one TSV per option group, kept in --out) are then tallied
here into one table:

  logic  files  solved  wrong  PAR-2  z3 solved  both  quennar s  z3 s  ratio  geo
         net ratio  net geo

solved counts correct verdicts; PAR-2 is the time of each correct verdict plus
twice the time limit for every other run; "both" are the files quennar and z3
both solve correctly, and the ratio is quennar's total time over z3's on them
(wall-clock seconds, process start included); geo is the geometric mean of
the per-file ratios on them (each time taken as at least 1 ms).

Before the corpus, each solver command is run 11 times, one run at a time, on
a trivial formula (one Boolean variable that must be true), and the median
wall time of these runs is printed as its start-up time. The net columns take
each file's time less its solver's start-up (at least 1 ms): "net ratio" is
quennar's net total over z3's, "net geo" the geometric mean of the per-file
net ratios. Exits with 1 on a wrong verdict.
"""
import argparse
import csv
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import qn_runner  # noqa: E402
from qn_runner import load_logics  # noqa: E402

STARTUP_RUNS = 11
TRIVIAL_QN = "VAR p : BOOLEAN\nFORMULA p\n"
TRIVIAL_SMT2 = "(set-logic QF_UF)\n(declare-const p Bool)\n(assert p)\n(check-sat)\n(exit)\n"
# The least time a file counts with in a ratio of times, so that a net time
# (or a time rounded to zero) never makes a ratio zero or infinite.
FLOOR = 0.001
SUMS = ("files", "solved", "wrong", "par2", "z3", "both", "qt", "zt",
        "log", "qnet", "znet", "lognet")


def startup_time(argv, verdict, timeout):
    """Median wall time of STARTUP_RUNS runs of argv, one after another, each
    in a process group of its own that is killed at the time limit; None when
    a run does not print the line `verdict`."""
    times = []
    for _ in range(STARTUP_RUNS):
        t0 = time.monotonic()
        r = qn_runner.run(argv, timeout, grace=None, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE)
        secs = time.monotonic() - t0
        out = r.stdout.decode("utf-8", "replace")
        if r.returncode is None or not re.search("^%s$" % re.escape(verdict), out, re.M):
            return None
        times.append(secs)
    return statistics.median(times)


def read_results(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def tally(rows, quennar_names, logics, timeout, startups):
    """Per logic: the counts and sums of the table. startups maps a solver
    command to its start-up time (None when not measured; the net sums then
    stay 0 and the caller shows no net columns)."""
    per = {lg: {k: 0 for k in SUMS} for lg in logics}
    by_file = {}
    for r in rows:
        side = "q" if r["solver"] in quennar_names else "z"
        by_file.setdefault((r["logic"], r["path"]), {})[side] = r
    wrong = []
    for (lg, path), sides in sorted(by_file.items()):
        s = per[lg]
        q, z = sides.get("q"), sides.get("z")
        if q is not None:
            s["files"] += 1
            if q["outcome"] == "correct":
                s["solved"] += 1
                s["par2"] += float(q["time"])
            else:
                s["par2"] += 2 * timeout
            if q["outcome"] == "wrong":
                s["wrong"] += 1
                wrong.append(path)
        if z is not None and z["outcome"] == "correct":
            s["z3"] += 1
            if q is not None and q["outcome"] == "correct":
                qt, zt = float(q["time"]), float(z["time"])
                s["both"] += 1
                s["qt"] += qt
                s["zt"] += zt
                s["log"] += math.log(max(qt, FLOOR) / max(zt, FLOOR))
                qs, zs = startups.get(q["solver"]), startups.get(z["solver"])
                if qs is not None and zs is not None:
                    qn, zn = max(qt - qs, FLOOR), max(zt - zs, FLOOR)
                    s["qnet"] += qn
                    s["znet"] += zn
                    s["lognet"] += math.log(qn / zn)
    return per, wrong


def print_table(per, with_z3, with_net):
    head = "%-10s%7s%8s%7s%10s" % ("logic", "files", "solved", "wrong", "PAR-2")
    if with_z3:
        head += "%10s%6s%11s%8s%7s%7s" % ("z3 solved", "both", "quennar s", "z3 s", "ratio",
                                          "geo")
        if with_net:
            head += "%11s%9s" % ("net ratio", "net geo")
    print(head)
    total = {k: 0 for k in SUMS}
    for lg in list(per) + ["all"]:
        s = per[lg] if lg != "all" else total
        line = "%-10s%7d%8d%7d%10.1f" % (lg, s["files"], s["solved"], s["wrong"], s["par2"])
        if with_z3:
            ratio = "%7.2f" % (s["qt"] / s["zt"]) if s["zt"] > 0 else "%7s" % "-"
            geo = "%7.2f" % math.exp(s["log"] / s["both"]) if s["both"] else "%7s" % "-"
            line += "%10d%6d%11.1f%8.1f%s%s" % (s["z3"], s["both"], s["qt"], s["zt"], ratio, geo)
            if with_net:
                if s["both"]:
                    line += "%11.2f%9.2f" % (s["qnet"] / s["znet"],
                                             math.exp(s["lognet"] / s["both"]))
                else:
                    line += "%11s%9s" % ("-", "-")
        print(line)
        if lg != "all":
            for k in total:
                total[k] += s[k]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quennar", default=os.path.join(REPO, "build", "quennar"))
    ap.add_argument("--bench", default=os.path.join(os.path.dirname(REPO), "shared", "bench"))
    ap.add_argument("--logics", default=os.path.join(REPO, "tests", "conformance", "logics.txt"))
    ap.add_argument("--logic", help="comma-separated logics (default: all of --logics)")
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("-j", type=int, default=3)
    ap.add_argument("--no-z3", action="store_true", help="do not run z3 even when installed")
    ap.add_argument("--out", help="folder for the per-run TSVs (default: a temporary one)")
    args = ap.parse_args()

    benchrun = os.path.join(os.path.dirname(os.path.abspath(args.bench)), "tools", "benchrun")
    manifest = os.path.join(args.bench, "MANIFEST.tsv")
    if not os.path.exists(manifest) or not os.path.exists(benchrun):
        sys.exit("no corpus at %s (or no %s)" % (args.bench, benchrun))
    logics = load_logics(args.logics)
    if args.logic:
        wanted = args.logic.split(",")
        logics = {lg: o for lg, o in logics.items() if lg in wanted}
    with_z3 = not args.no_z3 and shutil.which("z3") is not None
    out = args.out or tempfile.mkdtemp(prefix="corpus_bench.")
    os.makedirs(out, exist_ok=True)

    groups = {}
    for lg, opts in logics.items():
        groups.setdefault(tuple(opts), []).append(lg)

    # Start-up times first, while nothing else runs. z3 gets the time-limit
    # option benchrun gives it.
    trivial_qn = os.path.join(out, "trivial.qn")
    trivial_smt2 = os.path.join(out, "trivial.smt2")
    with open(trivial_qn, "w", encoding="ascii") as f:
        f.write(TRIVIAL_QN)
    with open(trivial_smt2, "w", encoding="ascii") as f:
        f.write(TRIVIAL_SMT2)
    startups = {}
    for opts in groups:
        solver = " ".join([os.path.abspath(args.quennar)] + list(opts))
        startups[solver] = startup_time([os.path.abspath(args.quennar)] + list(opts)
                                        + [trivial_qn], "Result = 1", args.timeout)
    if with_z3:
        startups["z3"] = startup_time(["z3", "-T:%d" % (args.timeout + 1), trivial_smt2],
                                      "sat", args.timeout)
    with_net = with_z3 and None not in startups.values()

    rows, names = [], set()
    for n, (opts, lgs) in enumerate(groups.items()):
        solver = " ".join([os.path.abspath(args.quennar)] + list(opts))
        names.add(solver)
        results = os.path.join(out, "group%d.tsv" % n)
        cmd = [sys.executable, benchrun, "--manifest", manifest, "--solver", solver, "--kind", "qn",
               "--logic", ",".join(lgs), "--timeout", str(args.timeout), "-j", str(args.j),
               "--results", results]
        if with_z3:
            cmd += ["--compare", "z3"]
        print("running %s on %s" % (solver, ",".join(lgs)), file=sys.stderr, flush=True)
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=False)
        rows += read_results(results)

    per, wrong = tally(rows, names, logics, args.timeout, startups)
    print("quennar = %s, %g s per file, results in %s%s" %
          (args.quennar, args.timeout, out, "" if with_z3 else " (z3 not run)"))
    print("start-up, median of %d runs on a trivial formula: %s" % (STARTUP_RUNS, ", ".join(
        "%s %s" % (("quennar" + solver[len(os.path.abspath(args.quennar)):])
                   if solver != "z3" else "z3",
                   "%.1f ms" % (t * 1000) if t is not None else "not measured (no verdict)")
        for solver, t in startups.items())))
    print_table(per, with_z3, with_net)
    for path in wrong:
        print("WRONG: " + path)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
