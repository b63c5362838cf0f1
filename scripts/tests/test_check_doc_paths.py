"""The document path check on a small tree: which paths a guide may name and which it lists.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import subprocess
import sys
import tempfile
import unittest

from script_loader import load_script, script_path

CHECK = script_path("check-doc-paths.py")
check_doc_paths = load_script("check-doc-paths.py", "check_doc_paths")

# The fixture tree: a few folders and files at the root and in one folder with its own guide.
TREE = ["agent/client/ServiceLoop.h", "agent/client/tests/ZELClientProgramTest.cpp",
        "agent/client/loop/AgentLoopClock.cpp", "scripts/test.sh",
        ".ci/run", "fuzz/inputs/json/seed", "debian-packages.txt"]

# (what, the guide's text, the missing paths listed)
CASES = [
    ("a present file, folder and hidden root folder pass",
     "Read `agent/client/ServiceLoop.h`, `agent/client/` and `.ci/run`.\n", []),
    ("a missing file under a root folder is listed",
     "The loop is `agent/client/ServiceLoop.cpp`.\n", ["agent/client/ServiceLoop.cpp"]),
    ("a missing folder is listed with its line",
     "one\n\ntwo `agent/sites/notation` three\n", ["agent/sites/notation"]),
    ("build trees, install paths and URLs are not tree paths",
     "`build/debug/agent/x` `./build/release/tools/query/ovk/ovk` `/opt/ZELClient/bin/ZELClient`"
     " `/var/opt/ZELClient/__ZELData` `http://127.0.0.1:8080/agent/none`\n", []),
    ("words that start with no root entry are left alone",
     "`client/loop` `Testing::LoopbackRelay` `-DZEL_BUILD_TESTS=OFF` `ctest --preset debug`\n",
     []),
    ("every word of a command in backticks is looked at",
     "`bash scripts/test.sh && bash scripts/missing.sh`\n", ["scripts/missing.sh"]),
    ("sentence punctuation around a word is not part of the path",
     "(`scripts/test.sh`), `scripts/test.sh`; \"`scripts/test.sh.`\"\n", []),
    ("a placeholder cuts the check at the part before it",
     "`fuzz/inputs/<name>/` `agent/client/tests/ZELClient*Test` `fuzz/outputs/<name>`\n",
     ["fuzz/outputs"]),
    ("the words of fenced and indented code blocks are checked",
     "Run:\n\n    bash scripts/nothere.sh --check\n\n```\nbash agent/gone.sh\n```\n",
     ["scripts/nothere.sh", "agent/gone.sh"]),
    ("a prose line indented in a list is not a code block",
     "- item\n    continued agent/not/code\n", []),
    ("link targets are paths too, anchors left out",
     "See [the loop](agent/client/ServiceLoop.h#top) and [gone](scripts/gone.py).\n",
     ["scripts/gone.py"]),
    ("an unquoted word in prose is not a path",
     "The folder agent/none holds nothing.\n", []),
]


def make_tree(root, guides):
    for path in TREE:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("x\n")
    for name, text in guides.items():
        full = os.path.join(root, name)
        os.makedirs(os.path.dirname(full) or root, exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def missing(root, guide):
    return [fault.split(": ")[1] for fault in check_doc_paths.faults_in(root, guide)]


class CheckDocPathsTest(unittest.TestCase):
    def test_cases(self):
        for what, text, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, {"README.md": text})
                self.assertEqual(missing(root, "README.md"), expected)

    def test_a_fault_names_the_guide_and_line(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"ARCHITECTURE.md": "a\nb\n`agent/gone.h`\n"})
            self.assertEqual(check_doc_paths.faults_in(root, "ARCHITECTURE.md"),
                             ["ARCHITECTURE.md:3: agent/gone.h: no such file or folder"])

    def test_a_folder_guide_reads_its_own_entries_relative_to_it(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"agent/README.md":
                             "`client/loop` `client/ServiceLoop.h` `client/gone.h`"
                             " `agent/client` `scripts/test.sh` `sites/none`\n"})
            # "sites" is neither an entry of agent/ nor of the root: not a path.
            self.assertEqual(missing(root, "agent/README.md"), ["agent/client/gone.h"])

    def test_the_guides_are_the_root_ones_and_every_folder_readme(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"README.md": "", "ARCHITECTURE.md": "", "agent/README.md": "",
                             "agent/client/README.md": "", "build/debug/README.md": "",
                             ".ci/README.md": "", "agent/NOTES.md": ""})
            self.assertEqual(sorted(check_doc_paths.guides(root)),
                             ["ARCHITECTURE.md", "README.md", "agent/README.md",
                              "agent/client/README.md"])

    def test_the_program_fails_on_a_missing_path_and_passes_on_present_ones(self):
        for text, code in (("`scripts/test.sh`\n", 0), ("`scripts/gone.sh`\n", 1)):
            with self.subTest(text), tempfile.TemporaryDirectory() as root:
                make_tree(root, {"README.md": text, "agent/README.md": "`client/loop`\n"})
                run = subprocess.run([sys.executable, CHECK, "--source-dir", root],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                self.assertEqual("gone.sh" in run.stdout, code == 1, run.stdout)


if __name__ == "__main__":
    unittest.main()
