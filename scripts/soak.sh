#!/usr/bin/env bash
# Runs the sanitized phase of the test command (the unit, end-to-end, stress and UI tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, as scripts/test.sh runs them) a number of times
# on two cores that two CPU hogs keep busy, as on a loaded CI machine, and stops at the first
# failure, naming the run and the tests that failed.
# A machine with more cores shares the runs among series side by side, one on each pair of cores,
# so that 20 runs take hours rather than a day. Each series has its own ctest folder (and so its
# own record of test costs, which orders its later runs), HOME and X display.
# Usage: scripts/soak.sh [runs]   (default 20; ZELK_SOAK_SERIES sets the number of series,
#                                   default one for each two cores)
# Each run's output is kept in build-asan/soak/run-<n>.log.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# The cores this process may use, one a line ("0-3,6" gives 0 1 2 3 6).
allowed_cores() {
    local list ranges range
    list=$(taskset -cp $$)
    IFS=, read -ra ranges <<<"${list##*: }"

    for range in "${ranges[@]}"; do
        seq "${range%-*}" "${range#*-}"
    done
}

mapfile -t cores < <(allowed_cores)
pairs=$((${#cores[@]} / 2))
runs=${1:-20}
series=${ZELK_SOAK_SERIES:-$pairs}
((series <= pairs)) || series=$pairs
((series <= runs)) || series=$runs
((series >= 1)) || series=1
logs="$asan_dir/soak"

"$repo_root/scripts/deps.sh"
build_sanitized_tests
mkdir -p "$logs"
rm -f "$logs"/run-*.log

# A ctest folder of its own: the test lists point at the built tests by absolute path.
make_ctest_folder() {
    local folder=$1
    (cd "$asan_dir" && find . -name Testing -prune -o -name soak -prune -o -name CTestTestfile.cmake -print) |
        while read -r file; do
            mkdir -p "$folder/$(dirname "$file")"
            cp "$asan_dir/$file" "$folder/$file"
        done
}

# The tests a run's log names as failed, or its last lines when ctest did not get that far.
failed_tests() {
    if grep -q "The following tests FAILED:" "$1"; then
        sed -n '/The following tests FAILED:/,/Errors while running CTest/p' "$1" | sed '1d;$d'
    else
        tail -n 20 "$1"
    fi
}

# Series k runs on the allowed cores 2k and 2k+1 and takes runs k+1, k+1+series, ...
run_series() {
    local k=$1 folder="$logs/series-$((k + 1))"
    make_ctest_folder "$folder"
    mkdir -p "$folder/home"
    export HOME="$folder/home"

    # From here on this series and all it starts, its hogs included, share its two cores.
    taskset -cp "${cores[2 * k]},${cores[2 * k + 1]:-${cores[2 * k]}}" "$BASHPID" >/dev/null
    local hogs=()
    trap 'kill "${hogs[@]}" 2>/dev/null || true' EXIT

    for _ in 1 2; do
        sh -c 'while :; do :; done' &
        hogs+=($!)
    done

    local run log start
    for ((run = k + 1; run <= runs; run += series)); do
        log="$logs/run-$run.log"
        start=$SECONDS

        if run_sanitized_tests 2 "$folder" >"$log" 2>&1; then
            echo "run $run of $runs passed ($((SECONDS - start)) s)"
            continue
        fi

        # One write, so that the lines of other series cannot fall inside the report.
        printf 'run %s of %s FAILED (%s s):\n%s\nlog: %s\n' \
            "$run" "$runs" "$((SECONDS - start))" "$(failed_tests "$log")" "$log"
        return 1
    done
}

# Each series is a process group of its own, so that the first failure, or an interrupt, stops
# every other series with all it started.
set -m
pids=()
trap 'kill -- "${pids[@]/#/-}" 2>/dev/null || true' EXIT

for ((k = 0; k < series; ++k)); do
    run_series "$k" &
    pids+=($!)
done

for _ in "${pids[@]}"; do
    if ! wait -n; then
        exit 1
    fi
done

echo "all $runs runs passed"
