#!/usr/bin/env python3
"""tree_usage.py OUT COMMAND [ARG...]: runs COMMAND and writes to OUT one line,

    wall cpu tree_pss_kb largest_rss_kb left_behind status

for the whole process tree it starts: wall seconds until COMMAND ends; user+sys
seconds of every process of the tree that was reaped; the peak over time of
the sum of PSS of all its live processes, sampled about every 100 ms from
/proc/PID/smaps_rollup; the largest resident set of any one process; how
many processes were still alive once COMMAND had ended; and COMMAND's exit
status (128 + N for signal N), so a run that failed is not read as a fast one.

PSS rather than RSS because workers forked from one parent share its pages:
summing their RSS would count the shared recognition models once per worker.
This process becomes the tree's subreaper, so a worker whose parent ended is
still sampled and reaped here; one still alive a few seconds after COMMAND
ends is counted as left behind and killed. A process that lives less than one
sampling period may be missed by the memory figure, never by the CPU figure.
The largest resident set is never below this interpreter's own (about 11 MB):
the process forked to run COMMAND keeps its high-water mark across the exec.
The status of this script is 0 whenever it measured: a benchmark only reports.
"""
import ctypes
import os
import signal
import sys
import time

PERIOD = 0.1
GRACE = 5.0
PR_SET_CHILD_SUBREAPER = 36


def parents():
    """Maps each live pid to its parent pid."""
    result = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        result[int(name)] = int(fields[1])
    return result


def descendants(root):
    """The live processes below root, root itself excluded."""
    children = {}
    for pid, parent in parents().items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], list(children.get(root, []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", "rb") as rollup:
            for line in rollup:
                if line.startswith(b"Pss:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: tree_usage.py OUT COMMAND [ARG...]\n")
        return 2
    out, command = sys.argv[1], sys.argv[2:]
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    me = os.getpid()

    start = time.monotonic()
    child = os.fork()
    if child == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)

    # Counted from what wait4 reports for each process reaped here, not from
    # RUSAGE_CHILDREN, which also holds whatever ran in this process before
    # an exec (a launcher of the interpreter, say).
    reaped = []
    peak = 0
    ended = None
    while ended is None:
        peak = max(peak, sum(pss_kb(pid) for pid in descendants(me)))
        deadline = time.monotonic() + PERIOD
        while time.monotonic() < deadline:
            pid, wait_status, usage = os.wait4(child, os.WNOHANG)
            if pid == child:
                reaped.append(usage)
                ended = time.monotonic()
                break
            time.sleep(0.01)
    wall = ended - start
    status = os.waitstatus_to_exitcode(wait_status)
    if status < 0:
        status = 128 - status

    # Workers that outlive the command: sample and reap them for a while,
    # then count them and end them so the next measurement starts clean.
    left = descendants(me)
    limit = time.monotonic() + GRACE
    while left and time.monotonic() < limit:
        peak = max(peak, sum(pss_kb(pid) for pid in left))
        time.sleep(PERIOD)
        while True:
            try:
                pid, _, usage = os.wait4(-1, os.WNOHANG)
            except ChildProcessError:
                break
            if pid == 0:
                break
            reaped.append(usage)
        left = descendants(me)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    while True:
        try:
            reaped.append(os.wait4(-1, 0)[2])
        except ChildProcessError:
            break

    cpu = sum(usage.ru_utime + usage.ru_stime for usage in reaped)
    largest = max(usage.ru_maxrss for usage in reaped)
    with open(out, "w") as result:
        result.write(f"{wall:.2f} {cpu:.2f} {peak} {largest} {len(left)} {status}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
