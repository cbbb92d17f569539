#!/usr/bin/env python3
r"""Runs the command-line test cases of one file against quennar.

A case file holds an optional shared input, then one or more runs:

    --- input                          (shared input text, written to input.qn)
    ...
    === name of the run
    # args: -output_level=0 INPUT      (INPUT stands for the input file)
    # exit: 0                          (expected exit status, or the name of
                                        the signal that ends the run; default 0)
    # files: debug_original.dot        (files the run must leave in its folder)
    # stdin: yes                       (give the input on standard input)
    # argv0: some/path/                (the program name the run sees)
    # output: /dev/full                (where the run's standard output goes;
                                        "closed-pipe": a pipe nobody reads;
                                        "combined": one file with standard
                                        error, as "> log 2>&1" makes it,
                                        compared with the stdout section;
                                        default: captured and compared)
    # escapes: yes                     (in this run's input, stdout and stderr
                                        sections, \xHH stands for the byte
                                        HH: bytes that are not UTF-8; a
                                        backslash that ends a line joins it
                                        to the next: an input without its
                                        final newline)
    # ignore-signals: SIGCHLD          (signals the run starts with ignored)
    # options: default; -NO; -cw -NO   (the run is made once per option set,
                                        each put before the args; "default"
                                        is no option; the args default to
                                        INPUT)
    --- input                          (this run's own input, optional)
    --- stdout
    ...expected standard output...
    --- stderr
    ...expected standard error...
    --- assignment
    ...expected lines of the assignment: those between "Assignment:" and
       the next empty line of standard output...

Sections that are absent are not compared. In expected text a line "@USAGE@"
stands for the usage text (usage.txt next to this script, with the program
name "quennar"), and "@USAGE_OPTIONS@" for the same without its first line. In standard output the figures of the CPU-time report are
masked ("# User time   : X s"), and so are those of the theory solvers' time lines
("TS #0 (...) time (a+c+o): X s (X s + X s + X s)").
"""
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qn_runner  # noqa: E402

TIME_LINE = re.compile(r"^(# (?:User|System|Total) time *: )[0-9]+\.[0-9]{3} s$", re.M)
THEORY_TIME_LINE = re.compile(r"^(  TS #[0-9]+ \(.*\) time \(a\+c\+o\): *)[0-9.]+ s \([0-9.]+ s \+ [0-9.]+ s \+ [0-9.]+ s\)$",
                              re.M)


def mask(text):
    text = THEORY_TIME_LINE.sub(r"\1X s (X s + X s + X s)", text)
    return TIME_LINE.sub(r"\1X s", text)


def parse(path):
    shared, runs, target, section = {}, [], None, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("=== "):
                target = {"name": line[4:].strip(), "headers": {}, "sections": {}}
                runs.append(target)
                section = None
            elif line.startswith("--- "):
                section = line[4:].strip()
                (target["sections"] if target else shared)[section] = ""
            elif section is None and target is not None:
                m = re.match(r"#\s*([\w-]+):\s?(.*)$", line.rstrip("\n"))
                if m:
                    target["headers"][m.group(1)] = m.group(2)
            elif section is not None:
                (target["sections"] if target else shared)[section] += line
    return shared, runs


def assignment(out):
    """The lines of the printed assignment, each with its newline."""
    lines = out.splitlines(keepends=True)
    try:
        start = lines.index("Assignment:\n") + 1
    except ValueError:
        return "(no assignment printed)\n"
    end = start
    while end < len(lines) and lines[end].strip():
        end += 1
    return "".join(lines[start:end])


def per_option_set(runs):
    """Each run with an options header, once per option set it names."""
    for case in runs:
        sets = case["headers"].pop("options", None)
        if sets is None:
            yield case
            continue
        for opts in sets.split(";"):
            opts = opts.strip()
            one = {"name": f"{case['name']} [{opts}]", "headers": dict(case["headers"]),
                   "sections": case["sections"]}
            args = one["headers"].get("args", "INPUT")
            one["headers"]["args"] = args if opts == "default" else f"{opts} {args}"
            yield one


ESCAPE = re.compile(rb"\\x([0-9A-Fa-f]{2})|\\\n")


def unescape(text):
    """The text with every \\xHH replaced by the byte HH and every backslash
    at the end of a line removed with its newline, decoded as the output of
    a run is."""
    raw = ESCAPE.sub(lambda m: bytes([int(m.group(1), 16)]) if m.group(1) else b"", text.encode("utf-8"))
    return raw.decode("utf-8", "surrogateescape")


def shown(text):
    """The text with bytes that are not UTF-8 spelled out, for a report."""
    return text.encode("utf-8", "backslashreplace").decode("utf-8")


def expand(text, usage):
    options = usage.split("\n", 1)[1]
    return text.replace("@USAGE@\n", usage).replace("@USAGE_OPTIONS@\n", options)


def run(quennar, shared, case, usage):
    headers, sections = case["headers"], case["sections"]
    escaped = unescape if headers.get("escapes") == "yes" else (lambda text: text)
    with tempfile.TemporaryDirectory(prefix="quennar-cli-") as work:
        input_path = os.path.join(work, "input.qn")
        with open(input_path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(escaped(sections.get("input", shared.get("input", ""))))
        args = [input_path if a == "INPUT" else a for a in shlex.split(headers.get("args", ""))]
        args = [a.replace("WORKDIR", work) for a in args]
        stdin = open(input_path, "rb") if headers.get("stdin") == "yes" else subprocess.DEVNULL
        log_path = os.path.join(work, "combined.log")
        stderr = subprocess.PIPE
        if headers.get("output") == "closed-pipe":
            read_end, write_end = os.pipe()
            os.close(read_end)
            stdout = os.fdopen(write_end, "wb")
        elif headers.get("output") == "combined":
            stdout = stderr = open(log_path, "wb")
        else:
            stdout = open(headers["output"], "wb") if "output" in headers else subprocess.PIPE
        ignored = [getattr(signal, name) for name in headers.get("ignore-signals", "").split()]

        def set_signals():
            # After subprocess has put SIGPIPE back to its default; an
            # ignored signal stays ignored through exec.
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)

        try:
            argv0 = headers.get("argv0", quennar)
            # A process group of its own, ended as a whole on a timeout and
            # after the run, so that nothing quennar started stays.
            r = qn_runner.run([argv0] + args, 120, executable=quennar, cwd=work, stdin=stdin,
                              stdout=stdout, stderr=stderr, preexec_fn=set_signals if ignored else None)
        finally:
            if stdin is not subprocess.DEVNULL:
                stdin.close()
            if stdout is not subprocess.PIPE:
                stdout.close()
        if headers.get("output") == "combined":
            with open(log_path, "rb") as f:
                r = subprocess.CompletedProcess(r.args, r.returncode, f.read(), b"")
        out = mask(r.stdout.decode("utf-8", "surrogateescape"))
        err = r.stderr.decode("utf-8", "surrogateescape").replace(work, "WORKDIR")
        failures = []
        want = headers.get("exit", "0")
        # A run ended by a signal has the signal's negated number.
        want = -getattr(signal, want) if want.startswith("SIG") else int(want)
        if r.returncode is None:
            failures.append("no end within 120 seconds")
        elif r.returncode != want:
            failures.append(f"exit status {r.returncode}, expected {want}")
        for name, got in (("stdout", out), ("stderr", err)):
            if name in sections:
                expected = escaped(expand(sections[name], usage))
                if expected != got:
                    failures.append(f"{name} differs.\n--- expected\n{shown(expected)}--- got\n{shown(got)}")
        if "assignment" in sections:
            # The assignment ends at an empty line, so the empty lines that
            # end its section in the case file are not part of it.
            expected = sections["assignment"].rstrip("\n") + "\n"
            if assignment(out) != expected:
                failures.append(f"assignment differs.\n--- expected\n{expected}--- got\n{assignment(out)}")
        for fname in headers.get("files", "").split():
            if not os.path.isfile(os.path.join(work, fname)):
                failures.append(f"file {fname} was not written")
    return failures


def main():
    if len(sys.argv) != 3:
        print("usage: run_case.py QUENNAR CASE-FILE", file=sys.stderr)
        return 2
    quennar = os.path.abspath(sys.argv[1])
    with open(os.path.join(HERE, "usage.txt"), encoding="utf-8") as f:
        usage = f.read()
    shared, runs = parse(sys.argv[2])
    return qn_runner.report((case["name"], run(quennar, shared, case, usage)) for case in per_option_set(runs))


if __name__ == "__main__":
    sys.exit(main())
