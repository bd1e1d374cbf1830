# A normal run as a user meets it: the start-up lines in order, the switch to full screen, the
# camera pose lines while Left Ctrl is held, mouse look, and Escape ending the program.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
e2e_start
e2e_alive

# The echo block repeats the committed swarm file, in its own order of names.
swarm_value() { awk -v name="$1" '$2 == "//" && $3 == name { print $1 }' "$E2E_DIR/assets/swarm.txt"; }
{
  echo "Current working directory: \"$E2E_DIR\""
  echo "max global (total) work group counts x:65535 y:65535 z:65535"
  echo "256   256"
  echo "----------------"
  echo "Reload World"
  for name in collision_radius view_radius center_radius collision_influence velocity_influence \
              position_influence center_influence acceleration max_speed swarm_size; do
    echo "$name $(swarm_value $name)"
  done
  echo "----------------"
  echo "hello"
} >"$E2E_DIR/expected.txt"
# llvmpipe reports its own work group limits; the line's shape is what the program owns.
sed -E -i '2s/x:[0-9]+ y:[0-9]+ z:[0-9]+/x:N y:N z:N/' "$E2E_DIR/expected.txt"
head -n 17 "$E2E_DIR/out.txt" | sed -E '2s/x:[0-9]+ y:[0-9]+ z:[0-9]+/x:N y:N z:N/' >"$E2E_DIR/actual.txt"
diff "$E2E_DIR/expected.txt" "$E2E_DIR/actual.txt" >&2 || fail "start-up lines differ from the expected ones"
[ "$(e2e_out_lines)" -eq 17 ] || fail "lines after start-up although nothing was touched"

geometry=$(xdotool getwindowgeometry "$E2E_WINDOW" | awk '/Geometry:/ { print $2 }')
[ "$geometry" = "1280x720" ] || fail "window is $geometry after the full-screen switch, not 1280x720"
e2e_expect_drawn first-frame

# Left Ctrl held: every key event prints the pose as two lines, "x y z" then "yaw pitch".
# Holds and pauses must span a frame, and a poll that sees the button press and the motion
# together drops the motion (GLFW measures it from where it put the captured cursor). On a busy
# machine a frame can outlast the pauses, so a round that moved nothing is tried again slower.
number='-?[0-9.]+(e[-+][0-9]+)?'
pose_round() {
  local pause=$1
  xdotool keydown Control_L
  sleep "$pause"
  e2e_hold_key w "$pause"
  sleep "$pause"
  xdotool mousemove 640 360 mousedown 1
  sleep "$pause"
  for _ in 1 2 3 4; do
    xdotool mousemove_relative -- 30 -10
    sleep "$(awk -v p="$pause" 'BEGIN { print p / 3 }')"
  done
  sleep "$pause"
  xdotool mouseup 1
  sleep "$pause"
  e2e_hold_key a "$pause"
  sleep "$pause"
  xdotool keyup Control_L
  sleep "$pause"
}
pose() { sed -n "$1p" "$E2E_DIR/poses.txt"; }
for pause in 1 2 4; do
  before=$(e2e_out_lines)
  pose_round "$pause"
  e2e_alive
  tail -n +$((before + 1)) "$E2E_DIR/out.txt" >"$E2E_DIR/poses.txt"
  # Ctrl press, W press and release, A press and release; the Ctrl release is not printed.
  [ "$(wc -l <"$E2E_DIR/poses.txt")" -eq 10 ] || fail "expected five pose pairs while Left Ctrl was held"
  grep -v -x -E -e "$number $number $number|$number $number" "$E2E_DIR/poses.txt" && fail "a pose line is not numbers"
  # The W press prints the free pose before it moves, its release where W took it; the drag
  # between W's release and A's press turns the view.
  [ "$(pose 3)" != "$(pose 5)" ] && [ "$(pose 6)" != "$(pose 8)" ] && break
done
[ "$(pose 3)" != "$(pose 5)" ] || fail "holding W did not move the free camera"
[ "$(pose 6)" != "$(pose 8)" ] || fail "dragging with the left button held did not turn the camera"
set -- $(pose 6)
yaw_before=$1
set -- $(pose 8)
awk -v a="$yaw_before" -v b="$1" 'BEGIN { exit !(b > a) }' || fail "dragging right did not turn the yaw right"

e2e_quit
e2e_expect_quiet_stderr
echo "PASS"
