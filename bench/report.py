#!/usr/bin/env python3
"""Prints the benchmark tables from the results that bench/run.sh gathered.

    report.py RESULTS_DIR PICTURES LARGE LATENCIES

LATENCIES is the list of milliseconds the server waited before each picture ("0,2,5"). For each latency L,
RESULTS_DIR/latency-L holds curl-startup.jsonl, floor.jsonl, batch.jsonl and window.jsonl (lines of measure.py,
one per round); RESULTS_DIR holds download.json and lists.json (Google Benchmark's JSON). Every figure is the
median of the rounds.

The program's times come from timers inside a running process, so the curl floor is the wall time of its curl run
less that of a one-transfer curl run (the page, which is served without waiting): what remains is the downloads, not
curl starting and ending. That run is the same at every latency, so the median of all of them is taken off, and one
start-up slowed by the machine's load moves no floor.

A run whose counts differ from the page's (PICTURES found, LARGE kept and saved, none failed) is named under the
tables and makes the exit code 1, since its times are not those of the work the tables describe.
"""

import json
import os
import sys

from tables import (load_range_text, load_runs, load_spans, median, megabytes_text, print_table, ratio,
                    ratio_text)


def output_value(run, *keys):
    value = run.get("output") or {}
    for key in keys:
        if not isinstance(value, dict):
            return None
        value = value.get(key)
    return value


def seconds_text(value):
    return "-" if value is None else f"{value:.3f} s"


def check_counts(runs, label, pictures, large, problems):
    for run in runs:
        where = f"{label} run {run['run']}"
        if run.get("exitCode") != 0:
            problems.append(f"{where}: exit code {run.get('exitCode')}")
        if run.get("output") is None:
            problems.append(f"{where}: printed no JSON summary")
            continue
        expected = {"found": pictures, "kept": large, "saved": large}
        if output_value(run, "failed") is not None:
            expected["failed"] = 0
        for key, want in expected.items():
            got = output_value(run, key)
            if got != want:
                problems.append(f"{where}: {key} = {got}, expected {want}")


def micro_benchmark_rows(path, program, floor_name):
    """Rows of a Google Benchmark JSON file: the medians when it ran repetitions. With floor_name, each benchmark
    is compared with the floor benchmark of the same argument ("Name/4096" with "floor_name/4096")."""
    if not os.path.exists(path):
        return []
    with open(path) as results:
        entries = json.load(results).get("benchmarks", [])
    if any(entry.get("run_type") == "aggregate" for entry in entries):
        entries = [entry for entry in entries if entry.get("aggregate_name") == "median"]
    times = {entry["run_name"]: entry["real_time"] for entry in entries}
    rows = []
    for entry in entries:
        name = entry["run_name"]
        label = name + (f" ({entry['label']})" if entry.get("label") else "")
        unit = entry.get("time_unit", "ns")
        compared, share = "-", "-"
        if floor_name and not name.startswith(floor_name + "/"):
            floor_key = floor_name + name[name.index("/"):] if "/" in name else None
            if floor_key in times:
                compared = f"{floor_key} {times[floor_key]:.0f} {unit}"
                share = ratio_text(ratio(entry["real_time"], times[floor_key]))
        rows.append((f"{program} {label}", f"{entry['real_time']:.2f} {unit}", compared, share, "-"))
    return rows


class Latency:
    """The rounds measured at one latency, and their medians."""

    def __init__(self, folder, milliseconds, pictures, large, problems):
        self.milliseconds = milliseconds
        where = os.path.join(folder, f"latency-{milliseconds}")
        self.startup = load_runs(where, "curl-startup")
        self.floor_runs = load_runs(where, "floor")
        self.batch = load_runs(where, "batch")
        self.window = load_runs(where, "window")
        # The server's span of each measure's picture downloads, first request to last answer, by round.
        self.spans = {name: load_spans(where, name) for name in ("floor", "batch", "window")}
        for runs, label in ((self.startup, "curl start-up"), (self.floor_runs, "curl floor")):
            for run in runs:
                if run.get("exitCode") != 0:
                    problems.append(f"{label} at {milliseconds} ms, run {run['run']}: "
                                    f"curl exit code {run.get('exitCode')}")
        check_counts(self.batch, f"batch at {milliseconds} ms,", pictures, large, problems)
        check_counts(self.window, f"window at {milliseconds} ms,", pictures, large, problems)
        self.floors = {}  # per round, once take_off_startup has run

    def take_off_startup(self, startup_seconds):
        """Per round: the floor's wall time less curl's start-up."""
        self.floors = {run["run"]: run["wall"] - startup_seconds for run in self.floor_runs}

    def by_round(self, runs, value):
        """Per round: value(run), or None where it is missing."""
        return {run["run"]: value(run) for run in runs}

    def batch_both(self):
        return self.by_round(self.batch, lambda run: total(output_value(run, "seconds", "extract"),
                                                           output_value(run, "seconds", "save")))

    def median_of(self, runs, *keys):
        return median(output_value(run, *keys) for run in runs)

    def within_rounds(self, figures, bases):
        """Ratios taken within each round: the measures of one round ran back to back, so these are the ratios
        least moved by the load that other programs put on the machine."""
        ratios = (ratio(figures[run], bases.get(run)) for run in sorted(figures))
        return [value for value in ratios if value is not None]


def save_allowance(batch_save):
    """What the window's save may take: twice the batch's, and a fifth of a second for the window around it."""
    return None if batch_save is None else 2 * batch_save + 0.2


def total(*values):
    return None if any(value is None for value in values) else sum(values)


def end_to_end_rows(latencies, pictures, large):
    def row(label, figures, target="-"):
        return (label, *figures, target)

    floors = [median(latency.floors.values()) for latency in latencies]
    batch_extract = [latency.median_of(latency.batch, "seconds", "extract") for latency in latencies]
    batch_save = [latency.median_of(latency.batch, "seconds", "save") for latency in latencies]
    batch_both = [median(latency.batch_both().values()) for latency in latencies]
    window_extract = [latency.median_of(latency.window, "seconds", "extract") for latency in latencies]
    window_save = [latency.median_of(latency.window, "seconds", "save") for latency in latencies]
    window_rss = [latency.median_of(latency.window, "maxRssKb") for latency in latencies]
    batch_rss = [median(run["maxRssKb"] for run in latency.batch) for latency in latencies]
    window_pss = [median(run["treePssPeakKb"] for run in latency.window) for latency in latencies]
    batch_pss = [median(run["treePssPeakKb"] for run in latency.batch) for latency in latencies]
    spans = {name: [median(latency.spans[name].values()) for latency in latencies]
             for name in ("floor", "batch", "window")}
    return [
        row(f"curl floor: the {pictures:,} pictures once, 6 connections", map(seconds_text, floors)),
        row("Batch: extraction", map(seconds_text, batch_extract)),
        row(f"Batch: saving ({large} pictures)", map(seconds_text, batch_save)),
        row("Batch: extraction + saving", map(seconds_text, batch_both)),
        row("  batch (extraction + saving) / curl floor", map(ratio_text, map(ratio, batch_both, floors)),
            "<= 1.2 at 5 ms"),
        row("Window: extraction", map(seconds_text, window_extract)),
        row("Window: saving", map(seconds_text, window_save)),
        row("  window extraction / batch extraction", map(ratio_text, map(ratio, window_extract, batch_extract)),
            "<= 1.1 at 0 and 5 ms"),
        row("Picture downloads at the server: curl floor", map(seconds_text, spans["floor"])),
        row("Picture downloads at the server: batch", map(seconds_text, spans["batch"])),
        row("Picture downloads at the server: window", map(seconds_text, spans["window"])),
        row("  window / batch, downloads at the server",
            map(ratio_text, map(ratio, spans["window"], spans["batch"])), "like for like"),
        row("  window saving / (2 x batch saving + 0.2 s)",
            map(ratio_text, map(ratio, window_save, map(save_allowance, batch_save))), "<= 1"),
        row("Peak RSS, window (its own process)", map(megabytes_text, window_rss), "<= 390 MB"),
        row("Peak RSS, batch (largest process)", map(megabytes_text, batch_rss), "<= 290 MB"),
        row("Peak Pss, window, all processes", map(megabytes_text, window_pss)),
        row("Peak Pss, batch, all processes", map(megabytes_text, batch_pss)),
    ]


def print_rounds(latencies):
    def series(values, text):
        return ", ".join(text(value) for value in values) or "-"

    print("Round by round (curl start-up: " +
          ", ".join(seconds_text(run["wall"]) for latency in latencies for run in latency.startup) + "):")
    for latency in latencies:
        floors = latency.floors
        batch_both = latency.batch_both()
        batch_extract = latency.by_round(latency.batch, lambda run: output_value(run, "seconds", "extract"))
        window_extract = latency.by_round(latency.window, lambda run: output_value(run, "seconds", "extract"))
        print(f"  {latency.milliseconds} ms:")
        print(f"    curl floor:                   {series((floors[run] for run in sorted(floors)), seconds_text)}")
        print(f"    batch extraction + saving:    {series(batch_both.values(), seconds_text)}")
        ratios = latency.within_rounds(batch_both, floors)
        if ratios:
            print(f"      / curl floor:               {series(ratios, ratio_text)}  "
                  f"(median {ratio_text(median(ratios))})")
        print(f"    window extraction:            {series(window_extract.values(), seconds_text)}")
        ratios = latency.within_rounds(window_extract, batch_extract)
        if ratios:
            print(f"      / batch extraction:         {series(ratios, ratio_text)}  "
                  f"(median {ratio_text(median(ratios))})")
        batch_save = latency.by_round(latency.batch, lambda run: output_value(run, "seconds", "save"))
        window_save = latency.by_round(latency.window, lambda run: output_value(run, "seconds", "save"))
        print(f"    batch saving:                 {series(batch_save.values(), seconds_text)}")
        print(f"    window saving:                {series(window_save.values(), seconds_text)}")


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    folder, pictures, large = argv[1], int(argv[2]), int(argv[3])
    problems = []
    latencies = [Latency(folder, int(milliseconds), pictures, large, problems) for milliseconds in argv[4].split(",")]
    startup_seconds = median(run["wall"] for latency in latencies for run in latency.startup) or 0.0
    for latency in latencies:
        latency.take_off_startup(startup_seconds)

    header = ("Latency per picture request", *(f"{latency.milliseconds} ms" for latency in latencies), "Aim")
    print_table(header, end_to_end_rows(latencies, pictures, large))
    print("Load average (1 min) as these runs started: " +
          load_range_text([run for latency in latencies for run in latency.batch + latency.window]))
    rounds = max(len(latency.batch) for latency in latencies)
    rss_source = next((run.get("maxRssSource") for latency in latencies for run in latency.batch), "-")
    print(f"Medians of {rounds} rounds of {pictures:,} pictures ({large} kept and saved); each round ran, at each "
          "latency in turn, curl's start-up, the curl floor, the batch run and the window run back to back.")
    print("Floor: curl --parallel --parallel-max 6 --config, one process, every picture once, each into a new file; "
          "less curl's start-up (median of the one-transfer runs, which wait for nothing).")
    displays = sorted({output_value(run, "display") or "-" for latency in latencies for run in latency.window})
    print(f"Window on: {'; '.join(displays)}, the engine's default GPU settings.")
    print(f"Window RSS: its own getrusage; batch RSS: {rss_source}, the process or its largest descendant; "
          "Pss: summed over the whole process tree, sampled every 0.1 s.")
    print()

    rows = micro_benchmark_rows(os.path.join(folder, "download.json"), "download_bench", "RawCurlIntoNewFile")
    rows += micro_benchmark_rows(os.path.join(folder, "lists.json"), "lists_bench", None)
    if rows:
        print_table(("Measure", "Figure", "Compared with", "Ratio", "Target"), rows)
        print()

    print_rounds(latencies)
    if problems:
        print("Runs that did not do the described work:")
        for problem in problems:
            print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
