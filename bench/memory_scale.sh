#!/usr/bin/env bash
# Memory at scale: pages of 1,000, 5,000, 20,000 and 50,000 pictures (BENCH_MEMORY_SIZES), 300 of them above 50 KB
# and the rest of 1 KB, each page on a server of its own without latency. For each, a whole batch run against the
# minimal engine program (bench/minimal_engine.cpp) holding the same page, taking turns for BENCH_MEMORY_RUNS
# rounds (default 1): the peak proportional set size summed over each process tree (measure.py), and the wall time.
# Both wait up to 600 s for the load, the batch run's 60 s default being too short for the largest page on a busy
# machine: a run that took what a page still loading held would measure a smaller page.
# Talks to 127.0.0.1 only.
#
# Usage: bench/memory_scale.sh <build dir>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/server.sh
source "$here/server.sh"
take_build_argument "$@"
runs=${BENCH_MEMORY_RUNS:-1}
require_count BENCH_MEMORY_RUNS "$runs"
size_list=${BENCH_MEMORY_SIZES:-1000,5000,20000,50000}
if [[ ! $size_list =~ ^[1-9][0-9]*(,[1-9][0-9]*)*$ ]]; then
    echo "bench: BENCH_MEMORY_SIZES must be picture counts separated by commas, as 1000,5000" >&2
    exit 2
fi
IFS=, read -r -a sizes <<< "$size_list"
server_bin=$build/bench/bench_server
webpix_bin=$build/src/app/webpix
minimal_bin=$build/bench/minimal_engine
require_programs "$server_bin" "$webpix_bin" "$minimal_bin"
require_tools python3 curl

base=$(mktemp -d "${TMPDIR:-/tmp}/webpix-memory.XXXXXX")
results=$base/results
mkdir -p "$results"
cleanup() {
    stop_server
    rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

measure() { python3 "$here/measure.py" "$@" 7>&-; }
latencies=(0)
echo "bench: memory at ${size_list//,/, } pictures; $runs rounds; load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
for size in "${sizes[@]}"; do
    work=$base/$size
    mkdir -p "$work"
    start_server --pictures "$size" --large 300 --small-kb 1
    url=${urls[0]}
    for run in $(seq "$runs"); do
        echo "bench: memory, $size pictures, round $run of $runs" >&2
        QT_QPA_PLATFORM=offscreen measure "$results/minimal-$size.jsonl" minimal --json-output -- "$minimal_bin" "$url"
        dir=$work/out-$run
        mkdir -p "$dir"
        measure "$results/batch-$size.jsonl" batch --cwd "$dir" --json-output -- \
            "$webpix_bin" --batch "$url" --min-kb 50 --out "$dir" --json --load-timeout 600
        rm -rf "$dir"
    done
    stop_server
done
echo "bench: load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
if [[ -n ${BENCH_RESULTS:-} ]]; then
    mkdir -p "$BENCH_RESULTS/memory"
    cp -r "$results/." "$BENCH_RESULTS/memory/"
fi

echo
echo "WebPix memory at scale, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
python3 "$here/memory_report.py" "$results" "$size_list"
