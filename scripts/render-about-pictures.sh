#!/usr/bin/env bash
# Draws the About box's two pictures with the plug-in's fonts into resources/about, where the
# build embeds them. Run it after changing tools/about-pictures, and commit the pictures.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$repo_root/build-tests"
configure "$build" Debug -DZELK_BUILD_TESTS=ON -DZELK_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$jobs" --target zelk-about-pictures
"$build/tools/zelk-about-pictures" "$repo_root/resources/fonts" "$repo_root/resources/about"
