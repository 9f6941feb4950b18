#!/usr/bin/env python3
"""Prints every aimed-at figure of a bench/run.sh round in one table: the figure, its aim, whether it was met and
the load average the runs behind it started at.

    summary.py RESULTS_DIR

RESULTS_DIR is what run.sh gathered (BENCH_RESULTS): main/ (window against batch, bench/report.py), whole/ (whole
runs, bench/whole_report.py, with its settings file) and memory/ (bench/memory_report.py). A part that is missing
is left out. Every figure is the median of its rounds.
"""

import glob
import os
import re
import sys

from tables import (load_range_text, load_runs, load_spans, median, megabytes_text, print_table, ratio,
                    ratio_text)


def seconds(run, key):
    return ((run.get("output") or {}).get("seconds") or {}).get(key)


def latencies_in(folder):
    found = []
    for path in glob.glob(os.path.join(folder, "latency-*")):
        match = re.fullmatch(r"latency-(\d+)", os.path.basename(path))
        if match:
            found.append(int(match.group(1)))
    return sorted(found)


def numbers(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [int(line) for line in lines if line.strip()]


class Rows:
    def __init__(self):
        self.rows = []

    def add(self, figure, value, text, aim, met, runs, complete=None):
        """`met(value)` says whether the aim is reached; value None is a figure that could not be measured. A run
        that failed, or did not do the described work (`complete(run)` false), makes the figure no measure."""
        if any(run.get("exitCode") != 0 or (complete is not None and not complete(run)) for run in runs):
            verdict = "runs failed"
        else:
            verdict = "-" if value is None or met is None else ("yes" if met(value) else "NO")
        self.rows.append((figure, text, aim, verdict, load_range_text(runs)))


def window_rows(rows, folder):
    for ms in latencies_in(folder):
        where = os.path.join(folder, f"latency-{ms}")
        batch, window = load_runs(where, "batch"), load_runs(where, "window")
        startup = median(run["wall"] for run in load_runs(where, "curl-startup")) or 0.0
        floor = median(run["wall"] - startup for run in load_runs(where, "floor"))
        value = ratio(median(seconds(r, "extract") for r in window), median(seconds(r, "extract") for r in batch))
        aimed = ms in (0, 5)
        rows.add(f"Window extraction / batch extraction, {ms} ms (Xvfb)", value, ratio_text(value),
                 "<= 1.1" if aimed else "-", (lambda v: v <= 1.1) if aimed else None, batch + window)
        spans = {name: median(load_spans(where, name).values()) for name in ("batch", "window")}
        value = ratio(spans["window"], spans["batch"])
        rows.add(f"Window / batch, picture downloads at the server, {ms} ms", value, ratio_text(value),
                 "-", None, batch + window)
        both = median(None if seconds(r, "extract") is None or seconds(r, "save") is None
                      else seconds(r, "extract") + seconds(r, "save") for r in batch)
        if ms == 5:
            value = ratio(both, floor)
            rows.add("Batch extraction + saving / curl floor, 5 ms", value, ratio_text(value), "<= 1.2",
                     lambda v: v <= 1.2, batch)
            window_rss = median(r["maxRssKb"] for r in window)
            batch_rss = median(r["maxRssKb"] for r in batch)
            rows.add("Peak RSS, window, 5 ms", window_rss, megabytes_text(window_rss), "<= 390 MB",
                     lambda v: v <= 390 * 1024, window)
            rows.add("Peak RSS, batch (largest process), 5 ms", batch_rss, megabytes_text(batch_rss), "<= 290 MB",
                     lambda v: v <= 290 * 1024, batch)


def whole_rows(rows, folder):
    settings = numbers(folder, "settings")
    if len(settings) != 4:
        return
    pictures, pages, page_pictures, pages_latency = settings
    startup = median(run["wall"] for ms in latencies_in(folder)
                     for run in load_runs(os.path.join(folder, f"latency-{ms}"), "curl-startup")) or 0.0
    for ms in latencies_in(folder):
        where = os.path.join(folder, f"latency-{ms}")
        batch, minimal = load_runs(where, "batch"), load_runs(where, "minimal")
        floor = median(run["wall"] - startup for run in load_runs(where, "floor"))
        whole = median(run["wall"] for run in batch)
        minimal_whole = median(run["wall"] for run in minimal)
        value = ratio(whole, floor)
        rows.add(f"Whole batch run / curl floor, {ms} ms", value, ratio_text(value), "<= 2.5 at 5 ms" if ms == 5 else "-",
                 (lambda v: v <= 2.5) if ms == 5 else None, batch)
        value = ratio(whole, None if minimal_whole is None or floor is None else minimal_whole + floor)
        rows.add(f"Whole batch run / (minimal engine + floor), {ms} ms", value, ratio_text(value), "-", None,
                 batch + minimal)
        requests = median(numbers(where, "batch.requests"))
        value = None if requests is None else requests / pictures
        rows.add(f"Requests per distinct picture, {ms} ms", value, "-" if value is None else f"{value:.2f}", "1.00",
                 lambda v: abs(v - 1) < 0.005, batch)

    for kind in ("shop", "manual"):
        where = os.path.join(folder, kind)
        batch, minimal = load_runs(where, "batch"), load_runs(where, "minimal")
        floor = median(run["wall"] - startup for run in load_runs(where, "floor"))
        whole = median(run["wall"] for run in batch)
        minimal_whole = median(run["wall"] for run in minimal)
        minimal_load = median(seconds(run, "load") for run in minimal)
        if kind == "shop":
            value = ratio(whole, None if minimal_whole is None or floor is None else minimal_whole + floor)
            rows.add(f"Shop page, whole / (minimal whole + floor), {pages_latency} ms", value, ratio_text(value),
                     "<= 1.15", lambda v: v <= 1.15, batch + minimal)
        else:
            value = ratio(median(seconds(run, "load") for run in batch), minimal_load)
            rows.add(f"Manual, batch load / minimal load, {pages_latency} ms", value, ratio_text(value), "<= 1.1",
                     lambda v: v <= 1.1, batch + minimal)
            value = ratio(whole, None if minimal_load is None or floor is None else minimal_load + floor)
            rows.add(f"Manual, whole / (minimal load + floor), {pages_latency} ms", value, ratio_text(value),
                     "<= 0.9", lambda v: v <= 0.9, batch + minimal)

    where = os.path.join(folder, "pages")
    from_runs, wget_runs = load_runs(where, "from"), load_runs(where, "wget")
    streamed, wget_streamed = load_runs(where, "streamed"), load_runs(where, "wget-streamed")
    value = ratio(median(run["wall"] for run in wget_runs), median(run["wall"] for run in from_runs))
    rows.add(f"--from, {pages} pages: webpix / wget pages a minute", value, ratio_text(value), ">= 1",
             lambda v: v >= 1, from_runs + wget_runs)
    feeding = 0.5 * (pages - 1)
    for runs, label in ((streamed, "webpix --from -"), (wget_streamed, "wget -i -")):
        wall = median(run["wall"] for run in runs)
        value = None if wall is None else wall - feeding
        rows.add(f"{label} fed 1 per 0.5 s: done after the last line", value,
                 "-" if value is None else f"{value:.2f} s", "-", None, runs)


def memory_rows(rows, folder):
    sizes = sorted({int(match.group(1)) for path in glob.glob(os.path.join(folder, "batch-*.jsonl"))
                    for match in [re.fullmatch(r"batch-(\d+)\.jsonl", os.path.basename(path))] if match})
    for size in sizes:
        batch, minimal = load_runs(folder, f"batch-{size}"), load_runs(folder, f"minimal-{size}")
        batch_pss = median(r["treePssPeakKb"] for r in batch)
        minimal_pss = median(r["treePssPeakKb"] for r in minimal)
        value = ratio(batch_pss, minimal_pss)
        aimed = size == 50000
        rows.add(f"Peak Pss at {size:,} pictures, batch / minimal ({megabytes_text(batch_pss)} / "
                 f"{megabytes_text(minimal_pss)})", value, ratio_text(value), "<= 1.15" if aimed else "-",
                 (lambda v: v <= 1.15) if aimed else None, batch + minimal,
                 lambda run, size=size: (run.get("output") or {}).get("found") == size)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    folder = argv[1]
    rows = Rows()
    window_rows(rows, os.path.join(folder, "main"))
    whole_rows(rows, os.path.join(folder, "whole"))
    memory_rows(rows, os.path.join(folder, "memory"))
    if not rows.rows:
        print("No results to sum up.")
        return 1
    print_table(("The aims side by side", "Measured", "Aim", "Met", "Load (1 min)"), rows.rows)
    print("Medians of the rounds above; load: the 1-minute load average as the runs behind the figure started, "
          "lowest to highest, on a machine of " + str(os.cpu_count()) + " processors.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
