#!/usr/bin/env bash
# Synthesises the app's sounds into assets/snd/ (sox; lame for the mp3).
#   tools/make_sounds.sh [assets-dir]
# The outputs are committed; run this only to change them. -R keeps sox's
# noise the same on every run, so the files come out identical.
set -euo pipefail
ASSETS="${1:-$(cd "$(dirname "$0")/.." && pwd)/assets}"
OUT="$ASSETS/snd"
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
SOX=(sox -R -n -r 44100 -b 16 -c 1)

# click: a short, dry tap (band-passed noise with a little tone), as mp3.
"${SOX[@]}" "$TMP/click.wav" synth 0.035 whitenoise synth 0.035 sine mix 2600 \
  sinc 1200-6000 fade l 0 0.035 0.033 norm -4
lame --quiet --noreplaygain -m m -b 96 "$TMP/click.wav" "$OUT/click.mp3"

# click1: a light high tick.
"${SOX[@]}" "$OUT/click1.wav" synth 0.03 sine 1900 synth 0.03 sine mix 3800 \
  fade l 0.001 0.03 0.028 norm -5

# click2: a lower, rounder tick.
"${SOX[@]}" "$OUT/click2.wav" synth 0.045 sine 1100 synth 0.045 sine mix 2200 \
  fade l 0.001 0.045 0.042 norm -5

# startrecord: a rising two-note chime (A5 then E6) for "recording starts now".
"${SOX[@]}" "$TMP/note1.wav" synth 0.13 sine 880 synth 0.13 sine mix 1760 fade l 0.004 0.13 0.09 gain -3
"${SOX[@]}" "$TMP/note2.wav" synth 0.34 sine 1318.5 synth 0.34 sine mix 2637 fade l 0.004 0.34 0.3 gain -3
sox -R "$TMP/note1.wav" "$TMP/note2.wav" "$OUT/startrecord.wav" norm -3

lame --quiet --decode "$OUT/click.mp3" "$TMP/click-decoded.wav"
for f in "$OUT/click1.wav" "$OUT/click2.wav" "$OUT/startrecord.wav" "$TMP/click-decoded.wav"; do
  printf '%-18s %s s\n' "$(basename "$f")" "$(soxi -D "$f")"
done
