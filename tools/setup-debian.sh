#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the headless app need, when any is missing.
# clang (Debian's clang 14): a test compiles our sources with it too; with its runtime it builds the fuzz targets.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  clang libclang-rt-14-dev
  juce-modules-source
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxrender-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev
  libgtest-dev libbenchmark-dev libfftw3-dev
  libjack-jackd2-dev jackd2
  xvfb xauth imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# jackd2 asks whether to raise the realtime limits of the audio group; keep Debian's answer without asking.
echo "jackd2 jackd/tweak-rt-limits boolean false" | $sudo debconf-set-selections
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
