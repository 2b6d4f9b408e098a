#!/usr/bin/env bash
# Configures and builds every target into ./build (Release). Extra arguments go to `cmake --build`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${THARNOKE_BUILD_DIR:-$root/build}
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/}
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" "$@"
