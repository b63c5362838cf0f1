"""The seam check on small sources: which virtual functions it lists and which it lets pass.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import subprocess
import sys
import tempfile
import unittest

from script_loader import load_script, script_path

CHECK = script_path("check-seams.py")
check_seams = load_script("check-seams.py", "check_seams")


def listed(source):
    """The "Class::Function" names the check lists in one header's text."""
    return [fault.split(": ")[1] for fault in check_seams.faults_in("x.h", source)]


# (what, source, the functions listed)
CASES = [
    ("an inline default in a Services class",
     "class AServices {\npublic:\n    virtual ~AServices() = default;\n"
     "    virtual bool Ready() { return false; }\n    virtual void Go() = 0;\n};\n",
     ["AServices::Ready"]),
    ("a body kept in a .cpp file is a default too",
     "class AServices {\npublic:\n    virtual int Count();\n    virtual void Go() const = 0;\n};\n",
     ["AServices::Count"]),
    ("a marker above or at the end of the line lets it pass",
     "class BHooks {\npublic:\n    // optional: a caller may leave the notice out\n"
     "    virtual void Notice() {}\n    virtual void Other() {}  // optional: a listener\n"
     "    virtual void Third() {}\n};\n",
     ["BHooks::Third"]),
    ("a marker ends at a blank line",
     "class CSeam {\n    // optional: not for the next one\n\n    virtual void Notice() {}\n};\n",
     ["CSeam::Notice"]),
    ("an interface-shaped class is a service interface whatever its name",
     "class Door {\npublic:\n    virtual ~Door() {}\n    virtual bool Open() { return true; }\n"
     "    virtual void Close();\n};\n",
     ["Door::Open", "Door::Close"]),
    ("overrides implement, they are not defaults",
     "class Impl final : public AServices {\n    bool Ready() override { return true; }\n"
     "    virtual int Count() override;\n    virtual void Go() final {}\n};\n",
     []),
    ("receivers and visitors keep their empty callbacks",
     "class LineReceiver {\npublic:\n    virtual void Line(int) {}\n};\n"
     "class GuardReceiverBase {\npublic:\n    virtual void Reset() {}\n};\n"
     "struct NodeVisitor {\n    virtual void Visit() {}\n};\n",
     []),
    ("a concrete class: only virtual bodies that do nothing are listed",
     "class Manager {\npublic:\n    virtual bool Active(int) const { return false; }\n"
     "    virtual void Work() { count++; }\n    virtual void Hook() {}\n"
     "    virtual bool Real();\n    int Count() const { return count; }\n"
     "private:\n    int count = 0;\n};\n",
     ["Manager::Active", "Manager::Hook"]),
    ("comments and strings do not fool the reader",
     "class DServices {\npublic:\n    // virtual void Commented() {}\n"
     "    virtual const char* Name() = 0; /* virtual int X() { return 0; } */\n"
     "    virtual std::string Text() { return \"virtual void Y() {}\"; }\n};\n",
     ["DServices::Text"]),
    ("a nested class is checked on its own; declarations are not definitions",
     "class Outer;\nenum class Mode { A };\nclass Holder {\npublic:\n"
     "    class InnerServices {\n    public:\n        virtual void Call() {}\n    };\n"
     "    void Use(InnerServices& s);\nprivate:\n    int x;\n};\n",
     ["InnerServices::Call"]),
    ("templates, attributes and multi-line declarations",
     "template <typename T>\nclass EServices {\npublic:\n    [[nodiscard]] virtual bool Check(\n"
     "        const std::map<int, T>& table,\n        int limit) const { return true; }\n"
     "    virtual std::optional<T> Find(int) = 0;\n};\n",
     ["EServices::Check"]),
]


class SeamCheckTest(unittest.TestCase):
    def test_cases(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                self.assertEqual(listed(source), expected)

    def test_the_line_of_a_fault_is_the_declaration_line(self):
        faults = check_seams.faults_in("a/b.h", "class AServices {\n\n public:\n"
                                                "    virtual bool Ready() { return false; }\n};\n")
        self.assertEqual(faults, ["a/b.h:4: AServices::Ready: a default body in a service "
                                  "interface"])

    def test_the_program_skips_test_folders_and_fails_while_faults_are_left(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "agent", "x", "tests"))
            with open(os.path.join(root, "agent", "x", "tests", "Double.h"), "w") as f:
                f.write("class FakeServices {\n    virtual void A() {}\n};\n")
            run = subprocess.run([sys.executable, CHECK, "--source-dir", root],
                                 capture_output=True, text=True)
            self.assertEqual((run.returncode, run.stdout), (0, ""))
            with open(os.path.join(root, "agent", "x", "Real.h"), "w") as f:
                f.write("class RealServices {\n    virtual void A() {}\n};\n")
            run = subprocess.run([sys.executable, CHECK, "--source-dir", root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stdout, "agent/x/Real.h:2: RealServices::A: a default body in "
                                         "a service interface\n")


if __name__ == "__main__":
    unittest.main()
