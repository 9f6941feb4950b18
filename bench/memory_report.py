#!/usr/bin/env python3
"""Prints the table of bench/memory_scale.sh.

    memory_report.py RESULTS_DIR SIZES

RESULTS_DIR holds minimal-N.jsonl and batch-N.jsonl (lines of measure.py, one per round) for each picture count N of
SIZES ("1000,5000"). Every figure is the median of the rounds.
"""

import sys

from tables import load_range_text, load_runs, median, megabytes_text, print_table, ratio, ratio_text


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    folder, sizes = argv[1], [int(size) for size in argv[2].split(",")]
    rows, problems = [], []
    for size in sizes:
        minimal, batch = load_runs(folder, f"minimal-{size}"), load_runs(folder, f"batch-{size}")
        for runs, label in ((minimal, "minimal engine"), (batch, "batch")):
            for run in runs:
                if run.get("exitCode") != 0:
                    problems.append(f"{label} at {size} pictures, run {run['run']}: exit code {run.get('exitCode')}")
                found = (run.get("output") or {}).get("found")
                if found != size:
                    problems.append(f"{label} at {size} pictures, run {run['run']}: found {found}")
        minimal_pss = median(run["treePssPeakKb"] for run in minimal)
        batch_pss = median(run["treePssPeakKb"] for run in batch)
        extra = None if minimal_pss is None or batch_pss is None else (batch_pss - minimal_pss) * 1024 / size
        rows.append((f"{size:,}", megabytes_text(minimal_pss), megabytes_text(batch_pss),
                     ratio_text(ratio(batch_pss, minimal_pss)), "-" if extra is None else f"{extra / 1024:.1f} KB",
                     f"{median(run['wall'] for run in minimal):.1f} s", f"{median(run['wall'] for run in batch):.1f} s",
                     "<= 1.15" if size == max(sizes) else "-"))
    print_table(("Pictures", "Pss minimal", "Pss batch", "Ratio", "Added per picture", "Wall minimal", "Wall batch",
                 "Aim"), rows)
    print("Load average (1 min) as these runs started: " + load_range_text(
        [run for size in sizes for name in ("minimal", "batch") for run in load_runs(folder, f"{name}-{size}")]))
    print("Peak Pss summed over each process tree, sampled every 0.1 s; the minimal engine program loads the same "
          "page without pictures and lists document.images; the batch run downloads every picture once and saves "
          "the 300 above 50 KB.")
    if problems:
        print("Runs that did not do the described work:")
        for problem in problems:
            print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
