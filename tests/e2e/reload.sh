# Every file the program watches, saved once while it runs: each save makes exactly its own
# reload happen once, and nothing else is printed. Saves whose owners print different lines go
# together in one round, so that a round costs one wait instead of one per file.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
e2e_start

COMPUTE="reload test computing shader"
WATER="reload water shader"
GBUFFER="Reload GBuffer Shader"
MAIN="reload skinning/main shaders"
SHADOW="Reload ShadowMap Shader"
DROPS="reload drops"
CAUSTICS="reload caustics computing shader"
WORLD="Reload World"
SILENT=-

# Registration order: each file with the line its reload prints (- for none). ssao.vert is
# registered twice: the two callbacks raise one flag, so it stays one reload.
rows=(
  "assets/camera.txt $SILENT"
  "assets/shaders/water/caustics.vert $COMPUTE"
  "assets/shaders/water/caustics.frag $COMPUTE"
  "assets/shaders/sky/environment.vert $WATER"
  "assets/shaders/sky/environment.frag $WATER"
  "assets/shaders/water/normal.comp $COMPUTE"
  "assets/shaders/water/update.comp $COMPUTE"
  "assets/shaders/water/drop.comp $COMPUTE"
  "assets/drops.txt $DROPS"
  "assets/shaders/water/caustics-rays.comp $CAUSTICS"
  "assets/shaders/water/caustics-splat.comp $CAUSTICS"
  "assets/swarm.txt $WORLD"
  "assets/shaders/skinning.vert $MAIN"
  "assets/shaders/skinning.frag $MAIN"
  "assets/shaders/main.vert $MAIN"
  "assets/shaders/main.frag $MAIN"
  "assets/shaders/cubeShadow.vert $SHADOW"
  "assets/shaders/cubeShadow.frag $SHADOW"
  "assets/shaders/cubeShadow.geom $SHADOW"
  "assets/shaders/gbuffer.vert $GBUFFER"
  "assets/shaders/gbuffer.frag $GBUFFER"
  "assets/shaders/water/gbuffer-water.vert $GBUFFER"
  "assets/shaders/water/gbuffer-water.frag $GBUFFER"
  "assets/background.txt $SILENT"
  "assets/shaders/ssao.vert $SILENT"
  "assets/shaders/ssao.frag $SILENT"
  "assets/shaders/ssao_blur.frag $SILENT"
)

# Lines a reload adds to the output: the swarm reload echoes its whole block.
lines_of() {
  case $1 in
    "$SILENT") echo 0 ;;
    "$WORLD") echo 13 ;;
    *) echo 1 ;;
  esac
}

remaining=("${rows[@]}")
round=0
while [ ${#remaining[@]} -gt 0 ]; do
  round=$((round + 1))
  declare -A taken=()
  batch=()
  later=()
  for row in "${remaining[@]}"; do
    line=${row#* }
    # One file per distinct line in a round; silent files can join any round.
    if [ "$line" != "$SILENT" ] && [ -n "${taken[$line]:-}" ]; then
      later+=("$row")
      continue
    fi
    taken[$line]=1
    batch+=("$row")
  done
  unset taken
  before=$(e2e_out_lines)
  declare -A count_before=()
  expected=0
  for row in "${batch[@]}"; do
    file=${row%% *}
    line=${row#* }
    [ "$line" = "$SILENT" ] || count_before[$line]=$(e2e_count_lines "$line")
    expected=$((expected + $(lines_of "$line")))
    e2e_touch "$file"
  done
  for row in "${batch[@]}"; do
    line=${row#* }
    [ "$line" = "$SILENT" ] && continue
    e2e_wait_for_line "$line" 20 $((count_before[$line] + 1)) || fail "saving ${row%% *}: no \"$line\""
  done
  # Long enough for a second sweep and two more frames: a duplicate reload would show by now.
  sleep 1
  e2e_alive
  for row in "${batch[@]}"; do
    line=${row#* }
    [ "$line" = "$SILENT" ] && continue
    [ "$(e2e_count_lines "$line")" -eq $((count_before[$line] + 1)) ] || fail "saving ${row%% *}: \"$line\" more than once"
  done
  added=$(($(e2e_out_lines) - before))
  [ "$added" -eq "$expected" ] || fail "round $round printed $added lines, expected $expected"
  unset count_before
  remaining=("${later[@]}")
done

e2e_expect_drawn after-reloads
e2e_quit 10
e2e_expect_quiet_stderr
echo "PASS"
