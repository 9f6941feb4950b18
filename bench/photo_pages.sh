#!/usr/bin/env bash
# Times a whole batch run over a gallery of BENCH_PHOTO_PAGES (default 100) thumbnails, each linked to a photo page of
# its own (the photo among the site's logo, an advertisement and an avatar) at BENCH_PHOTO_LATENCY (default 5) ms per
# request: `webpix --batch --links only --follow-pages` against `wget -r -l2 -H` over the same pages, from the command
# to its exit, with the photos each saved, and against the minimal engine program loading the gallery and the photo
# pages two at a time (bench/minimal_engine.cpp), the least the engine takes to read them. wget goes without
# `-A jpg,png`: the photo pages' addresses have no extension, and with an accept list wget neither keeps nor follows
# them, so it would save none of the photos. Everything talks to 127.0.0.1 only. BENCH_RUNS (default 3) sets the
# rounds; the table shows medians.
#
# Usage: bench/photo_pages.sh <build dir>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/server.sh
source "$here/server.sh"
take_build_argument "$@"
runs=${BENCH_RUNS:-3}
require_count BENCH_RUNS "$runs"
photo_pages=${BENCH_PHOTO_PAGES:-100}
require_count BENCH_PHOTO_PAGES "$photo_pages"
latency=${BENCH_PHOTO_LATENCY:-5}
if [[ ! $latency =~ ^[0-9]+$ ]]; then
    echo "bench: BENCH_PHOTO_LATENCY must be whole milliseconds" >&2
    exit 2
fi
latencies=("$latency")

webpix_bin=$build/src/app/webpix
minimal_bin=$build/bench/minimal_engine
require_programs "$build/bench/bench_server" "$webpix_bin" "$minimal_bin"
require_tools wget python3

work=$(mktemp -d "${TMPDIR:-/tmp}/webpix-photos.XXXXXX")
results=$work/results
mkdir -p "$results"
cleanup() {
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_server --pictures 1 --large 0 --photo-pages "$photo_pages"
site=${urls[$latency]%/page.html}
gallery=$site/gallery.html
pages=("$gallery")
for number in $(seq "$photo_pages"); do
    pages+=("$site/photo/$number")
done
measure() { python3 "$here/measure.py" "$@" 7>&-; }

echo "bench: photo pages; $photo_pages photo pages at $latency ms; $runs rounds" >&2
for run in $(seq "$runs"); do
    echo "bench: photo pages, round $run of $runs" >&2
    dir=$work/webpix-$run
    mkdir -p "$dir"
    measure "$results/webpix.jsonl" webpix --cwd "$dir" -- \
        "$webpix_bin" --batch "$gallery" --links only --follow-pages --min-kb 0 --out "$dir"
    find "$dir" -type f -name '*.jpg' | wc -l >> "$results/webpix.saved"
    rm -rf "$dir"
    dir=$work/wget-$run
    mkdir -p "$dir"
    measure "$results/wget.jsonl" wget --cwd "$dir" -- wget -q -r -l2 -H "$gallery" -P "$dir"
    find "$dir" -type f -path '*/photos/*.jpg' | wc -l >> "$results/wget.saved"
    rm -rf "$dir"
    QT_QPA_PLATFORM=offscreen measure "$results/minimal.jsonl" minimal -- "$minimal_bin" "${pages[@]}"
    echo 0 >> "$results/minimal.saved"
done
stop_server

echo
echo "WebPix photo pages, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
python3 - "$results" "$photo_pages" "$latency" <<'PYTHON'
import json, statistics, sys
results, pages, latency = sys.argv[1], int(sys.argv[2]), sys.argv[3]
print(f"{pages} thumbnails linked to photo pages, {latency} ms per request; medians")
print(f"{'run':<40} {'seconds':>8} {'photos saved':>13}")
times = {}
for name, label in (("webpix", "webpix --links only --follow-pages"), ("wget", "wget -r -l2 -H"),
                    ("minimal", "minimal engine, the pages alone")):
    with open(f"{results}/{name}.jsonl") as lines:
        seconds = [json.loads(line)["wall"] for line in lines if line.strip()]
    with open(f"{results}/{name}.saved") as lines:
        saved = [int(line) for line in lines if line.strip()]
    times[name] = statistics.median(seconds)
    print(f"{label:<40} {times[name]:>8.2f} {statistics.median(saved):>13.0f}")
print(f"webpix / wget: {times['webpix'] / times['wget']:.2f} (aim: at most 1)")
print(f"webpix / minimal engine: {times['webpix'] / times['minimal']:.2f}")
PYTHON
