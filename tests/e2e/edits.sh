# Saves while the program runs: files whose reload prints nothing show their effect, and every
# malformed, missing or broken file leaves the program running with a message naming it.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
e2e_start
cp -r "$E2E_DIR/assets" "$E2E_DIR/pristine"

mean_brightness() {
  convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# A path of one still point: the path camera sits there, looking up at the sky.
e2e_save assets/camera.txt '1\n1 1\n3 18 -5\n45 30\n'
e2e_until 20 e2e_path_pose_is "3 18 -5" || fail "a one-point camera path does not hold the camera at that point"
sleep 0.5
e2e_screenshot "$E2E_DIR/day.png"

# The sky schedule: night from now on darkens the sky the still camera looks at.
day=$(mean_brightness "$E2E_DIR/day.png")
darker_sky() {
  e2e_screenshot "$E2E_DIR/night.png"
  night=$(mean_brightness "$E2E_DIR/night.png")
  awk -v d="$day" -v n="$night" 'BEGIN { exit !(n < d - 0.05) }'
}
e2e_save assets/background.txt '1\n600 night\n'
e2e_until 10 darker_sky || fail "the night schedule did not darken the sky (brightness $day, then $night)"

# From here on the still camera looks down into the pool, where the scene's programs draw.
e2e_save assets/camera.txt '1\n1 1\n-4 20 -19\n78 -16\n'
e2e_until 20 e2e_path_pose_is "-4 20 -19" || fail "the second one-point camera path was not taken"

# The occlusion programs print nothing when rebuilt, but a broken source shows the rebuild ran.
errors_before=$(grep -c '^ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT$' "$E2E_DIR/out.txt" || true)
e2e_save assets/shaders/ssao.frag '#version 450 core\nvoid main() { this is not glsl }\n'
e2e_wait_for_line "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT" 20 $((errors_before + 1)) \
  || fail "a broken ssao.frag was not rebuilt"
cp "$E2E_DIR/pristine/shaders/ssao.frag" "$E2E_DIR/assets/shaders/ssao.frag"
e2e_touch assets/shaders/ssao.frag

# A broken geometry shader: the compiler's message, the previous program keeps drawing, and
# the fixed file builds again without a message.
e2e_save assets/shaders/gbuffer.frag '#version 450 core\nout vec4 c;\nvoid main() { c = vec4(1) }\n'
e2e_wait_for_line "Reload GBuffer Shader" 20 1 || fail "saving a broken gbuffer.frag did not reload it"
e2e_wait_for_line "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT" 20 $((errors_before + 2)) \
  || fail "a broken gbuffer.frag printed no compilation error"
sleep 0.5
e2e_alive
e2e_expect_drawn broken-shader
errors=$(grep -c '^ERROR::SHADER_COMPILATION_ERROR' "$E2E_DIR/out.txt")
cp "$E2E_DIR/pristine/shaders/gbuffer.frag" "$E2E_DIR/assets/shaders/gbuffer.frag"
e2e_touch assets/shaders/gbuffer.frag
e2e_wait_for_line "Reload GBuffer Shader" 20 2 || fail "the fixed gbuffer.frag was not reloaded"
sleep 0.5
[ "$(grep -c '^ERROR::SHADER_COMPILATION_ERROR' "$E2E_DIR/out.txt")" -eq "$errors" ] \
  || fail "the fixed gbuffer.frag still does not compile"

# A broken compute program names its file before the compiler's message; the water keeps
# running on the previous program, and the fixed file rebuilds without a message.
e2e_save assets/shaders/water/update.comp '#version 450 core\nlayout(local_size_x = 1) in;\nvoid main() { oops }\n'
e2e_wait_for_line "reload test computing shader" 20 1 || fail "saving a broken update.comp did not reload it"
grep -A1 -x -F "assets/shaders/water/update.comp" "$E2E_DIR/out.txt" \
  | grep -q -x -F "ERROR::SHADER_COMPILATION_ERROR of type: COMPUTE" \
  || fail "a broken update.comp was not reported with its path and COMPUTE"
errors=$(grep -c '^ERROR::SHADER_COMPILATION_ERROR' "$E2E_DIR/out.txt")
cp "$E2E_DIR/pristine/shaders/water/update.comp" "$E2E_DIR/assets/shaders/water/update.comp"
e2e_touch assets/shaders/water/update.comp
e2e_wait_for_line "reload test computing shader" 20 2 || fail "the fixed update.comp was not reloaded"
sleep 0.5
[ "$(grep -c '^ERROR::SHADER_COMPILATION_ERROR' "$E2E_DIR/out.txt")" -eq "$errors" ] \
  || fail "the fixed update.comp still does not compile"
e2e_alive

# Malformed scripts: one line naming the file and what was kept.
e2e_save assets/camera.txt '2\n4 abc\n'
e2e_wait_for_match '^assets/camera\.txt: .+; keeping the previous path$' 20 \
  || fail "a malformed camera path gave no message"
e2e_path_pose_is "-4 20 -19" || fail "a malformed camera path did not keep the previous one"

e2e_save assets/swarm.txt '1 // collision_radius\nfast // view_radius\n'
e2e_wait_for_match '^assets/swarm\.txt: entry 2 \(view_radius\) is not a number; keeping ' 20 \
  || fail "a malformed swarm file gave no message"

e2e_save assets/drops.txt '7 ten\n'
e2e_wait_for_line "assets/drops.txt: entry 2 is not a number; keeping the previous schedule" 20 \
  || fail "a malformed drop schedule gave no message"

e2e_save assets/background.txt 'night\n'
e2e_wait_for_match '^assets/background\.txt: .+; keeping the previous schedule$' 20 \
  || fail "a malformed sky schedule gave no message"

# A watched file that disappears is skipped until it is back; then it reloads as a save.
before=$(e2e_out_lines)
drops_before=$(e2e_count_lines "reload drops")
rm "$E2E_DIR/assets/drops.txt"
sleep 1
e2e_alive
[ "$(e2e_out_lines)" -eq "$before" ] || fail "removing drops.txt printed something"
cp "$E2E_DIR/pristine/drops.txt" "$E2E_DIR/assets/drops.txt"
e2e_touch assets/drops.txt
e2e_wait_for_line "reload drops" 20 $((drops_before + 1)) || fail "drops.txt put back was not reloaded"

sleep 0.5
e2e_alive
e2e_expect_drawn after-edits
e2e_quit 10
e2e_expect_quiet_stderr
echo "PASS"
