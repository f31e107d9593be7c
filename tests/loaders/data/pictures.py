"""Shared by the TGA and GIF fixture scripts: pictures drawn from formulas
as PAM files (8 bits a channel with alpha), and running the tools that turn
them into fixtures."""
import os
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


def seeds(folder, ext, target, names, surface_controls):
    """Fixtures of folder as seeds of a reader's fuzz target; those named in
    surface_controls also seed the surface-load target, behind their control
    byte (it picks type, flags and orientation)."""
    corpus = os.path.join(folder, "..", "..", "..", "..", "fuzz", "corpus")
    for t in (target, "fuzz_surface_load"):
        os.makedirs(os.path.join(corpus, t), exist_ok=True)
    prefix = ext.lstrip(".") + "_"
    for name in names:
        data = open(os.path.join(folder, name + ext), "rb").read()
        open(os.path.join(corpus, target, name), "wb").write(data)
        if name in surface_controls:
            seed = bytes([surface_controls[name]]) + data
            open(os.path.join(corpus, "fuzz_surface_load", prefix + name), "wb").write(seed)
