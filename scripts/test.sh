#!/usr/bin/env bash
# Builds the plug-in, its tools and every test, then runs the tests.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/deps.sh"

build="$repo_root/build-tests"
configure "$build" Debug -DZELK_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs"
