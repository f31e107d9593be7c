"""Shared by the TGA and GIF fixture scripts: pictures drawn from formulas
as PAM files (8 bits a channel with alpha), and running the tools that turn
them into fixtures."""
import subprocess


def pam(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    with open(path, "wb") as out:
        out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        for y in range(h):
            for x in range(w):
                out.write(bytes(pixel(x, y)))


def run(*args, stdin=None):
    """The tool's standard output; a failing tool stops the script."""
    return subprocess.run(args, check=True, input=stdin, stdout=subprocess.PIPE).stdout
