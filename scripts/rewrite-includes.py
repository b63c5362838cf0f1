#!/usr/bin/env python3
"""Rewrites quoted includes after files or folders have moved.

Usage: rewrite-includes.py MAP [--root DIR]

MAP holds one move a line, "old new", each a path relative to the project root: a file
("foundation/text/UStringRef.h foundation/core/textview/UStringRef.h") or a folder
("foundation/json foundation/formats/json"). Blank lines and lines starting with # are skipped.
Every `#include "..."` of the C and C++ files that git tracks below the root is rewritten once:
an include that names a moved file takes the file's new path; otherwise the longest moved folder
that holds it gives its new folder. Includes that name nothing moved are left alone, and files
are rewritten only when something changed.
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(")', re.MULTILINE)
SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")


def read_map(path):
    files, folders = {}, {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 2:
                sys.exit(f"{path}:{number}: expected \"old new\"")
            old, new = (p.rstrip("/") for p in parts)
            (files if os.path.splitext(old)[1] else folders)[old] = new
    return files, folders


def rewrite(name, files, folders):
    if name in files:
        return files[name]
    folder = os.path.dirname(name)
    while folder:
        if folder in folders:
            return folders[folder] + name[len(folder):]
        folder = os.path.dirname(folder)
    return name


def tracked_sources(root):
    listing = subprocess.run(["git", "ls-files", "-z"], cwd=root, check=True,
                             capture_output=True).stdout.decode("utf-8")
    return [p for p in listing.split("\0") if p.endswith(SUFFIXES)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args(argv)
    files, folders = read_map(args.map)
    changed = 0
    for path in tracked_sources(args.root):
        full = os.path.join(args.root, path)
        if not os.path.exists(full):
            continue
        with open(full, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        new_text = INCLUDE.sub(lambda m: m.group(1) + rewrite(m.group(2), files, folders)
                               + m.group(3), text)
        if new_text != text:
            with open(full, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(new_text)
            changed += 1
    print(f"rewrite-includes: {changed} file(s) changed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
