# Hostile edits while the program runs, one start for the whole table: scripts replaced by a
# FIFO, a directory or 5 MB, numbers beyond what the program serves, shader includes of a
# directory, outside the shaders or of 5 MB. For each, the program names the file and what it
# kept in one line, frames keep coming, and putting the file back brings back what it gave.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
e2e_start
cp -r "$E2E_DIR/assets" "$E2E_DIR/pristine"

# Frames are still coming when two screenshots half a second apart differ: the water ripples
# and the fish swim even while the camera holds still.
frames_coming() {
  e2e_screenshot "$E2E_DIR/a.png"
  sleep 0.5
  e2e_screenshot "$E2E_DIR/b.png"
  awk -v d="$(e2e_differing "$E2E_DIR/a.png" "$E2E_DIR/b.png")" 'BEGIN { exit !(d > 0.001) }'
}
# A still camera looking down into the pool, at height $1.
still_camera() {
  e2e_save assets/camera.txt "1\n1 1\n-4 $1 -19\n78 -16\n"
}
still_camera 20
e2e_until 20 e2e_path_pose_is "-4 20 -19" || fail "the still camera was not taken"

swarm_of() {
  sed -E "s|^[0-9.e+-]+ // swarm_size|$1 // swarm_size|" "$E2E_DIR/pristine/swarm.txt"
}
drops() {
  awk -v n="$1" 'BEGIN { print n, 10; for (i = 0; i < n; ++i) print i * 10 / n, 0.5, 0.5, 0.03, 0.01 }'
}
# $1 drops that all fall in the same step.
drops_at_once() {
  awk -v n="$1" 'BEGIN { print n, 10; for (i = 0; i < n; ++i) print 0.5, (i % 16) / 16, int(i / 16) / 16, 0.03, 0.01 }'
}
big_file() {
  head -c 5000000 /dev/zero | tr '\0' ' '
}
curve() {
  awk -v n="$1" 'BEGIN { print 1; print n, 10; for (i = 0; i < n; ++i) print i % 7 - 3, 20, -19, 78, -16 }'
}

# The limits as the program states them, so that raising one keeps the table true.
limit() {
  sed -n -E "s/.*constexpr int $1 = ([0-9]+);.*/\1/p" "$E2E_ROOT/$2"
}
max_fish=$(limit maxSwarmSize src/world/Swarm.h)
max_drops=$(limit maxDrops src/water/DropSchedule.h)
[ -n "$max_fish" ] && [ -n "$max_drops" ] || fail "the limits could not be read from the sources"

# name | file | the edit, a shell command run in the scratch folder | the line it must print
rows=(
  "FIFO in place of a script|assets/drops.txt|rm assets/drops.txt && mkfifo assets/drops.txt|assets/drops.txt: is not a regular file; not read until one is saved there"
  "directory in place of a script|assets/swarm.txt|rm assets/swarm.txt && mkdir assets/swarm.txt|assets/swarm.txt: is not a regular file; not read until one is saved there"
  "script of 5 MB|assets/camera.txt|big_file >assets/camera.txt|assets/camera.txt: is larger than 4 MB; keeping the previous path"
  "more fish than can swim|assets/swarm.txt|swarm_of 2000000000 >assets/swarm.txt|assets/swarm.txt: entry 12 (swarm_size) is 2000000000, above the limit of $max_fish; keeping the previous swarm"
  "the largest int as fish count|assets/swarm.txt|swarm_of 2147483647 >assets/swarm.txt|assets/swarm.txt: entry 12 (swarm_size) is 2147483647, above the limit of $max_fish; keeping the previous swarm"
  "a curve of 60000 points|assets/camera.txt|curve 60000 >assets/camera.txt|assets/camera.txt: curve 1: the point count is 60000, above the limit of 256; keeping the previous path"
  "a drop of strength 3e38|assets/drops.txt|printf '1 10\n0.5 0.5 0.5 0.04 3e38\n' >assets/drops.txt|assets/drops.txt: drop 1: the strength (entry 7) is 3e+38, above the limit of 0.25; keeping the previous schedule"
  "more drops a cycle than can fall|assets/drops.txt|drops $((max_drops + 1)) >assets/drops.txt|assets/drops.txt: the drop count (entry 1) is $((max_drops + 1)), above the limit of $max_drops; keeping the previous schedule"
  "the most drops allowed, all in one step|assets/drops.txt|drops_at_once $max_drops >assets/drops.txt|reload drops"
  "an include of a directory|assets/shaders/main.frag|sed -i '2i #include \"common\"' assets/shaders/main.frag|ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: assets/shaders/main.frag:2: #include \"common\": assets/shaders/common cannot be read (is a directory)"
  "an include leading outside the shaders|assets/shaders/main.frag|sed -i '2i #include \"../camera.txt\"' assets/shaders/main.frag|ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: assets/shaders/main.frag:2: #include \"../camera.txt\": leads outside assets/shaders/"
  "an include of 5 MB|assets/shaders/main.frag|big_file >assets/shaders/huge.glsl && sed -i '2i #include \"huge.glsl\"' assets/shaders/main.frag|ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: assets/shaders/main.frag:2: #include \"huge.glsl\": assets/shaders/huge.glsl cannot be read (is larger than 4 MB)"
  "a sky entry of 1e30 s|assets/background.txt|printf '1\n1e30 night\n' >assets/background.txt|assets/background.txt: entry 1: the duration is 1e+30, above the limit of 3600; keeping the previous schedule"
)

height=20
for row in "${rows[@]}"; do
  IFS='|' read -r name file edit message <<<"$row"
  before=$(e2e_count_lines "$message")
  placed=$(e2e_count_lines "Reload World")
  (cd "$E2E_DIR" && eval "$edit") || fail "$name: the edit itself failed"
  e2e_touch "$file"
  e2e_wait_for_line "$message" 30 $((before + 1)) || fail "$name: no line \"$message\""
  e2e_alive
  # A refused swarm file keeps the fish swimming: no echo, no placement anew.
  [ "$(e2e_count_lines "Reload World")" -eq "$placed" ] || fail "$name: the swarm was placed anew"
  e2e_until 20 frames_coming || fail "$name: the frames stopped"

  # Mend: a regular file again. What it gives must take effect, so the reload is seen.
  rm -rf "${E2E_DIR:?}/$file"
  case $file in
    assets/camera.txt)
      height=$((height == 20 ? 21 : 20))
      still_camera "$height"
      e2e_until 20 e2e_path_pose_is "-4 $height -19" || fail "$name: the mended camera path was not taken"
      ;;
    assets/swarm.txt)
      echoes=$(e2e_count_lines "Reload World")
      cp "$E2E_DIR/pristine/${file#assets/}" "$E2E_DIR/$file"
      e2e_touch "$file"
      e2e_wait_for_line "Reload World" 20 $((echoes + 1)) || fail "$name: the mended swarm file was not read"
      [ "$(grep '^swarm_size ' "$E2E_DIR/out.txt" | tail -n 1)" = "swarm_size 50" ] \
        || fail "$name: the mended swarm does not hold 50 fish"
      ;;
    assets/shaders/main.frag)
      reloads=$(e2e_count_lines "reload skinning/main shaders")
      unread=$(grep -c '^ERROR::SHADER::' "$E2E_DIR/out.txt" || true)
      cp "$E2E_DIR/pristine/${file#assets/}" "$E2E_DIR/$file"
      e2e_touch "$file"
      e2e_wait_for_line "reload skinning/main shaders" 20 $((reloads + 1)) \
        || fail "$name: the mended main.frag was not rebuilt"
      sleep 0.5
      [ "$(grep -c '^ERROR::SHADER::' "$E2E_DIR/out.txt" || true)" -eq "$unread" ] \
        || fail "$name: the mended main.frag still does not build"
      ;;
    assets/drops.txt)
      reloads=$(e2e_count_lines "reload drops")
      cp "$E2E_DIR/pristine/${file#assets/}" "$E2E_DIR/$file"
      e2e_touch "$file"
      e2e_wait_for_line "reload drops" 20 $((reloads + 1)) || fail "$name: the mended drops were not read"
      ;;
    *)
      # The sky schedule's reload prints nothing when it is good: an unknown name shows it read.
      printf '1\n600 dusk\n' >"$E2E_DIR/$file"
      e2e_touch "$file"
      e2e_wait_for_match '^assets/background\.txt: entry 1 names "dusk", which is not a sky' 20 \
        || fail "$name: the mended sky schedule was not read"
      cp "$E2E_DIR/pristine/${file#assets/}" "$E2E_DIR/$file"
      e2e_touch "$file"
      ;;
  esac
  sleep 0.5
  e2e_alive
  e2e_until 20 frames_coming || fail "$name: the frames stopped after the mend"
done

e2e_expect_drawn after-hostile-edits
e2e_quit 10
e2e_expect_quiet_stderr
echo "PASS"
