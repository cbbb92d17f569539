#!/usr/bin/env python3
"""Random knapsack conjunctions: integer rows of a few variables each, over
non-negative integers, written in quennar's input language and in SMT-LIB 2
(QF_LIA) so that quennar and another solver decide the same formula.

usage: bench/gen_knapsack.py --vars N --rows M [--shape mixed|le] [--seed S]
                             [--per-row K] [--max-coef C] [--max-value P]
                             [--slack D] [--bounds first|last] -o OUT

writes OUT.qn and OUT.smt2 (the folder of OUT must exist). The same
arguments always give the same files.

Every row picks K distinct variables (5 by default) and a coefficient from
1 to C (9) for each:
  mixed  a planted point gives each variable a value from 0 to P (10); each
         row is `<=` or `>=` with equal odds, its bound the row's value at
         the planted point moved outwards by 0 to D (3). The planted point
         satisfies every row, so the formula is satisfiable.
  le     every row is `<=`, its bound from 1 to K * C * P / 2, so all zeros
         satisfy it.
Every variable is bound below by 0, each by an atom `xI >= 0` of its own:
--bounds first (the default) writes these atoms before the rows, --bounds
last after them, in both files alike; the formula is the same either way,
only the order of its atoms differs. The first line of each file is a
comment with the arguments (--bounds only when it is last).
"""
import argparse
import random
import sys


def make_rows(args):
    rng = random.Random(args.seed)
    point = [rng.randint(0, args.max_value) for _ in range(args.vars)]
    rows = []
    for _ in range(args.rows):
        chosen = rng.sample(range(args.vars), args.per_row)
        coefs = [rng.randint(1, args.max_coef) for _ in chosen]
        if args.shape == "mixed":
            value = sum(c * point[v] for c, v in zip(coefs, chosen))
            if rng.random() < 0.5:
                op, bound = "<=", value + rng.randint(0, args.slack)
            else:
                op, bound = ">=", max(0, value - rng.randint(0, args.slack))
        else:
            op = "<="
            bound = rng.randint(1, max(1, args.per_row * args.max_coef * args.max_value // 2))
        rows.append((list(zip(coefs, chosen)), op, bound))
    return rows


def name(v):
    return "x%d" % (v + 1)


def write_qn(path, args, rows):
    with open(path, "w", encoding="ascii") as f:
        f.write("# gen_knapsack.py %s\n" % describe(args))
        f.write("VAR %s : INTEGER\n" % ", ".join(name(v) for v in range(args.vars)))
        bounds = ["%s >= 0" % name(v) for v in range(args.vars)]
        atoms = []
        for terms, op, bound in rows:
            lhs = " + ".join("%d * %s" % (c, name(v)) for c, v in terms)
            atoms.append("%s %s %d" % (lhs, op, bound))
        atoms = bounds + atoms if args.bounds == "first" else atoms + bounds
        f.write("FORMULA\n  ")
        f.write("\n& ".join(atoms))
        f.write("\n")


def write_smt2(path, args, rows):
    with open(path, "w", encoding="ascii") as f:
        f.write("; gen_knapsack.py %s\n" % describe(args))
        f.write("(set-logic QF_LIA)\n")
        # Both shapes are satisfiable by construction.
        f.write("(set-info :status sat)\n")
        for v in range(args.vars):
            f.write("(declare-fun %s () Int)\n" % name(v))
        bounds = ["(assert (>= %s 0))\n" % name(v) for v in range(args.vars)]
        asserts = []
        for terms, op, bound in rows:
            lhs = " ".join("(* %d %s)" % (c, name(v)) for c, v in terms)
            asserts.append("(assert (%s (+ %s) %d))\n" % (op, lhs, bound))
        f.write("".join(bounds + asserts if args.bounds == "first" else asserts + bounds))
        f.write("(check-sat)\n(exit)\n")


def describe(args):
    # --bounds first is left out, so that these files read as they did
    # before the option was there.
    return ("--vars %d --rows %d --shape %s --seed %d --per-row %d --max-coef %d "
            "--max-value %d --slack %d%s" % (args.vars, args.rows, args.shape, args.seed,
                                             args.per_row, args.max_coef, args.max_value,
                                             args.slack,
                                             " --bounds last" if args.bounds == "last" else ""))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--vars", type=int, required=True, help="number of variables")
    p.add_argument("--rows", type=int, required=True, help="number of rows")
    p.add_argument("--shape", choices=("mixed", "le"), default="mixed")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--per-row", type=int, default=5, help="variables per row (default 5)")
    p.add_argument("--max-coef", type=int, default=9, help="largest coefficient (default 9)")
    p.add_argument("--max-value", type=int, default=10,
                   help="largest value of the planted point (default 10)")
    p.add_argument("--slack", type=int, default=3,
                   help="mixed: largest distance of a bound from the planted point's value (default 3)")
    p.add_argument("--bounds", choices=("first", "last"), default="first",
                   help="the atoms xI >= 0 before the rows (first, default) or after them")
    p.add_argument("-o", "--out", required=True, help="writes OUT.qn and OUT.smt2")
    args = p.parse_args()
    if args.vars < 1 or args.rows < 0 or args.max_coef < 1 or args.max_value < 0 or args.slack < 0:
        p.error("--vars, --max-coef must be positive; --rows, --max-value, --slack not negative")
    if not 1 <= args.per_row <= args.vars:
        p.error("--per-row must be from 1 to --vars")
    rows = make_rows(args)
    write_qn(args.out + ".qn", args, rows)
    write_smt2(args.out + ".smt2", args, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
