# A fish model that is garbage at start-up: the importer's error is printed and the program runs
# and draws the rest of the scene.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
head -c 4096 /dev/urandom >"$E2E_DIR/assets/models/lowpoly-fish/lowfish.gltf"
e2e_start
grep -q '^ERROR::ASSIMP:: ' "$E2E_DIR/out.txt" || fail "no ERROR::ASSIMP:: line for the corrupt fish"
e2e_alive
e2e_expect_drawn without-fish
e2e_quit
e2e_expect_quiet_stderr
echo "PASS"
