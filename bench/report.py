#!/usr/bin/env python3
"""Prints the benchmark table from the results that bench/run.sh gathered.

    report.py RESULTS_DIR PICTURES LARGE

RESULTS_DIR holds curl-startup.jsonl, extract-floor.jsonl, save-floor.jsonl, batch.jsonl and window.jsonl (lines
of measure.py, one per round), and download.json and lists.json (Google Benchmark's JSON). Every figure is the
median of the rounds.

The program's times come from timers inside a running process, so each curl floor is the wall time of its curl run
less that of a one-transfer curl run of the same round: what remains is the downloads, not curl starting and ending.

A run whose counts differ from the page's (PICTURES found, LARGE kept and saved, none failed) is named under the
table and makes the exit code 1, since its times are not those of the work the table describes.
"""

import json
import os
import statistics
import sys


def load_runs(folder, name):
    path = os.path.join(folder, name + ".jsonl")
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [json.loads(line) for line in lines if line.strip()]


def median(values):
    values = [value for value in values if value is not None]
    return statistics.median(values) if values else None


def output_value(run, *keys):
    value = run.get("output") or {}
    for key in keys:
        if not isinstance(value, dict):
            return None
        value = value.get(key)
    return value


def seconds_text(value):
    return "-" if value is None else f"{value:.3f} s"


def megabytes_text(kilobytes):
    return "-" if kilobytes is None else f"{kilobytes / 1024:.0f} MB"


def ratio(figure, floor):
    return None if figure is None or floor is None or floor <= 0 else figure / floor


def ratio_text(value):
    return "-" if value is None else f"{value:.2f}"


def floor_times(floor_runs, startup_runs):
    """Per round: the floor's wall time less curl's start-up in the same round."""
    startups = {run["run"]: run["wall"] for run in startup_runs}
    fallback = median(startups.values()) or 0.0
    return {run["run"]: run["wall"] - startups.get(run["run"], fallback) for run in floor_runs}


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


def print_table(rows):
    header = ("Measure", "Figure", "Compared with", "Ratio", "Target")
    widths = [max(len(row[column]) for row in rows + [header]) for column in range(len(header))]
    rule = "  ".join("-" * width for width in widths)
    print(rule)
    print("  ".join(text.ljust(width) for text, width in zip(header, widths)).rstrip())
    print(rule)
    for row in rows:
        print("  ".join(text.ljust(width) for text, width in zip(row, widths)).rstrip())
    print(rule)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    folder, pictures, large = argv[1], int(argv[2]), int(argv[3])
    startup = load_runs(folder, "curl-startup")
    extract_floor = load_runs(folder, "extract-floor")
    save_floor = load_runs(folder, "save-floor")
    batch = load_runs(folder, "batch")
    window = load_runs(folder, "window")

    problems = []
    for runs, label in ((startup, "curl-startup"), (extract_floor, "extract-floor"), (save_floor, "save-floor")):
        for run in runs:
            if run.get("exitCode") != 0:
                problems.append(f"{label} run {run['run']}: curl exit code {run.get('exitCode')}")
    check_counts(batch, "batch", pictures, large, problems)
    check_counts(window, "window", pictures, large, problems)

    extract_floors = floor_times(extract_floor, startup)
    save_floors = floor_times(save_floor, startup)
    extract_floor_s = median(extract_floors.values())
    save_floor_s = median(save_floors.values())

    def batch_median(*keys):
        return median(output_value(run, *keys) for run in batch)

    def window_median(*keys):
        return median(output_value(run, *keys) for run in window)

    batch_extract, batch_save = batch_median("seconds", "extract"), batch_median("seconds", "save")
    window_extract, window_save = window_median("seconds", "extract"), window_median("seconds", "save")
    batch_wall, window_wall = median(run["wall"] for run in batch), median(run["wall"] for run in window)
    batch_rss, window_rss = median(run["maxRssKb"] for run in batch), median(run["maxRssKb"] for run in window)
    batch_pss = median(run["treePssPeakKb"] for run in batch)
    window_pss = median(run["treePssPeakKb"] for run in window)
    downloads = pictures + 2 * large

    rows = [
        (f"Extraction, batch ({downloads:,} downloads)", seconds_text(batch_extract),
         f"curl floor {seconds_text(extract_floor_s)}", ratio_text(ratio(batch_extract, extract_floor_s)), "<= 1.15"),
        (f"Saving, batch ({large} pictures)", seconds_text(batch_save), f"curl floor {seconds_text(save_floor_s)}",
         ratio_text(ratio(batch_save, save_floor_s)), "<= 1.1"),
        ("Extraction, window", seconds_text(window_extract), f"curl floor {seconds_text(extract_floor_s)}",
         ratio_text(ratio(window_extract, extract_floor_s)), "-"),
        ("Saving, window", seconds_text(window_save), f"curl floor {seconds_text(save_floor_s)}",
         ratio_text(ratio(window_save, save_floor_s)), "-"),
        ("Extraction, window vs batch", seconds_text(window_extract), f"batch {seconds_text(batch_extract)}",
         ratio_text(ratio(window_extract, batch_extract)), "-"),
        ("Page load (window: with opening it), window vs batch", seconds_text(window_median("seconds", "load")),
         f"batch {seconds_text(batch_median('seconds', 'load'))}",
         ratio_text(ratio(window_median("seconds", "load"), batch_median("seconds", "load"))), "-"),
        ("Whole process (start to exit), window vs batch", seconds_text(window_wall),
         f"batch {seconds_text(batch_wall)}", ratio_text(ratio(window_wall, batch_wall)), "-"),
        ("Peak RSS, window's own process (getrusage)", megabytes_text(window_median("maxRssKb")), "-", "-", "-"),
        ("Peak RSS, largest process, window vs batch", megabytes_text(window_rss), f"batch {megabytes_text(batch_rss)}",
         ratio_text(ratio(window_rss, batch_rss)), "-"),
        ("Peak Pss, all processes, window vs batch", megabytes_text(window_pss), f"batch {megabytes_text(batch_pss)}",
         ratio_text(ratio(window_pss, batch_pss)), "-"),
    ]
    rows += micro_benchmark_rows(os.path.join(folder, "download.json"), "download_bench", "RawCurlIntoNewFile")
    rows += micro_benchmark_rows(os.path.join(folder, "lists.json"), "lists_bench", None)
    print_table(rows)

    rss_source = (batch or window or [{}])[0].get("maxRssSource", "-")
    print(f"Medians of {len(batch)} rounds; each round ran curl's start-up, both curl floors, the batch run and the "
          f"window run back to back.")
    print("Floors: curl --config, one process, one transfer after another on a kept-alive connection, each into a "
          "new file; less curl's start-up (one-transfer run) of the same round.")
    print(f"Largest process: {rss_source}, the process or its largest descendant; Pss: summed over the whole process "
          f"tree, sampled every 0.1 s.")
    print("Round by round:")
    print("  curl start-up:    " + ", ".join(seconds_text(run["wall"]) for run in startup))
    print("  extraction floor: " + ", ".join(seconds_text(extract_floors[run["run"]]) for run in extract_floor))
    print("  save floor:       " + ", ".join(seconds_text(save_floors[run["run"]]) for run in save_floor))
    for label, runs, key in (("batch extract:   ", batch, "extract"), ("window extract:  ", window, "extract"),
                             ("batch save:      ", batch, "save"), ("window save:     ", window, "save")):
        print(f"  {label} " + ", ".join(seconds_text(output_value(run, "seconds", key)) for run in runs))
    # Within one round the measures ran back to back, so a ratio taken within the round is the one least moved by
    # the load that other programs put on the machine.
    for label, floors, key in (("extraction", extract_floors, "extract"), ("saving", save_floors, "save")):
        ratios = [ratio(output_value(run, "seconds", key), floors.get(run["run"])) for run in batch]
        ratios = [value for value in ratios if value is not None]
        if ratios:
            print(f"  batch {label} / floor: " + ", ".join(f"{value:.2f}" for value in ratios) +
                  f"  (median {statistics.median(ratios):.2f})")
    if problems:
        print("Runs that did not do the described work:")
        for problem in problems:
            print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
