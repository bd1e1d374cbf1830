# Edits of the look while the program runs, seen on the screen: a constant changed in an
# included file changes the frame, a caustics source that writes no light takes the caustics
# off the floor and the restored one brings them back, a broken include costs its compile error
# and nothing else (an include of a device only a message), and F1 shows the wireframe and then
# the shaded frame again.
# Usage: look-edits.sh <corvanel> <repository root> <corvanel-capture>
source "$(dirname "$0")/lib.sh"
CAPTURE=$(realpath "$3")
e2e_display
e2e_assets
e2e_start
cp -r "$E2E_DIR/assets" "$E2E_DIR/pristine"

MAIN="reload skinning/main shaders"
WATER="reload water shader"

# Below the surface, looking down at the floor, where the caustics draw bright lines.
e2e_save assets/camera.txt '1\n1 1\n0 -5 -10\n90 -40\n'
e2e_until 20 e2e_path_pose_is "0 -5 -10" || fail "the still camera path was not taken"

shot() {
  e2e_screenshot "$E2E_DIR/$1.png"
}
# How much redder than green the frame is, and the share of bright pixels: only the focused
# lines of the caustics reach that brightness on the floor.
redness() {
  convert "$E2E_DIR/$1.png" -format '%[fx:mean.r-mean.g]' info:
}
bright() {
  convert "$E2E_DIR/$1.png" -colorspace Gray -threshold 45% -format '%[fx:mean]' info:
}
mean_grey() {
  convert "$E2E_DIR/$1.png" -colorspace Gray -format '%[fx:mean]' info:
}
above() {
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}
restore() {
  cp "$E2E_DIR/pristine/${1#assets/}" "$E2E_DIR/$1"
  e2e_touch "$1"
}

# An included file: how the water absorbs light lives in common/scene_lighting.glsl, which the
# lighting program includes. Water that absorbs no red turns the floor red within a reload.
shot plain
plain=$(redness plain)
main_before=$(e2e_count_lines "$MAIN")
sed -i 's/^const vec3 WATER_ABSORPTION = .*$/const vec3 WATER_ABSORPTION = vec3(0.0, 0.1, 0.1);/' \
  "$E2E_DIR/assets/shaders/common/scene_lighting.glsl"
grep -q '^const vec3 WATER_ABSORPTION = vec3(0.0, 0.1, 0.1);$' "$E2E_DIR/assets/shaders/common/scene_lighting.glsl" \
  || fail "common/scene_lighting.glsl no longer defines WATER_ABSORPTION"
e2e_touch assets/shaders/common/scene_lighting.glsl
e2e_wait_for_line "$MAIN" 20 $((main_before + 1)) || fail "saving common/scene_lighting.glsl did not rebuild the lighting program"
redder() {
  shot red
  red=$(redness red)
  above "$red" "$(awk -v p="$plain" 'BEGIN { print p + 0.1 }')"
}
e2e_until 20 redder || fail "water that absorbs no red did not redden the frame ($plain, then $red)"
restore assets/shaders/common/scene_lighting.glsl
e2e_wait_for_line "$MAIN" 20 $((main_before + 2)) || fail "restoring common/scene_lighting.glsl did not rebuild"

# The caustics program: its own source reloads it (the water prints its line).
lit=
has_caustics() {
  shot caustics
  lit=$(bright caustics)
  above "$lit" 0.01
}
e2e_until 20 has_caustics || fail "no caustics on the floor to begin with (bright share $lit)"
water_before=$(e2e_count_lines "$WATER")
e2e_save assets/shaders/water/caustics.frag '#version 450 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(0.0); }\n'
e2e_wait_for_line "$WATER" 20 $((water_before + 1)) || fail "saving caustics.frag did not rebuild the caustics program"
no_caustics() {
  shot dark-floor
  lit=$(bright dark-floor)
  ! above "$lit" 0.002
}
e2e_until 20 no_caustics || fail "a caustics source that writes no light left caustics on the floor (bright share $lit)"
restore assets/shaders/water/caustics.frag
e2e_wait_for_line "$WATER" 20 $((water_before + 2)) || fail "restoring caustics.frag did not rebuild the caustics program"
e2e_until 20 has_caustics || fail "the restored caustics source did not bring the caustics back (bright share $lit)"

# A broken include: every program that includes it reports the compiler's log, keeps its
# previous program, and the frames go on.
errors_before=$(grep -c '^ERROR::SHADER_COMPILATION_ERROR of type: ' "$E2E_DIR/out.txt" || true)
main_before=$(e2e_count_lines "$MAIN")
printf 'this is not glsl\n' >>"$E2E_DIR/assets/shaders/common/scene_lighting.glsl"
e2e_wait_for_line "$MAIN" 20 $((main_before + 1)) || fail "saving a broken common/scene_lighting.glsl rebuilt nothing"
e2e_wait_for_match '^ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT$' 20 || fail "no compile error for the broken include"
sleep 1
e2e_alive
[ "$(grep -c '^ERROR::SHADER_COMPILATION_ERROR of type: ' "$E2E_DIR/out.txt")" -gt "$errors_before" ] \
  || fail "the broken include printed no compile error"
shot broken-1
sleep 1
shot broken-2
[ "$(e2e_differing "$E2E_DIR/broken-1.png" "$E2E_DIR/broken-2.png")" != "0.0000" ] \
  || fail "the frames stopped after a broken include"
e2e_expect_drawn broken-include
errors=$(grep -c '^ERROR::SHADER_COMPILATION_ERROR of type: ' "$E2E_DIR/out.txt")
restore assets/shaders/common/scene_lighting.glsl
e2e_wait_for_line "$MAIN" 20 $((main_before + 2)) || fail "the mended include was not rebuilt"
sleep 0.5
[ "$(grep -c '^ERROR::SHADER_COMPILATION_ERROR of type: ' "$E2E_DIR/out.txt")" -eq "$errors" ] \
  || fail "the mended include still does not compile"

# An include of a device is refused at once with a line naming the include, not read for ever.
main_before=$(e2e_count_lines "$MAIN")
sed -i '2i #include "/dev/zero"' "$E2E_DIR/assets/shaders/main.frag"
e2e_touch assets/shaders/main.frag
e2e_wait_for_line "$MAIN" 20 $((main_before + 1)) || fail "saving main.frag with a device include rebuilt nothing"
e2e_wait_for_line 'ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: assets/shaders/main.frag:2: #include "/dev/zero": an absolute path is refused; includes name files inside assets/shaders/' 10 \
  || fail "an include of /dev/zero gave no message naming its line"
restore assets/shaders/main.frag
e2e_wait_for_line "$MAIN" 20 $((main_before + 2)) || fail "the mended main.frag was not rebuilt"
e2e_alive
e2e_expect_drawn after-device-include

# The sky box was read at start-up only; its rebuild prints nothing, but a broken source shows
# that it ran, and the mended one builds without a message.
frag_errors=$(e2e_count_lines "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT")
e2e_save assets/shaders/sky/skybox.frag '#version 450 core\nout vec4 c;\nvoid main() { c = sky }\n'
e2e_wait_for_line "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT" 20 $((frag_errors + 1)) \
  || fail "a broken sky/skybox.frag was not rebuilt"
restore assets/shaders/sky/skybox.frag
sleep 2
[ "$(e2e_count_lines "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT")" -eq $((frag_errors + 1)) ] \
  || fail "the mended sky/skybox.frag does not build"
e2e_alive

# F1: the geometry passes draw lines, the full-screen passes stay filled, so the frame is the
# lit meshes' edges over the background, neither dark nor flat. F1 again gives the shaded frame
# back. The caustics move between two screenshots, so the shaded frames are compared by their
# mean grey, against how far the wireframe's is from it.
shot shaded
e2e_hold_key F1
sleep 1
shot wire
e2e_hold_key F1
sleep 1
shot shaded-again
shaded_grey=$(mean_grey shaded)
wire_grey=$(mean_grey wire)
again_grey=$(mean_grey shaded-again)
above "$wire_grey" 0.05 || fail "the wireframe frame is dark (mean grey $wire_grey)"
wire_colours=$(e2e_colours "$E2E_DIR/wire.png")
[ "$wire_colours" -gt 500 ] || fail "the wireframe frame is flat ($wire_colours colours)"
to_wire=$(e2e_differing "$E2E_DIR/shaded.png" "$E2E_DIR/wire.png")
above "$to_wire" 0.5 || fail "F1 hardly changed the frame ($to_wire of the pixels)"
distance() {
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; print d < 0 ? -d : d }'
}
above "$(awk -v d="$(distance "$wire_grey" "$shaded_grey")" 'BEGIN { print d / 4 }')" "$(distance "$again_grey" "$shaded_grey")" \
  || fail "F1 pressed again did not give the shaded frame back (mean grey $shaded_grey, wireframe $wire_grey, then $again_grey)"

e2e_quit 10
e2e_expect_quiet_stderr

# Exactly: the capture tool draws the same frames whatever the frames before them drew, so a
# frame after one drawn as with F1 must be the very frame of a run without it.
cd "$E2E_DIR"
for run in plain wire; do
  flags=()
  [ "$run" = wire ] && flags=(--wireframe 6)
  "$CAPTURE" --size 320x180 --frames 8 --write 5,6,7 --camera free:0,-5,-10,90,-40 "${flags[@]}" --out "$E2E_DIR/$run" \
    >"$run.txt" 2>&1 || { cat "$run.txt" >&2; fail "the capture tool failed"; }
done
cmp -s plain/frame-0005.png wire/frame-0005.png || fail "a frame before the wireframe one differs"
cmp -s plain/frame-0006.png wire/frame-0006.png && fail "the frame drawn as with F1 is the shaded one"
cmp -s plain/frame-0007.png wire/frame-0007.png || fail "the frame after the wireframe one is not the shaded frame"
echo "PASS"
