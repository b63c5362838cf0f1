#!/usr/bin/env python3
"""The document path check: every path of the source tree that the guides name exists.

The guides are README.md and ARCHITECTURE.md at the root and every README.md in a folder below
it (build trees and hidden folders left out). A guide names a tree path where a word, in
backticks, in a code block (fenced, or indented by four spaces) or as a link target, starts with
a folder or file at the root of the tree: `agent/client/ServiceLoop.h`, `scripts/test.sh`,
`.ci/run`. In a folder's README a word may also start with an entry of that folder and is then
read relative to it (`client/loop` in agent/README.md).

What is not a tree path is left alone: absolute paths (the installed layout /opt/ZELClient/...,
/var/opt/...), paths below build/ (made by a build, never in the tree), URLs and words whose
first part names nothing at the root. A word that holds a placeholder (`fuzz/inputs/<name>/`,
`agent/client/tests/ZELClient*Test`) is checked up to the part before the first placeholder.

Usage: check-doc-paths.py [--source-dir DIR] [GUIDE ...]
GUIDEs are relative to the source folder (default: every guide of the tree). Prints one line per
missing path, "guide:line: path: no such file or folder", and exits with 1 when any is missing.
"""

import argparse
import os
import re
import sys

# Folders at the root that never hold tree paths: made by a build or by version control.
NOT_TREE = {"build", ".git"}
BACKTICKED = re.compile(r"`([^`\n]+)`")
LINK_TARGET = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*(```|~~~)")
PLACEHOLDER = re.compile(r"[<>{}*?\[\]…$]|\.\.\.")
# Punctuation that closes a sentence or a list around a word, not part of the path.
EDGE = "\"'()[],;:.!"


def guides(source_dir):
    """The guides of a tree, relative to its root: README.md and ARCHITECTURE.md at the root,
    then every folder's README.md."""
    found = [name for name in ("README.md", "ARCHITECTURE.md")
             if os.path.isfile(os.path.join(source_dir, name))]
    for folder, subfolders, files in os.walk(source_dir):
        relative = os.path.relpath(folder, source_dir)
        subfolders[:] = sorted(s for s in subfolders
                               if not s.startswith(".") and not (relative == "." and s in NOT_TREE))
        if relative != "." and "README.md" in files:
            found.append(os.path.join(relative, "README.md"))
    return found


def words_by_line(text):
    """(line number, word) for each word of a guide that could name a path: the words inside
    backticks, the words of code blocks and the targets of links."""
    fenced = False
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.split("\n"), start=1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        indented = line.startswith("    ") or line.startswith("\t")
        in_indented = indented and (in_indented or previous_blank)
        previous_blank = not line.strip()
        if fenced or in_indented:
            for word in line.split():
                yield number, word
            continue
        for span in BACKTICKED.findall(line):
            for word in span.split():
                yield number, word
        for target in LINK_TARGET.findall(line):
            yield number, target.split("#")[0]


def tree_path(word, roots):
    """The path part of `word` to check and the folder it is relative to, or None when the word
    names no tree path. `roots` maps a base folder ("" for the root) to the entries in it."""
    word = word.strip(EDGE)
    if word.startswith("./"):
        word = word[2:]
    if not word or word.startswith("/") or "://" in word or "=" in word:
        return None
    parts = word.split("/")
    for index, part in enumerate(parts):
        if PLACEHOLDER.search(part):
            parts = parts[:index]
            break
    parts = [part for part in parts if part]
    if not parts:
        return None
    for base, entries in roots:
        if parts[0] in entries:
            return base, "/".join(parts)
    return None


def root_entries(folder):
    try:
        return {name for name in os.listdir(folder) if name not in NOT_TREE}
    except OSError:
        return set()


def faults_in(source_dir, guide):
    """The lines for the missing paths one guide names."""
    with open(os.path.join(source_dir, guide), encoding="utf-8") as f:
        text = f.read()
    roots = [("", root_entries(source_dir))]
    folder = os.path.dirname(guide)
    if folder:
        roots.insert(0, (folder, root_entries(os.path.join(source_dir, folder))))
    faults = []
    for number, word in words_by_line(text):
        found = tree_path(word, roots)
        if found is None:
            continue
        base, path = found
        if not os.path.exists(os.path.join(source_dir, base, path)):
            shown = os.path.join(base, path) if base else path
            faults.append(f"{guide}:{number}: {shown}: no such file or folder")
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source-dir",
                        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("guides", nargs="*")
    args = parser.parse_args(argv)
    faults = []
    for guide in args.guides or guides(args.source_dir):
        faults.extend(faults_in(args.source_dir, guide))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
