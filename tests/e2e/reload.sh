# Every file the program reads its shaders and scripts from, saved once while it runs: each save
# makes exactly its own reloads happen once, and nothing else is printed. Saves whose owners
# print different lines go together in one round, so that a round costs one wait instead of one
# per file.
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

# Registration order: each file with the lines its reload prints (- for none), separated by
# commas. ssao.vert is registered twice: the two callbacks raise one flag, so it stays one
# reload. A caustics source also rebuilds the caustics program, which the water reports.
rows=(
  "assets/camera.txt $SILENT"
  "assets/shaders/water/caustics.vert $COMPUTE,$WATER"
  "assets/shaders/water/caustics.frag $COMPUTE,$WATER"
  "assets/shaders/sky/environment.vert $WATER"
  "assets/shaders/sky/environment.frag $WATER"
  "assets/shaders/water/normal.comp $COMPUTE"
  "assets/shaders/water/update.comp $COMPUTE"
  "assets/shaders/water/drop.comp $COMPUTE"
  "assets/shaders/water/step.comp $COMPUTE"
  "assets/drops.txt $DROPS"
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
  # Read at start-up only before: the light's view of the scene (the G-buffer pass's second
  # program) and the sky box (silent; edits show it rebuilds).
  "assets/shaders/env.vert $GBUFFER"
  "assets/shaders/env.frag $GBUFFER"
  "assets/shaders/sky/skybox.vert $SILENT"
  "assets/shaders/sky/skybox.frag $SILENT"
  # The caustics' compute programs came after the fixed table and follow it.
  "assets/shaders/water/caustics-rays.comp $CAUSTICS"
  "assets/shaders/water/caustics-splat.vert $CAUSTICS"
  "assets/shaders/water/caustics-splat.frag $CAUSTICS"
  # The lighting pass's shafts program follows them in turn.
  "assets/shaders/shafts.frag $MAIN"
  # And the occlusion's join to the window's size.
  "assets/shaders/ssao_join.frag $SILENT"
  # And the mark of the pixels the occlusion is found for.
  "assets/shaders/ssao_mark.frag $SILENT"
  # Included files: every owner of a program that includes one reports its rebuild once, even
  # where two of its programs include it (main and skinning; the geometry and light-view pass).
  "assets/shaders/common/constants.glsl $MAIN,$WATER,$CAUSTICS,$SHADOW"
  "assets/shaders/common/lights.glsl $MAIN,$CAUSTICS"
  "assets/shaders/common/lit_vertex.glsl $MAIN,$GBUFFER"
  "assets/shaders/common/model_vertex.glsl $MAIN,$GBUFFER,$SHADOW"
  "assets/shaders/common/point_shadow.glsl $MAIN"
  "assets/shaders/common/pool.glsl $MAIN,$WATER"
  "assets/shaders/common/scene_lighting.glsl $MAIN"
  "assets/shaders/common/shafts.glsl $MAIN"
  "assets/shaders/common/water_state.glsl $GBUFFER,$COMPUTE,$CAUSTICS"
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
    # No line twice in a round; silent files can join any round.
    clash=
    IFS=, read -r -a lines <<<"${row#* }"
    for line in "${lines[@]}"; do
      [ "$line" != "$SILENT" ] && [ -n "${taken[$line]:-}" ] && clash=1
    done
    if [ -n "$clash" ]; then
      later+=("$row")
      continue
    fi
    for line in "${lines[@]}"; do
      taken[$line]=1
    done
    batch+=("$row")
  done
  unset taken
  before=$(e2e_out_lines)
  declare -A count_before=()
  expected=0
  for row in "${batch[@]}"; do
    IFS=, read -r -a lines <<<"${row#* }"
    for line in "${lines[@]}"; do
      [ "$line" = "$SILENT" ] || count_before[$line]=$(e2e_count_lines "$line")
      expected=$((expected + $(lines_of "$line")))
    done
    e2e_touch "${row%% *}"
  done
  for row in "${batch[@]}"; do
    IFS=, read -r -a lines <<<"${row#* }"
    for line in "${lines[@]}"; do
      [ "$line" = "$SILENT" ] && continue
      e2e_wait_for_line "$line" 20 $((count_before[$line] + 1)) || fail "saving ${row%% *}: no \"$line\""
    done
  done
  # Long enough for a second sweep and two more frames: a duplicate reload would show by now.
  sleep 1
  e2e_alive
  for row in "${batch[@]}"; do
    IFS=, read -r -a lines <<<"${row#* }"
    for line in "${lines[@]}"; do
      [ "$line" = "$SILENT" ] && continue
      [ "$(e2e_count_lines "$line")" -eq $((count_before[$line] + 1)) ] \
        || fail "saving ${row%% *}: \"$line\" more than once"
    done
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
