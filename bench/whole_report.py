#!/usr/bin/env python3
"""Prints the table of whole batch runs from the results that bench/whole_run.sh gathered.

    whole_report.py RESULTS_DIR PICTURES LARGE LATENCIES PAGES PAGE_PICTURES PAGES_LATENCY

For each latency L, RESULTS_DIR/latency-L holds curl-startup.jsonl, floor.jsonl, batch.jsonl, load-pictures.jsonl
and minimal.jsonl (lines of measure.py, one per round) and, for floor and the batch runs, NAME.requests (the
picture requests the server answered during each round, one number a line). RESULTS_DIR/shop and
RESULTS_DIR/manual hold floor.jsonl, minimal.jsonl and batch.jsonl of those pages, with .requests.
RESULTS_DIR/pages holds from.jsonl, wget.jsonl, streamed.jsonl and wget-streamed.jsonl with their .requests and
.saved (pictures saved per round). Every figure is the median of the rounds.

The floor is curl's wall time less that of a one-transfer curl run, as in the main table; the batch runs are wall
times of the whole process, engine start and end included, as a user times them.
"""

import os
import sys

from tables import load_range_text, load_runs, median, megabytes_text, print_table, ratio, ratio_text


def load_numbers(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [int(line) for line in lines if line.strip()]


def seconds_text(value):
    return "-" if value is None else f"{value:.2f} s"


def output_seconds(run, key):
    return ((run.get("output") or {}).get("seconds") or {}).get(key)


def kind_page_rows(folder, kind, startup, problems):
    """The batch run of the shop page or the manual against the minimal program and the floor of its pictures."""
    where = os.path.join(folder, kind)
    floor_runs, minimal_runs, batch_runs = (load_runs(where, name) for name in ("floor", "minimal", "batch"))
    for run in batch_runs:
        if run.get("exitCode") != 0:
            problems.append(f"{kind} batch run {run['run']}: exit code {run.get('exitCode')}")
    for run in minimal_runs:
        if run.get("exitCode") != 0:
            problems.append(f"{kind} minimal run {run['run']}: exit code {run.get('exitCode')}")
    floor = median(run["wall"] - startup for run in floor_runs)
    minimal = median(run["wall"] for run in minimal_runs)
    minimal_load = median(output_seconds(run, "load") for run in minimal_runs)
    batch = median(run["wall"] for run in batch_runs)
    batch_load = median(output_seconds(run, "load") for run in batch_runs)
    found = median((run.get("output") or {}).get("found") for run in batch_runs)
    listed = median((run.get("output") or {}).get("found") for run in minimal_runs)
    kept = median((run.get("output") or {}).get("kept") for run in batch_runs)
    whole_aim, load_aim, overlap_aim = {"shop": ("<= 1.15", "-", "-"),
                                        "manual": ("-", "<= 1.1", "<= 0.9")}[kind]
    engine_floor = None if minimal is None or floor is None else minimal + floor
    load_floor = None if minimal_load is None or floor is None else minimal_load + floor
    requests = median(load_numbers(where, "batch.requests"))
    return [
        (f"{kind}: curl floor of its pictures", seconds_text(floor), "-"),
        (f"{kind}: minimal engine, start to loadFinished / whole", f"{seconds_text(minimal_load)} / "
         f"{seconds_text(minimal)}", f"lists {listed}"),
        (f"{kind}: batch run, whole", seconds_text(batch), f"{found} found, {kept} kept"),
        ("  / (minimal engine whole + floor)", ratio_text(ratio(batch, engine_floor)), whole_aim),
        ("  / (minimal engine load + floor)", ratio_text(ratio(batch, load_floor)), overlap_aim),
        ("  batch load (its own timer) / minimal load", ratio_text(ratio(batch_load, minimal_load)), load_aim),
        ("  requests per distinct picture", "-" if requests is None or not found else f"{requests / found:.2f}",
         "1.00"),
        ("  peak Pss, batch / minimal", f"{megabytes_text(median(r['treePssPeakKb'] for r in batch_runs))} / "
         f"{megabytes_text(median(r['treePssPeakKb'] for r in minimal_runs))}", "-"),
    ]


def check_batch(runs, label, pictures, large, problems):
    for run in runs:
        output = run.get("output") or {}
        if run.get("exitCode") != 0:
            problems.append(f"{label} run {run['run']}: exit code {run.get('exitCode')}")
        for key, want in (("found", pictures), ("kept", large), ("saved", large)):
            if output.get(key) != want:
                problems.append(f"{label} run {run['run']}: {key} = {output.get(key)}, expected {want}")


class Latency:
    def __init__(self, folder, milliseconds, pictures, large, problems):
        where = os.path.join(folder, f"latency-{milliseconds}")
        self.milliseconds = milliseconds
        self.startup = load_runs(where, "curl-startup")
        self.floor = load_runs(where, "floor")
        self.batch = load_runs(where, "batch")
        self.loading = load_runs(where, "load-pictures")
        self.minimal = load_runs(where, "minimal")
        self.requests = {name: load_numbers(where, name + ".requests") for name in ("floor", "batch", "load-pictures")}
        check_batch(self.batch, f"batch at {milliseconds} ms,", pictures, large, problems)
        check_batch(self.loading, f"batch --load-pictures at {milliseconds} ms,", pictures, large, problems)


def main(argv):
    if len(argv) != 8:
        sys.exit(__doc__)
    folder, pictures, large = argv[1], int(argv[2]), int(argv[3])
    pages, page_pictures, pages_latency = int(argv[5]), int(argv[6]), int(argv[7])
    problems = []
    latencies = [Latency(folder, int(ms), pictures, large, problems) for ms in argv[4].split(",")]
    startup = median(run["wall"] for latency in latencies for run in latency.startup) or 0.0

    def per_picture(numbers):
        value = median(numbers)
        return "-" if value is None else f"{value / pictures:.2f}"

    floors = [median(run["wall"] - startup for run in latency.floor) for latency in latencies]
    batch = [median(run["wall"] for run in latency.batch) for latency in latencies]
    minimal = [median(run["wall"] for run in latency.minimal) for latency in latencies]
    minimal_load = [median(output_seconds(run, "load") for run in latency.minimal) for latency in latencies]
    engine_floor = [None if m is None or f is None else m + f for m, f in zip(minimal, floors)]
    loading = [median(run["wall"] for run in latency.loading) for latency in latencies]
    rows = [
        ("curl floor: every picture once, 6 connections", *map(seconds_text, floors), "-"),
        ("Batch run, whole (engine start to exit)", *map(seconds_text, batch), "-"),
        ("  / curl floor", *(ratio_text(ratio(b, f)) for b, f in zip(batch, floors)), "<= 2.5 at 5 ms"),
        ("Minimal engine program, whole (start, load, list)", *map(seconds_text, minimal), "-"),
        ("  of which start and load (to loadFinished)", *map(seconds_text, minimal_load), "-"),
        ("  batch / (minimal engine + curl floor)", *(ratio_text(ratio(b, e)) for b, e in zip(batch, engine_floor)),
         "-"),
        ("  requests per distinct picture", *(per_picture(l.requests["batch"]) for l in latencies), "<= 1.1"),
        ("  peak RSS, largest process", *(megabytes_text(median(r["maxRssKb"] for r in l.batch)) for l in latencies),
         "-"),
        ("  peak Pss, all processes",
         *(megabytes_text(median(r["treePssPeakKb"] for r in l.batch)) for l in latencies), "-"),
        ("Batch run with --load-pictures, whole", *map(seconds_text, loading), "-"),
        ("  / curl floor", *(ratio_text(ratio(b, f)) for b, f in zip(loading, floors)), "-"),
        ("  requests per distinct picture", *(per_picture(l.requests["load-pictures"]) for l in latencies), "-"),
        ("  peak RSS, largest process",
         *(megabytes_text(median(r["maxRssKb"] for r in l.loading)) for l in latencies), "-"),
        ("  peak Pss, all processes",
         *(megabytes_text(median(r["treePssPeakKb"] for r in l.loading)) for l in latencies), "-"),
    ]
    header = ("Whole runs, page of 1,000 pictures", *(f"{l.milliseconds} ms" for l in latencies), "Aim")
    print_table(header, rows)
    print("Load average (1 min) as these runs started: " +
          load_range_text([r for l in latencies for r in l.batch + l.loading + l.minimal + l.floor]))

    rows = kind_page_rows(folder, "shop", startup, problems) + kind_page_rows(folder, "manual", startup, problems)
    print_table((f"A shop page (40 pictures) and a manual (1,677 pictures, 7 MB), {pages_latency} ms", "Figure",
                 "Aim / note"), rows)
    print("Load average (1 min) as these runs started: " + load_range_text(
        [r for kind in ("shop", "manual") for name in ("floor", "minimal", "batch")
         for r in load_runs(os.path.join(folder, kind), name)]))

    where = os.path.join(folder, "pages")
    from_runs, wget_runs = load_runs(where, "from"), load_runs(where, "wget")
    streamed_runs, wget_streamed_runs = load_runs(where, "streamed"), load_runs(where, "wget-streamed")
    for runs, label in ((from_runs, "webpix --from"), (wget_runs, "wget"), (streamed_runs, "webpix --from -"),
                        (wget_streamed_runs, "wget -i -")):
        for run in runs:
            if run.get("exitCode") != 0:
                problems.append(f"{label} run {run['run']}: exit code {run.get('exitCode')}")
    from_wall = median(run["wall"] for run in from_runs)
    wget_wall = median(run["wall"] for run in wget_runs)
    from_rate = None if not from_wall else pages * 60 / from_wall
    wget_rate = None if not wget_wall else pages * 60 / wget_wall
    distinct = pages * page_pictures

    def rate_text(value):
        return "-" if value is None else f"{value:.0f}"

    def requests_text(name):
        value = median(load_numbers(where, name + ".requests"))
        return "-" if value is None else f"{value / distinct:.2f}"

    rows = [
        ("webpix --batch --from (one engine)", seconds_text(from_wall), rate_text(from_rate), requests_text("from"),
         str(median(load_numbers(where, "from.saved"))), megabytes_text(median(r["maxRssKb"] for r in from_runs)),
         megabytes_text(median(r["treePssPeakKb"] for r in from_runs))),
        ("wget -p -H -i", seconds_text(wget_wall), rate_text(wget_rate), requests_text("wget"),
         str(median(load_numbers(where, "wget.saved"))), megabytes_text(median(r["maxRssKb"] for r in wget_runs)),
         megabytes_text(median(r["treePssPeakKb"] for r in wget_runs))),
        ("  webpix / wget, pages a minute (aim >= 1)", "-", ratio_text(ratio(from_rate, wget_rate)), "-", "-", "-",
         "-"),
    ]
    # Fed one address every 0.5 s: the last is written 0.5 s x (pages - 1) after the first; what counts is how
    # soon after it each program is done.
    feeding = 0.5 * (pages - 1)
    for runs, name, label in ((streamed_runs, "streamed", "webpix --batch --from - (fed 1 per 0.5 s)"),
                              (wget_streamed_runs, "wget-streamed", "wget -p -H -i - (fed 1 per 0.5 s)")):
        wall = median(run["wall"] for run in runs)
        after = None if wall is None else wall - feeding
        rows.append((label, seconds_text(wall), f"{seconds_text(after)} after the last", requests_text(name),
                     str(median(load_numbers(where, name + ".saved"))),
                     megabytes_text(median(r["maxRssKb"] for r in runs)),
                     megabytes_text(median(r["treePssPeakKb"] for r in runs))))
    print_table((f"{pages} pages of {page_pictures} pictures, {pages_latency} ms", "Wall", "Pages/min", "Requests/picture",
                 "Pictures saved", "Peak RSS", "Peak Pss"), rows)
    print("Load average (1 min) as these runs started: " +
          load_range_text(from_runs + wget_runs + streamed_runs + wget_streamed_runs))
    rounds = max(len(latency.batch) for latency in latencies)
    print(f"Medians of {rounds} rounds. Whole runs are wall times from start to exit; the floor is curl's wall time "
          "less its start-up. Requests: picture requests the server answered during the run, per distinct picture. "
          "webpix keeps the pictures above 50 KB; wget saves every picture.")
    print("Round by round:")
    for latency in latencies:
        print(f"  {latency.milliseconds} ms: batch " +
              ", ".join(seconds_text(run["wall"]) for run in latency.batch) + "; --load-pictures " +
              ", ".join(seconds_text(run["wall"]) for run in latency.loading) + "; floor " +
              ", ".join(seconds_text(run["wall"] - startup) for run in latency.floor))
    print("  pages: webpix " + ", ".join(seconds_text(run["wall"]) for run in from_runs) + "; wget " +
          ", ".join(seconds_text(run["wall"]) for run in wget_runs) + "; streamed webpix " +
          ", ".join(seconds_text(run["wall"]) for run in streamed_runs) + "; streamed wget " +
          ", ".join(seconds_text(run["wall"]) for run in wget_streamed_runs))
    for kind in ("shop", "manual"):
        where = os.path.join(folder, kind)
        print(f"  {kind}: batch " + ", ".join(seconds_text(r["wall"]) for r in load_runs(where, "batch")) +
              "; minimal " + ", ".join(seconds_text(r["wall"]) for r in load_runs(where, "minimal")) +
              "; floor " + ", ".join(seconds_text(r["wall"] - startup) for r in load_runs(where, "floor")))
    if problems:
        print("Runs that did not do the described work:")
        for problem in problems:
            print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
