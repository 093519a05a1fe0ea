#!/usr/bin/env bash
# Renders the editor of the built plug-in, loaded through JUCE's VST3 host (zelk-host picture),
# with the demo song on the PATTERN page, at 730 x 530 and 1460 x 530 in the Light and Dark
# themes, into PNG files. A C major chord is held while the host plays, so the pictures show the
# playing row and the lit note slots. The pictures are read back from the screen of an Xvfb
# display, so they show exactly what the plug-in draws. Usage: scripts/render-pictures.sh
# [output folder] (default: docs/pictures, which the README shows). Extra zelk-host options may
# follow the folder; they win over the defaults, e.g. --notes 57,60,64 for another chord.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$repo_root/build-tests"
out=$(realpath -m "${1:-$repo_root/docs/pictures}")
shift $(( $# > 0 ? 1 : 0 ))

configure "$build" Debug -DZELK_BUILD_TESTS=ON -DZELK_BUILD_BENCHMARKS=ON
cmake --build "$build" -j "$jobs" --target zelk-host Zelk_VST3
bundle="$build/Zelk_artefacts/Debug/VST3/Zelk.vst3"
mkdir -p "$out"

# The theme is a global setting of the plug-in: each run gets a settings file of its own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

for theme in Dark Light; do
    mkdir -p "$home/.Zelk"
    cat > "$home/.Zelk/Zelk." <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="themeName" val="$theme"/>
  <VALUE name="checkForUpdates" val="0"/>
</PROPERTIES>
XML
    # At 120 BPM a step lasts 125 ms: 1560 ms after the host starts, the note of step 12 has
    # sounded for 60 ms and not yet reached its half step, so its slot shows lit at full size.
    # Taken on a step boundary instead, the picture catches the last note ended or the next one
    # not yet shown, depending on the machine's load. Another --bpm needs another --wait.
    for size in 730x530 1460x530; do
        HOME="$home" "${display[@]}" "$build/tools/zelk-host" picture "$bundle" \
            --song "$repo_root/resources/DemoSong.xml" --size "$size" \
            --out "$out/editor-$(echo "$theme" | tr '[:upper:]' '[:lower:]')-$size.png" --notes 60,64,67 \
            --bpm 120 --wait 1560 "$@"
    done
done
