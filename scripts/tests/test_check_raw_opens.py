"""The raw-open check on small sources: which calls it lists, which it lets pass, and how the
allow-list is held against the files.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import unittest

from script_loader import load_script

check_raw_opens = load_script("check-raw-opens.py", "check_raw_opens")


def calls(source, path="agent/x/A.cpp"):
    return [call for _, call, _ in check_raw_opens.raw_opens(path, source)]


# (what, source, the calls listed)
CASES = [
    ("the raw system calls", "int f = ::open(p, O_RDONLY);\nint g = openat(d, n, 0);\n"
     "DIR* d = opendir(p);\nint c = creat(p, 0600);\n", ["open", "openat", "opendir", "creat"]),
    ("the C library's streams, plain or from std", "FILE* f = fopen(p, \"r\");\n"
     "FILE* g = std::fopen(p, \"w\");\nFILE* h = popen(c, \"r\");\n", ["fopen", "fopen", "popen"]),
    ("the temporary files", "int t = ::mkstemp(name);\nint u = mkostemp(name, O_CLOEXEC);\n",
     ["mkstemp", "mkostemp"]),
    ("the file layer's retrying opens by path",
     "int f = RETRY_open(p, O_RDONLY);\nint g = RETRY_open3(p, O_RDWR | O_CREAT, 0600);\n",
     ["RETRY_open", "RETRY_open3"]),
    ("SQLite's own opens", "sqlite3_open(p, &db);\nsqlite3_open_v2(p, &db, 1, 0);\n",
     ["sqlite3_open", "sqlite3_open_v2"]),
    ("the C++ file streams", "std::ifstream in(p);\nstd::ofstream out(p);\nstd::fstream both;\n",
     ["ifstream", "ofstream", "fstream"]),
    ("the libraries' opens, also through a table of bound functions or a symbol's name",
     "BIO* b = Crypto().BIO_new_file(p, \"r\");\nSSL_CTX_use_certificate_file(c, p, 1);\n"
     "SSL_CTX_load_verify_locations(c, p, 0);\nDoc d = call(getSym(xmlReadFileSym))(p);\n",
     ["BIO_new_file", "SSL_CTX_use_certificate_file", "SSL_CTX_load_verify_locations",
      "xmlReadFile"]),
    ("std::filesystem's opens and removals, by its name or an alias",
     "std::filesystem::remove(p);\nnamespace fs = std::filesystem;\nfs::copy_file(a, b);\n"
     "fs::create_hard_link(a, b);\nfor (fs::directory_iterator e(p, error), end; e != end;)\n"
     "for (auto& e : std::filesystem::recursive_directory_iterator(p)) {}\n",
     ["std::filesystem::remove", "std::filesystem::copy_file",
      "std::filesystem::create_hard_link", "std::filesystem::directory_iterator",
      "std::filesystem::recursive_directory_iterator"]),
    ("an end iterator, status questions and the algorithm remove open nothing",
     "std::filesystem::directory_iterator end;\nauto e = std::filesystem::directory_iterator();\n"
     "std::filesystem::exists(p);\nv.erase(std::remove(v.begin(), v.end(), x), v.end());\n", []),
    ("a call in the body of a macro, on its first line and on a continued one",
     "#define READ(p) ::open(p, O_RDONLY)\n#define LIST(p) \\\n    opendir(p)\n"
     "#define open_flags O_RDONLY\n#define fopen(p) nothing\n", ["open", "opendir"]),
    ("member functions and other namespaces' functions are no raw opens",
     "stream.open(p);\nbuffer->open(p);\nUnixPlatform::open(p);\npath.OpenExisting(p);\n"
     "void* h = dlopen(p, 0);\nlist.remove(p);\n", []),
    ("comments, strings and preprocessor lines are not code",
     "// ::open(p)\n/* fopen(p)\n   opendir(p) */\nconst char* t = \"open(\";\n"
     "#include <fstream>\n#if defined(open)\n", []),
]


class RawOpens(unittest.TestCase):
    def test_cases(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                self.assertEqual(calls(source), expected)

    def test_an_allowed_call_passes_and_one_more_fails(self):
        allowed = {("agent/x/A.cpp", "open"): [("open(p, 0)", "the agent's own file")]}
        one = {"agent/x/A.cpp": "int f = ::open(p, 0);\n"}
        two = {"agent/x/A.cpp": "int f = ::open(p, 0);\nint g = ::open(q, 0);\n"}
        self.assertEqual(check_raw_opens.check_files(one, allowed, {}), [])
        faults = check_raw_opens.check_files(two, allowed, {})
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("agent/x/A.cpp:2: open: "), faults[0])

    def test_a_new_call_above_an_allowed_one_is_named_at_its_own_line(self):
        allowed = {("agent/x/A.cpp", "open"): [("open(own, 0)", "the agent's own file")]}
        files = {"agent/x/A.cpp": "int g = ::open(theirs, 0);\nint f = ::open(own, 0);\n"}
        faults = check_raw_opens.check_files(files, allowed, {})
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("agent/x/A.cpp:1: open: "), faults[0])

    def test_an_entry_for_a_call_that_is_gone_fails(self):
        allowed = {("agent/x/A.cpp", "opendir"): [("opendir(p)", "the agent's own folder")]}
        moved = {"agent/x/A.cpp": "DIR* d = opendir(q);\n"}
        for files in ({"agent/x/A.cpp": "int x;\n"}, moved):
            faults = check_raw_opens.check_files(files, allowed, {})
            self.assertTrue(any("take the entry out" in fault for fault in faults), faults)

    def test_tests_benchmarks_fuzz_targets_test_support_and_the_file_layer_are_left_out(self):
        source = "int f = ::open(p, 0);\n"
        files = {path: source for path in (
            "agent/x/tests/ATest.cpp", "bench/ABench.cpp", "fuzz/AFuzz.cpp", "testing/A.h",
            "foundation/io/fileio/UnixA.cpp")}
        self.assertEqual(check_raw_opens.check_files(files, {}, {}), [])

    def test_the_rest_of_foundation_io_is_checked(self):
        files = {"foundation/io/system/UnixA.cpp": "int f = ::open(p, 0);\n"}
        faults = check_raw_opens.check_files(files, {}, {})
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("foundation/io/system/UnixA.cpp:1: open: "))

    def test_an_unreached_file_is_left_out_until_a_product_file_includes_it(self):
        unreached = {"foundation/x/Old.cpp": "foundation/x/Old.h"}
        files = {"foundation/x/Old.cpp": "#include \"foundation/x/Old.h\"\nint f = ::open(p, 0);\n",
                 "foundation/x/tests/OldTest.cpp": "#include \"foundation/x/Old.h\"\n"}
        self.assertEqual(check_raw_opens.check_files(files, {}, unreached), [])
        files["agent/x/A.cpp"] = "#include \"foundation/x/Old.h\"\n"
        faults = check_raw_opens.check_files(files, {}, unreached)
        self.assertEqual(len(faults), 1)
        self.assertIn("take it out of UNREACHED", faults[0])

    def test_every_entry_has_an_anchor_and_a_reason(self):
        for key, entries in check_raw_opens.ALLOWED.items():
            for entry in entries:
                with self.subTest(key):
                    anchor, reason = entry
                    self.assertTrue(anchor.strip() and reason.strip())


if __name__ == "__main__":
    unittest.main()
