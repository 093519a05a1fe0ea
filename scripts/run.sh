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

"$build/tools/zelk-host" render "$install_dir/Zelk.vst3" --bpm 120 --rate 48000 --block 512 \
    --bars 2 --notes 60,64,67 --midi "$build/zelk-demo.mid"
