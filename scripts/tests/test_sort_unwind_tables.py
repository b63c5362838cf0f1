"""The sorting of a linked program's unwind records and language data into the order of its
code: a program whose code the linker placed against the order of its object files, sorted,
still catches what it throws through functions of both files and through its C++ runtime, each
exception by its type; its records, search table and language data are in the order of the code
and describe the same frames; a sorted file is left alone,
and so is a file the step does not know, with a line that says why; as the linker's launcher it
runs the link, hands on a failed link's status and sorts what a good one wrote.

Needs a C++ compiler and lld (the release build's linker); skipped without them.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from script_loader import load_script

sort_unwind = load_script("sort-unwind-tables.py", "sort_unwind_tables")

FIRST = """\
#include <stdexcept>
#include <string>
int Second(int depth);
// Built as C++14, with a throw() list: its language data lists the exceptions allowed.
__attribute__((noinline)) int First(int depth) throw(std::runtime_error, std::logic_error) {
    std::string held(40, 'a');
    if (depth == 0) throw std::runtime_error("from first");
    return Second(depth - 1) + static_cast<int>(held.size());
}
"""

SECOND = """\
#include <cstdio>
#include <stdexcept>
#include <string>
int First(int depth);
struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;
__attribute__((noinline)) int Second(int depth) {
    Counted counted;
    if (depth == 0) throw std::logic_error("from second");
    return First(depth - 1);
}
int main() {
    int caught = 0;
    for (int depth = 0; depth < 8; ++depth) {
        try {
            First(depth);
        } catch (const std::runtime_error&) {
            caught += 1;
        } catch (const std::logic_error&) {
            caught += 100;
        }
    }
    try {
        std::string().at(3);
    } catch (const std::out_of_range&) {
        caught += 10000;
    }
    std::printf("%d %d\\n", caught, Counted::alive);
    return 0;
}
"""

# Four throws from First (even depths), four from Second, one from the runtime; no Counted left.
EXPECTED = "10404 0\n"


def tools_missing():
    compiler = shutil.which("c++")
    if compiler is None:
        return "no C++ compiler"
    probe = subprocess.run([compiler, "-fuse-ld=lld", "-Wl,--version"], capture_output=True,
                           text=True)
    if probe.returncode != 0 or "LLD" not in probe.stdout:
        return "no lld"
    return None


def frame_records(path):
    """(code addresses of the frame records in section order, search table's code addresses)."""
    with open(path, "rb") as source:
        image = source.read()
    sections = sort_unwind.Sections(image)
    _, frame_address, frame_offset, frame_size = sections.by_name[".eh_frame"]
    _, header_address, header_offset, header_size = sections.by_name[".eh_frame_hdr"]
    _, frames, _ = sort_unwind.parse(image[frame_offset:frame_offset + frame_size],
                                     frame_address)
    table, _ = sort_unwind.search_table(image[header_offset:header_offset + header_size],
                                        header_address, frame_address)
    return [record.start for record in frames], table, frame_address, frames


def symbol_address(path, name):
    symbols = subprocess.run(["nm", path], check=True, capture_output=True, text=True).stdout
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == name:
            return int(fields[0], 16)
    raise AssertionError(f"{name} not in {path}")


@unittest.skipIf(tools_missing(), tools_missing())
class SortedProgram(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        folder = self.folder.name
        for name, text, standard in (("first.cpp", FIRST, "-std=c++14"),
                                     ("second.cpp", SECOND, "-std=c++17")):
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)
            subprocess.run(["c++", standard, "-Wno-deprecated", "-O1", "-fPIE",
                            "-ffunction-sections", "-c", os.path.join(folder, name), "-o",
                            os.path.join(folder, name + ".o")], check=True)
        # The second file's functions first: the code against the order of the objects.
        order = os.path.join(folder, "order.txt")
        with open(order, "w") as out:
            out.write("main\n_Z6Secondi\n_Z5Firsti\n")
        self.link = ["c++", "-fuse-ld=lld", "-pie", f"-Wl,--symbol-ordering-file={order}",
                     os.path.join(folder, "first.cpp.o"), os.path.join(folder, "second.cpp.o"),
                     "-o", os.path.join(folder, "program")]
        self.program = os.path.join(folder, "program")

    def run_program(self):
        return subprocess.run([self.program], check=True, capture_output=True, text=True).stdout

    def test_the_linked_records_follow_the_objects_not_the_code(self):
        subprocess.run(self.link, check=True)
        starts, _, _, _ = frame_records(self.program)
        self.assertNotEqual(starts, sorted(starts))
        self.assertEqual(self.run_program(), EXPECTED)

    def test_sorted_records_follow_the_code_and_still_unwind(self):
        subprocess.run(self.link, check=True)
        before = frame_records(self.program)
        self.assertIsNone(sort_unwind.sort_file(self.program))
        starts, table, frame_address, frames = frame_records(self.program)
        self.assertEqual(starts, sorted(starts))
        self.assertEqual(sorted(starts), sorted(before[0]))
        # The table is in the order of the code and points at the record of each function.
        self.assertEqual([start for start, _ in table], sorted(starts))
        by_address = {frame_address + record.offset: record.start for record in frames}
        self.assertEqual([by_address[record] for _, record in table],
                         [start for start, _ in table])
        self.assertIn(symbol_address(self.program, "_Z6Secondi"), starts)
        self.assertEqual(self.run_program(), EXPECTED)

    def test_the_language_data_follows_the_code_and_still_tells_the_catches_apart(self):
        subprocess.run(self.link, check=True)
        _, _, _, linked = frame_records(self.program)
        linked_data = [record.lsda for record in sorted(linked, key=lambda r: r.start)
                       if record.lsda]
        self.assertGreaterEqual(len(linked_data), 3)
        self.assertNotEqual(linked_data, sorted(linked_data))
        self.assertIsNone(sort_unwind.sort_file(self.program))
        _, _, _, frames = frame_records(self.program)
        data = [record.lsda for record in frames if record.lsda]
        self.assertEqual(data, sorted(data))
        # main tells a runtime_error from a logic_error by its type table.
        self.assertEqual(self.run_program(), EXPECTED)

    def test_a_sorted_program_is_left_as_it_is(self):
        subprocess.run(self.link, check=True)
        sort_unwind.sort_file(self.program)
        with open(self.program, "rb") as source:
            sorted_once = source.read()
        with open(self.program, "rb") as source:
            self.assertIsNone(sort_unwind.sort_image(source.read()))
        self.assertIsNone(sort_unwind.sort_file(self.program))
        with open(self.program, "rb") as source:
            self.assertEqual(source.read(), sorted_once)

    def test_as_launcher_it_links_then_sorts(self):
        self.assertEqual(sort_unwind.main(["--"] + self.link), 0)
        starts, _, _, _ = frame_records(self.program)
        self.assertEqual(starts, sorted(starts))
        self.assertEqual(self.run_program(), EXPECTED)

    def test_as_launcher_it_hands_on_a_failed_link(self):
        failing = self.link[:-2] + [os.path.join(self.folder.name, "missing.o"), "-o",
                                    self.program]
        self.assertNotEqual(sort_unwind.main(["--"] + failing), 0)
        self.assertFalse(os.path.exists(self.program))

    def test_a_relocation_into_the_records_leaves_them(self):
        subprocess.run(self.link, check=True)
        with open(self.program, "rb") as source:
            image = source.read()
        sections = sort_unwind.Sections(image)
        _, frame_address, _, frame_size = sections.by_name[".eh_frame"]
        fake = FakeRelocations(frame_address + 8)
        with self.assertRaises(sort_unwind.Unsupported):
            sort_unwind.check_no_relocations(fake.entry, fake, frame_address,
                                             frame_address + frame_size)
        # The program's own relocations lie elsewhere.
        sort_unwind.check_no_relocations(image, sections, frame_address,
                                         frame_address + frame_size)


class FakeRelocations:
    """Section headers with one relocation section holding one entry at `place`."""

    def __init__(self, place):
        self.entry = struct.pack("<QQq", place, 8, 0)
        self.all = [(".rela.dyn", sort_unwind.SHT_RELA, 0, 0, len(self.entry), 24)]


class Unknown(unittest.TestCase):
    def test_a_file_that_is_no_program_is_left_with_a_line(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "text")
            with open(path, "wb") as out:
                out.write(b"not a program at all\n")
            why = sort_unwind.sort_file(path)
            self.assertIn("left in the linker's order", why)
            with open(path, "rb") as source:
                self.assertEqual(source.read(), b"not a program at all\n")

    def test_a_packed_relocation_bitmap_names_each_word(self):
        # One address, then a bitmap whose bits 1 and 3 name the first and third words after it.
        data = struct.pack("<QQ", 0x1000, 1 << 1 | 1 << 3 | 1)
        places = list(sort_unwind.relocated_places(data, sort_unwind.SHT_RELR, 0, len(data), 8))
        self.assertEqual(places, [0x1000, 0x1008, 0x1018])


if __name__ == "__main__":
    unittest.main()
