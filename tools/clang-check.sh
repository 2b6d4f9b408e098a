#!/usr/bin/env bash
# Compiles our product sources with clang++ exactly as the build compiles them (its compile_commands.json),
# throwing the objects away: code only GCC takes fails here. The GCC build stays the one that is shipped.
#   tools/clang-check.sh [BUILD_DIR] [REGEX]   (REGEX picks sources by path, e.g. 'engine/dsp/AmpHead\.cpp$')
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${THARNOKE_BUILD_DIR:-$root/build}}
filter=${2:-}
command -v clang++ >/dev/null || { echo "clang++ is missing: tools/setup-debian.sh installs it" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }

list=$(mktemp)
logs=$(mktemp -d)
trap 'rm -rf "$list" "$logs"' EXIT
cmake -DCOMMANDS="$build/compile_commands.json" -DSOURCE_DIR="$root" -DOUTPUT="$list" ${filter:+-DFILTER="$filter"} \
      -P "$root/tools/clang-commands.cmake"
total=$(wc -l < "$list")
[ "$total" -gt 0 ] || { echo "no sources match" >&2; exit 1; }

# One compile per line, as many at once as there are cores; each failure's messages are printed whole.
export logs
xargs -d '\n' -n 1 -P "${THARNOKE_CLANG_JOBS:-$(nproc)}" bash -c '
  IFS=$'"'"'\t'"'"' read -r source command <<< "$0"
  log=$logs/$(echo "$source" | tr / _).log
  bash -c "$command" > "$log" 2>&1 || { touch "$log.failed"; echo "clang++ failed: $source"; cat "$log"; exit 1; }
' < "$list" && status=0 || status=$?

if [ "$status" -ne 0 ]; then
  echo "clang++ check: $(find "$logs" -name '*.failed' | wc -l) of $total sources fail"
  exit 1
fi
echo "clang++ check: $total sources compile"
