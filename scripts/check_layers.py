#!/usr/bin/env python3
"""Keeps the engine's layers pointing one way.

The layers, lowest first (a file may include, and a library may link, only
its own layer and those below it):

  platform      platform/
  foundation    foundation/
  records       foundation/records/      records several layers share
  loader base   loaders/yldr_base*       the interface, cursor, walks, file reading
  render        graphics/render/         blit and span kernels
  graphics      graphics/                the display and the surfaces
  loaders       loaders/                 the concrete readers and writers, the 3D model
  framework     framework/
  game          game/

The sound library (sound/) stands apart: it may use only the platform layer,
and only the framework and the game may use it. Tests, benchmarks, fuzz
targets and tools sit above everything and are not checked; nothing in the
engine may include or link them.

Checked: every '#include "..."' of the engine's sources, and every library
that an engine CMake file links to an engine library. Also, one library holds
the sources of one layer. Exit status 1 and one line per fault when the order
is broken. --self-test checks that the checker catches both kinds of fault.
"""
import fnmatch
import os
import re
import sys
import tempfile

ORDER = ["platform", "foundation", "records", "loader base", "render", "graphics", "loaders", "framework", "game"]
SOUND = "sound"
TOP = "tests and tools"

# Most specific first: the first matching pattern names a path's layer.
PATHS = [
    ("foundation/records/*", "records"),
    ("loaders/yldr_base*", "loader base"),
    ("graphics/render/*", "render"),
    ("platform/*", "platform"),
    ("foundation/*", "foundation"),
    ("graphics/*", "graphics"),
    ("loaders/*", "loaders"),
    ("framework/*", "framework"),
    ("game/*", "game"),
    ("sound/*", SOUND),
    ("tests/*", TOP),
    ("tools/*", TOP),
    ("bench/*", TOP),
    ("fuzz/*", TOP),
]
ENGINE = ["platform", "foundation", "graphics", "loaders", "framework", "sound", "game"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
SOUND_MAY_USE = {"platform", SOUND}
MAY_USE_SOUND = {"framework", "game", SOUND}


def layer_of(path):
    for pattern, layer in PATHS:
        if fnmatch.fnmatchcase(path, pattern):
            return layer
    return None


def allowed(user, used):
    """May a file or library of layer user include or link one of layer used?"""
    if used is None or user == used:
        return True
    if used == TOP:
        return False
    if user == SOUND:
        return used in SOUND_MAY_USE
    if used == SOUND:
        return user in MAY_USE_SOUND
    return ORDER.index(used) <= ORDER.index(user)


def engine_files(root, suffixes):
    for top in ENGINE:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(suffixes) or name in suffixes:
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def check_includes(root):
    faults = []
    for path in engine_files(root, SOURCE_SUFFIXES):
        user = layer_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            target = name
            if layer_of(target) is None:  # relative to the including file
                target = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            used = layer_of(target)
            if not allowed(user, used):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{path}:{line}: includes {name} ({user} may not use {used})")
    return faults


CMAKE_COMMAND = re.compile(r"\b(add_library|target_link_libraries|target_sources)\s*\(([^()]*)\)", re.S)
KEYWORDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "PUBLIC", "PRIVATE", "ALIAS",
            "IMPORTED", "GLOBAL", "EXCLUDE_FROM_ALL", "UNKNOWN"}


def cmake_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(folder, name)


def pattern_of(name):
    """A CMake name with ${...} parts as a glob: vostrel_devices_${kind} -> vostrel_devices_*."""
    return re.sub(r"\$\{[^}]*\}", "*", name)


def check_links(root):
    libraries = {}  # name pattern -> {"layers": set, "home": layer of the CMake file, "alias": name}
    commands = []   # (command, name pattern, other words, folder, home, file)
    for cmake in sorted(cmake_files(root)):
        folder = os.path.relpath(os.path.dirname(cmake), root).replace(os.sep, "/")
        home = (layer_of(folder + "/x") if folder != "." else None) or TOP
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for command, args in CMAKE_COMMAND.findall(text):
            words = args.split()
            # ${name} alone is a function's parameter: the programs of cmake/.
            if words and not words[0].startswith("${"):
                commands.append((command, pattern_of(words[0]), words[1:], folder, home, os.path.relpath(cmake, root)))

    def find(name):
        for pattern, lib in libraries.items():
            if fnmatch.fnmatchcase(name, pattern) or fnmatch.fnmatchcase(pattern, name):
                return lib
        return None

    for command, name, rest, folder, home, _ in commands:
        if command == "add_library":
            libraries[name] = {"layers": set(), "home": home, "alias": None}
    for command, name, rest, folder, home, _ in commands:
        lib = find(name)
        if command == "target_link_libraries" or lib is None:
            continue
        if "ALIAS" in rest:
            lib["alias"] = pattern_of(rest[-1])
            continue
        for source in rest:
            if source in KEYWORDS:
                continue
            source = re.sub(r"^\$\{CMAKE_CURRENT_(LIST|SOURCE)_DIR\}/", "", source)
            if "$" in source:  # a list or a generated name: the folder's own layer
                lib["layers"].add(home)
                continue
            path = os.path.normpath(os.path.join(folder, source)).replace(os.sep, "/")
            lib["layers"].add(layer_of(path) or TOP)
    links = [(name, pattern_of(w), cmake) for command, name, rest, _, _, cmake in commands
             if command == "target_link_libraries" for w in rest if w not in KEYWORDS]

    def layer(lib, depth=0):
        if lib["alias"] is not None and depth < 8:
            target = find(lib["alias"])
            return layer(target, depth + 1) if target is not None else lib["home"]
        if len(lib["layers"]) == 1:
            return next(iter(lib["layers"]))
        return lib["home"]

    faults = []
    for name, lib in sorted(libraries.items()):
        if lib["home"] != TOP and len(lib["layers"]) > 1:
            faults.append(f"{name}: holds sources of several layers ({', '.join(sorted(lib['layers']))})")
    for user_name, used_name, cmake in links:
        user, used = find(user_name), find(used_name)
        if user is None or used is None or layer(user) == TOP:
            continue  # outside libraries (zlib, threads) and the programs above the engine
        if not allowed(layer(user), layer(used)):
            faults.append(f"{cmake}: {user_name} links {used_name} "
                          f"({layer(user)} may not use {layer(used)})")
    return faults


def check(root):
    return check_includes(root) + check_links(root)


def self_test():
    """A small tree with one upward include and one upward link must fail twice."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            "graphics/a.cpp": '#include "graphics/a.h"\n#include "framework/b.h"\n',
            "graphics/a.h": '#include "foundation/records/r.h"\n#include "loaders/yldr_base.h"\n',
            "framework/b.h": "",
            "sound/s.cpp": '#include "s.h"\n#include "platform/p.h"\n',
            "sound/s.h": "",
            "graphics/CMakeLists.txt": "add_library(vostrel_graphics STATIC a.cpp)\n"
                                       "target_link_libraries(vostrel_graphics PUBLIC vostrel_framework ZLIB::ZLIB)\n",
            "framework/CMakeLists.txt": "add_library(vostrel_framework STATIC b.cpp)\n"
                                        "target_link_libraries(vostrel_framework PUBLIC vostrel_graphics)\n",
        }
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        faults = check(root)
        expected = ["graphics/a.cpp:2: includes framework/b.h (graphics may not use framework)",
                    "graphics/CMakeLists.txt: vostrel_graphics links vostrel_framework "
                    "(graphics may not use framework)"]
        if faults != expected:
            print("check_layers self-test failed; found:", *faults, sep="\n  ")
            return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("layer order: " + " -> ".join(ORDER) + "; sound apart (uses platform; used by framework, game)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
