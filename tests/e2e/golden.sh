# Golden frames: the capture tool renders two views (above the water and below it) after
# warm-up frames at a fixed frame time, and each must match its committed reference under the
# tolerance of corvanel-imagediff. The same options twice give the same bytes, and a pass that
# is replaced by a constant makes the comparison fail.
# Usage: golden.sh <corvanel> <repository root> <corvanel-capture> <corvanel-imagediff>
#        golden.sh ... --update   rewrites the references in tests/golden/
source "$(dirname "$0")/lib.sh"
CAPTURE=$(realpath "$3")
DIFF=$(realpath "$4")
UPDATE=${5:-}
GOLDEN=$E2E_ROOT/tests/golden
e2e_display

# name and camera of each view; 45 frames at 1/60 s let the first drops ripple and the swarm
# spread out from where it was placed.
views=(
  "above free:0,26,-18,90,-45"
  "below free:0,4,-12,90,-25"
)
FRAMES=45

# capture <assets folder> <output folder> <camera>
capture() {
  (cd "$1/.." && "$CAPTURE" --size 320x180 --frames $FRAMES --frame-time 0.0166667 --camera "$3" \
     --out "$2" >"$2.log" 2>&1) || { cat "$2.log" >&2; fail "capture in $1 failed"; }
}

# scratch assets folders: the repository's, and two with one pass replaced by a constant
for copy in good ssao caustics; do
  mkdir -p "$E2E_DIR/$copy"
  cp -r "$E2E_ROOT/assets" "$E2E_DIR/$copy/assets"
done
constant='#version 450 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(0.0); }\n'
# The occlusion target holds words (the term and the depth packed as two halves): 0 is fully
# occluded at depth 0.
printf '%b' '#version 450 core\nout uint FragColor;\nvoid main() { FragColor = 0u; }\n' >"$E2E_DIR/ssao/assets/shaders/ssao.frag"
printf '%b' "$constant" >"$E2E_DIR/caustics/assets/shaders/water/caustics.frag"

# The captures run side by side: each reads back its own window's back buffer, which other
# windows on the screen cannot cover.
last=$(printf 'frame-%04d.png' $((FRAMES - 1)))
captures=()
for view in "${views[@]}"; do
  set -- $view
  capture "$E2E_DIR/good/assets" "$E2E_DIR/$1" "$2" & captures+=($!)
  capture "$E2E_DIR/good/assets" "$E2E_DIR/$1-again" "$2" & captures+=($!)
  capture "$E2E_DIR/ssao/assets" "$E2E_DIR/$1-ssao" "$2" & captures+=($!)
  capture "$E2E_DIR/caustics/assets" "$E2E_DIR/$1-caustics" "$2" & captures+=($!)
done
for job in "${captures[@]}"; do
  wait "$job" || fail "a capture failed"
done

if [ "$UPDATE" = "--update" ]; then
  for view in "${views[@]}"; do
    set -- $view
    cp "$E2E_DIR/$1/$last" "$GOLDEN/$1.png"
    echo "updated $GOLDEN/$1.png"
  done
  exit 0
fi

for view in "${views[@]}"; do
  set -- $view
  cmp -s "$E2E_DIR/$1/$last" "$E2E_DIR/$1-again/$last" || fail "$1: two captures with the same options differ"
  "$DIFF" "$GOLDEN/$1.png" "$E2E_DIR/$1/$last" || fail "$1: the frame does not match tests/golden/$1.png"
  for broken in ssao caustics; do
    status=0
    "$DIFF" "$GOLDEN/$1.png" "$E2E_DIR/$1-$broken/$last" >/dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$1: a constant $broken pass still matches the reference"
  done
done
echo "PASS"
