#!/usr/bin/env bash
# Runs ctest with the arguments given, a failed test run once more (--repeat until-pass:2), and then names every test
# that passed only on its second run, one line each, and their number. A test like that has a fault to find: a race
# that fails one run in three shows up here instead of passing unseen. The exit status is ctest's: a test counts as
# failed only when both of its runs failed.
#
#   scripts/ctest-second-runs.sh BUILD_DIR [ctest arguments...]
set -uo pipefail
build="$1"
shift

log=$(mktemp)
trap 'rm -f "$log"' EXIT

(cd "$build" && ctest --repeat until-pass:2 "$@") | tee "$log"
status=${PIPESTATUS[0]}

# ctest prints "Start N: name" before each run and "Test #N: name ....   Passed" (or "***Failed", "***Timeout",
# "***Exception: ...", "Not Run") after it; a test run again prints both lines once more.
awk '
    /^ *Start +[0-9]+: / {
        line = $0
        sub(/^ *Start +/, "", line)
        number = line
        sub(/:.*/, "", number)
        sub(/^[0-9]+: /, "", line)
        name[number] = line
        next
    }
    /Test +#[0-9]+: / {
        line = $0
        sub(/^.*Test +#/, "", line)
        number = line
        sub(/:.*/, "", number)
        # The outcome follows the name and its padding of dots: "Passed", or "***Failed", "***Timeout" ...
        outcome = line
        sub(/ +[0-9.]+ sec$/, "", outcome)
        if (outcome ~ /[. ]Passed$/)
            outcome = "Passed"
        else if (match(outcome, /[*][*][*].*$/))
            outcome = substr(outcome, RSTART + 3)
        else if (match(outcome, /Not Run.*$/))
            outcome = substr(outcome, RSTART)
        if (outcome == "Passed") {
            if (number in firstFailure)
                needed[++count] = number
        } else if (!(number in firstFailure)) {
            firstFailure[number] = outcome
        }
    }
    END {
        for (i = 1; i <= count; ++i)
            printf "passed only on its second run: %s (first run: %s)\n", name[needed[i]], firstFailure[needed[i]]
        printf "%d test%s passed only on a second run\n", count, count == 1 ? "" : "s"
    }
' "$log"

exit "$status"
