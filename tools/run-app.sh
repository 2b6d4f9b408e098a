#!/usr/bin/env bash
# One command from a fresh Debian 12 machine: install what is missing, build, start the app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-debian.sh"
"$root/tools/build.sh" --target tharnoke_core_Standalone
exec "${THARNOKE_BUILD_DIR:-$root/build}/tharnoke_core_artefacts/Release/Standalone/THARNOKE" "$@"
