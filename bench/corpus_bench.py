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

  logic  files  solved  wrong  PAR-2  z3 solved  both  quennar s  z3 s  ratio

solved counts correct verdicts; PAR-2 is the time of each correct verdict plus
twice the time limit for every other run; "both" are the files quennar and z3
both solve correctly, and the ratio is quennar's total time over z3's on them
(wall-clock seconds, process start included). Exits with 1 on a wrong verdict.
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
from qn_runner import load_logics  # noqa: E402


def read_results(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def tally(rows, quennar_names, logics, timeout):
    per = {lg: {"files": 0, "solved": 0, "wrong": 0, "par2": 0.0, "z3": 0,
                "both": 0, "qt": 0.0, "zt": 0.0} for lg in logics}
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
                s["both"] += 1
                s["qt"] += float(q["time"])
                s["zt"] += float(z["time"])
    return per, wrong


def print_table(per, with_z3):
    head = "%-10s%7s%8s%7s%10s" % ("logic", "files", "solved", "wrong", "PAR-2")
    if with_z3:
        head += "%10s%6s%11s%8s%7s" % ("z3 solved", "both", "quennar s", "z3 s", "ratio")
    print(head)
    total = {k: 0 for k in ("files", "solved", "wrong", "par2", "z3", "both", "qt", "zt")}
    for lg in list(per) + ["all"]:
        s = per[lg] if lg != "all" else total
        line = "%-10s%7d%8d%7d%10.1f" % (lg, s["files"], s["solved"], s["wrong"], s["par2"])
        if with_z3:
            ratio = "%7.2f" % (s["qt"] / s["zt"]) if s["zt"] > 0 else "%7s" % "-"
            line += "%10d%6d%11.1f%8.1f%s" % (s["z3"], s["both"], s["qt"], s["zt"], ratio)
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

    per, wrong = tally(rows, names, logics, args.timeout)
    print("quennar = %s, %g s per file, results in %s%s" %
          (args.quennar, args.timeout, out, "" if with_z3 else " (z3 not run)"))
    print_table(per, with_z3)
    for path in wrong:
        print("WRONG: " + path)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
