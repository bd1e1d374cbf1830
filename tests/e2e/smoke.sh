# A few seconds of the demo with nothing touched: every console line must be one of the system's
# own. Then the capture tool renders 60 frames with GL debug output on and must see no GL error,
# and a program that provokes one must make it fail.
# Usage: smoke.sh <corvanel> <repository root> <corvanel-capture>
source "$(dirname "$0")/lib.sh"
CAPTURE=$(realpath "$3")
e2e_display
e2e_assets
e2e_start
sleep 4
e2e_quit 10

# The lines the system prints in normal use, as patterns; failures of any kind are not on it.
num='-?[0-9.]+(e[-+]?[0-9]+)?'
known=(
  'Current working directory: ".*"'
  'max global \(total\) work group counts x:[0-9]+ y:[0-9]+ z:[0-9]+'
  '[0-9]+   [0-9]+'
  '----------------'
  'Reload World'
  "(collision_radius|view_radius|center_radius|collision_influence|velocity_influence) $num"
  "(position_influence|center_influence|acceleration|max_speed|swarm_size) $num"
  'hello'
  'reload test computing shader|reload water shader|reload drops|reload skinning/main shaders'
  'reload caustics computing shader'
  'Reload GBuffer Shader|Reload ShadowMap Shader'
  "$num $num $num|$num $num"
)
pattern=$(IFS='|'; echo "^(${known[*]})\$")
unknown=$(grep -v -E -e "$pattern" "$E2E_DIR/out.txt" || true)
[ -z "$unknown" ] || fail "lines the system does not print in normal use: $unknown"
[ "$(e2e_count_lines hello)" -eq 1 ] || fail "start-up did not finish exactly once"
e2e_expect_quiet_stderr

cd "$E2E_DIR"
status=0
"$CAPTURE" --size 320x180 --frames 60 --gl-debug --out "$E2E_DIR/capture" >capture.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat capture.txt >&2; fail "the capture tool with --gl-debug exited with $status"; }
grep -q '^GL debug: ' capture.txt && { cat capture.txt >&2; fail "GL debug messages during 60 frames"; }
[ -s capture/frame-0059.png ] || fail "the capture tool wrote no last frame"

# The check itself: the caustics target size declared unsigned makes the int upload a GL error.
sed -i 's/^uniform int targetSize;/uniform uint targetSize;/' assets/shaders/water/caustics.frag
grep -q '^uniform uint targetSize;' assets/shaders/water/caustics.frag || fail "caustics.frag no longer declares targetSize"
status=0
"$CAPTURE" --size 320x180 --frames 5 --gl-debug --out "$E2E_DIR/broken" >broken.txt 2>&1 || status=$?
[ "$status" -eq 3 ] || { cat broken.txt >&2; fail "a GL error did not make --gl-debug fail (status $status)"; }
grep -q '^GL debug: error: ' broken.txt || fail "the GL error was not printed"
echo "PASS"
