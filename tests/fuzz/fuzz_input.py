#!/usr/bin/env python3
"""Mutation fuzzing of quennar's input language.

Makes COUNT mutants of the sample inputs (examples/*.qn by default) and runs
quennar on each, with a time limit per run that kills the run's whole process
group. A run fails when it ends by a signal, does not end within the limit,
or prints a sanitizer report (AddressSanitizer, LeakSanitizer or
UndefinedBehaviorSanitizer) on standard error; unless ASAN_OPTIONS says
otherwise, leaks are checked at every exit. Any exit status is accepted
otherwise: a mutant is usually not a valid input, and refusing it is the
right answer.

Mutant i of a run with seed S is made by its own generator seeded from (S, i)
alone, so a failing mutant is remade by `--seed S --first i --count 1`,
whatever the number of jobs. Failing mutants are written to the --out folder
with the run's standard error.

Mutations: byte flips, inserted bytes (NUL and carriage return included),
inserted and replaced tokens of the language (numerals and operators often by
others of their kind, which keeps more mutants valid), deletions, duplicated ranges,
splices of two samples, long tokens (identifiers, numerals, comments, quoted
names, blanks), deep nesting, and very large numbers and word widths. Two
keep the mutant valid while they make its tokens long: a numeral of the
formulas becomes a long one (a few digits either side of 40, up to 200 or up
to a few thousand; an integer, a decimal or a FRAC), and a declared name
becomes a long one wherever it occurs (tens to thousands of characters, bare
or quoted; now and then two names that differ only in their last character).
The runs are at output level 2, so that the verdict's assignment prints the
names and values too.

Usage: fuzz_input.py QUENNAR [--count N] [--seed S] [--first I] [--jobs J]
                     [--timeout SECONDS] [--out DIR] [--examples DIR]
Exit status: 0 when no run failed, 1 otherwise.
"""
import argparse
import concurrent.futures
import glob
import os
import random
import re
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qn_runner  # noqa: E402

DEFAULT_EXAMPLES = os.path.join(HERE, "..", "..", "examples")

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"SUMMARY: UndefinedBehaviorSanitizer", b"SUMMARY: AddressSanitizer")

KEYWORDS = ["VAR", "var", "DEFINE", "CONST", "FORMULA", "INTEGER", "WORD", "BOOLEAN", "REAL", "OBJECT",
            "ITE", "FRAC", "TRUE", "FALSE", "AND", "OR", "NOT", "XOR", "NAND", "IFF", "IMPLIES", "Var"]
OPERATORS = [":=", "<=", ">=", "!=", "<>", "->", "<->", "&", "|", "!", "=", ">>", "<<", "<", ">", "+", "-",
             "*", "/", "^", "(", ")", ",", ":", "[", "]", "{", "}", "#", ".", "\""]
NUMBERS = ["0", "1", "2", "7", "00", "1.5", "0.0", "65535", "65536", "2147483647", "2147483648",
           "4294967296", "9223372036854775808", "99999999999999999999999999"]
SNIPPETS = ["WORD(1)", "WORD(0)", "WORD(64)", "WORD(65535)", "WORD(100000)", "FRAC(1, 0)", "FRAC(0, 3)",
            "x / 0", "ITE(TRUE, 1, 2)", "[TRUE]", "[TRUE, FALSE]", "w[0:0]", "w[7:0]", "w[0:7]",
            "f(x)", "f()", "f(x, x)", "VAR z : INTEGER ", "VAR b : BOOLEAN ", "FORMULA TRUE ",
            "FORMULA ", "DEFINE d : INTEGER := 1 ", "CONST k ", "VAR g : INTEGER -> INTEGER ",
            "VAR h : WORD(8) -> INTEGER ", "VAR o : OBJECT ", "\"q r\"", " ^ 2", " ^ 0", " >> 3", " << 9"]
TOKEN = re.compile(rb'"[^"\n]*"|[A-Za-z_][A-Za-z0-9_.]*|[0-9]+(?:\.[0-9]+)?|:=|<->|<=|>=|!=|<>|->|>>|<<|\S')
# The scanner's keywords: every other identifier is a name.
RESERVED = {w for k in ("VAR", "DEFINE", "CONST", "FORMULA", "INTEGER", "WORD", "BOOLEAN", "REAL", "OBJECT",
                        "IMPLIES", "IFF", "AND", "OR", "NOT", "XOR", "NAND", "TRUE", "FALSE", "ITE", "FRAC")
            for w in (k.encode(), k.lower().encode())}
# A numeral of a formula: a FRAC as a whole, or an integer or decimal that is
# not the tail of an identifier ("x1", "a.5").
NUMERAL = re.compile(rb"(?:FRAC|frac)\s*\(\s*[0-9]+\s*,\s*[0-9]+\s*\)|(?<![A-Za-z0-9_.])[0-9]+(?:\.[0-9]+)?")
NAME = re.compile(rb'"[^"\n]*"|(?<![A-Za-z0-9_.])[A-Za-z_][A-Za-z0-9_.]*')
NAME_START = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
NAME_REST = NAME_START + b"0123456789."
QUOTED = bytes(c for c in range(32, 127) if c != 34)  # printable, no double quote


def blanked(data, names=False):
    """`data` with its comments blanked out, and its quoted names too when
    `names`; offsets are unchanged. A "#" inside a quoted name is part of the
    name, as for the scanner."""
    return re.sub(rb'"[^"\n]*"|#[^\n]*',
                  lambda m: m.group() if m.group()[:1] == b'"' and not names else b" " * len(m.group()), data)


def long_length(rng):
    """A length on either side of 40, up to 200, or up to a few thousand."""
    return rng.choice([rng.randint(36, 45), rng.randint(41, 200), rng.randint(41, 200), rng.randint(200, 3000)])


def digits(rng, length, nonzero=False):
    """`length` random digits; a leading zero now and then unless `nonzero`
    (which also keeps the value from being zero)."""
    first = rng.choice(b"123456789") if nonzero or rng.random() < 0.8 else 48
    return bytes([first]) + bytes(rng.choices(b"0123456789", k=length - 1))


def long_numeral(rng, frac_ok=True):
    """An integer, a decimal or a FRAC with at least one long part."""
    form = rng.choice(["int", "int", "dec", "frac"] if frac_ok else ["int"])
    if form == "int":
        return digits(rng, long_length(rng))
    a, b = [long_length(rng) if long_part else rng.randint(1, 3)
            for long_part in rng.choice([(True, False), (False, True), (True, True)])]
    if form == "dec":
        return digits(rng, a) + b"." + digits(rng, b)
    return b"FRAC(" + digits(rng, a) + b", " + digits(rng, b, nonzero=True) + b")"


def long_name(rng, length):
    if rng.random() < 0.25:
        return b'"' + bytes(rng.choices(QUOTED, k=length)) + b'"'
    return bytes([rng.choice(NAME_START)]) + bytes(rng.choices(NAME_REST, k=length - 1))


def mutate(rng, data, samples):
    """One mutation of `data` (bytes)."""
    n = len(data)
    pos = rng.randint(0, n)
    kind = rng.randrange(20)
    if kind == 0 and n:  # flip bits of a byte
        i = rng.randrange(n)
        return data[:i] + bytes([data[i] ^ (1 << rng.randrange(8))]) + data[i + 1:]
    if kind == 1:  # insert a byte, NUL and carriage return among them
        b = rng.choice([0, 0, 13, 9, 10, 34, 35, 127, 255, rng.randrange(256)])
        return data[:pos] + bytes([b]) + data[pos:]
    if kind == 2:  # insert a token
        tok = rng.choice(KEYWORDS + OPERATORS + NUMBERS + SNIPPETS)
        return data[:pos] + b" " + tok.encode() + b" " + data[pos:]
    if kind == 3 and n:  # delete a range
        i = rng.randrange(n)
        return data[:i] + data[i + rng.randint(1, 24):]
    if kind == 4 and n:  # duplicate a range somewhere else
        i = rng.randrange(n)
        chunk = data[i:i + rng.randint(1, 64)]
        return data[:pos] + chunk + data[pos:]
    if kind == 5:  # splice with another sample
        other = rng.choice(samples)
        j = rng.randint(0, len(other))
        return data[:pos] + other[j:]
    if kind == 6:  # a long token
        length = rng.choice([1000, 70000, 300000, 2000000]) if rng.random() < 0.2 else rng.randint(100, 5000)
        tok = rng.choice([b"a" * length, b"7" * length, b"#" + b"c" * length + b"\n",
                          b"\"" + b"q" * length + b"\"", b" " * length, b"\n" * length,
                          b"1." + b"5" * length, b"x" * length + b"\0"])
        return data[:pos] + b" " + tok + b" " + data[pos:]
    if kind == 7:  # NUL bytes, inside a quoted name or anywhere
        if rng.random() < 0.5:
            return data[:pos] + b"\"a\0b\"" + data[pos:]
        return data[:pos] + b"\0" * rng.randint(1, 3) + data[pos:]
    if kind in (8, 14, 15):  # replace a token by another one
        toks = list(TOKEN.finditer(data))
        if toks:
            m = rng.choice(toks)
            names = [t.group() for t in toks]
            new = rng.choice(names) if rng.random() < 0.4 else \
                rng.choice(KEYWORDS + OPERATORS + NUMBERS + SNIPPETS).encode()
            return data[:m.start()] + new + data[m.end():]
    if kind == 9:  # deep nesting around a piece of the input
        depth = rng.choice([10, 100, 3000, 12000])
        opener = rng.choice([b"(", b"NOT ", b"- ", b"[", b"ITE(TRUE, "])
        closer = {b"(": b")", b"NOT ": b"", b"- ": b"", b"[": b"]", b"ITE(TRUE, ": b", FALSE)"}[opener]
        end = rng.randint(pos, n)
        return data[:pos] + opener * depth + data[pos:end] + closer * depth + data[end:]
    if kind == 10:  # a very large number or width
        toks = [m for m in re.finditer(rb"[0-9]+", data)]
        big = rng.choice([b"9" * rng.randint(20, 3000), b"4294967297", b"65537", b"18446744073709551617"])
        if toks:
            m = rng.choice(toks)
            return data[:m.start()] + big + data[m.end():]
        return data[:pos] + big + data[pos:]
    if kind == 11:  # a long chain of one operator
        count = rng.choice([10, 500, 6000])
        op = rng.choice([b" & TRUE", b" | FALSE", b" + 1", b" * 2", b" -> TRUE", b" <-> TRUE", b" >> 1"])
        return data[:pos] + op * count + data[pos:]
    if kind == 12:  # a numeral or an operator for another of its kind, which keeps more mutants valid
        toks = list(re.finditer(rb"[0-9]+(?:\.[0-9]+)?|<->|->|<=|>=|!=|[-+*&|<>=]", data))
        if toks:
            m = rng.choice(toks)
            if m.group()[:1].isdigit():
                new = rng.choice([b"0", b"1", b"2", b"3", b"10", b"255", b"0.5", b"1.25", b"100000"])
            elif m.group() in (b"&", b"|", b"->", b"<->"):
                new = rng.choice([b"&", b"|", b"->", b"<->", b"XOR", b"NAND"])
            elif m.group() in (b"+", b"-", b"*"):
                new = rng.choice([b"+", b"-", b"*"])
            else:
                new = rng.choice([b"=", b"!=", b"<", b"<=", b">", b">="])
            return data[:m.start()] + new + data[m.end():]
    if kind == 13 and n:  # truncate
        return data[:pos]
    if kind in (16, 18):  # a numeral for a long one: an integer, a decimal or a FRAC
        code = blanked(data, names=True)
        toks = list(NUMERAL.finditer(code))
        if toks:
            m = rng.choice(toks)
            # After "(", ",", "[", ":" (a FRAC, a width, a bit position, maybe an
            # argument), a rotation or a power, an integer is what fits best.
            before = code[max(0, m.start() - 8):m.start()]
            frac_ok = re.search(rb"(?:\(|,|\[|:|>>|<<|\^)\s*$", before) is None
            return data[:m.start()] + long_numeral(rng, frac_ok) + data[m.end():]
        return data[:pos] + b" " + long_numeral(rng) + b" " + data[pos:]
    if kind in (17, 19):  # a name for a long one wherever it occurs, so the input stays valid
        code = blanked(data)
        names = sorted({m.group() for m in NAME.finditer(code)} - RESERVED)
        if names:
            length = rng.choice([rng.randint(30, 70), rng.randint(41, 1000), rng.randint(1000, 6000)])
            new = {rng.choice(names): long_name(rng, length)}
            rest = [x for x in names if x not in new]
            if rest and rng.random() < 0.3:
                # A second name that differs from the first only in its last
                # character: a name cut short would make the two one.
                first = next(iter(new.values()))
                end = len(first) - 1 if first[:1] == b'"' else len(first)
                other = b"Y" if first[end - 1:end] == b"Z" else b"Z"
                new[rng.choice(rest)] = first[:end - 1] + other + first[end:]
            pieces, at = [], 0
            for m in NAME.finditer(code):
                if m.group() in new:
                    pieces += [data[at:m.start()], new[m.group()]]
                    at = m.end()
            return b"".join(pieces) + data[at:]
    return data


def make_mutant(seed, index, samples):
    rng = random.Random(seed * 1000003 + index)
    data = rng.choice(samples)
    for _ in range(rng.choice([1, 1, 2, 3, 4, 6])):
        data = mutate(rng, data, samples)
    return data


def stop_all(signum, _frame):
    # A fuzzer that is stopped stops the runs under way too.
    qn_runner.end_all(grace=None)
    sys.stderr.write("fuzzer stopped by signal %d\n" % signum)
    os._exit(128 + signum)


def run_one(quennar, data, timeout, workdir, options):
    """(failure reason or None, exit status, standard error)."""
    path = os.path.join(workdir, "input.qn")
    with open(path, "wb") as f:
        f.write(data)
    # Its own process group, killed as a whole at the time limit and after
    # the run: nothing the run started may outlive it.
    p = qn_runner.run([quennar] + options + [path], timeout, grace=None, cwd=workdir,
                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    err = p.stderr
    if p.returncode is None:
        return "hang", None, err
    if any(mark in err for mark in SANITIZER_MARKS):
        return "sanitizer", p.returncode, err
    if p.returncode < 0:
        return "signal %d" % -p.returncode, p.returncode, err
    return None, p.returncode, err


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("quennar")
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--out", default=None)
    ap.add_argument("--examples", default=DEFAULT_EXAMPLES)
    args = ap.parse_args()
    quennar = os.path.abspath(args.quennar)
    samples = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(args.examples, "*.qn")))]
    if not samples:
        print("no samples in " + args.examples, file=sys.stderr)
        return 2
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, stop_all)
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")

    def job(index):
        data = make_mutant(args.seed, index, samples)
        # Every fourth mutant runs with purification instead of function removal.
        # Output level 2 prints the statistics and the assignment (names and
        # values); no step runs at level 0 only.
        options = ["-output_level=2"] + (["-NO"] if index % 4 == 3 else [])
        with tempfile.TemporaryDirectory(prefix="quennar-fuzz-") as work:
            reason, status, err = run_one(quennar, data, args.timeout, work, options)
        return index, data, options, reason, status, err

    statuses, failures = {}, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for index, data, options, reason, status, err in pool.map(
                job, range(args.first, args.first + args.count)):
            key = reason or "exit %d" % status
            statuses[key] = statuses.get(key, 0) + 1
            if reason:
                failures.append(index)
                print("FAIL mutant %d (%s) %s: %s" % (index, " ".join(options), reason,
                                                     err.decode("utf-8", "replace")[:300].strip()))
                if args.out:
                    os.makedirs(args.out, exist_ok=True)
                    with open(os.path.join(args.out, "mutant_%d.qn" % index), "wb") as f:
                        f.write(data)
                    with open(os.path.join(args.out, "mutant_%d.err" % index), "wb") as f:
                        f.write(" ".join(options).encode() + b"\n" + err)
    print("mutants: %d (seed %d, from %d); " % (args.count, args.seed, args.first) +
          ", ".join("%s: %d" % (k, statuses[k]) for k in sorted(statuses)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
