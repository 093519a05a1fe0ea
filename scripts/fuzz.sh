#!/usr/bin/env bash
# Builds the fuzz targets (clang with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/) and runs each over its seed corpus in tests/fuzz/corpus/<name>/ and the new inputs
# it makes. Arguments go to libFuzzer, e.g. -runs=20000 -seed=1 or -max_total_time=600 for a
# longer search. ZELK_FUZZ_TARGETS picks targets (default: all); ZELK_FUZZ_RUNS_<name> (for
# example ZELK_FUZZ_RUNS_cell_text=100000) gives one target its own number of inputs.
# An input that makes a target fail is kept in build-asan/fuzz-artifacts/; turn it into a
# regression case by adding it to the target's corpus folder, which every run replays first.
set -euo pipefail
source "$(dirname "$0")/common.sh"

targets=(${ZELK_FUZZ_TARGETS:-state cell_text settings_file})
build="$repo_root/build-asan"

configure_sanitized "$build" address,undefined -DZELK_BUILD_FUZZERS=ON
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/zelk_fuzz_}"

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The targets run side by side; each is one process.
pids=()

for name in "${targets[@]}"; do
    mkdir -p "$work/$name"
    own_runs="ZELK_FUZZ_RUNS_$name"
    own=()
    [[ -n "${!own_runs:-}" ]] && own=(-runs="${!own_runs}")
    # New inputs go to the first folder, so the seed corpus in the repository stays as it is.
    "$build/tests/fuzz/zelk_fuzz_$name" "$work/$name" "$repo_root/tests/fuzz/corpus/$name" \
        -artifact_prefix="$artifacts/$name-" -timeout=60 -print_final_stats=1 "$@" "${own[@]}" 2>"$work/$name.log" &
    pids+=($!)
done

failed=0

for i in "${!targets[@]}"; do
    name=${targets[$i]}
    echo "== fuzz $name"

    if wait "${pids[$i]}"; then
        grep -E "^(#[0-9]+\s+DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/$name.log" || true
    else
        tail -n 80 "$work/$name.log"
        echo "fuzz $name failed; the input is in $artifacts/"
        failed=1
    fi
done

exit $failed
