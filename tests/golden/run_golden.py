#!/usr/bin/env python3
"""Pins the search: runs quennar on one fixture and compares its search figures.

usage: run_golden.py QUENNAR NAME

NAME is a row of expected.tsv next to this script: the fixture (in fixtures/),
the options, and the figures the run must reproduce exactly:

- result      the verdict line's value (1 sat, 0 unsat)
- starts      search runs (one more than the number of restarts)
- decisions   decisions of the Boolean search
- conflicts   Boolean conflicts plus theory conflict sets
- learnt      learnt clauses recorded after Boolean conflicts
- theory      clauses added by the theory layer (conflicts and implications)
- trace       the first 16 hex digits of the SHA-256 of every "TL:" line at
              output level 4: decisions with their levels, cancelled levels,
              every learnt clause, every literal set handed to a theory
              solver, every answer, conflict set and implication.

Any change of the decision order, of the activity decay, of the restart or
reduction schedule, or of what a theory solver answers shows up in these
figures. A change that is meant to alter the search updates the table, and
its message says so; a speed change must leave the table as it is.
"""
import hashlib
import os
import re
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qn_runner  # noqa: E402

FIELDS = ["name", "fixture", "options", "result", "starts", "decisions",
          "conflicts", "learnt", "theory", "trace"]
TIMEOUT = 300


def load_table():
    rows = {}
    with open(os.path.join(HERE, "expected.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cells = line.rstrip("\n").split("\t")
            if len(cells) != len(FIELDS):
                sys.exit("expected.tsv: malformed row: " + line.rstrip())
            rows[cells[0]] = dict(zip(FIELDS, cells))
    return rows


def run(quennar, row):
    cmd = [quennar, "-output_level=4"] + row["options"].split() + \
        [os.path.join(HERE, "fixtures", row["fixture"])]
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    timer_fired = []

    def on_alarm(_sig, _frame):
        timer_fired.append(True)
        qn_runner.end_group(proc, grace=None)

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(TIMEOUT)
    digest = hashlib.sha256()
    got = {"result": "none", "starts": "?", "decisions": "?", "conflicts": "?"}
    learnt = theory = 0
    stats = {"Starts:": "starts", "Decisions:": "decisions", "All conflicts:": "conflicts"}
    try:
        for raw in proc.stdout:
            if raw.startswith(b"TL:"):
                digest.update(raw)
                if raw.startswith(b"TL: Boolean conflict clause "):
                    learnt += 1
                elif raw.startswith(b"TL: adding clause "):
                    theory += 1
                continue
            line = raw.decode("utf-8", "replace").strip()
            m = re.match(r"Result = (\d+)$", line)
            if m:
                got["result"] = m.group(1)
            for label, key in stats.items():
                if line.startswith(label):
                    got[key] = line[len(label):].strip()
        err = proc.stderr.read().decode("utf-8", "replace")
        code = proc.wait()
    finally:
        signal.alarm(0)
        qn_runner.end_group(proc, grace=None)
    if timer_fired:
        sys.exit("%s: killed after %d s" % (row["name"], TIMEOUT))
    if code != 0:
        sys.exit("%s: exit status %d\n%s" % (row["name"], code, err))
    got["learnt"] = str(learnt)
    got["theory"] = str(theory)
    got["trace"] = digest.hexdigest()[:16]
    return got


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    quennar, name = sys.argv[1], sys.argv[2]
    rows = load_table()
    if name not in rows:
        sys.exit("no row %s in expected.tsv" % name)
    row = rows[name]
    got = run(quennar, row)
    bad = [k for k in FIELDS[3:] if got[k] != row[k]]
    for k in FIELDS[3:]:
        print("%-10s expected %-18s got %s%s" % (k, row[k], got[k], "   <-- differs" if k in bad else ""))
    if bad:
        print("the run as a row:\n" + "\t".join([row["name"], row["fixture"], row["options"]] +
                                               [got[k] for k in FIELDS[3:]]))
        sys.exit(1)


if __name__ == "__main__":
    main()
