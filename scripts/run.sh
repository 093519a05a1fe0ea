#!/usr/bin/env bash
# Builds and installs the plug-in, then renders an arpeggio through the installed bundle and
# shows what it played.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/deps.sh"

build="$repo_root/build-release"
configure "$build" Release -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target Zelk_VST3 zelk-host

install_dir="$HOME/.vst3"
mkdir -p "$install_dir"
rm -rf "$install_dir/Zelk.vst3"
cp -R "$build/Zelk_artefacts/Release/VST3/Zelk.vst3" "$install_dir/"
echo "Installed $install_dir/Zelk.vst3"

# The demo song's current pattern is "Trance Superstar". A C major chord is held through two
# bars; the render goes on for another beat, so the last note is heard to its end.
echo
echo "Demo song, pattern \"Trance Superstar\": a C major chord held for two bars"
"$build/tools/zelk-host" render "$install_dir/Zelk.vst3" --song "$repo_root/resources/DemoSong.xml" \
    --bpm 120 --rate 48000 --block 512 --bars 2.25 --hold-bars 2 --notes 60,64,67 \
    --midi "$build/zelk-demo.mid"
