"""Pieces the test and benchmark runners share.

- run(): runs a command in a process group of its own, which is ended as a
  whole on a timeout and again after the run, so that nothing the command
  started outlives it; end_all() ends the runs still under way (for a runner
  that is stopped itself).
- report(): prints "ok" or "FAIL" and the failures of each named check
  and gives the runner's exit status.
- load_logics(): the logics list (logic, then the options quennar gets).
- corpus_files(): the benchmarks of the corpus manifest in given logics.
"""
import csv
import os
import signal
import subprocess
import threading

# The runs under way, so that a runner that is stopped can end them.
_RUNNING = set()
_RUNNING_LOCK = threading.Lock()


def end_group(proc, grace=5.0):
    """Ends a run and everything it started. With a grace period: SIGTERM to
    its process group first (quennar then ends its own children before it
    ends), SIGKILL to whatever is left after the grace period. With grace
    None: SIGKILL at once."""
    steps = ((signal.SIGTERM, grace), (signal.SIGKILL, None)) if grace is not None else \
        ((signal.SIGKILL, None),)
    for sig, wait in steps:
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        if wait is not None:
            try:
                proc.wait(timeout=wait)
            except subprocess.TimeoutExpired:
                pass


def run(argv, timeout, grace=5.0, **popen_args):
    """Runs argv as the leader of a new process group and waits for its end,
    at most `timeout` seconds; then ends the group with end_group(grace).
    Standard output and error are those given in popen_args (standard error
    is captured by default). Returns a CompletedProcess whose returncode is
    None when the run was ended at the time limit; output not captured is
    b""."""
    popen_args.setdefault("stderr", subprocess.PIPE)
    # Started under the lock, so that end_all() never misses a run.
    with _RUNNING_LOCK:
        proc = subprocess.Popen(argv, start_new_session=True, **popen_args)
        _RUNNING.add(proc)
    try:
        try:
            out, err = proc.communicate(timeout=timeout)
            code = proc.returncode
        except subprocess.TimeoutExpired:
            end_group(proc, grace)
            out, err = proc.communicate()
            code = None
    finally:
        end_group(proc, grace)
        with _RUNNING_LOCK:
            _RUNNING.discard(proc)
    return subprocess.CompletedProcess(argv, code, out or b"", err or b"")


def end_all(grace=5.0):
    """Ends every run under way, with end_group(grace)."""
    with _RUNNING_LOCK:
        running = list(_RUNNING)
    for proc in running:
        end_group(proc, grace)


def report(checks):
    """Prints one line per (name, failures) pair, "ok   NAME" when the list
    of failure texts is empty and "FAIL NAME:" with the texts otherwise;
    returns 1 when any failed, else 0."""
    failed = 0
    for name, failures in checks:
        if failures:
            failed += 1
            print(f"FAIL {name}:\n" + "\n".join(failures) + "\n")
        else:
            print(f"ok   {name}")
    return 1 if failed else 0


def load_logics(path):
    """{logic: [options]} from a file of lines "LOGIC OPTION..." (# comments)."""
    logics = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                logics[words[0]] = words[1:]
    return logics


def corpus_files(bench, logics):
    """(logic, input-language file, expected status) of every benchmark of the
    corpus at `bench` whose logic is in `logics` and that has a translation."""
    files = []
    with open(os.path.join(bench, "MANIFEST.tsv"), encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["logic"] not in logics:
                continue
            name = os.path.splitext(os.path.basename(row["path"]))[0]
            qn = os.path.join(bench, "qn", row["logic"], name + ".qn")
            if os.path.isfile(qn):
                files.append((row["logic"], qn, row["status"]))
    return files
