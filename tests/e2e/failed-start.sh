# Starts that cannot succeed. Without an assets/ folder: the working directory first, so the user
# sees where the program looked, then the first missing file on standard error and a failed
# exit. Without a display: GLFW's failure named on standard error and a failed exit.
source "$(dirname "$0")/lib.sh"
e2e_display
status=0
(cd "$E2E_DIR" && exec "$E2E_BIN" >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt") || status=$?
[ "$status" -ne 0 ] || fail "the program exited with status 0 without its assets"
[ "$(cat "$E2E_DIR/err.txt")" = "File does not exist: assets/camera.txt" ] \
  || fail "standard error should hold exactly the missing assets/camera.txt"
# Both streams in one file show the order: the directory first, the missing file last.
(cd "$E2E_DIR" && exec "$E2E_BIN" >"$E2E_DIR/both.txt" 2>&1) || true
[ "$(head -n 1 "$E2E_DIR/both.txt")" = "Current working directory: \"$E2E_DIR\"" ] \
  || fail "the first line is not the working directory"
[ "$(tail -n 1 "$E2E_DIR/both.txt")" = "File does not exist: assets/camera.txt" ] \
  || fail "the last line does not name the missing assets/camera.txt"
# Whatever comes between is about that same file.
sed '1d;$d' "$E2E_DIR/both.txt" | grep -v '^assets/camera\.txt: ' && fail "unexpected start-up lines"

# The directory is written as the standard path inserter quotes it: quotes and backslashes
# inside it are escaped with a backslash.
odd='say "hi" \ there'
mkdir "$E2E_DIR/$odd"
(cd "$E2E_DIR/$odd" && exec "$E2E_BIN" >"$E2E_DIR/odd.txt" 2>/dev/null) || true
[ "$(head -n 1 "$E2E_DIR/odd.txt")" = "Current working directory: \"$E2E_DIR/say \\\"hi\\\" \\\\ there\"" ] \
  || fail "the working directory is not quoted and escaped: $(head -n 1 "$E2E_DIR/odd.txt")"

e2e_assets
status=0
(cd "$E2E_DIR" && unset DISPLAY && exec "$E2E_BIN" >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt") || status=$?
[ "$status" -ne 0 ] || fail "the program exited with status 0 without a display"
[ "$(cat "$E2E_DIR/out.txt")" = "Current working directory: \"$E2E_DIR\"" ] \
  || fail "without a display, standard output should hold only the working directory line"
[ "$(cat "$E2E_DIR/err.txt")" = "Error occured when initializing glfw" ] \
  || fail "without a display, standard error should hold exactly GLFW's failure"
echo "PASS"
