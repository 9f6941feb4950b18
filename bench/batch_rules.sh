#!/usr/bin/env bash
# What the picture manifest, the picture rules and --frames add to a batch run on the page of 1,000 pictures (300
# above 50 KB): a plain run (text summary, no manifest, no rules) against a run with --json, --min-width,
# --min-height, --type and --unique, and against a run with --frames, taking turns for BENCH_RUNS rounds (default 7).
# The phases are timed from the progress lines (bench/phase_times.py): the reading of the page's pictures (with
# --frames, the frames' too), the downloads, then the choosing of the pictures, where the rules and the manifest
# wait for what their reader has not finished. Prints medians and best rounds. BENCH_LATENCY (default 0) sets
# the server's wait before each picture's answer in milliseconds: with none the downloads are quickest and the
# manifest's share is largest. Then what --links adds on the same pictures where 100 thumbnails link to full sizes
# of 200 KB and 10 links lead to pages of 256 KB: a plain run of that page against one with --links, taking turns
# in the same rounds. Talks to 127.0.0.1 only.
#
# Usage: bench/batch_rules.sh <build dir>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/server.sh
source "$here/server.sh"
take_build_argument "$@"
runs=${BENCH_RUNS:-7}
latency=${BENCH_LATENCY:-0}
require_count BENCH_RUNS "$runs"
if [[ ! $latency =~ ^[0-9]+$ ]]; then
    echo "bench: BENCH_LATENCY must be whole milliseconds" >&2
    exit 2
fi
server_bin=$build/bench/bench_server
webpix_bin=$build/src/app/webpix
require_programs "$server_bin" "$webpix_bin"
require_tools python3

work=$(mktemp -d "${TMPDIR:-/tmp}/webpix-bench-rules.XXXXXX")
cleanup() {
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

latencies=("$latency")
start_server --pictures 1000 --large 300 --linked 100 --linked-kb 200
url=${urls[$latency]}
linked_url=${url%/page.html}/linked.html

timed() { python3 "$here/phase_times.py" "$@" 7>&-; }
for run in $(seq "$runs"); do
    echo "bench: round $run of $runs" >&2
    mkdir -p "$work/$run/plain" "$work/$run/rules" "$work/$run/unlinked" "$work/$run/links" "$work/$run/frames"
    timed "$work/plain.jsonl" plain -- "$webpix_bin" --batch "$url" --out "$work/$run/plain"
    timed "$work/rules.jsonl" rules -- "$webpix_bin" --batch "$url" --out "$work/$run/rules" --json \
        --min-width 1 --min-height 1 --type jpg,png --unique
    timed "$work/unlinked.jsonl" unlinked -- "$webpix_bin" --batch "$linked_url" --out "$work/$run/unlinked"
    timed "$work/links.jsonl" links -- "$webpix_bin" --batch "$linked_url" --out "$work/$run/links" --links
    timed "$work/frames.jsonl" frames -- "$webpix_bin" --batch "$url" --out "$work/$run/frames" --frames
    rm -rf "$work/$run"
done

python3 - "$work" "$latency" << 'EOF'
import json
import statistics
import sys

work, latency = sys.argv[1], sys.argv[2]
runs = {name: [json.loads(line) for line in open(f"{work}/{name}.jsonl")]
        for name in ("plain", "rules", "unlinked", "links", "frames")}
for name, records in runs.items():
    if any(r["exitCode"] != 0 or "extract" not in r for r in records):
        sys.exit(f"bench: a {name} run failed or wrote no progress")


def median(name, field):
    return statistics.median(r[field] for r in runs[name])


def best(name, field):
    return min(r[field] for r in runs[name])


# On a shared machine single rounds vary by a third; the best round shows what the work itself costs.
def table(title, base, other, heading):
    print(title)
    print(f"{'':24}{'median: ' + base:>18}{heading:>12}{'added':>9}{'best: ' + base:>16}{heading:>12}{'added':>9}")
    for field, label in (("read", "reading the pictures"), ("download", "downloads"),
                         ("choose", "choosing the pictures"), ("extract", "extraction"), ("wall", "whole run")):
        if any(field not in r for r in runs[base] + runs[other]):
            continue
        cells = ""
        for pick in (median, best):
            before, after = pick(base, field), pick(other, field)
            cells += f"{before * 1000:15.1f} ms{after * 1000:9.1f} ms{(after - before) / before * 100:+8.1f}%"
        print(f"{label:24}{cells}")


rounds = len(runs["plain"])
table(f"batch extraction, 1,000 pictures (300 above 50 KB), {latency} ms latency, {rounds} rounds", "plain", "rules",
      "rules+json")
print()
table(f"the same pictures, 100 linked to full sizes of 200 KB and 10 links to pages of 256 KB, {rounds} rounds",
      "unlinked", "links", "--links")
print()
table(f"the page of 1,000 pictures with --frames (it has none), {rounds} rounds", "plain", "frames", "--frames")
EOF
