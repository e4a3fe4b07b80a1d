#!/usr/bin/env python3
"""One measurement of a command for the benchmark tables.

    measure.py OUT_DIR COMMAND...

Runs COMMAND (its output thrown away) on a monotonic clock, again and again until the runs
together take at least 0.2 s, so that a command of a few milliseconds is timed as well as a
long one; OUT_DIR is emptied before each run, outside the timed part. Prints
"milliseconds_per_run peak_kib runs": the mean time of one run and the largest resident
memory of any run (of the command and everything it waited for). A failing run is reported
on stderr with the end of its error output, and the runs stop there.
"""
import os
import resource
import shutil
import subprocess
import sys
import time

MIN_TOTAL_NS = 200_000_000
MAX_RUNS = 1000


def empty(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder, exist_ok=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir, command = sys.argv[1], sys.argv[2:]
    total = 0
    runs = 0
    while runs < MAX_RUNS:
        empty(out_dir)
        start = time.monotonic_ns()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        total += time.monotonic_ns() - start
        runs += 1
        if done.returncode != 0:
            print("failed: " + " ".join(command), file=sys.stderr)
            tail = done.stderr.decode(errors="replace").splitlines()[-3:]
            print("\n".join(tail), file=sys.stderr)
            break
        if total >= MIN_TOTAL_NS:
            break
    empty(out_dir)
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(f"{total / runs / 1e6:.3f} {peak_kib} {runs}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
