#!/usr/bin/env python3
"""Counts the triangles of the model test files with assimp, once, and
writes the model readers' fuzz seeds.

The files come from the tests' own generator (tests/loaders/model_writer.cpp),
written out by the program write_model_files that every build with the tests
makes. assimp (Debian's assimp-utils) reads each 3DS and MS3D file; its
face count is kept in assimp_triangles.txt beside the CRC-32 of the bytes it
read, so that the test knows the count belongs to the file it generates.
Each file, after a control byte (scale shift 0, no create flags), and the
same cut in half, seed the fuzz target of its format. CI uses the committed
files and needs no assimp. From the repository root:

    tests/loaders/data/models/make_fixtures.py build/asan/tests/loaders/write_model_files
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "..", "fuzz", "corpus")
TARGETS = {".3ds": "fuzz_3ds_reader", ".ms3d": "fuzz_ms3d_reader", ".y3d": "fuzz_y3d_reader"}


def seed(name, data):
    folder = os.path.join(CORPUS, TARGETS[os.path.splitext(name)[1]])
    os.makedirs(folder, exist_ok=True)
    stem = os.path.splitext(name)[0]
    for suffix, part in (("", data), ("_cut", data[:len(data) // 2])):
        with open(os.path.join(folder, stem + suffix), "wb") as out:
            out.write(b"\x08" + part)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([program, folder], check=True)
        lines = ["# file, CRC-32 of its bytes, triangles assimp reads in it (make_fixtures.py)"]
        for name in sorted(os.listdir(folder)):
            if not name.endswith(tuple(TARGETS)):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as model:
                seed(name, model.read())
            if name.endswith(".y3d"):
                continue
            info = subprocess.run(["assimp", "info", path], check=True, capture_output=True, text=True).stdout
            faces = int(re.search(r"^Faces:\s+(\d+)", info, re.M).group(1))
            with open(path + ".crc") as crc:
                lines.append("%s %s %d" % (name, crc.read().strip(), faces))
    with open(os.path.join(HERE, "assimp_triangles.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
