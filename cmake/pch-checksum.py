#!/usr/bin/env python3
"""Compiler launcher of the precompiled headers' own targets (ZEL_PCH).

    pch-checksum.py SOURCE_ROOT BUILD_ROOT -- COMMAND...

Runs COMMAND (ccache and the compiler). When COMMAND makes a precompiled header (its -o ends in
.pch or .gch), it then writes OUTPUT.sum beside it: a checksum of everything the header was made
from, with the checkout's and the build tree's paths taken out. ccache hashes that file instead
of the precompiled header itself (pch_external_checksum, set in the top-level CMakeLists.txt),
so that the files compiled with the header hit the cache in a second checkout: the header itself
holds the absolute paths it was made in, and would differ in every checkout.

The checksum covers what ccache's direct mode covers for any other file: the command with the
roots replaced, the compiler and ccache programs (real path, size and modification time), and the path
(roots replaced) and content of every file the compiler read, from its dependency file. The old
OUTPUT.sum is removed before the compiler runs, so that a failed or interrupted run leaves none
that could stand for a header it did not make.
"""

import hashlib
import os
import shutil
import subprocess
import sys


def option_value(command, name):
    for index, argument in enumerate(command[:-1]):
        if argument == name:
            return command[index + 1]
    return None


def dependency_files(depfile):
    """The prerequisites of a Make-style dependency file, in order."""
    with open(depfile, encoding="utf-8") as stream:
        text = stream.read().replace("\\\n", " ")
    _, _, prerequisites = text.partition(": ")
    files = []
    word = ""
    escaped = False
    for char in prerequisites:
        if escaped:
            word += char
            escaped = False
        elif char == "\\":
            escaped = True
        elif char.isspace():
            if word:
                files.append(word)
            word = ""
        else:
            word += char
    if word:
        files.append(word)
    return files


def programs(command):
    """The programs the command runs: after `env` and its assignments, every word up to the
    first option."""
    found = []
    for argument in command:
        if argument == "env" or ("=" in argument and not argument.startswith("-")):
            continue
        if argument.startswith("-"):
            break
        found.append(argument)
    return found


def main(argv):
    if len(argv) < 5 or argv[3] != "--":
        print("usage: pch-checksum.py SOURCE_ROOT BUILD_ROOT -- COMMAND...", file=sys.stderr)
        return 2
    roots = [(argv[2].rstrip("/"), "<build>"), (argv[1].rstrip("/"), "<source>")]
    command = argv[4:]
    output = option_value(command, "-o")
    makes_header = output is not None and output.endswith((".pch", ".gch"))
    if makes_header:
        try:
            os.remove(output + ".sum")
        except FileNotFoundError:
            pass
    status = subprocess.call(command)
    if status != 0 or not makes_header:
        return status

    def plain(text):
        for root, name in roots:
            text = text.replace(root, name)
        return text

    digest = hashlib.sha256(b"pch-checksum 1\0")
    for argument in command:
        digest.update(plain(argument).encode() + b"\0")
    for program in programs(command):
        path = program if os.sep in program else shutil.which(program)
        if path is None:
            print(f"pch-checksum.py: {program} is not on PATH", file=sys.stderr)
            return 1
        real = os.path.realpath(path)
        info = os.stat(real)
        digest.update(f"{real}\0{info.st_size}\0{info.st_mtime_ns}\0".encode())
    depfile = option_value(command, "-MF")
    if depfile is None:
        print("pch-checksum.py: the command writes no dependency file (-MF)", file=sys.stderr)
        return 1
    for path in dependency_files(depfile):
        absolute = os.path.abspath(path)
        with open(absolute, "rb") as stream:
            content = hashlib.sha256(stream.read()).hexdigest()
        digest.update(f"{plain(absolute)}\0{content}\0".encode())
    partial = output + ".sum.partial"
    with open(partial, "w", encoding="ascii") as stream:
        stream.write(digest.hexdigest() + "\n")
    os.replace(partial, output + ".sum")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
