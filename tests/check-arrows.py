#!/usr/bin/env python3
"""Holds the tree to the doors written in docs/design.md.

    check-arrows.py ROOT            every arrow in the tree is one the table allows
    check-arrows.py --planted ROOT  the same, with arrows planted into shipped code, which
                                    must each be refused (the check's own test)

An arrow goes from the top-level folder a file lies in to the top-level folder of what it
uses:
  - C and C++ sources: every #include "folder/..." ("zeruviva.h" is made from launcher/);
  - CMake files: every path under the source tree (${PROJECT_SOURCE_DIR}/folder/...,
    ${CMAKE_CURRENT_SOURCE_DIR}/../folder/..., add_subdirectory), and every target that
    another folder's CMake file defines (linked, depended on, or named in a generator
    expression).
The top-level CMakeLists.txt wires the rooms together: it builds the library from the
library's folders and cmake/, and it may add any folder with add_subdirectory.

The layout table must name every top-level folder of the tree, and the arrows table every
folder that has sources.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc", ".h.in", ".rc.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_VARIABLE = re.compile(r"\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|zeruviva_SOURCE_DIR)\}/([\w.+-]+)/")
RELATIVE_VARIABLE = re.compile(r"\$\{CMAKE_CURRENT_(?:SOURCE|LIST)_DIR\}/((?:\.\./)+)([\w.+-]+)")
BARE_RELATIVE = re.compile(r"(?<![\w}/.])((?:\.\./)+)([\w.+-]+)")
SUBDIRECTORY = re.compile(r"add_subdirectory\(\s*([\w./-]+)")
DEFINED_TARGET = re.compile(r"\badd_(?:library|executable|custom_target)\(\s*([\w-]+)")
TARGET_USE = re.compile(r"\$<TARGET_[A-Z_]+:([\w-]+)>")
TARGET_LIST = re.compile(r"\b(?:target_link_libraries|add_dependencies)\(\s*([^)]*)\)", re.S)
SKIPPED_FOLDERS = {"build", ".git"}
ROOT = "(root)"
# The library's folders: what the top-level CMakeLists.txt builds directly.
LIBRARY = ("launcher", "path", "text", "host")


def design_tables(design_text):
    """The arrows table (folder -> folders it may use) and the layout table's folders."""
    block = design_text.split("<!-- arrows:", 1)[1].split("<!-- end of arrows -->", 1)[0]
    arrows = {}
    for line in block.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        arrows[cells[0].strip("`")] = {name.strip().strip("`") for name in cells[1].split(",")}
    layout = set(re.findall(r"^\| `([\w-]+)/` \|", design_text, re.M))
    return arrows, layout


def tree_files(root):
    """Every file of the tree, as a path relative to root with forward slashes."""
    for folder, subfolders, names in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == ".":
            subfolders[:] = [s for s in subfolders if s not in SKIPPED_FOLDERS and not s.startswith(".")]
        for name in names:
            yield os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/")


def top_folder(relative_path):
    return relative_path.split("/", 1)[0] if "/" in relative_path else ROOT


def resolve(file_path, ups, name):
    """The top-level folder that ../../name, seen from file_path's folder, lies in."""
    parts = file_path.split("/")[:-1]
    climb = ups.count("../")
    if climb > len(parts):
        return None
    remaining = parts[: len(parts) - climb]
    return remaining[0] if remaining else name


def source_arrows(path, text):
    for included in INCLUDE.findall(text):
        if included == "zeruviva.h":
            yield "launcher", '#include "zeruviva.h"'
        elif "/" in included:
            yield included.split("/", 1)[0], '#include "%s"' % included


def cmake_arrows(path, text, target_folders):
    text = re.sub(r"#[^\n]*", "", text)
    for folder in SOURCE_VARIABLE.findall(text):
        yield folder, "${PROJECT_SOURCE_DIR}/%s/" % folder
    for pattern in (RELATIVE_VARIABLE, BARE_RELATIVE):
        for ups, name in pattern.findall(text):
            folder = resolve(path, ups, name)
            if folder:
                yield folder, "%s%s" % (ups, name)
    here = path.rsplit("/", 1)[0] if "/" in path else ""
    if not here:
        # The top-level file names the tree's folders bare.
        for folder in re.findall(r"(?<![\w/{}.$-])([\w-]+)/[\w.-]", SUBDIRECTORY.sub("", text)):
            yield folder, "%s/" % folder
    for subdirectory in SUBDIRECTORY.findall(text):
        if "${" not in subdirectory:
            yield top_folder((here + "/" if here else "") + subdirectory + "/x"), "add_subdirectory(%s)" % subdirectory
    used = set(TARGET_USE.findall(text))
    for arguments in TARGET_LIST.findall(text):
        used.update(re.findall(r"[\w-]+", arguments))
    for target in used:
        if target in target_folders:
            yield target_folders[target], "target %s" % target


def check(root, planted=None):
    """The refused arrows, as lines; planted maps extra relative paths to their texts."""
    design_text = open(os.path.join(root, "docs", "design.md"), encoding="utf-8").read()
    arrows, layout = design_tables(design_text)
    files = {}
    for relative in tree_files(root):
        if relative.endswith(SOURCE_SUFFIXES) or relative.endswith(".cmake") or relative.endswith("CMakeLists.txt"):
            with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
                files[relative] = f.read()
    for relative, text in (planted or {}).items():
        files[relative] = files.get(relative, "") + text

    refused = []
    folders = {top_folder(relative) for relative in tree_files(root)} - {ROOT}
    for folder in sorted(folders - layout):
        refused.append("docs/design.md: the layout table has no row for %s/" % folder)
    for folder in sorted(layout - folders):
        refused.append("docs/design.md: the layout table names %s/, which the tree has not" % folder)

    cmake_files = {p: t for p, t in files.items() if p.endswith(".cmake") or p.endswith("CMakeLists.txt")}
    target_folders = {}
    for relative, text in cmake_files.items():
        for target in DEFINED_TARGET.findall(text):
            if "${" not in target:
                target_folders[target] = "launcher" if top_folder(relative) == ROOT else top_folder(relative)

    seen = set()
    root_may_use = set(LIBRARY) | {"cmake"}
    for relative in sorted(files):
        text = files[relative]
        source = top_folder(relative)
        if relative in cmake_files:
            found = cmake_arrows(relative, text, target_folders)
        else:
            found = source_arrows(relative, text)
        for target, how in found:
            if target == source or target not in folders:
                continue
            seen.add((source, target))
            if source == ROOT:
                if target in root_may_use or how.startswith("add_subdirectory("):
                    continue
                refused.append("%s: %s: the top-level CMakeLists.txt builds the library, which may not use %s/"
                               % (relative, how, target))
                continue
            if source not in arrows:
                refused.append("%s: %s/ has no row in docs/design.md's arrows table" % (relative, source))
                break
            if target not in arrows[source]:
                refused.append("%s: %s: %s/ may not use %s/ (docs/design.md)" % (relative, how, source, target))
    if os.environ.get("ZERUVIVA_ARROWS_VERBOSE"):
        for source, target in sorted(seen):
            print("arrow %s -> %s" % (source, target))
    return refused


# Arrows from shipped code into what proves it and what gates it, each of which must be refused.
PLANTED = {
    "programs/check/Planted.c": '#include "tests/support/HostSeam.h"\n',
    "programs/check/CMakeLists.txt": "\ntarget_sources(zeruviva_check PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/HostSeam.cpp)\n",
    "programs/launchpdf/CMakeLists.txt": "\ntarget_link_libraries(launchpdf PRIVATE zeruviva_test_support)\n",
    "text/Planted.cpp": '#include "path/FilePath.h"\n',
    "CMakeLists.txt": "\nlist(APPEND ZERUVIVA_SOURCES release/Planted.cpp)\n",
}


def main(argv):
    planting = len(argv) == 3 and argv[1] == "--planted"
    if len(argv) != 2 and not planting:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = argv[-1]
    if not planting:
        refused = check(root)
        for line in refused:
            print("FAILED", line)
        print("%d passed, %d failed" % (0 if refused else 1, 1 if refused else 0))
        return 1 if refused else 0
    before = set(check(root))
    after = [line for line in check(root, PLANTED) if line not in before]
    missed = [path for path in PLANTED if not any(line.startswith(path + ":") for line in after)]
    for line in after:
        print("refused as it must be:", line)
    for path in missed:
        print("FAILED the arrow planted in %s was not refused" % path)
    print("%d passed, %d failed" % (len(PLANTED) - len(missed), len(missed)))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
