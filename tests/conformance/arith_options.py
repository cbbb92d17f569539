#!/usr/bin/env python3
"""The arithmetic logics of the corpus under each arithmetic option set.

Runs quennar on every benchmark of QF_LIA, QF_LRA, QF_IDL, QF_RDL and
QF_UFLIA once per option set (linear programming alone, difference logic or
integer sets beside the simplex, the Nelson-Oppen mode, one math solver for
all clusters), with a time limit per file, and prints solved/total per option
set and logic. Fails on any wrong verdict, any crash and any run that ends
with exit status 255 (a sub-solver's failure taken as the end of the run);
timeouts and runs without a verdict (exit 3) are reported but do not fail.
Exits with 77 (skipped) when the corpus is not present.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qn_runner  # noqa: E402
from run_bench import RESULT  # noqa: E402

LOGICS = ["QF_LIA", "QF_LRA", "QF_IDL", "QF_RDL", "QF_UFLIA"]
OPTION_SETS = [["-lp"], ["-bf", "-cw"], ["-oo", "-cw"], ["-NO"], ["-one_math_solver"]]


def run_one(quennar, options, path, timeout):
    # Its own process group, killed as a whole on timeout.
    run = qn_runner.run([quennar, "-output_level=0"] + options + [path], timeout, grace=None,
                        stdout=subprocess.PIPE)
    if run.returncode is None:
        return "timeout", ""
    if run.returncode < 0:
        return "crash", f"signal {-run.returncode}"
    m = RESULT.search(run.stdout)
    if run.returncode != 0 or not m:
        tail = run.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] or [""]
        return f"exit {run.returncode}", tail[0]
    return ("sat" if m.group(1) == b"1" else "unsat"), ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("quennar")
    ap.add_argument("--bench", default=os.path.join(HERE, "..", "..", "..", "shared", "bench"))
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("-j", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    args = ap.parse_args()

    manifest = os.path.join(args.bench, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print(f"arith_options: no corpus at {args.bench}: skipped")
        return 77
    files = qn_runner.corpus_files(args.bench, LOGICS)

    bad = []
    counts = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        futures = {}
        for options in OPTION_SETS:
            for logic, qn, status in files:
                fut = pool.submit(run_one, args.quennar, options, qn, args.timeout)
                futures[fut] = (" ".join(options), logic, qn, status)
        for fut in concurrent.futures.as_completed(futures):
            opts, logic, qn, status = futures[fut]
            verdict, detail = fut.result()
            c = counts.setdefault((opts, logic), {"total": 0, "solved": 0, "timeout": 0, "no verdict": 0})
            c["total"] += 1
            if verdict in ("sat", "unsat"):
                c["solved"] += 1
                if verdict != status:
                    bad.append(f"WRONG {verdict} (expected {status}) with {opts}: {qn}")
            elif verdict == "timeout":
                c["timeout"] += 1
            elif verdict == "exit 3":
                c["no verdict"] += 1
            else:
                bad.append(f"{verdict.upper()} {detail} with {opts}: {qn}")

    print(f"{'options':18} {'logic':10} {'solved':>8} {'timeout':>8} {'no verdict':>10}")
    for (opts, logic), c in sorted(counts.items()):
        print(f"{opts:18} {logic:10} {c['solved']:>4}/{c['total']:<3} {c['timeout']:>8} {c['no verdict']:>10}")
    for line in sorted(bad):
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
