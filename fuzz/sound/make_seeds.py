#!/usr/bin/env python3
"""Writes the seed corpora of the sound fuzz targets: small modules and WAV
images built from the file formats, with the effects and chunk layouts the
loaders and the player handle."""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent / "corpus"


def module(voices, sig, cells, orders=(0,), samples=None, restart=127):
    samples = samples or {1: (bytes([20, 236] * 32), 0, 64, 0, 16)}
    head = bytearray(b"seed".ljust(20, b"\0"))
    for n in range(1, 32):
        data, fine, vol, ls, ll = samples.get(n, (b"", 0, 0, 0, 0))
        head += b"\0" * 22 + struct.pack(">HBBHH", len(data) // 2, fine, vol, ls, ll)
    head += bytes([len(orders), restart]) + bytes(orders).ljust(128, b"\0") + sig
    patterns = max(orders[:128] or (0,)) + 1
    pat = bytearray(patterns * 64 * voices * 4)
    for (p, row, v, smp, period, fx, param) in cells:
        i = ((p * 64 + row) * voices + v) * 4
        pat[i:i + 4] = bytes([(smp & 0xF0) | (period >> 8), period & 0xFF, ((smp & 15) << 4) | fx, param])
    body = b"".join(samples[n][0] for n in sorted(samples))
    return bytes(head + pat + body)


def wav(tag, channels, rate, align, bits, data, extra=b"", chunks=()):
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + (b"\0" if len(fmt) % 2 else b"")
    for cid, cbody in list(chunks) + [(b"data", data)]:
        body += cid + struct.pack("<I", len(cbody)) + cbody + (b"\0" if len(cbody) % 2 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def adpcm_extra(spb):
    pairs = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
    return struct.pack("<HHH", 32, spb, 7) + b"".join(struct.pack("<hh", a, b) for a, b in pairs)


def main():
    mods = {
        "plain": module(4, b"M.K.", [(0, 0, 0, 1, 428, 0, 0)]),
        "effects": module(4, b"M.K.", [
            (0, 0, 0, 1, 428, 0, 0x47), (0, 1, 1, 1, 214, 3, 0x10), (0, 2, 2, 1, 320, 4, 0x8F),
            (0, 3, 3, 1, 254, 9, 0x01), (0, 4, 0, 0, 0, 14, 0x60), (0, 6, 0, 0, 0, 14, 0x62),
            (0, 8, 1, 0, 300, 14, 0xD2), (0, 9, 2, 0, 0, 14, 0xC1), (0, 10, 3, 0, 0, 14, 0xE2),
            (0, 11, 0, 0, 0, 15, 0x7D), (0, 12, 1, 0, 0, 10, 0x0F), (0, 13, 2, 0, 0, 6, 0x30),
            (0, 14, 3, 0, 0, 5, 0x02), (0, 15, 0, 0, 0, 12, 0x7F), (0, 20, 1, 0, 0, 13, 0x32)],
            orders=(0, 1, 0), restart=1),
        "jump": module(6, b"6CHN", [(0, 0, 5, 1, 428, 11, 0x01), (1, 5, 0, 1, 113, 11, 0x00)], orders=(0, 1)),
        "wide": module(16, b"16CH", [(0, r, r % 16, 1, 100 + r, r % 16, r) for r in range(64)]),
    }
    wavs = {
        "pcm16_stereo": wav(1, 2, 22050, 4, 16, struct.pack("<8h", *range(0, 8000, 1000))),
        "pcm8_list": wav(1, 1, 8000, 1, 8, bytes(range(128, 160)), chunks=[(b"LIST", b"odd")]),
        "pcm16_extensible": wav(0xFFFE, 1, 11025, 2, 16, struct.pack("<6h", 0, 900, -900, 32767, -32768, 1),
                                extra=struct.pack("<HHI", 22, 16, 4) + b"\x01\x00\x00\x00\x00\x00\x10\x00"
                                + b"\x80\x00\x00\xaa\x00\x38\x9b\x71"),
        "mulaw": wav(7, 1, 8000, 1, 8, bytes(range(0, 256, 8))),
        "adpcm_mono": wav(2, 1, 8000, 16, 4, (bytes([0]) + struct.pack("<hhh", 16, 0, 0) + bytes(range(9))) * 2,
                          extra=adpcm_extra(20)),
        "adpcm_stereo": wav(2, 2, 8000, 20, 4, (bytes([0, 1]) + struct.pack("<hhhhhh", 16, 20, 5, -5, 0, 0)
                                                  + bytes(range(6))) * 2, extra=adpcm_extra(8)),
    }
    for target, files in (("fuzz_yss_mod", mods), ("fuzz_yss_wav", wavs)):
        folder = ROOT / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)


main()
