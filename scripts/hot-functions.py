#!/usr/bin/env python3
"""Makes cmake/hot-functions.txt, the functions that the linker places first in the programs
(cmake/ZelCodeLayout.cmake): those that ovk runs to answer a short question and the system facts
an inventory asks for, and those that the agent runs from its start through a window at rest
(bench_agent_idle's default run). First come the functions only ovk ran, then those both ran,
then those only the agent ran, then those that only the agent with an action site of 10,000
messages ran (bench_agent_idle's site10000 run), so that each program finds its own in one
stretch of its code (an idle agent keeps every page it touched resident, and a page that mixes
its functions with ovk's alone is a page more) and the agent at rest with a large site finds its
further functions right after those of the agent at rest; each group in the order of the names, so that a list made again differs
only where the profiles do; then the parts of those functions that the compiler moved out of line
as unlikely (".cold"), which run on the error paths that these programs take often (a property
with no value is an exception) and which the profiles count with the function they belong to.

    scripts/hot-functions.py [--build-dir build/release] [--window SECONDS] [--output FILE]

The profiles are valgrind's (callgrind), of the programs of the build folder, a release build
(the names are the functions' symbols, which do not depend on the layout). The agent's run needs
root, as the benchmark does. Regenerate the list after changes that move much of what the
programs run at start-up or at rest; a stale list still serves, less well: names that are gone
are passed over, and functions added since are placed after the listed ones, each keeping the
window of pages the kernel maps around it resident (cmake/ZelCodeLayout.cmake).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A short question, then system facts of the kind an inventory gathers.
QUESTIONS = [
    "1+1",
    "name of operating system",
    "release of operating system",
    "computer name",
    "addresses of ip interfaces of network",
    "number of processors",
    "size of ram",
    "number of processes",
    "uptime of operating system",
    "names of local users",
]

HEADER = """\
# The functions that profiles of ovk answering and of the agent starting and at rest saw run:
# the linker places them first, in this order (cmake/ZelCodeLayout.cmake). Made by
# scripts/hot-functions.py: those only ovk ran, those both ran, those only the agent ran, those
# only the agent with an action site of 10,000 messages ran, each group in the order of the
# names, then their unlikely parts (".cold"). Lines starting with '#' are comments.
"""

CALLGRIND = ["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no"]

PROGRAMS = {"ovk": "tools/query/ovk/ovk", "ZELClient": "agent/client/ZELClient"}


def executed_functions(profile, program):
    """The mangled names of the functions of `program` (a file name) with costs in a callgrind
    profile, each once, in the order the profile lists them."""
    names = {}
    objects = {}
    current_object = None
    current_function = None
    found = []
    seen = set()
    spec = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    with open(profile, errors="replace") as lines:
        for line in lines:
            match = spec.match(line.rstrip("\n"))
            if match:
                kind, ident, name = match.groups()
                table = objects if kind.endswith("ob") else names
                if name is not None:
                    table[ident] = name
                if kind == "ob":
                    current_object = os.path.basename(objects.get(ident, ""))
                elif kind == "fn":
                    current_function = names.get(ident)
                continue
            if not line[:1].isdigit() and line[:1] not in "+-*":
                continue
            if current_object != program or not current_function:
                continue
            # Callgrind marks the levels of a recursion with "'2", "'3" ...
            function = re.sub(r"'\d+$", "", current_function)
            # Code without a symbol is named by its address, valgrind's own frames in words.
            if function.startswith("0x") or " " in function or function in seen:
                continue
            seen.add(function)
            found.append(function)
    return found


# A constructor or destructor is emitted once, as its base-object form (C2, D2), and its complete
# form (C1, D1) is another name for the same code; a profile may name it by either, but the
# unlikely part is named after the base-object form alone.
STRUCTORS = re.compile(r"([CD])1(?=[EI])")


def cold_names(name):
    """The names the unlikely part of function `name` may have."""
    return [f"{form}.cold" for form in dict.fromkeys([name, STRUCTORS.sub(r"\g<1>2", name)])]


def defined_names(build):
    """The symbols that the programs define."""
    defined = set()
    for program in PROGRAMS.values():
        symbols = subprocess.run(["nm", "--defined-only", os.path.join(build, program)],
                                 check=True, capture_output=True, text=True).stdout
        defined.update(line.split()[-1] for line in symbols.splitlines() if line.strip())
    return defined


def cold_parts(functions, defined):
    """The out-of-line unlikely parts of `functions` among the `defined` symbols, each once."""
    listed = set(functions)
    parts = []
    for name in functions:
        for cold in cold_names(name):
            if cold in defined and cold not in listed:
                parts.append(cold)
                listed.add(cold)
    return parts


def layout(ovk, agent, large_site=frozenset()):
    """The order of the functions that ovk and the agent ran: ovk's own, then those both ran, then
    the agent's own, then those only the agent with a large site ran (`large_site`), each group
    in the order of the names. Each program then finds what it runs in one stretch of its code:
    ovk in the first two groups, the agent in the next two, and with a large site in the next
    three."""
    return (sorted(ovk - agent) + sorted(ovk & agent) + sorted(agent - ovk) +
            sorted(large_site - agent - ovk))


def profile_ovk(build, folder):
    program = os.path.join(build, PROGRAMS["ovk"])
    questions = os.path.join(folder, "questions.txt")
    with open(questions, "w") as out:
        out.writelines(f"Q: {question}\n" for question in QUESTIONS)
    profile = os.path.join(folder, "ovk")
    subprocess.run(CALLGRIND + [f"--callgrind-out-file={profile}", program, questions],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [("ovk", "ovk", [profile])]


def profile_agent(build, folder, window, run="defaults"):
    """The profiles of the agent in bench_agent_idle's run `run`."""
    bench = os.path.join(build, "bench/bench_agent_idle")
    prefix = f"agent-{run}."
    pattern = os.path.join(folder, prefix + "%p")
    environment = dict(os.environ,
                       ZEL_BENCH_AGENT_WRAPPER=" ".join(
                           CALLGRIND + [f"--callgrind-out-file={pattern}"]))
    result = subprocess.run(
        [bench, f"--window={window}", f"--benchmark_filter=BM_AgentIdle/{run}/"],
        env=environment, capture_output=True, text=True)
    if result.returncode != 0 or "ERROR OCCURRED" in result.stdout:
        sys.exit("the agent's run failed:\n" + result.stdout + result.stderr)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.startswith(prefix))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build/release"))
    parser.add_argument("--window", type=int, default=30)
    parser.add_argument("--output", default=os.path.join(ROOT, "cmake/hot-functions.txt"))
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zel-hot-functions-") as folder:
        runs = profile_ovk(arguments.build_dir, folder)
        runs += [("agent", "ZELClient", profile_agent(arguments.build_dir, folder,
                                                      arguments.window)),
                 ("large site", "ZELClient", profile_agent(arguments.build_dir, folder,
                                                           arguments.window, "site10000"))]
        ran = {}
        for name, program, profiles in runs:
            for profile in profiles:
                ran.setdefault(name, set()).update(executed_functions(profile, program))
        order = layout(ran["ovk"], ran["agent"], ran["large site"])
        order += cold_parts(order, defined_names(arguments.build_dir))
    descriptor, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(arguments.output)),
                                             prefix=".hot-functions-")
    with os.fdopen(descriptor, "w") as out:
        out.write(HEADER)
        out.writelines(function + "\n" for function in order)
        out.flush()
        os.fsync(out.fileno())
    os.chmod(temporary, 0o644)
    os.replace(temporary, arguments.output)
    print(f"{len(order)} functions written to {arguments.output}")


if __name__ == "__main__":
    main()
