"""The raw-open check on small sources: which calls it lists, which it lets pass, and how the
allow-list is held against the files.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import unittest

from script_loader import load_script

check_raw_opens = load_script("check-raw-opens.py", "check_raw_opens")


def calls(source, path="agent/x/A.cpp"):
    return [call for _, call in check_raw_opens.raw_opens(path, source)]


# (what, source, the calls listed)
CASES = [
    ("the raw system calls", "int f = ::open(p, O_RDONLY);\nint g = openat(d, n, 0);\n"
     "DIR* d = opendir(p);\nint c = creat(p, 0600);\n", ["open", "openat", "opendir", "creat"]),
    ("the C library's streams, plain or from std", "FILE* f = fopen(p, \"r\");\n"
     "FILE* g = std::fopen(p, \"w\");\n", ["fopen", "fopen"]),
    ("SQLite's own opens", "sqlite3_open(p, &db);\nsqlite3_open_v2(p, &db, 1, 0);\n",
     ["sqlite3_open", "sqlite3_open_v2"]),
    ("the C++ file streams", "std::ifstream in(p);\nstd::ofstream out(p);\nstd::fstream both;\n",
     ["ifstream", "ofstream", "fstream"]),
    ("member functions and other namespaces' functions are no raw opens",
     "stream.open(p);\nbuffer->open(p);\nUnixPlatform::open(p);\npath.OpenExisting(p);\n"
     "void* h = dlopen(p, 0);\nFILE* f = popen(p, \"r\");\n", []),
    ("comments, strings and preprocessor lines are not code",
     "// ::open(p)\n/* fopen(p)\n   opendir(p) */\nconst char* t = \"open(\";\n"
     "#include <fstream>\n", []),
]


class RawOpens(unittest.TestCase):
    def test_cases(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                self.assertEqual(calls(source), expected)

    def test_an_allowed_call_passes_and_one_more_fails(self):
        allowed = {("agent/x/A.cpp", "open"): ["the agent's own file"]}
        one = {"agent/x/A.cpp": "int f = ::open(p, 0);\n"}
        two = {"agent/x/A.cpp": "int f = ::open(p, 0);\nint g = ::open(q, 0);\n"}
        self.assertEqual(check_raw_opens.check_files(one, allowed), [])
        faults = check_raw_opens.check_files(two, allowed)
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("agent/x/A.cpp:2: open: "), faults[0])

    def test_an_entry_for_a_call_that_is_gone_fails(self):
        allowed = {("agent/x/A.cpp", "opendir"): ["the agent's own folder"]}
        faults = check_raw_opens.check_files({"agent/x/A.cpp": "int x;\n"}, allowed)
        self.assertEqual(len(faults), 1)
        self.assertIn("take the entry out", faults[0])

    def test_tests_benchmarks_fuzz_targets_test_support_and_the_file_layer_are_left_out(self):
        source = "int f = ::open(p, 0);\n"
        files = {path: source for path in (
            "agent/x/tests/ATest.cpp", "bench/ABench.cpp", "fuzz/AFuzz.cpp", "testing/A.h",
            "foundation/io/fileio/UnixA.cpp")}
        self.assertEqual(check_raw_opens.check_files(files, {}), [])


if __name__ == "__main__":
    unittest.main()
