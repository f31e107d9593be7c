#!/usr/bin/env bash
# Makes the MS-ADPCM fixtures with sox: sounds encoded by sox's MS-ADPCM
# encoder, and sox's own decoding of each as the reference the tests compare
# against. Run from this folder; the outputs are committed.
#   adpcm_mono, adpcm_stereo  tones in whole blocks
#   adpcm_partial             stereo noise and a loud sweep (predictions of
#                             both signs, every coefficient pair), its data
#                             cut to end inside a block, which sox decodes as
#                             far as it goes
set -euo pipefail
sox -n -r 8000 -c 1 -b 16 tone_mono.wav synth 0.3 sine 440 vol 0.8
sox -n -r 11025 -c 2 -b 16 tone_stereo.wav synth 0.25 sine 440 sine 1250 vol 0.9
sox -R -n -r 22050 -c 2 -b 16 tone_partial.wav synth 0.15 whitenoise vol 0.6 : synth 0.15 sine 200-6000 vol 0.95
for kind in mono stereo partial; do
  sox tone_$kind.wav -e ms-adpcm adpcm_$kind.wav
  rm tone_$kind.wav
done
python3 - adpcm_partial.wav <<'PY'
import struct, sys
path = sys.argv[1]
b = bytearray(open(path, "rb").read())
at = 12
while True:
    cid, size = bytes(b[at:at + 4]), struct.unpack_from("<I", b, at + 4)[0]
    if cid == b"fmt ":
        align = struct.unpack_from("<H", b, at + 8 + 12)[0]
    if cid == b"data":
        break
    at += 8 + size + (size & 1)
cut = size - align + 101  # the last block keeps its header and part of its nibbles
del b[at + 8 + cut:]
struct.pack_into("<I", b, at + 4, cut)
if cut & 1:
    b.append(0)  # the chunk's pad byte
struct.pack_into("<I", b, 4, len(b) - 8)
open(path, "wb").write(b)
PY
for kind in mono stereo partial; do
  sox adpcm_$kind.wav -e signed -b 16 adpcm_${kind}_decoded.wav
done
