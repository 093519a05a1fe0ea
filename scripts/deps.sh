#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, and nothing when it is all there.
set -euo pipefail

packages=(
    cmake ninja-build g++ lld pkg-config ccache
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libx11-dev libxtst-dev
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
