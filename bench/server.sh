# shellcheck shell=bash disable=SC2154
# Sourced by the benchmark scripts: checks of what they need, and the benchmark server they share.
# The sourcing script sets `build` (the build folder), `work` (its scratch folder) and `latencies` (an array of
# whole milliseconds) before calling start_server.

# The one argument of every benchmark script, the build folder: sets `build` to its absolute path.
take_build_argument() {
    if [[ $# -ne 1 ]]; then
        echo "usage: $0 <build dir>" >&2
        exit 2
    fi
    build=$(cd "$1" && pwd)
}

# Whole number of at least 1, or the script stops with the name of the setting.
require_count() {
    local name=$1 value=$2
    if [[ ! $value =~ ^[1-9][0-9]*$ ]]; then
        echo "bench: $name must be a whole number of at least 1" >&2
        exit 2
    fi
}

require_programs() {
    local program
    for program in "$@"; do
        if [[ ! -x $program ]]; then
            echo "bench: $program is missing; build first (make bench builds everything)" >&2
            exit 2
        fi
    done
}

require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "bench: '$tool' is not installed (scripts/install-deps.sh installs it)" >&2
            exit 2
        fi
    done
}

# Starts bench_server with one server per latency (extra arguments go to it) and fills `urls` with each latency's
# page address. The server keeps serving for as long as this script holds the write end of its input open
# (descriptor 7), so every program the script measures must be started with 7>&-.
server_pid=
declare -A urls
start_server() {
    local joined
    joined=$(IFS=,; echo "${latencies[*]}")
    mkfifo "$work/server.in"
    "$build/bench/bench_server" "$work/server" --latency-ms "$joined" "$@" \
        < "$work/server.in" > "$work/server.out" 2> "$work/server.err" &
    server_pid=$!
    exec 7> "$work/server.in"
    local _
    for _ in $(seq 300); do
        [[ $(wc -l < "$work/server.out") -ge ${#latencies[@]} ]] && break
        if ! kill -0 "$server_pid" 2> /dev/null; then
            cat "$work/server.err" >&2
            echo "bench: the benchmark server did not start" >&2
            exit 2
        fi
        sleep 0.1
    done
    # "<milliseconds> <page address>", a line per latency
    local latency address
    while read -r latency address; do
        urls[$latency]=$address
    done < "$work/server.out"
    for latency in "${latencies[@]}"; do
        if [[ ${urls[$latency]:-} != http://127.0.0.1:* ]]; then
            cat "$work/server.err" >&2
            echo "bench: the benchmark server gave no page address for $latency ms" >&2
            exit 2
        fi
    done
}

stop_server() {
    if [[ -n $server_pid ]]; then
        exec 7>&- # closing its standard input stops the server
        if ! wait "$server_pid" 2> /dev/null; then :; fi
        server_pid=
    fi
}
