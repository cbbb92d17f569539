"""Exact check of quennar's models on conjunctions of linear integer rows, the
form bench/gen_knapsack.py writes:

    VAR x1, x2, ... : INTEGER
    FORMULA
      x1 >= 0
    & 3 * x1 + 7 * x2 <= 40
    & ...

read_formula() reads such a file; check_model() checks the "Assignment:"
block of a satisfiable run against its rows with exact rational arithmetic.
"""
import re
from collections import namedtuple
from fractions import Fraction

# variables: the names of the VAR list, in order; rows: ([(coef, var)], op, bound).
Formula = namedtuple("Formula", "variables rows")

TERM = re.compile(r"^\s*(\d+)\s*\*\s*(\w+)\s*$")
ATOM = re.compile(r"^(.*?)\s*(<=|>=|<|>|=)\s*(-?\d+)\s*$")
HOLDS = {"<=": lambda a, b: a <= b, ">=": lambda a, b: a >= b,
         "<": lambda a, b: a < b, ">": lambda a, b: a > b, "=": lambda a, b: a == b}
ASSIGNMENT = re.compile(r"^(\w+) = (.*)$")
NUMBER = re.compile(r"^-?\d+(?:\.\d+)?$")


def read_formula(path):
    """The Formula of a file that is one VAR list of integers and a
    conjunction of linear rows with integer coefficients, or None if the
    file is not of that form (or cannot be read)."""
    try:
        with open(path, encoding="ascii") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError):
        return None
    body = "\n".join(l for l in text.splitlines() if not l.startswith("#"))
    m = re.match(r"\s*VAR\s+([\w,\s]+?)\s*:\s*INTEGER\s+FORMULA\s+(.*)$", body, re.S)
    if not m:
        return None
    variables = [v.strip() for v in m.group(1).split(",")]
    if not all(re.match(r"^\w+$", v) for v in variables):
        return None
    declared = set(variables)
    rows = []
    for atom in m.group(2).split("&"):
        a = ATOM.match(atom.strip())
        if not a:
            return None
        terms = []
        for t in a.group(1).split("+"):
            t = t.strip()
            tm = TERM.match(t) or (re.match(r"^(\w+)$", t) and TERM.match("1 * " + t))
            if not tm or tm.group(2) not in declared:
                return None
            terms.append((int(tm.group(1)), tm.group(2)))
        rows.append((terms, a.group(2), int(a.group(3))))
    return Formula(variables, rows)


def read_assignment(output):
    """{name: value text} from the "Assignment:" block of quennar's output
    (its lines run up to the first line that is not `NAME = VALUE`), or a
    text saying what is wrong with the block."""
    if not re.search(r"^Assignment:$", output, re.M):
        return "no assignment printed"
    block = re.split(r"^Assignment:$", output, maxsplit=1, flags=re.M)[1]
    values = {}
    for line in block.splitlines()[1:]:
        m = ASSIGNMENT.match(line.strip())
        if not m:
            break
        if m.group(1) in values:
            return "two values for " + m.group(1)
        values[m.group(1)] = m.group(2).strip()
    return values


def check_model(output, formula):
    """'ok' if quennar's output assigns every variable of the VAR list, gives
    every variable that occurs in a row an integer value and the values
    satisfy every row; else what is wrong. A variable that occurs in no row
    may be printed as `?` (no theory value)."""
    values = read_assignment(output)
    if isinstance(values, str):
        return values
    for name in values:
        if name not in formula.variables:
            return "value for %s, which is not declared" % name
    for name in formula.variables:
        if name not in values:
            return "no assignment line for " + name
    model = {}
    for terms, _, _ in formula.rows:
        for _, v in terms:
            if v in model:
                continue
            text = values[v]
            if not NUMBER.match(text):
                return "%s = %s, though it occurs in a row" % (v, text)
            model[v] = Fraction(text)
            if model[v].denominator != 1:
                return "%s = %s is not an integer" % (v, text)
    for terms, op, bound in formula.rows:
        value = sum(c * model[v] for c, v in terms)
        if not HOLDS[op](value, bound):
            return "row broken: %s %s %d (left side %s)" % (
                " + ".join("%d * %s" % t for t in terms), op, bound, value)
    return "ok"
