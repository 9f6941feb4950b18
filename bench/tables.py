"""What the benchmark reports share: reading the rounds that measure.py wrote, medians and ratios, and the
plain-text tables they print."""

import json
import os
import statistics


def load_runs(folder, name):
    path = os.path.join(folder, name + ".jsonl")
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [json.loads(line) for line in lines if line.strip()]


def load_spans(folder, name):
    """Per round, the server's span of the picture downloads of the measure `name` (bench/run.sh), in seconds;
    rounds without a download are left out."""
    return {run["run"]: run["span"]["seconds"] for run in load_runs(folder, name + "-span")
            if run.get("span", {}).get("answers")}


def median(values):
    values = [value for value in values if value is not None]
    return statistics.median(values) if values else None


def ratio(figure, base):
    return None if figure is None or base is None or base <= 0 else figure / base


def ratio_text(value):
    return "-" if value is None else f"{value:.2f}"


def megabytes_text(kilobytes):
    return "-" if kilobytes is None else f"{kilobytes / 1024:.0f} MB"


def print_table(header, rows):
    widths = [max(len(row[column]) for row in rows + [header]) for column in range(len(header))]
    rule = "  ".join("-" * width for width in widths)
    print(rule)
    print("  ".join(text.ljust(width) for text, width in zip(header, widths)).rstrip())
    print(rule)
    for row in rows:
        print("  ".join(text.ljust(width) for text, width in zip(row, widths)).rstrip())
    print(rule)


def load_range_text(runs):
    """The load averages the runs started at, lowest to highest: how busy the machine was meanwhile."""
    loads = [run["loadAverage"] for run in runs if run.get("loadAverage") is not None]
    return "-" if not loads else f"{min(loads):.1f}-{max(loads):.1f}"
