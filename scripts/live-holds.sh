#!/usr/bin/env bash
# The holds of the mutexes that the audio thread takes, as a live host sees them: zelk-host plays
# a chord on its audio thread while a user works the editor of a large song and the host saves
# and restores the state (zelk-host session), with bench/probe's library preloaded to time every
# hold of those mutexes by every thread. Once with 2048 full patterns and once with 16,384, the
# middle one current. Prints each session's steps and the probe's report.
# Usage: scripts/live-holds.sh [bundle.vst3]    (default: the bundle built here, in Release)
# ZELK_JOBS sets the build's parallel jobs; the output stays in build-release/live-holds/.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/deps.sh"

build="$repo_root/build-release"
configure "$build" Release -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "${ZELK_JOBS:-$jobs}" --target Zelk_VST3 zelk-host zelk_hold_probe zelk_full_song

bundle=$(realpath "${1:-$build/Zelk_artefacts/Release/VST3/Zelk.vst3}")
out="$build/live-holds"
mkdir -p "$out"

for count in 2048 16384; do
    song="$out/song-$count.xml"
    "${display[@]}" "$build/bench/zelk_full_song" "$count" "$song" >/dev/null
    # Only the host is probed: xvfb-run and the X server it starts keep their own locks to themselves.
    "${display[@]}" env ZELK_PROBE_AUDIO_THREAD="Zelk audio" ZELK_PROBE_REPORT="$out/holds-$count.txt" \
        LD_PRELOAD="$build/bench/libzelk_hold_probe.so" \
        "$build/tools/zelk-host" session "$bundle" --song "$song" >"$out/session-$count.txt"
    echo "=== $count patterns, $bundle"
    cat "$out/session-$count.txt"
    echo
    cat "$out/holds-$count.txt"
    echo
done
