# The live panel on the real program with real input: F2 shows it and F2 again leaves the frame
# as it was; a click on a view entry shows that buffer; F12 writes a PNG of the window (and says
# so in one line when it cannot); a click on the water rings it around the pointer; keys typed
# into a field do not move the camera; Save in the swarm section reaches the file and its reload.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets

# A still scene, so that frames taken seconds apart compare equal: a camera path of one pose
# above the pool, no scripted drops (flat water stays flat), no fish, and a shark that cannot be
# imported and so draws nothing.
e2e_save assets/camera.txt '1\n2 10\n0 26 -18\n90 -45\n0 26 -18\n90 -45\n'
e2e_save assets/drops.txt '0 10\n'
sed -i 's|^50 // swarm_size|0 // swarm_size|' "$E2E_DIR/assets/swarm.txt"
echo "not a model" >"$E2E_DIR/assets/models/whiteshark/WhiteShark.gltf"
e2e_start
e2e_alive

shot() { e2e_screenshot "$E2E_DIR/$1.png"; }
# A frame after the input has certainly been drawn: one frame to see it, one to show it.
settle() { sleep "${1:-3}"; }
# Places of the panel's entries in the 1280 x 720 window: the panel sits at (10, 10) with Dear
# ImGui's default font and style, the view list and the passes first. A button acts on the
# release when the pointer is still over it in the frame that sees the release; frames here
# take up to a second, so the pointer waits before and after.
click() {
  xdotool mousemove "$1" "$2"
  sleep 1
  xdotool mousedown 1
  sleep 0.5
  xdotool mouseup 1
  sleep 1.5
}
tap() { e2e_hold_key "$1" 0.5; }
# The share of pixels that differ (0..1) and the tolerance of the golden frames.
same_frame() {
  awk -v d="$(e2e_differing "$1" "$2")" 'BEGIN { exit !(d <= 0.001) }'
}
# Mean r, g and b (0..1) of the part of a screenshot right of the panel.
mean_colour() {
  convert "$1" -crop 900x700+370+10 +repage -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:
}

# --- F2 shows the panel; F2 again gives back the closed frame --------------------------------
settle
shot closed
tap F2
settle
shot open
awk -v d="$(e2e_differing "$E2E_DIR/closed.png" "$E2E_DIR/open.png")" 'BEGIN { exit !(d > 0.05) }' ||
  fail "F2 did not show the panel"
same_frame "$E2E_DIR/closed.png" "$E2E_DIR/open.png" && fail "the open panel left the frame unchanged"
tap F2
settle
shot closed-again
same_frame "$E2E_DIR/closed.png" "$E2E_DIR/closed-again.png" || fail "the frame after closing the panel differs"

# --- F3 steps through the views, with the panel closed too; thirteen steps come back ----------
xdotool key F3
settle
shot next-view
same_frame "$E2E_DIR/closed.png" "$E2E_DIR/next-view.png" && fail "F3 did not change the view"
# Every press counts, however many fall into one frame.
xdotool key --delay 150 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3 F3
settle
shot all-views
same_frame "$E2E_DIR/closed.png" "$E2E_DIR/all-views.png" || fail "thirteen presses of F3 did not come back to the final image"

# --- a view entry shows its buffer: normals read green where the floor faces up ---------------
tap F2
settle
click 38 85
settle
shot normal-view
set -- $(mean_colour "$E2E_DIR/closed.png")
final_r=$1 final_g=$2 final_b=$3
set -- $(mean_colour "$E2E_DIR/normal-view.png")
# Upward normals are (0.5, 1, 0.5) where the floor shows and black elsewhere: green leads, red
# and blue are equal, and the blue of the water is gone.
awk -v r="$1" -v g="$2" -v b="$3" -v fb="$final_b" \
  'BEGIN { exit !(g > r + 0.08 && g > b + 0.08 && (r - b) ^ 2 < 0.0001 && b < fb - 0.1) }' ||
  fail "the normal view's mean colour ($1 $2 $3) is not the green of upward normals (final: $final_r $final_g $final_b)"
click 38 68 # back to the final image
settle

# --- F12 writes the shown frame, and a folder in the way costs one line -----------------------
before=$(e2e_out_lines)
tap F12
e2e_wait_for_match '^screenshot screenshots/corvanel-[0-9]{8}-[0-9]{6}\.png$' 20 || fail "F12 printed no screenshot line"
file=$(ls "$E2E_DIR"/screenshots/corvanel-*.png | head -n 1)
[ -n "$file" ] || fail "F12 wrote no file in screenshots/"
[ "$(identify -format '%wx%h' "$file")" = "1280x720" ] || fail "the screenshot is not the window's 1280x720"
grep -q -x -F "screenshot screenshots/$(basename "$file")" "$E2E_DIR/out.txt" || fail "the line does not name the file"
rm -rf "$E2E_DIR/screenshots"
echo "a file where the folder goes" >"$E2E_DIR/screenshots"
tap F12
e2e_wait_for_match '^screenshots/corvanel-[0-9-]+\.png: cannot be written; no screenshot taken$' 20 ||
  fail "a screenshot that cannot be written is not reported"
e2e_alive

# --- a click on the water rings it around the pointer, from above and from below -------------
# Seen in the water's normals, where the rings are on the surface itself: in the final image
# the caustics they cast on the floor far below change too. The panel's own figures change
# from frame to frame, so only the picture right of it counts.
water_part() {
  convert "$E2E_DIR/$1.png" -crop 930x720+350+0 +repage "$E2E_DIR/$1-water.png"
}
rings_showing() {
  local count
  shot touched
  water_part touched
  count=$(compare -metric AE -fuzz 2% "$E2E_DIR/still-water.png" "$E2E_DIR/touched-water.png" null: 2>&1 || true)
  [ "${count%.*}" -gt 500 ]
}
# expect_rings_at X Y WHERE: a click there on still water rings it around that point.
expect_rings_at() {
  local x=$1 y=$2 box
  shot still
  water_part still
  xdotool mousemove "$x" "$y"
  sleep 1
  # The drop falls in the frame that sees the press, and shows when that frame is drawn: the
  # first picture that differs is taken, before the rings have spread far. A frame here takes
  # up to a second, so the first one may come later than a second after the press.
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  e2e_until 6 rings_showing || fail "no rings after a click on the water $3"
  compare -fuzz 2% "$E2E_DIR/still-water.png" "$E2E_DIR/touched-water.png" -compose src \
    -highlight-color white -lowlight-color black "$E2E_DIR/rings.png" 2>/dev/null || true
  # The changed pixels lie around the click: their bounding box holds it, not far from its
  # centre (perspective squeezes the far side of the rings), and is not the whole picture.
  box=$(convert "$E2E_DIR/rings.png" -format '%@' info:)
  awk -v box="$box" -v x="$x" -v y="$y" 'BEGIN {
    split(box, p, /[x+]/); x0 = 350 + p[3]; y0 = p[4]; cx = x0 + p[1] / 2; cy = y0 + p[2] / 2
    exit !(x0 < x && x < x0 + p[1] && y0 < y && y < y0 + p[2] && (cx - x) ^ 2 + (cy - y) ^ 2 < 150 ^ 2 \
           && p[1] < 700)
  }' || fail "the water changed in $box (right of the panel), not around the click at $x,$y $3"
}
click 220 102 # water-normal
settle
expect_rings_at 900 430 "from above"

# Under the surface looking up at it (the path file's reload moves the camera), on water made
# flat again from the panel's water section.
e2e_save assets/camera.txt '1\n2 10\n0 4 -12\n90 40\n0 4 -12\n90 40\n'
click 60 529  # open Water
click 192 552 # flat again
settle
expect_rings_at 900 300 "from below"
click 60 529  # close Water
xdotool mousemove 1270 710 # the pointer out of the way of later pictures
click 38 68 # back to the final image

# --- keys typed into a field are the field's; Save reaches the file and its reload ------------
# Left Ctrl and a key without a binding print the free pose (two lines per key event).
# Left Ctrl's press prints two lines, the x press and release two each. The first frame that
# sees Left Ctrl hands the camera to free look; until then the lines are the path's pose, so
# x waits well past a frame, and its release's lines are the ones read.
more_lines_than() {
  [ "$(e2e_out_lines)" -gt "$1" ]
}
free_pose() {
  local before
  before=$(e2e_out_lines)
  xdotool keydown Control_L
  sleep 2.5
  tap x
  xdotool keyup Control_L
  e2e_until 10 more_lines_than $((before + 5)) || return 0
  tail -n +$((before + 1)) "$E2E_DIR/out.txt" | sed -n '5,6p'
}
click 60 261  # collapse Frame, so the sections below it stay in place
click 60 307  # open Swarm
settle
pose_before=$(free_pose)
[ "$(echo "$pose_before" | head -n 1)" = "-2 0 0" ] || fail "expected the free camera's start pose, not '$pose_before'"
click 50 583  # into swarm_size, which selects its text
tap w
tap d
tap 7
tap Return
pose_after=$(free_pose)
[ -n "$pose_before" ] && [ "$pose_before" = "$pose_after" ] ||
  fail "typing into a field moved the free camera: '$pose_before' then '$pose_after'"
click 35 606  # Save
e2e_wait_for_line "swarm_size 7" 20 || fail "Save did not bring the Reload World block with swarm_size 7"
grep -q -x -F "7 // swarm_size" "$E2E_DIR/assets/swarm.txt" || fail "assets/swarm.txt does not hold the saved value"
[ "$(grep -c -x -F 'Reload World' "$E2E_DIR/out.txt")" -eq 2 ] || fail "expected one Reload World block after Save"

# Escape leaves a field (and undoes its edit) without ending the program, however long it is held.
click 50 583
tap Escape
sleep 2
e2e_alive

# --- the pointer over the panel does not turn the free camera ---------------------------------
before=$(e2e_out_lines)
xdotool keydown Control_L
sleep 2.5
xdotool mousemove 170 650 mousedown 1
sleep 0.5
for _ in 1 2 3 4; do
  xdotool mousemove_relative -- 40 0
  sleep 0.3
done
xdotool mouseup 1
sleep 0.5
tap x
xdotool keyup Control_L
e2e_until 10 more_lines_than $((before + 5)) || fail "no pose lines after the drag"
dragged=$(tail -n +$((before + 1)) "$E2E_DIR/out.txt" | sed -n '5,6p')
[ "$dragged" = "$pose_after" ] || fail "a drag over the panel turned the free camera: '$pose_after' then '$dragged'"

e2e_quit 4
e2e_expect_quiet_stderr
echo "PASS"
