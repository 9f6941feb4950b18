#!/usr/bin/env python3
"""Runs one command and appends one JSON line about it to a results file.

    measure.py RESULTS NAME [--cwd DIR] [--json-output] -- COMMAND [ARG...]

The line holds the wall time, the processor time of the whole process tree (user and system, sampled: less moved by
other programs' load than the wall time), the load average over the minute before the command started, the peak resident memory of the command and the peak of its whole process tree, the
exit code and, with --json-output, the last JSON object the command printed. Each measure has its own results
file, one line per run; the command's own output of run n goes to RESULTS.<n>.out and RESULTS.<n>.err.

Peak memory of the command: GNU time's %M when /usr/bin/time is GNU time, else the kernel's figure for this
script's children (getrusage RUSAGE_CHILDREN). Both are the largest single process of the tree, which understates
a multi-process browser engine, so the tree's summed proportional set size (Pss, shared pages split between the
processes that share them) is sampled as well.
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import threading
import time

SAMPLE_SECONDS = 0.1
GNU_TIME = "/usr/bin/time"


def is_gnu_time():
    try:
        probe = subprocess.run([GNU_TIME, "--version"], capture_output=True, text=True, timeout=5)
    except (OSError, subprocess.SubprocessError):
        return False
    return "GNU" in probe.stdout + probe.stderr


def children_of(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as listing:
                found.extend(int(child) for child in listing.read().split())
    except OSError:
        pass
    return found


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime, the 14th and 15th fields
    except (OSError, ValueError, IndexError):
        return None


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


class TreeSampler(threading.Thread):
    """Samples the summed Pss of a process and its descendants until stopped; keeps the largest sum. Keeps each
    process's processor time as last seen too (what a process spends after the last sample is missed)."""

    def __init__(self, root, skip_root):
        super().__init__(daemon=True)
        self.root = root
        self.skip_root = skip_root  # the GNU time wrapper is not part of what is measured
        self.peak_kb = 0
        self.ticks = {}
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.wait(SAMPLE_SECONDS):
            pending = [self.root]
            total = 0
            while pending:
                pid = pending.pop()
                if pid != self.root or not self.skip_root:
                    total += pss_kb(pid)
                    ticks = cpu_ticks(pid)
                    if ticks is not None:
                        self.ticks[pid] = max(ticks, self.ticks.get(pid, 0))
                pending.extend(children_of(pid))
            self.peak_kb = max(self.peak_kb, total)

    def stop(self):
        self.stopping.set()
        self.join()

    def cpu_seconds(self):
        return sum(self.ticks.values()) / os.sysconf("SC_CLK_TCK")


def last_json_object(text):
    for line in reversed(text.splitlines()):
        line = line.strip()
        if line.startswith("{"):
            try:
                return json.loads(line)
            except ValueError:
                continue
    return None


def main(argv):
    if "--" not in argv or len(argv) < 4:
        sys.exit(__doc__)
    split = argv.index("--")
    options, command = argv[1:split], argv[split + 1:]
    results, name = options[0], options[1]
    cwd = None
    json_output = False
    rest = options[2:]
    while rest:
        option = rest.pop(0)
        if option == "--cwd":
            cwd = rest.pop(0)
        elif option == "--json-output":
            json_output = True
        else:
            sys.exit(f"measure.py: unknown option {option}")

    run = sum(1 for _ in open(results)) + 1 if os.path.exists(results) else 1
    out_path = f"{results}.{run}.out"
    err_path = f"{results}.{run}.err"
    gnu_time = is_gnu_time()
    with tempfile.NamedTemporaryFile(prefix="measure-time.", delete=False) as handle:
        time_path = handle.name
    wrapped = [GNU_TIME, "-f", "%M", "-o", time_path] + command if gnu_time else command

    with open("/proc/loadavg") as loadavg:
        load_average = float(loadavg.read().split()[0])
    with open(out_path, "w") as out, open(err_path, "w") as err:
        started = time.perf_counter()
        process = subprocess.Popen(wrapped, stdout=out, stderr=err, cwd=cwd, stdin=subprocess.DEVNULL)
        sampler = TreeSampler(process.pid, skip_root=gnu_time)
        sampler.start()
        exit_code = process.wait()
        wall = time.perf_counter() - started
        sampler.stop()

    max_rss_kb = None
    if gnu_time:
        with open(time_path) as report:
            lines = [line for line in report.read().splitlines() if line.strip()]
        if lines and lines[-1].strip().isdigit():
            max_rss_kb = int(lines[-1])
    else:
        max_rss_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    os.unlink(time_path)

    record = {
        "name": name,
        "run": run,
        "command": command,
        "wall": round(wall, 4),
        "cpu": round(sampler.cpu_seconds(), 3),
        "loadAverage": load_average,
        "exitCode": exit_code,
        "maxRssKb": max_rss_kb,
        "maxRssSource": "GNU time %M" if gnu_time else "getrusage(RUSAGE_CHILDREN)",
        "treePssPeakKb": sampler.peak_kb,
    }
    if json_output:
        with open(out_path) as out:
            record["output"] = last_json_object(out.read())
    with open(results, "a") as sink:
        sink.write(json.dumps(record, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
