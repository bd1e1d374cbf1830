# Shared steps of the end-to-end tests: a private Xvfb, a scratch copy of assets/, the real
# program started in it, real input through xdotool and screenshots through ImageMagick.
# Usage: source lib.sh <path of the corvanel binary> <repository root>
set -euo pipefail

E2E_BIN=$(realpath "$1")
E2E_ROOT=$(realpath "$2")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/corvanel-e2e-XXXXXX")
E2E_PID=
E2E_XVFB=
E2E_WINDOW=
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$E2E_DIR/out.txt" ]; then
    echo "--- standard output (last 40 lines)" >&2
    tail -n 40 "$E2E_DIR/out.txt" >&2
    echo "--- standard error (last 20 lines)" >&2
    tail -n 20 "$E2E_DIR/err.txt" >&2
  fi
  exit 1
}

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill -9 "$E2E_PID" 2>/dev/null || true
  fi
  if [ -n "$E2E_XVFB" ]; then
    kill "$E2E_XVFB" 2>/dev/null || true
    wait "$E2E_XVFB" 2>/dev/null || true
  fi
  # E2E_KEEP=1 keeps the scratch folder (output, screenshots) for a look after a failure.
  if [ -n "${E2E_KEEP:-}" ]; then
    echo "kept $E2E_DIR" >&2
  else
    rm -rf "$E2E_DIR"
  fi
}

# A display of our own, so that tests running side by side never share a screen or a focus.
# Auto-repeat is off: a held key then gives exactly one press and one release event.
e2e_display() {
  local fdfile="$E2E_DIR/display"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -r 3>"$fdfile" 2>/dev/null &
  E2E_XVFB=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  [ -s "$fdfile" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$fdfile")"
}

# Copies the repository's assets/ into the scratch folder, where tests may edit them.
e2e_assets() {
  cp -r "$E2E_ROOT/assets" "$E2E_DIR/assets"
}

# Starts the program in the scratch folder without waiting for anything.
e2e_launch() {
  (cd "$E2E_DIR" && exec "$E2E_BIN" >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt") &
  E2E_PID=$!
}

# Starts the program in the scratch folder, waits for the end of start-up and a few frames.
e2e_start() {
  e2e_launch
  e2e_wait_for_line "hello" 60 || fail "the program did not finish starting up"
  E2E_WINDOW=$(xdotool search --sync --name '^Corvanel$' | head -n 1)
  [ -n "$E2E_WINDOW" ] || fail "no window named Corvanel"
  xdotool windowfocus --sync "$E2E_WINDOW" 2>/dev/null || true
  sleep 1
}

# Waits until standard output holds a line equal to $1 (at least $3 times, default 1).
e2e_wait_for_line() {
  local line=$1 seconds=$2 times=${3:-1}
  for _ in $(seq $((seconds * 10))); do
    if [ "$(e2e_count_lines "$line")" -ge "$times" ]; then
      return 0
    fi
    kill -0 "$E2E_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits until a line of standard output matches the extended regular expression $1.
e2e_wait_for_match() {
  local pattern=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    grep -q -E -e "$pattern" "$E2E_DIR/out.txt" 2>/dev/null && return 0
    kill -0 "$E2E_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Runs a command until it succeeds, for at most $1 seconds: for effects that need a reload and
# a frame, whose time depends on how busy the machine is.
e2e_until() {
  local seconds=$1
  shift
  local deadline=$(($(date +%s) + seconds))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    kill -0 "$E2E_PID" 2>/dev/null || return 1
    sleep 0.3
  done
}

e2e_count_lines() {
  grep -cxF -- "$1" "$E2E_DIR/out.txt" 2>/dev/null || true
}

e2e_out_lines() {
  wc -l <"$E2E_DIR/out.txt"
}

e2e_more_lines_than() {
  [ "$(e2e_out_lines)" -gt "$1" ]
}

# The path position is what Left Ctrl's first key event prints, before free look takes over.
e2e_path_pose() {
  local before
  before=$(e2e_out_lines)
  xdotool keydown Control_L
  sleep 0.3
  xdotool keyup Control_L
  e2e_until 10 e2e_more_lines_than "$before" || return 1
  tail -n +$((before + 1)) "$E2E_DIR/out.txt" | head -n 1
  # The path takes over again only in the frame after the release; a press before that frame
  # would print the free-look position.
  sleep 1
}

# True when the camera stands at the path position $1 ("x y z"): for e2e_until after a save of
# a one-point camera path.
e2e_path_pose_is() {
  [ "$(e2e_path_pose)" = "$1" ]
}

e2e_alive() {
  kill -0 "$E2E_PID" 2>/dev/null || fail "the program is no longer running"
}

# Holds a key for longer than a frame, so that the per-frame poll sees it. The keys go through
# XTEST to the focused window, as a keyboard's would.
e2e_hold_key() {
  xdotool keydown "$1"
  sleep "${2:-0.5}"
  xdotool keyup "$1"
}

e2e_screenshot() {
  import -window root "$1"
}

# Number of distinct colours of a screenshot: a blank or uniform frame has one or two.
e2e_colours() {
  convert "$1" -format '%k' info:
}

# Fails unless the screen shows a drawn scene rather than a blank or uniform frame.
e2e_expect_drawn() {
  local shot=$E2E_DIR/$1.png colours
  e2e_screenshot "$shot"
  colours=$(e2e_colours "$shot")
  [ "$colours" -gt 500 ] || fail "$1: the screen shows only $colours colours"
}

# Fraction of pixels (0..1) that differ by more than 5/255 in some channel between two images.
e2e_differing() {
  local count
  count=$(compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true)
  echo "$count" | awk -v total="$(identify -format '%[fx:w*h]' "$1")" '{ printf "%.4f\n", $1 / total }'
}

# Holds Escape (a tap can fall between two polls) and expects the program to end with status 0
# within $1 seconds (default 2): the frame in progress completes, then the program shuts down.
e2e_quit() {
  local limit=${1:-2}
  xdotool keydown Escape
  for _ in $(seq $((limit * 10))); do
    kill -0 "$E2E_PID" 2>/dev/null || break
    sleep 0.1
  done
  xdotool keyup Escape
  kill -0 "$E2E_PID" 2>/dev/null && fail "the program was still running $limit seconds after Escape"
  local status=0
  wait "$E2E_PID" || status=$?
  E2E_PID=
  [ "$status" -eq 0 ] || fail "exit status $status after Escape"
}

# Replaces a file the way an editor saving it would (truncate and write).
e2e_save() {
  printf '%b' "$2" >"$E2E_DIR/$1"
}

# Sets a file's modification time forward without changing it: a save as the watcher sees it.
# Each call moves further ahead, so two saves of one file in a test are always two changes.
E2E_CLOCK=$(($(date +%s) + 10))
e2e_touch() {
  E2E_CLOCK=$((E2E_CLOCK + 1))
  touch -d "@$E2E_CLOCK" "$E2E_DIR/$1"
}

# Without a sound card ALSA and OpenAL Soft print a handful of lines; anything else on standard
# error is the program's and must be expected by the test.
e2e_expect_quiet_stderr() {
  local other
  other=$(grep -v -E '^(ALSA lib |AL lib: \(EE\) )' "$E2E_DIR/err.txt" || true)
  [ -z "$other" ] || fail "unexpected lines on standard error: $other"
}
