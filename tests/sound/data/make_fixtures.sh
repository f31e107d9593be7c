#!/usr/bin/env bash
# Makes the MS-ADPCM fixtures with sox: a tone encoded by sox's MS-ADPCM
# encoder, and sox's own decoding of it as the reference the tests compare
# against. Run from this folder; the outputs are committed.
set -euo pipefail
sox -n -r 8000 -c 1 -b 16 tone_mono.wav synth 0.3 sine 440 vol 0.8
sox -n -r 11025 -c 2 -b 16 tone_stereo.wav synth 0.25 sine 440 sine 1250 vol 0.9
for kind in mono stereo; do
  sox tone_$kind.wav -e ms-adpcm adpcm_$kind.wav
  sox adpcm_$kind.wav -e signed -b 16 adpcm_${kind}_decoded.wav
  rm tone_$kind.wav
done
