#!/usr/bin/env python3
"""Conformance test: quennar on the benchmark corpus of the supported logics.

Reads the corpus manifest (path, logic, status, ...), runs quennar on the
input-language translation of every benchmark whose logic is listed in
logics.txt, with a time limit per file, and prints solved/total and the total
time per logic. Fails on any wrong verdict and on any crash; timeouts and
clean errors are reported but do not fail. Exits with 77 (skipped) when the
corpus is not present.
"""
import argparse
import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qn_runner  # noqa: E402

RESULT = re.compile(rb"^Result = ([01])$", re.M)


def run_one(quennar, options, path, timeout):
    start = time.monotonic()
    run = qn_runner.run([quennar, "-output_level=1"] + options + [path], timeout,
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    elapsed = time.monotonic() - start
    if run.returncode is None:
        return "timeout", elapsed, ""
    if run.returncode < 0:
        return "crash", elapsed, f"signal {-run.returncode}"
    m = RESULT.search(run.stdout)
    if run.returncode != 0 or not m:
        tail = run.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] or [""]
        return "error", elapsed, f"exit {run.returncode}: {tail[0]}"
    return ("sat" if m.group(1) == b"1" else "unsat"), elapsed, ""


def end_all_and_exit(signum, _frame):
    qn_runner.end_all()
    os._exit(128 + signum)


def main():
    signal.signal(signal.SIGTERM, end_all_and_exit)
    signal.signal(signal.SIGINT, end_all_and_exit)
    ap = argparse.ArgumentParser()
    ap.add_argument("quennar")
    ap.add_argument("--bench", default=os.path.join(HERE, "..", "..", "..", "shared", "bench"))
    ap.add_argument("--logics", default=os.path.join(HERE, "logics.txt"))
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("-j", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()

    manifest = os.path.join(args.bench, "MANIFEST.tsv")
    if not os.path.isfile(manifest):
        print(f"conformance: no corpus at {args.bench}: skipped")
        return 77
    logics = qn_runner.load_logics(args.logics)
    jobs = qn_runner.corpus_files(args.bench, logics)

    stats = {l: {"total": 0, "solved": 0, "time": 0.0, "timeout": 0, "error": 0} for l in logics}
    bad = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        futures = {pool.submit(run_one, args.quennar, logics[l], qn, args.timeout): (l, qn, st)
                   for l, qn, st in jobs}
        for fut in concurrent.futures.as_completed(futures):
            logic, qn, status = futures[fut]
            verdict, elapsed, detail = fut.result()
            s = stats[logic]
            s["total"] += 1
            s["time"] += elapsed
            if verdict in ("sat", "unsat"):
                s["solved"] += 1
                if verdict != status:
                    bad.append(f"WRONG {verdict} (expected {status}): {qn}")
            elif verdict == "crash":
                bad.append(f"CRASH {detail}: {qn}")
                s["error"] += 1
            else:
                s[verdict] += 1
                if verdict == "error":
                    print(f"error {detail}: {os.path.basename(qn)}")

    print(f"{'logic':10} {'solved':>8} {'timeout':>8} {'error':>6} {'time (s)':>9}")
    for logic, s in stats.items():
        print(f"{logic:10} {s['solved']:>4}/{s['total']:<3} {s['timeout']:>8} {s['error']:>6} "
              f"{s['time']:>9.1f}")
    for line in sorted(bad):
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
