#!/usr/bin/env bash
# Runs the benchmarks against a build tree and prints the tables (make bench builds the tree first):
#   - on a page of 1,000 pictures, 300 of them above the minimum, served with 0, 2 and 5 ms of latency per picture
#     request: extraction plus saving of a batch run, the same through the main window on an X server (Xvfb, which
#     this script starts, with the engine's default GPU settings: software OpenGL), and the floor of curl fetching
#     each picture once over 6 parallel connections in one process; times, ratios and peak memory;
#   - what one download costs in libcurl alone, in the download service and in a size probe;
#   - the list-editing micro-benchmarks;
#   - then whole batch runs, start to exit, against the curl floor and the minimal engine program, a shop page and a
#     long manual, and runs over many pages (from a file and streamed on standard input) against wget
#     (bench/whole_run.sh);
#   - then memory at 1,000 to 50,000 pictures against the minimal engine program (bench/memory_scale.sh).
#   - a gallery of thumbnails linked to photo pages, --follow-pages against wget -r -l2 (bench/photo_pages.sh).
# Everything talks to 127.0.0.1 only. BENCH_RUNS (default 3) sets the rounds of each measure; the table shows medians.
# BENCH_LATENCIES (default 0,2,5) sets the latencies, in whole milliseconds. BENCH_DISPLAY (say :0) runs the window on
# that X display instead of a new Xvfb.
#
# Usage: bench/run.sh <build dir>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/server.sh
source "$here/server.sh"
take_build_argument "$@"
runs=${BENCH_RUNS:-3}
require_count BENCH_RUNS "$runs"
latency_list=${BENCH_LATENCIES:-0,2,5}
if [[ ! $latency_list =~ ^[0-9]+(,[0-9]+)*$ ]]; then
    echo "bench: BENCH_LATENCIES must be whole milliseconds separated by commas, as 0,2,5" >&2
    exit 2
fi
IFS=, read -r -a latencies <<< "$latency_list"
pictures=1000
large=300
min_kb=50

server_bin=$build/bench/bench_server
window_bin=$build/bench/window_extraction_bench
lists_bin=$build/bench/lists_bench
download_bin=$build/bench/download_bench
webpix_bin=$build/src/app/webpix
require_programs "$server_bin" "$window_bin" "$lists_bin" "$download_bin" "$webpix_bin"
require_tools curl python3 Xvfb

work=$(mktemp -d "${TMPDIR:-/tmp}/webpix-bench.XXXXXX")
results=$work/results
mkdir -p "$results"
# Every script's results go here too, for the summary at the end; BENCH_RESULTS keeps them after the run.
if [[ -n ${BENCH_RESULTS:-} ]]; then
    mkdir -p "$BENCH_RESULTS"
    BENCH_RESULTS=$(cd "$BENCH_RESULTS" && pwd)
else
    BENCH_RESULTS=$work/all
fi
export BENCH_RESULTS
xvfb_pid=
stop_display() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2> /dev/null || true
        if ! wait "$xvfb_pid" 2> /dev/null; then :; fi
        xvfb_pid=
    fi
}
cleanup() {
    stop_server
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_server --pictures "$pictures" --large "$large"

# The window runs on an X server as on a desktop, its own unless BENCH_DISPLAY names one. Xvfb picks a free display
# number and writes it to descriptor 9.
if [[ -n ${BENCH_DISPLAY:-} ]]; then
    window_display=$BENCH_DISPLAY
else
    Xvfb -displayfd 9 -screen 0 1600x1000x24 -nolisten tcp 9> "$work/display" 2> "$work/xvfb.err" 7>&- &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        if ! kill -0 "$xvfb_pid" 2> /dev/null; then
            cat "$work/xvfb.err" >&2
            echo "bench: Xvfb did not start" >&2
            exit 2
        fi
        sleep 0.1
    done
    window_display=:$(tr -d '[:space:]' < "$work/display")
fi
if [[ $window_display == : ]]; then
    echo "bench: Xvfb gave no display number" >&2
    exit 2
fi

# The measured programs must not hold the server's input open.
measure() { python3 "$here/measure.py" "$@" 7>&-; }
# The server's span of the picture downloads since it was last asked (BenchHttpServer::serveDownloadSpan): asked
# before a measure to start afresh, and after it for that measure's downloads, appended to FILE with the round.
span_reset() { curl -s "${1%/*}/span" > /dev/null 7>&-; }
span_record() { echo "{\"run\": $2, \"span\": $(curl -s "${1%/*}/span" 7>&-)}" >> "$3"; }

echo "bench: page of $pictures pictures, $large above $min_kb KB, at ${latency_list//,/, } ms of latency;" \
    "$runs rounds" >&2
echo "bench: load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
# The measures take turns, so that a change in the machine's load meets them all alike.
for run in $(seq "$runs"); do
    for latency in "${latencies[@]}"; do
        echo "bench: round $run of $runs, $latency ms" >&2
        url=${urls[$latency]}
        configs=$work/server/latency-$latency
        out=$results/latency-$latency
        mkdir -p "$out"
        measure "$out/curl-startup.jsonl" curl-startup -- curl --config "$configs/startup.curl"
        # A fresh, empty folder: every transfer creates its file, as every download of the program does.
        rm -rf "$configs/fetch"
        mkdir "$configs/fetch"
        span_reset "$url"
        measure "$out/floor.jsonl" floor -- curl --parallel --parallel-max 6 --config "$configs/fetch.curl"
        span_record "$url" "$run" "$out/floor-span.jsonl"
        fetched=$(find "$configs/fetch" -type f | wc -l)
        if [[ $fetched -ne $pictures ]]; then
            echo "bench: the curl floor at $latency ms wrote $fetched files instead of $pictures" >&2
        fi
        rm -rf "$configs/fetch"

        # Each batch run gets a fresh folder, so its save never meets the pictures of an earlier one.
        batch_dir=$work/batch-$run-$latency
        mkdir -p "$batch_dir/cwd" "$batch_dir/out"
        span_reset "$url"
        measure "$out/batch.jsonl" batch --cwd "$batch_dir/cwd" --json-output -- \
            "$webpix_bin" --batch "$url" --min-kb "$min_kb" --out "$batch_dir/out" --json
        span_record "$url" "$run" "$out/batch-span.jsonl"
        rm -rf "$batch_dir"

        span_reset "$url"
        DISPLAY=$window_display QT_QPA_PLATFORM=xcb measure "$out/window.jsonl" window --json-output -- \
            "$window_bin" "$url" --min-kb "$min_kb"
        span_record "$url" "$run" "$out/window-span.jsonl"
    done
done
echo "bench: load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
stop_server
stop_display

echo "bench: download_bench" >&2
"$download_bin" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=json \
    > "$results/download.json" 2> "$results/download.err"
echo "bench: lists_bench" >&2
"$lists_bin" --benchmark_format=json > "$results/lists.json" 2> "$results/lists.err"

mkdir -p "$BENCH_RESULTS/main"
cp -r "$results/." "$BENCH_RESULTS/main/"

echo
echo "WebPix benchmarks, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
status=0
python3 "$here/report.py" "$results" "$pictures" "$large" "$latency_list" || status=$?
if [[ $status -ne 0 ]]; then
    # The output of the odd runs goes away with the scratch folder; keep it where it can be read.
    kept=$(mktemp -d "${TMPDIR:-/tmp}/webpix-bench-results.XXXXXX")
    cp -r "$results/." "$kept/"
    echo "bench: outputs of the runs kept in $kept" >&2
fi
echo
whole_status=0
"$here/whole_run.sh" "$build" || whole_status=$?
if [[ $status -eq 0 ]]; then
    status=$whole_status
fi
echo
photo_status=0
"$here/photo_pages.sh" "$build" || photo_status=$?
if [[ $status -eq 0 ]]; then
    status=$photo_status
fi
echo
memory_status=0
"$here/memory_scale.sh" "$build" || memory_status=$?
if [[ $status -eq 0 ]]; then
    status=$memory_status
fi
echo
python3 "$here/summary.py" "$BENCH_RESULTS" || status=$?
exit "$status"
