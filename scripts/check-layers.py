#!/usr/bin/env python3
"""The layer check: every include follows a declared library dependency, and the declared
library graph has no cycle.

The declared graph comes from CMake: the configure step writes the targets of the project with
their sources, folders and directly linked libraries to <build>/target-graph.json
(cmake/ZelLayers.cmake). The include graph comes from the sources: every `#include "..."` line
of every file that belongs to a target.

A file belongs to the targets that list it as a source; a header belongs to the targets whose
sources lie in its folder (an INTERFACE library owns the folder of its CMakeLists.txt). When
several targets share a folder, a header goes to the one with a source of the same stem, else to
all of them. A file may include headers of its own target and of the targets that target links,
directly or through their dependencies. A test file (in a tests/ folder, a fuzz target, which
the tests replay, or a benchmark, which stands what it measures on the same doubles) may also
include the test helpers (headers in a tests/ folder) of any library its target reaches.

Every file is also scanned on its own for the standard names it uses from the precompiled headers
(scripts/standard_includes.py): their headers must be among its includes, since the precompiled
headers and the unity batches of the builds would hide a missing one.

Cycles are looked for twice: among the libraries, and among the layer folders that hold them (the
first two levels of a library's folder, such as foundation/core or agent/eval), so that two
folders never lean on each other through different libraries.

Usage: check-layers.py [--source-dir DIR] [--build-dir DIR]
The build folder defaults to build/debug; it is configured with the debug preset when it holds no
target graph yet. Exits with 1 and one line per fault when the check fails.
"""

import argparse
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import standard_includes  # noqa: E402

GRAPH_FILE = "target-graph.json"
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
HEADER_SUFFIXES = (".h", ".hpp")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A target name inside a generator expression such as $<LINK_LIBRARY:WHOLE_ARCHIVE,name>.
GENEX_ARGUMENT = re.compile(r"[:,]([A-Za-z0-9_.+\-:]+?)(?=[,>])")


class Fault(Exception):
    pass


def load_graph(build_dir):
    path = os.path.join(build_dir, GRAPH_FILE)
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def linked_targets(entry, targets):
    """The project targets named by a target's link items, generator expressions unwrapped."""
    found = []
    for item in entry["links"]:
        names = GENEX_ARGUMENT.findall(item) if item.startswith("$<") else [item]
        found.extend(name for name in names if name in targets)
    return sorted(set(found))


def direct_dependencies(graph):
    return {name: linked_targets(entry, graph) for name, entry in graph.items()}


def layer_folder(entry):
    """The first two levels of the folder that holds a target's sources (of its CMakeLists.txt
    for a library without sources)."""
    folders = [os.path.dirname(source) for source in entry["sources"]]
    folder = os.path.commonpath(folders) if folders else entry["folder"]
    return "/".join(folder.split("/")[:2])


def is_library(entry):
    return entry["type"].endswith("_LIBRARY")


def folder_dependencies(graph, deps):
    """The graph of layer folders through library dependencies, and for each edge of it one
    library dependency that makes it."""
    folders = {}
    witness = {}
    for name, entry in graph.items():
        if not is_library(entry):
            continue
        source = layer_folder(entry)
        folders.setdefault(source, set())
        for dep in deps[name]:
            if not is_library(graph[dep]):
                continue
            target = layer_folder(graph[dep])
            if target == source:
                continue
            folders[source].add(target)
            folders.setdefault(target, set())
            witness.setdefault((source, target), f"{name} -> {dep}")
    return {k: sorted(v) for k, v in folders.items()}, witness


def find_cycles(deps):
    """One cycle (a list of target names, first repeated last) per strongly connected group."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    groups = []
    counter = [0]

    def connect(node):
        # Iterative Tarjan: (node, iterator over its dependencies).
        work = [(node, iter(deps[node]))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(deps[child])))
                    advanced = True
                    break
                if child in on_stack:
                    low[current] = min(low[current], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[current])
            if low[current] == index[current]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == current:
                        break
                if len(group) > 1 or current in deps[current]:
                    groups.append(set(group))

    for node in sorted(deps):
        if node not in index:
            connect(node)
    return [cycle_path(deps, group) for group in groups]


def cycle_path(deps, group):
    start = min(group)
    # Breadth-first from start back to start within the group gives a shortest cycle.
    previous = {}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for child in deps[node]:
                if child not in group:
                    continue
                if child == start:
                    path = [node]
                    while path[-1] != start:
                        path.append(previous[path[-1]])
                    return [start] + list(reversed(path[:-1])) + [start] if node != start else [start, start]
                if child not in previous:
                    previous[child] = node
                    following.append(child)
        frontier = following
    return sorted(group)


def closure(deps):
    reach = {}

    def visit(name):
        if name in reach:
            return reach[name]
        reach[name] = set()
        found = set()
        for child in deps[name]:
            found.add(child)
            found |= visit(child)
        reach[name] = found
        return found

    for name in deps:
        visit(name)
    return reach


def project_files(source_dir, build_dir):
    skip = {os.path.realpath(build_dir)}
    for folder, subfolders, files in os.walk(source_dir):
        subfolders[:] = sorted(
            d for d in subfolders
            if not d.startswith(".") and d != "build"
            and os.path.realpath(os.path.join(folder, d)) not in skip)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), source_dir)


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def file_owners(graph, files):
    """Each file of the tree mapped to the targets it belongs to."""
    owners = {}
    folder_targets = {}
    for name, entry in graph.items():
        for source in entry["sources"]:
            owners.setdefault(source, set()).add(name)
            folder_targets.setdefault(os.path.dirname(source), set()).add(name)
        if entry["type"] == "INTERFACE_LIBRARY" and not entry["sources"]:
            folder_targets.setdefault(entry["folder"], set()).add(name)
    for path in files:
        if path in owners:
            continue
        candidates = folder_targets.get(os.path.dirname(path), set())
        if len(candidates) > 1:
            same_stem = {t for t in candidates
                         if any(stem(s) == stem(path) for s in graph[t]["sources"])}
            if same_stem:
                candidates = same_stem
        if candidates:
            owners[path] = set(candidates)
    return owners


def in_tests_folder(path):
    return "tests" in os.path.dirname(path).split("/")


def is_test_file(path):
    # The fuzz targets are replayed as tests; the benchmarks use the tests' doubles.
    return in_tests_folder(path) or path.split("/")[0] in ("fuzz", "bench")


def test_helper_owners(header, includer, owners):
    """For a test helper included by a test file: the libraries of the folder the helper's tests/
    folder tests (their sources lie beside its tests/ folder)."""
    if not (in_tests_folder(header) and is_test_file(includer)):
        return set()
    parts = os.path.dirname(header).split("/")
    tested_folder = "/".join(parts[:len(parts) - 1 - parts[::-1].index("tests")])
    return {target for path, targets in owners.items()
            if os.path.dirname(path) == tested_folder for target in targets}


def header_users(graph, includes):
    """Each file mapped to the targets whose sources include it, directly or through headers."""
    users = {}
    for name, entry in graph.items():
        seen = set()
        pending = [source for source in entry["sources"] if source in includes]
        while pending:
            path = pending.pop()
            for _, header in includes[path]:
                if header not in seen:
                    seen.add(header)
                    pending.append(header)
        for path in seen:
            users.setdefault(path, set()).add(name)
    return users


def includes_of(source_dir, path):
    with open(os.path.join(source_dir, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE_LINE.match(line)
            if match:
                yield number, match.group(1)


def resolve(source_dir, includer, name, known):
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
    if beside in known:
        return beside
    rooted = os.path.normpath(name)
    return rooted if rooted in known else None


def check(source_dir, build_dir):
    graph = load_graph(build_dir)
    deps = direct_dependencies(graph)
    faults = []
    for cycle in find_cycles(deps):
        faults.append("library dependency cycle: " + " -> ".join(cycle))
    folders, witness = folder_dependencies(graph, deps)
    for cycle in find_cycles(folders):
        links = ", ".join(witness[(a, b)] for a, b in zip(cycle, cycle[1:]))
        faults.append("folder dependency cycle: " + " -> ".join(cycle) + f" ({links})")
    reach = closure(deps)
    files = list(project_files(source_dir, build_dir))
    known = set(files)
    owners = file_owners(graph, files)
    includes = {}
    for path in files:
        includes[path] = [(number, header) for number, name in includes_of(source_dir, path)
                          for header in [resolve(source_dir, path, name, known)] if header]
    users = header_users(graph, includes)
    for path in files:
        includers = owners.get(path)
        if not includers:
            continue
        if len(includers) > 1:
            # A header that several targets of one folder share is checked for the ones that
            # compile it.
            includers = (includers & users.get(path, set())) or includers
        for number, header in includes[path]:
            header_owners = owners.get(header, set())
            tested = test_helper_owners(header, path, owners)
            if not header_owners | tested:
                faults.append(f"{path}:{number}: includes {header}, which belongs to no target")
                continue
            for includer in sorted(includers):
                allowed = reach[includer] | {includer}
                if (header_owners | tested) & allowed:
                    continue
                missing = " or ".join(sorted(header_owners or tested))
                faults.append(f"{path}:{number}: includes {header}, but {includer} does not "
                              f"depend on {missing}")
    faults.extend(standard_includes.check(source_dir, files))
    return faults


def configure(source_dir, build_dir):
    subprocess.run(["cmake", "--preset", "debug"], cwd=source_dir, check=True,
                   stdout=subprocess.DEVNULL)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-dir", default=root)
    parser.add_argument("--build-dir")
    args = parser.parse_args(argv)
    source_dir = os.path.abspath(args.source_dir)
    build_dir = os.path.abspath(args.build_dir or os.path.join(source_dir, "build", "debug"))
    if not os.path.exists(os.path.join(build_dir, GRAPH_FILE)):
        if args.build_dir:
            print(f"check-layers: no {GRAPH_FILE} in {build_dir}; configure it first",
                  file=sys.stderr)
            return 2
        configure(source_dir, build_dir)
    faults = check(source_dir, build_dir)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} layer fault(s)", file=sys.stderr)
        return 1
    print("check-layers: every include follows a declared dependency; no cycle; every standard "
          "name used has its header included")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
