#!/usr/bin/env bash
# Runs the test phases of the test command a number of times on two cores that two CPU hogs keep
# busy, as on a loaded CI machine, and stops at the first failure, naming the run, the phase and
# the tests that failed. A run is the Debug phase's tests (build-tests, every test as
# scripts/test.sh runs them) and then the sanitized phase's (the unit, end-to-end, stress and UI
# tests under AddressSanitizer and UndefinedBehaviorSanitizer).
# A machine with more cores shares the runs among series side by side, one on each pair of cores,
# so that 20 runs take hours rather than a day. Each series has its own ctest folders (and so its
# own record of test costs, which orders its later runs), HOME and X display.
# Usage: scripts/soak.sh [runs]   (default 20; ZELK_SOAK_SERIES sets the number of series,
#                                   default one for each two cores; ZELK_SOAK_PHASES picks the
#                                   phases, "debug asan" unless set)
# Each run's output is kept in build-tests/soak/run-<n>.log and build-asan/soak/run-<n>.log.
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
read -ra phases <<<"${ZELK_SOAK_PHASES:-debug asan}"

# Each phase's build folder and the function that runs its tests.
declare -A phase_dir=([debug]=$tests_dir [asan]=$asan_dir)
declare -A phase_tests=([debug]=run_debug_tests [asan]=run_sanitized_tests)

"$repo_root/scripts/deps.sh"

for phase in "${phases[@]}"; do
    case $phase in
        debug) build_debug_tests ;;
        asan) build_sanitized_tests ;;
        *) echo "unknown phase $phase (ZELK_SOAK_PHASES takes debug and asan)" >&2; exit 2 ;;
    esac

    mkdir -p "${phase_dir[$phase]}/soak"
    rm -f "${phase_dir[$phase]}"/soak/run-*.log
done

# A ctest folder of its own beside the build folder's: the test lists point at the built tests
# by absolute path.
make_ctest_folder() {
    local build=$1 folder=$2
    (cd "$build" && find . -name Testing -prune -o -name soak -prune -o -name CTestTestfile.cmake -print) |
        while read -r file; do
            mkdir -p "$folder/$(dirname "$file")"
            cp "$build/$file" "$folder/$file"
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
    local k=$1 phase name="series-$((k + 1))"

    for phase in "${phases[@]}"; do
        make_ctest_folder "${phase_dir[$phase]}" "${phase_dir[$phase]}/soak/$name"
    done

    export HOME="${phase_dir[${phases[0]}]}/soak/$name/home"
    mkdir -p "$HOME"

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
        for phase in "${phases[@]}"; do
            log="${phase_dir[$phase]}/soak/run-$run.log"
            start=$SECONDS

            if "${phase_tests[$phase]}" 2 "${phase_dir[$phase]}/soak/$name" >"$log" 2>&1; then
                echo "run $run of $runs, $phase phase, passed ($((SECONDS - start)) s)"
                continue
            fi

            # One write, so that the lines of other series cannot fall inside the report.
            printf 'run %s of %s, %s phase, FAILED (%s s):\n%s\nlog: %s\n' \
                "$run" "$runs" "$phase" "$((SECONDS - start))" "$(failed_tests "$log")" "$log"
            return 1
        done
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
