#!/usr/bin/env bash
# Builds the benchmarks in Release (sharing build-release/ with scripts/run.sh) and runs them.
# Arguments go to Google Benchmark, e.g. --benchmark_filter=heavy or --benchmark_format=json.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/deps.sh"

build="$repo_root/build-release"
configure "$build" Release -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$jobs" --target zelk_bench
"$build/bench/zelk_bench" "$@"
