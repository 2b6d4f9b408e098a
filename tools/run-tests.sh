#!/usr/bin/env bash
# One command from a fresh Debian 12 machine: install what is missing, build everything, run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${THARNOKE_BUILD_DIR:-$root/build}
"$root/tools/setup-debian.sh"
"$root/tools/build.sh"
# Tests never touch the real home folder: presets and settings go to a throw-away one.
export HOME=$(mktemp -d)
tests=(ctest --test-dir "$build" --output-on-failure -j "$(nproc)")
# Interface tests paint and take mouse events; without a display (CI) they get a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "${tests[@]}"
fi
exec "${tests[@]}"
