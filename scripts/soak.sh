#!/usr/bin/env bash
# Runs the sanitized phase of the test command (the unit, end-to-end, stress and UI tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, as scripts/test.sh runs them) a number of times
# in a row on two cores that a CPU hog keeps busy, as on a loaded CI machine, and stops at the
# first failure, naming the run and the tests that failed.
# Usage: scripts/soak.sh [runs]   (default 20; ZELK_SOAK_CORES picks the two cores, default 0,1)
# Each run's output is kept in build-asan/soak/run-<n>.log.
set -euo pipefail
source "$(dirname "$0")/common.sh"

runs=${1:-20}
cores=${ZELK_SOAK_CORES:-0,1}
logs="$asan_dir/soak"

"$repo_root/scripts/deps.sh"
build_sanitized_tests
mkdir -p "$logs"
rm -f "$logs"/run-*.log

# From here on this shell and all it starts, the hog included, share the two cores.
taskset -cp "$cores" $$ >/dev/null
hogs=()
trap 'kill "${hogs[@]}" 2>/dev/null || true' EXIT

for _ in 1 2; do
    sh -c 'while :; do :; done' &
    hogs+=($!)
done

for run in $(seq 1 "$runs"); do
    log="$logs/run-$run.log"
    start=$SECONDS

    if run_sanitized_tests 2 >"$log" 2>&1; then
        echo "run $run of $runs passed ($((SECONDS - start)) s)"
        continue
    fi

    echo "run $run of $runs FAILED ($((SECONDS - start)) s):"

    if grep -q "The following tests FAILED:" "$log"; then
        sed -n '/The following tests FAILED:/,/Errors while running CTest/p' "$log" | sed '1d;$d'
    else
        tail -n 20 "$log"
    fi

    echo "log: $log"
    exit 1
done

echo "all $runs runs passed"
