# Broken data at start-up: a fish model that is garbage, a missing model texture, a missing
# night face and a day face of another size than its siblings. Each is reported once and the
# program runs and draws the rest of the scene.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
head -c 4096 /dev/urandom >"$E2E_DIR/assets/models/lowpoly-fish/lowfish.gltf"
rm "$E2E_DIR/assets/models/Crate/crate_diffuse.png" "$E2E_DIR/assets/night/front.jpeg"
convert -size 1x1 xc:skyblue "jpeg:$E2E_DIR/assets/day/top.jpeg"
e2e_start
grep -q '^ERROR::ASSIMP:: ' "$E2E_DIR/out.txt" || fail "no ERROR::ASSIMP:: line for the corrupt fish"
[ "$(e2e_count_lines "Texture failed to load at path: crate_diffuse.png")" -eq 1 ] \
  || fail "the missing crate texture was not reported once"
[ "$(grep -c -x -F "Cubemap tex failed to load at path: assets/night/front.jpeg (No such file or directory); the sky shows a plain colour" "$E2E_DIR/out.txt")" -eq 1 ] \
  || fail "the missing night face was not reported once"
[ "$(grep -c -x -F "assets/day/top.jpeg is 1 x 1 pixels but assets/day/right.jpeg is 512 x 512: the faces of a sky must all be one size; the sky shows a plain colour" "$E2E_DIR/out.txt")" -eq 1 ] \
  || fail "the day face of another size was not reported once"
e2e_alive
e2e_expect_drawn without-fish
e2e_quit 10
e2e_expect_quiet_stderr
echo "PASS"
