#!/usr/bin/env bash
# Measures, on this machine, how long the demo takes from launch to the end of start-up and to
# its first drawn frame, and the hot-reload latency: from saving assets/shaders/gbuffer.frag to
# the program's "Reload GBuffer Shader" line, median and worst over 20 saves. Run by hand:
#   tools/measure-reload.sh [build/bin/corvanel]
# It runs the program on a private Xvfb (1280 x 720, full screen) in a scratch copy of assets/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/bin/corvanel}")
saves=20
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvanel-reload-XXXXXX")
xvfb=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
now_ms() { echo $(($(date +%s%N) / 1000000)); }
count() { grep -cxF -- "$1" "$dir/out.txt" || true; }

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xvfb=$!
until [ -s "$dir/display" ]; do sleep 0.05; done
export DISPLAY=":$(head -n 1 "$dir/display")"
cp -r "$root/assets" "$dir/assets"

launched=$(now_ms)
(cd "$dir" && exec "$bin" >"$dir/out.txt" 2>"$dir/err.txt") &
pid=$!
until [ "$(count hello)" -ge 1 ]; do sleep 0.01; done
started=$(now_ms)
# The first frame is on screen once the screen is no longer one flat colour.
until [ "$(import -window root png:- 2>/dev/null | convert png:- -format '%k' info: 2>/dev/null || echo 1)" -gt 100 ]; do
  sleep 0.02
done
drawn=$(now_ms)
echo "start-up: $((started - launched)) ms to the end of start-up (\"hello\"), $((drawn - launched)) ms to the first frame on screen"

sleep 1
latencies=()
for i in $(seq "$saves"); do
  before=$(count "Reload GBuffer Shader")
  saved=$(now_ms)
  touch "$dir/assets/shaders/gbuffer.frag"
  until [ "$(count "Reload GBuffer Shader")" -gt "$before" ]; do sleep 0.005; done
  latencies+=($(($(now_ms) - saved)))
  # Saves at varying moments of the watcher's 100 ms period.
  sleep "0.$((RANDOM % 5 + 3))"
done
sorted=$(printf '%s\n' "${latencies[@]}" | sort -n)
median=$(echo "$sorted" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
worst=$(echo "$sorted" | tail -n 1)
echo "hot reload over $saves saves of gbuffer.frag: median $median ms, worst $worst ms (save to console line)"
