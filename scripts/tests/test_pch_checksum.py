"""The precompiled headers' checksum launcher (cmake/pch-checksum.py), around a stand-in compiler
that writes its output and a dependency file: the checksum is the same for two checkouts at
different paths and changes with anything the header is made from; a failed run leaves none.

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
LAUNCHER = os.path.join(ROOT, "cmake", "pch-checksum.py")

# The stand-in compiler: `compiler.py [-DNAME]... -MF DEPFILE -o OUTPUT -c SOURCE`, where SOURCE
# names the headers it "includes", one a line, relative to the working folder. The output holds the absolute paths it read, as a
# real precompiled header does; FAIL as a definition makes it fail.
COMPILER = r'''
import os, sys
args = sys.argv[1:]
value = lambda name: args[args.index(name) + 1]
if "-DFAIL" in args:
    sys.exit(3)
source = value("-c")
headers = [os.path.abspath(line.strip()) for line in open(source) if line.strip()]
with open(value("-o"), "w") as out:
    out.write(" ".join([os.path.abspath(source)] + headers + args))
with open(value("-MF"), "w") as dep:
    dep.write(value("-o") + ": " + " \\\n  ".join([source] + headers) + "\n")
'''


class PchChecksumTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pch-checksum-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.compiler = os.path.join(self.folder, "compiler.py")
        with open(self.compiler, "w") as stream:
            stream.write(COMPILER)

    def checkout(self, name, header="int shared;\n"):
        """A checkout with a build folder inside, as the presets lay them out."""
        root = os.path.join(self.folder, name)
        build = os.path.join(root, "build", "debug")
        os.makedirs(os.path.join(build, "pch"))
        os.makedirs(os.path.join(root, "include"))
        with open(os.path.join(root, "include", "shared.h"), "w") as stream:
            stream.write(header)
        with open(os.path.join(build, "pch", "cmake_pch.hxx.cxx"), "w") as stream:
            # Relative to the build folder: the source holds no path of its checkout.
            stream.write("../../include/shared.h\n")
        return root, build

    def make(self, root, build, *options, output="pch/cmake_pch.hxx.pch"):
        """Runs the launcher in the build folder, as Ninja does: (exit code, checksum or None)."""
        command = [sys.executable, LAUNCHER, root, build, "--", sys.executable, self.compiler,
                   *options, "-MF", output + ".d", "-o", output,
                   "-c", os.path.join(build, "pch", "cmake_pch.hxx.cxx")]
        status = subprocess.run(command, cwd=build).returncode
        checksum = os.path.join(build, output + ".sum")
        if not os.path.exists(checksum):
            return status, None
        with open(checksum) as stream:
            return status, stream.read()

    def test_two_checkouts_at_different_paths_give_one_checksum(self):
        first = self.make(*self.checkout("first"))
        second = self.make(*self.checkout("a-second-checkout-further-away"))
        self.assertEqual(first[0], 0)
        self.assertIsNotNone(first[1])
        self.assertEqual(first, second)
        # The headers themselves differ: each holds its own checkout's paths.
        with open(os.path.join(self.folder, "first/build/debug/pch/cmake_pch.hxx.pch")) as a, \
                open(os.path.join(self.folder,
                                  "a-second-checkout-further-away/build/debug/pch/cmake_pch.hxx.pch")) as b:
            self.assertNotEqual(a.read(), b.read())

    def test_what_the_header_is_made_from_changes_the_checksum(self):
        _, reference = self.make(*self.checkout("reference"))
        cases = [
            ("a header it reads", dict(header="int shared; int more;\n"), ()),
            ("a compiler option", {}, ("-DEXTRA",)),
        ]
        for index, (what, checkout_options, options) in enumerate(cases):
            with self.subTest(what):
                root, build = self.checkout(f"case{index}", **checkout_options)
                status, checksum = self.make(root, build, *options)
                self.assertEqual(status, 0)
                self.assertIsNotNone(checksum)
                self.assertNotEqual(checksum, reference)

    def test_a_failed_run_removes_the_old_checksum_and_writes_none(self):
        root, build = self.checkout("failing")
        self.assertIsNotNone(self.make(root, build)[1])
        self.assertEqual(self.make(root, build, "-DFAIL"), (3, None))

    def test_an_object_gets_no_checksum(self):
        root, build = self.checkout("object")
        self.assertEqual(self.make(root, build, output="pch/cmake_pch.hxx.cxx.o"), (0, None))


if __name__ == "__main__":
    unittest.main()
