#!/usr/bin/env python3
"""Writes the seed corpora of the frame finder and the HTTP response parser.

Frames are made from the framing rules by this script's own framer (escapes,
both checksums, the ping frames); responses are HTTP/1.0 texts. Run from the
repository root:
    python3 fuzz/framework/make_net_seeds.py
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "corpus"


def frame(payload):
    body = bytearray()
    covered = 0
    for i, b in enumerate(payload):
        if covered == 0 and b == 0xFF:
            covered = min(len(payload) - i, 255)
            body += bytes([0xFF, 0xFF, covered])
        body.append(b)
        if covered:
            covered -= 1
    weighted = sum((i + 1) * b for i, b in enumerate(body)) & 0xFF
    simple = ~sum(b & 0x7F for b in body) & 0x7F
    total = len(body) + 8
    return bytes([0xFF, 0xFA, total & 0xFF, total >> 8]) + bytes(body) + bytes([weighted, simple, 0xFF, 0xFB])


PING_REQUEST = bytes([0xFF, 0xFA, 0x0A, 0x00, 0xFF, 0xFC, 0xF7, 0x04, 0xFF, 0xFB])
PING_ANSWER = bytes([0xFF, 0xFA, 0x0A, 0x00, 0xFF, 0xFD, 0xF9, 0x03, 0xFF, 0xFB])


def frames_seeds():
    escaped = frame(bytes([0x01, 0xFF, 0x02]))
    assert escaped.hex() == "fffa0e0001ffff02ff020b7dfffb"
    long_run = frame(bytes([0xFF]) * 300 + b"tail")
    broken = bytearray(frame(b"broken checksum"))
    broken[-4] ^= 1
    return {
        "escaped_small_ring": bytes([2, 7]) + escaped + PING_REQUEST + PING_ANSWER,
        "mixed_large_ring": bytes([6, 3]) + b"junk\xff\xfa\x01" + frame(b"hello") + bytes(broken)
        + long_run + frame(bytes(range(256))) + frame(bytes([0xFF, 0xFC])),
        "oversized_claims": bytes([5, 9]) + b"\xff\xfa\xff\xff" + b"\xff\xfa\x07\x00" + frame(b"x" * 40)
        + b"\xff\xfa\x00\x0f" + frame(b"after"),
        "tiny_ring": bytes([1, 1]) + frame(b"ab") + frame(b"abcdefghij"),
    }


def http_seeds():
    return {
        "ok_with_body": b"\x05\x00HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 11\r\n"
        b"Server: seed\r\nDate: Mon, 01 Jan 2024 00:00:00 GMT\r\n\r\nhello world",
        "redirect": b"\x01\x10HTTP/1.1 302 Found\r\nlocation: /next?a=1\r\nContent-Location: /no\r\n"
        b"Content-Encoding: x-gzip\r\n\r\n\x1f\x8b",
        "lone_lf": b"\x3f\x7fHTTP/1.0 404 Not Found\nServer: lf\n\nmissing",
        "long_fields": b"\x02\x80HTTP/1.0 200 OK\r\nDate: " + b"d" * 100 + b"\r\nLocation: " + b"l" * 1500
        + b"\r\nContent-Length: 99999999999999999\r\n\r\n",
    }


def write(target, seeds):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def main():
    write("fuzz_net_frames", frames_seeds())
    write("fuzz_http_response", http_seeds())


if __name__ == "__main__":
    main()
