# The music reaches the sound device: OpenAL Soft's wave writer stands in for a sound card and
# records what was mixed. Only this test points the library at it.
source "$(dirname "$0")/lib.sh"
e2e_display
e2e_assets
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$E2E_DIR/mixed.wav" >"$E2E_DIR/alsoft.conf"
export ALSOFT_CONF=$E2E_DIR/alsoft.conf
e2e_start
sleep 2
e2e_quit 10
[ -s "$E2E_DIR/mixed.wav" ] || fail "no output was written to the wave device"
[ "$(head -c 4 "$E2E_DIR/mixed.wav")" = "RIFF" ] || fail "the wave device output is not a WAV file"
# Silence is all zero bytes whatever the sample format; skip the header and count the rest.
loud=$(tail -c +1025 "$E2E_DIR/mixed.wav" | tr -d '\000' | wc -c)
[ "$loud" -gt 10000 ] || fail "the mixed output is silent ($loud non-zero bytes)"
echo "PASS"
