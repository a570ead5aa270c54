#!/usr/bin/env python3
"""Checks the layers of the design: every #include line and every CMake target link must
point down the layer table below. Prints each arrow that goes against it; exit status 1 when
there is one. Usage: check_layers.py [SOURCE_ROOT]"""
import os
import re
import sys

# The layer table, top row first. A folder may use (include from, link to) the folders of
# lower rows; folders of one row know nothing of each other. A renamed folder is a change of
# its name here.
LAYERS = [
    ["tests", "bench", "fuzz"],
    ["tests/support"],
    ["app", "tools/daybrook-report", "tools/daybrook-db"],
    ["options", "pickers"],
    ["lbrsc"],
    ["dialogs", "report"],
    ["resources", "resources/app", "db"],
    ["common"],
    ["platform"],
    ["suite/utility", "suite/engine", "suite/wrapper"],
    ["suite/server_uri"],
]

# Arrows the table does not show by rows: the stand-ins provide the declarations of
# platform/, and the wrapper's update check uses the utility library through them.
DRAWN = {
    ("suite/utility", "platform"),
    ("suite/engine", "platform"),
    ("suite/wrapper", "platform"),
    ("suite/wrapper", "suite/utility"),
}

# The stand-ins' own C++ headers, and who may include them: the program reaches the suite only
# through platform/. The server URI's connect is the two libraries' own.
OWN_HEADERS_OF = {
    "suite/utility": {"tests", "tests/support", "bench", "fuzz", "tools/daybrook-db"},
    "suite/engine": {"tests", "tests/support", "bench", "fuzz", "tools/daybrook-db"},
    "suite/wrapper": {"tests", "tests/support"},
    "suite/server_uri": {"suite/utility", "suite/engine"},
}

# The engine's backends, one folder each: the rest of the engine reaches one only through its
# entry header (the seam's implementation), and neither knows the other. Tests of a backend's
# parts may include them.
BACKEND_ROOMS = {
    "suite/engine/src/lmdb": "suite/engine/src/lmdb/lmdb_backend.h",
    "suite/engine/src/pg": "suite/engine/src/pg/pg_backend.h",
}

# Folders that know nothing of Qt.
WITHOUT_QT = {"report", "db", "common"}

# Where a quoted include is looked for, after the including file's own folder.
INCLUDE_ROOTS = [
    "",
    "platform",
    "suite/utility/include",
    "suite/utility/qt/include",
    "suite/engine/include",
    "suite/server_uri/include",
    "suite/engine/src",
    "tools/daybrook-db",
    "tests",
]

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git", "build", "fixtures"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r"^Q[A-Za-z]|^Qt[A-Z]")
TARGET = re.compile(r"\badd_(?:library|executable)\s*\(\s*([A-Za-z0-9_.+-]+)")
LINKS = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}

RANK = {folder: row for row, folders in enumerate(LAYERS) for folder in folders}


def UnitOf(path):
    """The table's folder that holds path (relative, '/'-separated), the longest that fits."""
    best = None
    for folder in RANK:
        if (path == folder or path.startswith(folder + "/")) and (
            best is None or len(folder) > len(best)
        ):
            best = folder
    return best


def Allowed(user, used):
    return user == used or (user, used) in DRAWN or RANK[used] > RANK[user]


def SourceFiles(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES) or name == "CMakeLists.txt":
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def Resolve(root, including, header, kind):
    """The relative path of an include, or None when it is not a file of the tree. A quoted
    one is looked for in the including file's folder first, as the compiler does."""
    bases = ([os.path.dirname(including)] if kind == '"' else []) + INCLUDE_ROOTS
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, header)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def RoomOf(path):
    return next((room for room in BACKEND_ROOMS if path.startswith(room + "/")), None)


def RoomViolation(path, target):
    """Why an include of target from path goes round the engine's seam, or None."""
    room = RoomOf(target)
    if room is None or RoomOf(path) == room or not path.startswith("suite/engine/"):
        return None
    if RoomOf(path) is not None:
        return f"{RoomOf(path)}/ may not use {room}/ (the backends know nothing of each other)"
    if target != BACKEND_ROOMS[room]:
        return f"{room}/ is reached only through {BACKEND_ROOMS[room]}"
    return None


def IncludeViolations(root, path, text):
    user = UnitOf(path)
    found = []
    for match in INCLUDE.finditer(text):
        kind, header = match.groups()
        line = text.count("\n", 0, match.start()) + 1
        closing = ">" if kind == "<" else '"'
        where = f"{path}:{line}: #include {kind}{header}{closing}"
        if kind == "<" and user in WITHOUT_QT and QT_HEADER.match(header):
            found.append(f"{where}: {user}/ knows nothing of Qt")
            continue
        target = Resolve(root, path, header, kind)
        used = UnitOf(target) if target else None
        if target and RoomViolation(path, target):
            found.append(f"{where}: {RoomViolation(path, target)}")
            continue
        if used is None or used == user:
            continue
        if not Allowed(user, used):
            found.append(f"{where}: {user}/ may not use {used}/ (arrows point down only)")
        elif used in OWN_HEADERS_OF and user not in OWN_HEADERS_OF[used]:
            found.append(f"{where}: {user}/ reaches {used}/ only through platform/ headers")
    return found


def Targets(root, cmake_files):
    """Every target the tree defines, and the folder of the CMakeLists.txt that defines it."""
    targets = {}
    for path in cmake_files:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for name in TARGET.findall(f.read()):
                targets[name] = UnitOf(os.path.dirname(path))
    return targets


def LinkViolations(root, path, text, targets):
    found = []
    for match in LINKS.finditer(text):
        words = match.group(1).split()
        if not words or words[0] not in targets:
            continue
        user = targets[words[0]]
        line = text.count("\n", 0, match.start()) + 1
        for word in words[1:]:
            if word in LINK_KEYWORDS or word not in targets:
                continue
            used = targets[word]
            if user and used and not Allowed(user, used):
                found.append(
                    f"{path}:{line}: {words[0]} links {word}: "
                    f"{user}/ may not use {used}/ (arrows point down only)"
                )
    return found


def UnknownFolder(path):
    """The folder of path that the table does not know, or None: a file at the top of the
    tree, or directly in a folder that only groups the table's folders (suite/, tools/),
    belongs to none."""
    parts = path.split("/")[:-1]
    for depth in range(1, len(parts) + 1):
        folder = "/".join(parts[:depth])
        if not any(f == folder or f.startswith(folder + "/") for f in RANK):
            return folder
    return None


def Violations(root):
    files = list(SourceFiles(root))
    cmake_files = [p for p in files if p.endswith("CMakeLists.txt")]
    targets = Targets(root, cmake_files)
    found = []
    unknown = set()
    for path in files:
        if UnitOf(path) is None:
            folder = UnknownFolder(path)
            if folder is not None and folder not in unknown:
                unknown.add(folder)
                found.append(f"{folder}/: a folder the layers do not know: add it to the layer table")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if path.endswith("CMakeLists.txt"):
            found += LinkViolations(root, path, text, targets)
        else:
            found += IncludeViolations(root, path, text)
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.getcwd()
    found = Violations(root)
    for violation in found:
        print(violation)
    if found:
        print(f"{len(found)} arrow(s) against the layers")
        return 1
    print("layers: every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
