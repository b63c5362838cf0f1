"""The layer check on a small CMake tree (scripts/tests/layers): configured as it is it passes;
each switch breaks it in one way, and the check names the fault.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIXTURE = os.path.join(HERE, "layers")
CHECK = os.path.join(ROOT, "scripts", "check-layers.py")


SWITCHES = ("FIXTURE_BAD_INCLUDE", "FIXTURE_CYCLE", "FIXTURE_FOLDER_CYCLE")


class LayerCheckTest(unittest.TestCase):
    # One build folder for all cases: the compiler is looked for once, and each case configures
    # it again with its switches.
    @classmethod
    def setUpClass(cls):
        cls.build = tempfile.mkdtemp(prefix="layer-check-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build, ignore_errors=True)

    def check(self, *switches):
        """Configures the fixture with the switches on and runs the check: (exit code, lines)."""
        configure = ["cmake", "-S", FIXTURE, "-B", self.build, "-G", "Ninja",
                     f"-DZEL_CMAKE_DIR={os.path.join(ROOT, 'cmake')}"]
        configure += [f"-D{s}={'ON' if s in switches else 'OFF'}" for s in SWITCHES]
        subprocess.run(configure, check=True, capture_output=True)
        return self.run_check(self.build)

    def run_check(self, build):
        result = subprocess.run([sys.executable, CHECK, "--source-dir", FIXTURE,
                                 "--build-dir", build], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines(), result.stderr

    def test_declared_includes_pass(self):
        # Tool.cpp reaches bytes through text, and the tool's test and benchmark include a test
        # helper of text, which the tool links.
        code, lines, _ = self.check()
        self.assertEqual(code, 0, lines)

    def test_an_undeclared_include_names_file_header_and_missing_dependency(self):
        code, lines, _ = self.check("FIXTURE_BAD_INCLUDE")
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["app/tools/report/Report.cpp:2: includes base/core/text/Text.h, "
                                 "but fixture_report does not depend on fixture_text"])

    def test_a_library_cycle_is_named(self):
        code, lines, _ = self.check("FIXTURE_CYCLE")
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["library dependency cycle: "
                                 "fixture_bytes -> fixture_text -> fixture_bytes"])

    def test_a_cycle_of_layer_folders_is_named_with_the_libraries_that_make_it(self):
        code, lines, _ = self.check("FIXTURE_FOLDER_CYCLE")
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["folder dependency cycle: app/tools -> base/core -> app/tools "
                                 "(fixture_tool -> fixture_text, fixture_hooks -> fixture_tool)"])

    def test_an_unconfigured_build_folder_is_refused(self):
        with tempfile.TemporaryDirectory() as empty:
            code, _, errors = self.run_check(empty)
        self.assertEqual(code, 2)
        self.assertIn("configure it first", errors)


if __name__ == "__main__":
    unittest.main()
