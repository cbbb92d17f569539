#!/usr/bin/env python3
"""Checks of the knapsack sweep's model check and of gen_knapsack.py's
--bounds, without quennar: a stand-in solver prints "Result = 1" and an
assignment that is right or wrong in one chosen way, and knapsack_sweep.py
must exit with 0 for the right one and 1, naming the fault, for each wrong
one.

usage: bench/knapsack_sweep_test.py
"""
import os
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "support"))
import qn_runner  # noqa: E402
from qn_rows import check_model, read_formula  # noqa: E402

SWEEP = os.path.join(HERE, "knapsack_sweep.py")
GENERATOR = os.path.join(HERE, "gen_knapsack.py")
TIMEOUT = 60

# Prints quennar's verdict and assignment lines for the variables of the VAR
# list of its last argument: all zero (which satisfies every `le` knapsack),
# or with the fault MODE names.
FAKE = r'''#!%(python)s
import re, sys
MODE = %(mode)r
names = re.search(r"^VAR (.*?) :", open(sys.argv[-1]).read(), re.M).group(1).split(", ")
values = {n: "0.000000" for n in names}
if MODE == "broken":
    values = {n: "1000.000000" for n in names}
elif MODE == "missing":
    del values[names[-1]]
elif MODE == "unknown":
    values[names[0]] = "?"
elif MODE == "fraction":
    values[names[0]] = "0.500000"
print("Result = 1")
print("TSTP Exit Status: SAT")
if MODE != "none":
    print("Assignment:")
    print("\n".join("%%s = %%s" %% (n, values[n]) for n in names if n in values))
print()
print("# Total time  : 0.001 s")
'''

# name -> (stand-in's mode, bounds orders, extra sweep arguments, exit
# status, text that the table (exit 0) or the list of wrong runs (exit 1)
# must hold)
CASES = {
    "right": ("right", "first,last", [], 0, "     1/1 "),
    "broken": ("broken", "first", [], 1, "row broken"),
    "missing": ("missing", "first", [], 1, "no assignment line for x6"),
    "unknown": ("unknown", "last", [], 1, "x1 = ?, though it occurs in a row"),
    "fraction": ("fraction", "first", [], 1, "x1 = 0.500000 is not an integer"),
    "none": ("none", "first", [], 1, "no assignment printed"),
    # Over the reals a fractional value is no fault, but no answer either.
    "fraction over the reals": ("fraction", "first", ["--no-default", "--with=-ms_all_real"],
                                0, "     0/1 "),
}


def make_fake(folder, mode):
    path = os.path.join(folder, "fake_quennar_" + mode)
    with open(path, "w", encoding="ascii") as f:
        f.write(FAKE % {"python": sys.executable, "mode": mode})
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def sweep_checks(folder):
    failures = []
    for name, (mode, bounds, extra, want, text) in CASES.items():
        r = qn_runner.run([sys.executable, SWEEP, "--quennar", make_fake(folder, mode),
                           "--sizes", "6x6:le", "--seeds", "1", "--bounds", bounds,
                           "--no-z3", "--timeout", "30", "-j", "2"] + extra,
                          TIMEOUT, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        out = r.stdout.decode("utf-8", "replace")
        err = r.stderr.decode("utf-8", "replace")
        rows = len(bounds.split(","))  # one table row of one seed per order
        if r.returncode != want:
            failures.append("%s: exit %s, expected %d\n%s%s" % (name, r.returncode, want, out, err))
        elif want == 0 and out.count(text) != rows:
            failures.append("%s: the table does not show %r\n%s" % (name, text, out))
        elif want == 1 and text not in err:
            failures.append("%s: the wrong runs do not say %r\n%s" % (name, text, err))
    return failures


def unused_variable_check(folder):
    """A variable in no row has no theory value and is printed as `?`."""
    path = os.path.join(folder, "unused.qn")
    with open(path, "w", encoding="ascii") as f:
        f.write("VAR x1, x2, x3 : INTEGER\nFORMULA\n  x1 >= 0\n& 2 * x1 + 1 * x2 <= 5\n")
    formula = read_formula(path)
    if formula is None:
        return ["unused.qn was not read"]
    failures = []
    ok = "Result = 1\nAssignment:\nx1 = 1.000000\nx2 = 3.000000\nx3 = ?\n"
    if check_model(ok, formula) != "ok":
        failures.append("x3 = ? for a variable in no row: " + check_model(ok, formula))
    if check_model(ok.replace("x2 = 3.000000", "x2 = ?"), formula) == "ok":
        failures.append("x2 = ? for a variable in a row passed")
    return failures


def bounds_order_check(folder):
    """--bounds last writes the atoms of --bounds first, bounds after rows, in
    both files; the default is --bounds first."""
    failures = []
    files = {}
    for tag, extra in (("default", []), ("first", ["--bounds", "first"]),
                       ("last", ["--bounds", "last"])):
        base = os.path.join(folder, "order_" + tag)
        subprocess.run([sys.executable, GENERATOR, "--vars", "5", "--rows", "4", "--seed", "3",
                        "-o", base] + extra, check=True, timeout=TIMEOUT)
        for ext in ("qn", "smt2"):
            with open(base + "." + ext, encoding="ascii") as f:
                files[tag, ext] = f.read()
    for ext in ("qn", "smt2"):
        if files["default", ext] != files["first", ext]:
            failures.append(".%s: --bounds first differs from the default" % ext)
    qn_first = files["first", "qn"].split("FORMULA\n")[1].strip().split("\n& ")
    qn_last = files["last", "qn"].split("FORMULA\n")[1].strip().split("\n& ")
    if qn_last != qn_first[5:] + qn_first[:5] or qn_first[0] != "x1 >= 0":
        failures.append(".qn atoms are not the same with the bounds last:\n%s\n%s"
                        % (qn_first, qn_last))
    smt_first = [l for l in files["first", "smt2"].splitlines() if l.startswith("(assert")]
    smt_last = [l for l in files["last", "smt2"].splitlines() if l.startswith("(assert")]
    if smt_last != smt_first[5:] + smt_first[:5] or smt_first[0] != "(assert (>= x1 0))":
        failures.append(".smt2 asserts are not the same with the bounds last:\n%s\n%s"
                        % (smt_first, smt_last))
    for ext in ("qn", "smt2"):
        head = files["last", ext].split("\n", 1)[0]
        if head != files["first", ext].split("\n", 1)[0] + " --bounds last":
            failures.append(".%s first line with --bounds last: %s" % (ext, head))
    return failures


def main():
    with tempfile.TemporaryDirectory(prefix="knapsack_sweep_test.") as folder:
        return qn_runner.report([
            ("sweep: right model passes, each wrong model fails", sweep_checks(folder)),
            ("model check: `?` only for a variable in no row", unused_variable_check(folder)),
            ("gen_knapsack.py --bounds: same atoms, bounds first or last",
             bounds_order_check(folder)),
        ])


if __name__ == "__main__":
    sys.exit(main())
