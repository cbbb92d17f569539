#!/usr/bin/env python3
"""Runs one command-line test case of quennar and compares its output.

A case file holds header lines, then sections:

    # args: -output_level=0            (arguments; the word INPUT is the input file)
    # exit: 0                          (expected exit status; default 0)
    # cwd-files: debug_original.dot    (files the run must create in its folder)
    --- input
    ...the input text, written to a file named input.qn...
    --- stdout
    ...expected standard output...
    --- stderr
    ...expected standard error...

Sections that are absent are not compared. In standard output the figures of
the CPU-time report are masked ("# User time   : X s"), so expectations keep
the report's shape. A case without "INPUT" among its arguments gets the input
on standard input.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

TIME_LINE = re.compile(r"^(# (?:User|System|Total) time *: )[0-9]+\.[0-9]{3} s$", re.M)


def mask(text):
    return TIME_LINE.sub(r"\1X s", text)


def parse_case(path):
    headers, sections, current = {}, {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("--- "):
                current = line[4:].strip()
                sections[current] = ""
            elif current is None:
                m = re.match(r"#\s*([\w-]+):\s?(.*)$", line.rstrip("\n"))
                if m:
                    headers[m.group(1)] = m.group(2)
            else:
                sections[current] += line
    return headers, sections


def main():
    if len(sys.argv) != 3:
        print("usage: run_case.py QUENNAR CASE", file=sys.stderr)
        return 2
    quennar, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    headers, sections = parse_case(case)
    with tempfile.TemporaryDirectory(prefix="quennar-cli-") as work:
        input_path = os.path.join(work, "input.qn")
        with open(input_path, "w", encoding="utf-8") as f:
            f.write(sections.get("input", ""))
        args = [input_path if a == "INPUT" else a for a in shlex.split(headers.get("args", ""))]
        stdin = None if "INPUT" in headers.get("args", "") else open(input_path, "rb")
        try:
            run = subprocess.run([quennar] + args, cwd=work, stdin=stdin,
                                 capture_output=True, timeout=120)
        finally:
            if stdin:
                stdin.close()
        out = mask(run.stdout.decode("utf-8", "replace"))
        err = run.stderr.decode("utf-8", "replace").replace(input_path, "INPUT")
        failures = []
        want_exit = int(headers.get("exit", "0"))
        if run.returncode != want_exit:
            failures.append(f"exit status {run.returncode}, expected {want_exit}")
        for name, got in (("stdout", out), ("stderr", err)):
            if name in sections and sections[name] != got:
                failures.append(f"{name} differs.\n--- expected\n{sections[name]}--- got\n{got}")
        for fname in headers.get("cwd-files", "").split():
            if not os.path.isfile(os.path.join(work, fname)):
                failures.append(f"file {fname} was not written")
    if failures:
        print(f"{case}:\n" + "\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
