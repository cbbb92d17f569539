#!/usr/bin/env python3
"""Runs every sample in a folder of examples as its first line says.

The first line of each sample names its expected verdict and the options the
run needs:

    # expected: sat
    # expected: unsat
    # expected: sat with -qp

Each sample is run as `quennar OPTIONS FILE`; the run must end with exit
status 0 and print "Result = 1" for sat or "Result = 0" for unsat. A sample
whose first line does not have that form fails too, so that no example can
lose its expectation.

usage: run_examples.py QUENNAR EXAMPLES-FOLDER
"""
import glob
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qn_runner  # noqa: E402

FIRST_LINE = re.compile(r"^# expected: (sat|unsat)(?: with (.+))?$")
RESULT = {"sat": "Result = 1", "unsat": "Result = 0"}
TIMEOUT = 120


def check(quennar, path):
    """The failures of one sample, as texts; empty when it passed."""
    with open(path, encoding="utf-8") as f:
        first = f.readline().rstrip("\n")
    m = FIRST_LINE.match(first)
    if not m:
        return [f"first line {first!r} is not '# expected: sat|unsat [with OPTIONS]'"]
    verdict, options = m.group(1), shlex.split(m.group(2) or "")
    r = qn_runner.run([quennar] + options + [path], TIMEOUT, stdout=subprocess.PIPE)
    out = r.stdout.decode("utf-8", "replace")
    err = r.stderr.decode("utf-8", "replace")
    failures = []
    if r.returncode is None:
        failures.append(f"no end within {TIMEOUT} seconds")
    elif r.returncode != 0:
        failures.append(f"exit status {r.returncode}, expected 0")
    if RESULT[verdict] not in out.splitlines():
        failures.append(f"no line {RESULT[verdict]!r} in the output")
    if failures:
        failures.append("--- stdout\n" + out + "--- stderr\n" + err)
    return failures


def main():
    if len(sys.argv) != 3:
        print("usage: run_examples.py QUENNAR EXAMPLES-FOLDER", file=sys.stderr)
        return 2
    quennar = os.path.abspath(sys.argv[1])
    samples = sorted(glob.glob(os.path.join(sys.argv[2], "*.qn")))
    if not samples:
        print(f"no samples in {sys.argv[2]}", file=sys.stderr)
        return 1
    return qn_runner.report((os.path.basename(path), check(quennar, path)) for path in samples)


if __name__ == "__main__":
    sys.exit(main())
