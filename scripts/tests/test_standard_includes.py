"""The standard-header scan on small trees of its own: a file that uses a standard name passes
when it, or a project header it includes, includes the name's header, and is named otherwise;
names in comments and literals do not count; a precompiled header the table does not know is
reported.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import standard_includes  # noqa: E402


class StandardIncludesTest(unittest.TestCase):
    def scan(self, files, pch=None):
        """Writes `files` (path -> text) into a fresh tree and scans them all."""
        with tempfile.TemporaryDirectory() as root:
            if pch is not None:
                files = dict(files)
                files["cmake/ZelTargets.cmake"] = "set(zel_pch_standard\n    %s)\n" % pch
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            sources = [p for p in files if p.endswith((".h", ".cpp"))]
            return standard_includes.check(root, sorted(sources))

    def test_names_and_their_headers(self):
        cases = [
            ("a vector with <vector>", "#include <vector>\nstd::vector<int> v;\n", []),
            ("a vector without", "#include <map>\nstd::vector<int> v;\n",
             ["a/A.cpp: uses std::vector but does not include <vector>"]),
            ("two names of one header", "std::pair<int, int> p = std::make_pair(1, 2);\n",
             ["a/A.cpp: uses std::make_pair, std::pair but does not include <utility>"]),
            ("size_t from <cstring>", "#include <cstring>\nstd::size_t n;\n", []),
            ("size_t from nowhere", "#include <string>\nstd::size_t n;\n",
             ["a/A.cpp: uses std::size_t but does not include <cstddef>"]),
            ("move from <algorithm>", "#include <algorithm>\nauto b = std::move(a);\n", []),
            ("a nested name", "auto t = std::chrono::seconds(1);\n",
             ["a/A.cpp: uses std::chrono but does not include <chrono>"]),
            ("a name the table lacks", "std::set<int> s;\n", []),
            ("in comments and literals",
             '// std::vector\n/* std::map */\nconst char* t = "std::string";\n'
             'auto r = R"x(std::optional)x";\nchar c = \'"\';\n', []),
            ("test macros without GoogleTest", "TEST(A, B) { EXPECT_EQ(1, 1); }\n",
             ["a/A.cpp: uses its test macros but does not include <gtest/gtest.h>"]),
            ("test macros through gmock", "#include <gmock/gmock.h>\nTEST(A, B) {}\n", []),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.scan({"a/A.cpp": text}), expected)

    def test_headers_reached_through_project_headers_count(self):
        files = {
            "a/A.cpp": '#include "b/B.h"\nstd::string s; std::vector<int> v;\n',
            "b/B.h": '#pragma once\n#include "b/C.h"\n#include <string>\n',
            "b/C.h": '#pragma once\n#include "B.h"\n#include <vector>\n',
        }
        self.assertEqual(self.scan(files), [])

    def test_a_header_not_reached_does_not_count(self):
        files = {
            "a/A.cpp": '#include "b/Missing.h"\nstd::string s;\n',
            "b/B.h": "#pragma once\n#include <string>\n",
        }
        self.assertEqual(self.scan(files),
                         ["a/A.cpp: uses std::string but does not include <string>"])

    def test_every_precompiled_header_needs_names(self):
        self.assertEqual(self.scan({"a/A.cpp": ""}, pch="<vector> <string> <gtest/gtest.h>"), [])
        self.assertEqual(self.scan({"a/A.cpp": ""}, pch="<vector> <deque>"),
                         ["cmake/ZelTargets.cmake: precompiled <deque> has no names in "
                          "scripts/standard_includes.py"])


if __name__ == "__main__":
    unittest.main()
