#!/usr/bin/env bash
# Times whole batch runs as a user times them, from the command to its exit, against the network's floor:
#   - on the page of 1,000 pictures (300 above the minimum) at 0, 5 and 20 ms of latency per picture request: the
#     batch run, the same with --load-pictures (the engine fetches every picture too), and curl fetching every
#     picture once over 6 connections (less curl's start-up); the requests the server answered per distinct picture;
#     peak memory;
#   - the same page in the minimal engine program (bench/minimal_engine.cpp: one view, pictures off, the page's
#     document.images at loadFinished), the baseline of what the engine itself takes;
#   - at BENCH_FROM_LATENCY (default 5) ms, a shop's product page of 40 pictures and a manual of 1,677 pictures in
#     7 MB of text: the batch run against the minimal program and the curl floor of the page's pictures;
#   - 50 small pages of 20 pictures each at BENCH_FROM_LATENCY ms: one `webpix --batch --from` run over all of them
#     against `wget -p -H -i` over the same pages, in pages a minute; then both fed the addresses on standard input
#     one every 0.5 s, as a script that finds its pages one at a time would (webpix --from -, wget -i -).
# Everything talks to 127.0.0.1 only. BENCH_RUNS (default 3) sets the rounds; BENCH_WHOLE_LATENCIES (default 0,5,20)
# the latencies, which must include BENCH_FROM_LATENCY. The table shows medians.
#
# Usage: bench/whole_run.sh <build dir>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/server.sh
source "$here/server.sh"
take_build_argument "$@"
runs=${BENCH_RUNS:-3}
require_count BENCH_RUNS "$runs"
latency_list=${BENCH_WHOLE_LATENCIES:-0,5,20}
if [[ ! $latency_list =~ ^[0-9]+(,[0-9]+)*$ ]]; then
    echo "bench: BENCH_WHOLE_LATENCIES must be whole milliseconds separated by commas, as 0,5,20" >&2
    exit 2
fi
IFS=, read -r -a latencies <<< "$latency_list"
from_latency=${BENCH_FROM_LATENCY:-5}
if [[ ,$latency_list, != *,$from_latency,* ]]; then
    echo "bench: BENCH_FROM_LATENCY ($from_latency) must be one of BENCH_WHOLE_LATENCIES ($latency_list)" >&2
    exit 2
fi
pictures=1000
large=300
min_kb=50
pages=50
page_pictures=20

server_bin=$build/bench/bench_server
webpix_bin=$build/src/app/webpix
minimal_bin=$build/bench/minimal_engine
require_programs "$server_bin" "$webpix_bin" "$minimal_bin"
require_tools curl wget python3

work=$(mktemp -d "${TMPDIR:-/tmp}/webpix-whole.XXXXXX")
results=$work/results
mkdir -p "$results"
cleanup() {
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_server --pictures "$pictures" --large "$large" --pages "$pages" --page-pictures "$page_pictures"

measure() { python3 "$here/measure.py" "$@" 7>&-; }
# The minimal engine program runs as batch mode does, on the offscreen platform.
minimal() { QT_QPA_PLATFORM=offscreen measure "$@"; }
# Writes the lines of a file one every 0.5 s, as a script that finds its pages one at a time.
feed_slowly() {
    local line
    while IFS= read -r line; do
        printf '%s\n' "$line"
        sleep 0.5
    done < "$1"
}
export -f feed_slowly
# The picture requests a server has answered so far.
answered() { curl -s "${1%/*}/requests" 7>&-; }
# Runs a measure and records the picture requests the server answered meanwhile.
counted() {
    local url=$1 file=$2
    shift 2
    local before after
    before=$(answered "$url")
    measure "$@"
    after=$(answered "$url")
    echo "$((after - before))" >> "$file"
}

echo "bench: whole runs; page of $pictures pictures at ${latency_list//,/, } ms; $pages pages of $page_pictures" \
    "pictures at $from_latency ms; $runs rounds" >&2
echo "bench: load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
pages_file=$work/server/latency-$from_latency/pages.txt
for run in $(seq "$runs"); do
    for latency in "${latencies[@]}"; do
        echo "bench: whole runs, round $run of $runs, $latency ms" >&2
        url=${urls[$latency]}
        configs=$work/server/latency-$latency
        out=$results/latency-$latency
        mkdir -p "$out"
        measure "$out/curl-startup.jsonl" curl-startup -- curl --config "$configs/startup.curl"
        rm -rf "$configs/fetch"
        mkdir "$configs/fetch"
        counted "$url" "$out/floor.requests" "$out/floor.jsonl" floor -- \
            curl --parallel --parallel-max 6 --config "$configs/fetch.curl"
        rm -rf "$configs/fetch"

        for mode in batch load-pictures; do
            extra=()
            [[ $mode == load-pictures ]] && extra=(--load-pictures)
            dir=$work/$mode-$run-$latency
            mkdir -p "$dir"
            counted "$url" "$out/$mode.requests" "$out/$mode.jsonl" "$mode" --cwd "$dir" --json-output -- \
                "$webpix_bin" --batch "$url" --min-kb "$min_kb" --out "$dir" --json "${extra[@]}"
            rm -rf "$dir"
        done
        minimal "$out/minimal.jsonl" minimal --json-output -- "$minimal_bin" "$url"
    done

    # The shop page and the manual: the batch run against the minimal program and the floor of the page's pictures.
    configs=$work/server/latency-$from_latency
    for kind in shop manual; do
        echo "bench: $kind page, round $run of $runs" >&2
        url=${urls[$from_latency]%/page.html}/$kind.html
        out=$results/$kind
        mkdir -p "$out"
        rm -rf "$configs/fetch-$kind"
        mkdir "$configs/fetch-$kind"
        counted "$url" "$out/floor.requests" "$out/floor.jsonl" floor -- \
            curl --parallel --parallel-max 6 --config "$configs/fetch-$kind.curl"
        rm -rf "$configs/fetch-$kind"
        minimal "$out/minimal.jsonl" minimal --json-output -- "$minimal_bin" "$url"
        dir=$work/$kind-$run
        mkdir -p "$dir"
        counted "$url" "$out/batch.requests" "$out/batch.jsonl" batch --cwd "$dir" --json-output -- \
            "$webpix_bin" --batch "$url" --min-kb "$min_kb" --out "$dir" --json
        rm -rf "$dir"
    done

    echo "bench: many pages, round $run of $runs" >&2
    url=${urls[$from_latency]}
    out=$results/pages
    mkdir -p "$out"
    dir=$work/from-$run
    mkdir -p "$dir"
    counted "$url" "$out/from.requests" "$out/from.jsonl" from --cwd "$dir" -- \
        "$webpix_bin" --batch --from "$pages_file" --min-kb "$min_kb" --out "$dir"
    find "$dir" -type f -name '*.jpg' | wc -l >> "$out/from.saved"
    rm -rf "$dir"
    dir=$work/wget-$run
    mkdir -p "$dir"
    counted "$url" "$out/wget.requests" "$out/wget.jsonl" wget --cwd "$dir" -- \
        wget -q -p -H -i "$pages_file" -P "$dir"
    find "$dir" -type f -name '*.jpg' | wc -l >> "$out/wget.saved"
    rm -rf "$dir"

    echo "bench: many pages fed one every 0.5 s, round $run of $runs" >&2
    dir=$work/streamed-$run
    mkdir -p "$dir"
    counted "$url" "$out/streamed.requests" "$out/streamed.jsonl" streamed --cwd "$dir" -- \
        bash -c 'feed_slowly "$1" | "$2" --batch --from - --min-kb "$3" --out "$4"' feed "$pages_file" \
        "$webpix_bin" "$min_kb" "$dir"
    find "$dir" -type f -name '*.jpg' | wc -l >> "$out/streamed.saved"
    rm -rf "$dir"
    dir=$work/wget-streamed-$run
    mkdir -p "$dir"
    counted "$url" "$out/wget-streamed.requests" "$out/wget-streamed.jsonl" wget-streamed --cwd "$dir" -- \
        bash -c 'feed_slowly "$1" | wget -q -p -H -i - -P "$2"' feed "$pages_file" "$dir"
    find "$dir" -type f -name '*.jpg' | wc -l >> "$out/wget-streamed.saved"
    rm -rf "$dir"
done
echo "bench: load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
stop_server
if [[ -n ${BENCH_RESULTS:-} ]]; then
    mkdir -p "$BENCH_RESULTS/whole"
    cp -r "$results/." "$BENCH_RESULTS/whole/"
    printf '%s\n' "$pictures" "$pages" "$page_pictures" "$from_latency" > "$BENCH_RESULTS/whole/settings"
fi

echo
echo "WebPix whole runs, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
python3 "$here/whole_report.py" "$results" "$pictures" "$large" "$latency_list" "$pages" "$page_pictures" \
    "$from_latency"
