#!/usr/bin/env bash
# What the picture manifest and the picture rules cost a batch run on the page of 1,000 pictures (300 above 50 KB).
# Two figures, medians of BENCH_RUNS rounds (default 5):
#   - within the run: the seconds the rules and the manifest spent reading headers and hashing ("seconds.manifest"
#     of the summary), against the rest of the extraction;
#   - from outside: the wall time of a plain run (text summary, no manifest, no rules) against a run with --json,
#     --min-width, --min-height, --type and --unique, which also pays for printing the manifest.
# Everything talks to 127.0.0.1 only.
#
# Usage: bench/batch_rules.sh <build dir>
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 <build dir>" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${BENCH_RUNS:-5}
if [[ ! $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "bench: BENCH_RUNS must be a whole number of at least 1" >&2
    exit 2
fi
server_bin=$build/bench/bench_server
webpix_bin=$build/src/app/webpix
for program in "$server_bin" "$webpix_bin"; do
    if [[ ! -x $program ]]; then
        echo "bench: $program is missing; build first" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/webpix-bench-rules.XXXXXX")
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then
        exec 7>&-
        wait "$server_pid" 2> /dev/null || :
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server serves for as long as this script holds the write end of its input open (descriptor 7).
mkfifo "$work/server.in"
"$server_bin" "$work/server" --pictures 1000 --large 300 < "$work/server.in" > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
exec 7> "$work/server.in"
for _ in $(seq 300); do
    [[ -s $work/server.out ]] && break
    sleep 0.1
done
url=$(head -n 1 "$work/server.out")
if [[ $url != http://127.0.0.1:* ]]; then
    cat "$work/server.err" >&2
    echo "bench: the benchmark server gave no page address" >&2
    exit 2
fi

measure() { python3 "$here/measure.py" "$@" 7>&-; }
for run in $(seq "$runs"); do
    echo "bench: round $run of $runs" >&2
    mkdir -p "$work/$run/plain" "$work/$run/rules" "$work/$run/cwd"
    measure "$work/plain.jsonl" plain --cwd "$work/$run/cwd" -- \
        "$webpix_bin" --batch "$url" --out "$work/$run/plain"
    measure "$work/rules.jsonl" rules --cwd "$work/$run/cwd" --json-output -- \
        "$webpix_bin" --batch "$url" --out "$work/$run/rules" --json \
        --min-width 1 --min-height 1 --type jpg,png --unique
    rm -rf "$work/$run"
done

python3 - "$work/plain.jsonl" "$work/rules.jsonl" << 'EOF'
import json
import statistics
import sys

plain = [json.loads(line) for line in open(sys.argv[1])]
rules = [json.loads(line) for line in open(sys.argv[2])]
bad = [r for r in plain + rules if r["exitCode"] != 0]
if bad:
    sys.exit(f"bench: {len(bad)} runs failed")
summaries = [r["output"] for r in rules]
if any(len(s["pictures"]) != 1000 or s["saved"] != 300 for s in summaries):
    sys.exit("bench: a run with rules did not describe 1,000 pictures and save 300")

manifest = statistics.median(s["seconds"]["manifest"] for s in summaries)
extract = statistics.median(s["seconds"]["extract"] for s in summaries)
rest = statistics.median(s["seconds"]["extract"] - s["seconds"]["manifest"] for s in summaries)
plain_wall = statistics.median(r["wall"] for r in plain)
rules_wall = statistics.median(r["wall"] for r in rules)
print(f"batch run, 1,000 pictures, {len(rules)} rounds (medians)")
print(f"  extraction with rules and manifest      {extract * 1000:8.1f} ms")
print(f"    of which headers and SHA-256           {manifest * 1000:8.1f} ms  = {manifest / rest * 100:5.1f} % of the rest")
print(f"  wall time, plain run                    {plain_wall * 1000:8.1f} ms")
print(f"  wall time, --json and every rule        {rules_wall * 1000:8.1f} ms  "
      f"({(rules_wall - plain_wall) / extract * 100:+5.1f} % of the extraction)")
EOF
