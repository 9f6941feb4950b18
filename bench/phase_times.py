#!/usr/bin/env python3
"""Runs a batch run and times its extraction from the progress lines it writes on standard error.

    phase_times.py RESULTS NAME -- COMMAND [ARG...]

Appends one JSON line to RESULTS: the wall time, the exit code, the seconds from "reading the pictures of the page"
to "probing N pictures" (the reading of the page, its frames' with --frames), from "probing N pictures" to
"every picture is in" (the downloads), from there to "N pictures larger than" (choosing the pictures, where
the rules and the manifest do their work) and the two together (the extraction). The lines are timed as they arrive,
so the figures need no option of the program and read the same with and without --json.
"""

import json
import subprocess
import sys
import time


def main(argv):
    if "--" not in argv or argv.index("--") != 3:
        sys.exit(__doc__)
    results, name, command = argv[1], argv[2], argv[4:]
    marks = {}
    started = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    for raw in process.stderr:
        now = time.perf_counter()
        line = raw.decode("utf-8", "replace")
        if line.startswith("webpix: reading the pictures of the page") and "reading" not in marks:
            marks["reading"] = now
        elif line.startswith("webpix: probing ") and "probing" not in marks:
            marks["probing"] = now
        elif line.startswith("webpix: every picture is in") and "downloaded" not in marks:
            marks["downloaded"] = now
        elif " pictures larger than " in line and "chosen" not in marks:
            marks["chosen"] = now
    exit_code = process.wait()
    wall = time.perf_counter() - started
    record = {"name": name, "wall": round(wall, 4), "exitCode": exit_code}
    if "reading" in marks and "probing" in marks:
        record["read"] = round(marks["probing"] - marks["reading"], 6)
    if {"probing", "downloaded", "chosen"} <= marks.keys():
        record["download"] = round(marks["downloaded"] - marks["probing"], 6)
        record["choose"] = round(marks["chosen"] - marks["downloaded"], 6)
        record["extract"] = round(marks["chosen"] - marks["probing"], 6)
    with open(results, "a") as sink:
        sink.write(json.dumps(record) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
