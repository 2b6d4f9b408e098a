#!/usr/bin/env bash
# Starts a JACK server with the dummy driver, plays the processor live against it with tharnoke_live, and stops
# the server again. The dummy driver paces blocks like a sound card, so xruns and callback times are real.
# usage: tools/live-jack.sh [--frames N] [--rate HZ] [tharnoke_live options: --seconds N --worst-case ...]
# e.g.   tools/live-jack.sh --frames 64 --seconds 60 --worst-case
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
live=${THARNOKE_LIVE:-${THARNOKE_BUILD_DIR:-$root/build}/tharnoke_live}
frames=256
rate=48000
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    *) break ;;
  esac
done
command -v jackd >/dev/null || { echo "jackd is missing: run tools/setup-debian.sh"; exit 2; }
[ -x "$live" ] || { echo "$live is missing: run tools/build.sh --target tharnoke_live"; exit 2; }

# A server of its own name, so runs never meet a desktop's server or each other.
export JACK_DEFAULT_SERVER="tharnoke-live-$$"
log=$(mktemp)
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$frames" >"$log" 2>&1 &
server=$!
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$log"
}
trap stop_server EXIT

if ! jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1 || ! kill -0 "$server" 2>/dev/null; then
  echo "the JACK server did not start:"
  cat "$log"
  exit 2
fi
status=0
"$live" "$@" || status=$?
exit $status
