#!/usr/bin/env bash
# Builds the plug-in, its tools, the benchmarks (built only, so they keep compiling) and every
# test, then runs the tests. Then, with clang: the unit, end-to-end, stress and UI tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target for a fixed number of inputs,
# and the stress and unit tests under ThreadSanitizer. Each build folder is reused, and each
# sanitizer phase builds only the targets it runs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/deps.sh"

phase_start=$SECONDS
phase() {
    echo "== $1 (after $((SECONDS - phase_start)) s)"
}

# Inputs each fuzz target runs in CI (the seed corpus included), from a fixed seed so that a run
# is repeatable. Under the sanitizers a cell text costs about a hundredth of a state and a state
# about what a settings file costs, so those two take more inputs in the phase's time.
fuzz_runs=${ZELK_FUZZ_RUNS:-8000}
export ZELK_FUZZ_RUNS_state=${ZELK_FUZZ_RUNS_state:-$((2 * fuzz_runs))}
export ZELK_FUZZ_RUNS_cell_text=${ZELK_FUZZ_RUNS_cell_text:-$((12 * fuzz_runs))}

phase "Debug build and all tests"
build_debug_tests
run_debug_tests "$jobs"

# The real-time tests replace malloc and its kin, which the address sanitizer owns: they
# run in the Debug build only.
phase "AddressSanitizer and UndefinedBehaviorSanitizer: unit, end-to-end, stress and UI tests"
build_sanitized_tests
run_sanitized_tests "$jobs"

phase "Fuzz targets: $ZELK_FUZZ_RUNS_state states, $ZELK_FUZZ_RUNS_cell_text cell texts, $fuzz_runs settings files"
"$repo_root/scripts/fuzz.sh" -runs="$fuzz_runs" -seed=1

phase "ThreadSanitizer: stress and unit tests"
tsan="$repo_root/build-tsan"
configure_sanitized "$tsan" thread
cmake --build "$tsan" -j "$jobs" --target zelk_stress_tests zelk_tests
(cd "$tsan" && ctest --output-on-failure -j "$jobs" -L 'stress|unit')

phase "Done"
