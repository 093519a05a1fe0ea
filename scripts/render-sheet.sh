#!/usr/bin/env bash
# Renders the sheet of the widgets in the Light and Dark themes as PNG files, at the design size
# and at one and a half times it. Usage: scripts/render-sheet.sh [output folder]
# (default: build-tests/sheet).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$repo_root/build-tests"
out=$(realpath -m "${1:-$build/sheet}")

configure "$build" Debug -DZELK_BUILD_TESTS=ON -DZELK_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$jobs" --target zelk_ui_tests
mkdir -p "$out"
ZELK_SHEET_DIR="$out" "${display[@]}" \
    "$build/tests/zelk_ui_tests" --gtest_filter='Pages/Sheet.*' --gtest_brief=1
ls "$out"/*.png
