"""The seam check on small sources: which virtual functions it lists and which it lets pass, and
the start-up's table of services that it holds against the interfaces it finds.

Run: python3 -m unittest discover -s scripts/tests (CTest runs it as layer_check_selftest).
"""

import os
import subprocess
import sys
import tempfile
import unittest

from script_loader import SCRIPTS, load_script, script_path

CHECK = script_path("check-seams.py")
check_seams = load_script("check-seams.py", "check_seams")


def names(faults):
    """The "Class::Function" (or what else a fault names) of each fault line."""
    return [fault.split(": ")[1] for fault in faults]


def listed(source, path="x.h"):
    """The "Class::Function" names the check lists in one file's text."""
    return names(check_seams.faults_in(path, source))


def listed_in(files, table=None):
    return names(check_seams.check_files(files, table))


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
     "    virtual void Notice() {}\n"
     "    virtual void Other() {}  // optional: a listener that wants no notice\n"
     "    virtual void Third() {}\n};\n",
     ["BHooks::Third"]),
    ("a marker ends at a blank line",
     "class CSeam {\n    // optional: a reason that holds for the line above it only\n\n"
     "    virtual void Notice() {}\n};\n",
     ["CSeam::Notice"]),
    ("a marker needs its reason: none, a few words, or words that only say it does nothing",
     "class BHooks {\npublic:\n    // optional:\n    virtual void Bare() {}\n"
     "    virtual void Short() {}  // optional: listener\n"
     "    virtual void Two() {}  // optional: two words\n"
     "    virtual void Filler() {}  // optional: does nothing here, not needed for now\n"
     "    virtual void Default() {}  // optional: the default is intentionally empty\n"
     "    // optional: the caller may\n    // leave it out\n    virtual void Long() {}\n};\n",
     ["BHooks::Bare", "BHooks::Short", "BHooks::Two", "BHooks::Filler", "BHooks::Default"]),
    ("an interface-shaped class is a service interface whatever its name",
     "class Door {\npublic:\n    virtual ~Door() {}\n    virtual bool Open() { return true; }\n"
     "    virtual void Close();\n};\n",
     ["Door::Open", "Door::Close"]),
    ("plain functions that only call its virtual ones keep a class an interface",
     "class Door {\npublic:\n    virtual ~Door() = default;\n"
     "    virtual int Width() const { return 2 * 40; }\n    virtual void Close() = 0;\n"
     "    int Twice() const { return Width() + Width(); }\n"
     "    void CloseTwice() {\n        Close();\n        this->Close();\n    }\n};\n"
     "class Frame {\npublic:\n    virtual int Width() const { return 2 * 40; }\n"
     "    int Scaled() const { return Scale(Width()); }\n};\n",
     ["Door::Width"]),
    ("overrides implement, they are not defaults",
     "class Impl final : public AServices {\n    bool Ready() override { return true; }\n"
     "    virtual int Count() override;\n    virtual void Go() final {}\n};\n",
     []),
    ("receivers, visitors, listeners and filters are let off by no name",
     "class LineReceiver {\npublic:\n    virtual void Line(int) {}\n};\n"
     "class GuardReceiverBase {\npublic:\n    virtual void Reset() {}\n};\n"
     "struct NodeVisitor {\n    virtual void Visit() {}\n};\n"
     "class DoorListener {\npublic:\n    virtual void Opened() {}\n};\n"
     "class PeerRequestFilter {\npublic:\n    virtual ~PeerRequestFilter() = default;\n"
     "    virtual bool Allow(const Request&) { return true; }\n};\n",
     ["LineReceiver::Line", "GuardReceiverBase::Reset", "NodeVisitor::Visit",
      "DoorListener::Opened", "PeerRequestFilter::Allow"]),
    ("a receiver whose empty callback is right says why",
     "class LineReceiver {\npublic:\n"
     "    // optional: a reader that wants no lines drops them as they come\n"
     "    virtual void Line(int) {}\n};\n",
     []),
    ("a constant is also a local static made from nothing, a member nothing sets, or what is "
     "left once the statements that never run are left out",
     "class Manager {\npublic:\n"
     "    virtual const Table& Rows() const { static Table rows; return rows; }\n"
     "    virtual int Limit() const { static const int limit = 7; return limit; }\n"
     "    virtual int Unset() const { return unset_; }\n"
     "    virtual bool Dead() { if (false) Work(); return true; }\n"
     "    virtual void Nothing() { if (0) { Work(); } }\n"
     "    virtual const Path& Home() const { static const Path home(FindHome()); return home; }\n"
     "    virtual int Count() const { return count_; }\n"
     "    virtual const Table& Held() const { return held_; }\n"
     "    virtual bool Live() { if (ready_) Work(); return true; }\n"
     "    void Add() { ++count_; }\n"
     "private:\n    int unset_ = 3;\n    int count_ = 0;\n    bool ready_ = false;\n"
     "    Table held_;\n};\n",
     ["Manager::Rows", "Manager::Limit", "Manager::Unset", "Manager::Dead", "Manager::Nothing"]),
    ("a hook whose default lambda does nothing or answers a constant",
     "struct DoorHooks {\n    std::function<void()> knock = [] {};\n"
     "    std::function<bool(int)> allow{[](int) { return true; }};\n"
     "    std::function<void(int)> log = [](int) { (void)0; };\n"
     "    // optional: a door nobody watches tells nobody it opened\n"
     "    std::function<void()> opened = [] {};\n"
     "    std::function<int()> count = [this] { return Count(); };\n"
     "    std::function<void()> unset;\n};\n",
     ["DoorHooks::knock", "DoorHooks::allow", "DoorHooks::log"]),
    ("a constant handed out through a local, and an answer that its literals decide",
     "class Manager {\npublic:\n"
     "    virtual unsigned None() const { const unsigned none = 0; return none; }\n"
     "    virtual std::string Empty() const { std::string empty; return empty; }\n"
     "    virtual bool Always() const { return 1 == 1; }\n"
     "    virtual bool Either() const { return true || ready_; }\n"
     "    virtual bool Never() const { return ready_ && false; }\n"
     "    virtual bool Not() const { return !0; }\n"
     "    virtual int Counted() const { const int n = Count(); return n; }\n"
     "    virtual bool Both() const { return ready_ || count_ > 0; }\n"
     "    virtual bool Same() const { return count_ == 1; }\n"
     "    int Count() const { return count_; }\n"
     "private:\n    bool ready_ = false;\n    int count_ = 0;\n};\n",
     ["Manager::None", "Manager::Empty", "Manager::Always", "Manager::Either", "Manager::Never",
      "Manager::Not"]),
    ("hooks that a constructor gives a lambda that does nothing or answers a constant",
     "class Door {\npublic:\n"
     "    Door() : knock([] {}), allow{[](int) { return true; }},\n"
     "             count([this] { return Count(); }) {\n"
     "        opened = [] {};\n        this->log = [](int) { (void)0; };\n"
     "        closed = [this] { Work(); };\n"
     "        // optional: a door nobody watches tells nobody it was left\n"
     "        left = [] {};\n    }\n"
     "    explicit Door(int) noexcept : knock([] { return; }) {}\n"
     "    int Count() const;\n    void Work();\n"
     "private:\n    std::function<void()> knock;\n    std::function<bool(int)> allow;\n"
     "    std::function<int()> count;\n    std::function<void()> opened;\n"
     "    std::function<void(int)> log;\n    std::function<void()> closed;\n"
     "    std::function<void()> left;\n};\n",
     ["Door::knock", "Door::allow", "Door::opened", "Door::log", "Door::knock"]),
    ("a concrete class: only virtual bodies that do nothing are listed",
     "class Manager {\npublic:\n    virtual bool Active(int) const { return false; }\n"
     "    virtual void Work() { count++; }\n    virtual void Hook() {}\n"
     "    virtual bool Real();\n    int Count() const { return count; }\n"
     "private:\n    int count = 0;\n};\n",
     ["Manager::Active", "Manager::Hook"]),
    ("every body that answers a constant or does nothing is known as such",
     "class Manager {\npublic:\n"
     "    virtual std::string Name() const { return std::string(); }\n"
     "    virtual double Rate() const { return 0.0; }\n"
     "    virtual long Code() const { return -1L; }\n"
     "    virtual std::vector<int> All() const { return std::vector<int>(); }\n"
     "    virtual std::map<int, int> Map() const { return std::map<int, int>{}; }\n"
     "    virtual std::optional<int> Find(int) const { return std::optional<int>(); }\n"
     "    virtual Table Rows() const { return Table{}; }\n"
     "    virtual void Hook(int x, const Data& d) { (void)x; (void)d; }\n"
     "    virtual int Mode() const { return kNoMode; }\n"
     "    virtual Kind Type() const { return Kind::None; }\n"
     "    virtual Status Result() const { return ResultNotSupported; }\n"
     "    virtual float Scale() const { return 1.5f; }\n"
     "    virtual unsigned Mask() const { return 0x1fu; }\n"
     "    virtual int Size() const { return count; }\n"
     "    virtual Site* First() const { return Site::m_list; }\n"
     "    virtual std::unique_ptr<Writer> Make() { return std::make_unique<Writer>(); }\n"
     "    virtual std::string Now() const { return Format(count); }\n"
     "    virtual std::string Label() const { return \"label\"; }\n"
     "    virtual Clock Time() const { return Clock(); }\n"
     "private:\n    int count = 0;\n};\n",
     ["Manager::Name", "Manager::Rate", "Manager::Code", "Manager::All", "Manager::Map",
      "Manager::Find", "Manager::Rows", "Manager::Hook", "Manager::Mode", "Manager::Type",
      "Manager::Result", "Manager::Scale", "Manager::Mask"]),
    ("comments and strings do not fool the reader",
     "class DServices {\npublic:\n    // virtual void Commented() {}\n"
     "    virtual const char* Name() = 0; /* virtual int X() { return 0; } */\n"
     "    virtual std::string Text() { return \"virtual void Y() {}\"; }\n"
     "    virtual int Big() { return 1'000 + R\"x(virtual void Z() {})x\"[0]; }\n};\n",
     ["DServices::Text", "DServices::Big"]),
    ("a nested class is checked on its own; declarations are not definitions",
     "class Outer;\nenum class Mode { A };\nclass Holder {\npublic:\n"
     "    class InnerServices {\n    public:\n        virtual void Call() {}\n    };\n"
     "    void Use(InnerServices& s);\nprivate:\n    int x;\n};\n",
     ["Holder::InnerServices::Call"]),
    ("templates, attributes and multi-line declarations",
     "template <typename T>\nclass EServices {\npublic:\n    [[nodiscard]] virtual bool Check(\n"
     "        const std::map<int, T>& table,\n        int limit) const { return true; }\n"
     "    virtual std::optional<T> Find(int) = 0;\n};\n",
     ["EServices::Check"]),
    ("a template parameter is no class",
     "template <class E>\nclass TextSink {\npublic:\n"
     "    virtual ~TextSink() = default;\n    virtual void Start(const E&) {}\n};\n"
     "template <class E, class F = int>\nclass PairSink {\npublic:\n"
     "    virtual void Start(const E&, const F&) {}\n};\n",
     ["TextSink::Start", "PairSink::Start"]),
    ("an export macro or an alignment before the name",
     "class ZEL_EXPORT DoorServices {\npublic:\n    virtual void Open() {}\n};\n"
     "class alignas(16) PaneServices {\npublic:\n    virtual void Draw() {}\n};\n"
     "struct [[nodiscard]] alignas(alignof(long)) BoxSeam final {\n"
     "    virtual int Size() { return 1; }\n};\n",
     ["DoorServices::Open", "PaneServices::Draw", "BoxSeam::Size"]),
    ("a macro that declares a virtual function with a body",
     "#define ZEL_NOTICE(name) virtual void name() {}\n"
     "#define ZEL_COUNT \\\n    virtual int Count() { return 3 * 4; }\n"
     "class NoticeServices {\npublic:\n    virtual ~NoticeServices() = default;\n"
     "    ZEL_NOTICE(Started)\n    ZEL_COUNT\n    virtual void Stopped() = 0;\n};\n",
     ["NoticeServices::Started", "NoticeServices::Count"]),
]

DOOR_INTERFACE = ("class DoorServices {\npublic:\n    virtual ~DoorServices() = default;\n"
                  "    virtual void Open() = 0;\n    virtual void Close() = 0;\n"
                  "    virtual bool IsOpen() const = 0;\n    virtual int Count() const = 0;\n};\n")
DOOR_IMPLEMENTATION = (
    "class {name} final : public DoorServices {{\npublic:\n    void Open() override;\n"
    "    void Close() override;\n    bool IsOpen() const override {{ return false; }}\n"
    "    int Count() const override;\nprivate:\n    int state = 0;\n}};\n")
EMPTY_DOOR = (DOOR_IMPLEMENTATION.replace("void Open() override;", "void Open() override {{}}")
              .replace("void Close() override;", "void Close() override {{}}"))
DOOR_DEFINITIONS = ("void {name}::Open() {{}}\n\nvoid {name}::Close() {{\n    state = 1;\n}}\n\n"
                    "int {name}::Count() const {{\n    return 0;\n}}\n")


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

    def test_a_macro_of_another_file_lands_on_the_line_of_its_use(self):
        faults = check_seams.check_files({
            "a/Notice.h": "#define ZEL_NOTICE(name) \\\n    virtual void name() {}\n",
            "a/Door.h": "class DoorHooks {\npublic:\n    virtual ~DoorHooks() = default;\n"
                        "    ZEL_NOTICE(\n        Opened)\n    virtual void Closed() = 0;\n};\n"})
        self.assertEqual(faults, ["a/Door.h:4: DoorHooks::Opened: a default body in a service "
                                  "interface"])

    def test_an_optional_marker_without_a_reason_is_listed_wherever_it_stands(self):
        faults = check_seams.faults_in("a/b.cpp", "int x = 1;  // optional:\n"
                                                  "// optional: because\nint y = 2;\n"
                                                  "// optional: two words\nint z = 3;\n")
        self.assertEqual(faults, ["a/b.cpp:1: marked optional without a reason",
                                  "a/b.cpp:2: marked optional without a reason",
                                  "a/b.cpp:4: marked optional without a reason"])

    def test_an_implementation_that_does_nothing_in_its_cpp_file_is_listed(self):
        files = {"agent/door/DoorServices.h": DOOR_INTERFACE,
                 "agent/door/PlainDoor.h": DOOR_IMPLEMENTATION.format(name="PlainDoor"),
                 "agent/door/PlainDoor.cpp": DOOR_DEFINITIONS.format(name="PlainDoor")}
        self.assertEqual(check_seams.check_files(files), [
            "agent/door/PlainDoor.h:5: PlainDoor::IsOpen: an implementation of a service "
            "interface that answers a constant",
            "agent/door/PlainDoor.cpp:1: PlainDoor::Open: an implementation of a service "
            "interface that does nothing",
            "agent/door/PlainDoor.cpp:7: PlainDoor::Count: an implementation of a service "
            "interface that answers a constant"])
        files["agent/door/PlainDoor.h"] = files["agent/door/PlainDoor.h"].replace(
            "{ return false; }", "{ return state == 1; }")
        files["agent/door/PlainDoor.cpp"] = files["agent/door/PlainDoor.cpp"].replace(
            "return 0;", "return state;")
        # With its reason at the definition, or at the declaration, it passes.
        for path, old, new in [
                ("agent/door/PlainDoor.cpp", "void PlainDoor::Open() {}",
                 "// optional: this door is always open\nvoid PlainDoor::Open() {}"),
                ("agent/door/PlainDoor.h", "void Open() override;",
                 "void Open() override;  // optional: this door is always open")]:
            with self.subTest(path):
                marked = dict(files)
                marked[path] = marked[path].replace(old, new)
                self.assertEqual(check_seams.check_files(marked), [])

    def test_a_null_object_may_give_its_reason_once_above_its_class(self):
        files = {"agent/door/DoorServices.h": DOOR_INTERFACE,
                 "agent/door/NoDoor.h": "// optional: the stand-in until a door is fitted\n" +
                 EMPTY_DOOR.format(name="NoDoor"),
                 "agent/door/BareDoor.h": "// optional:\n" + EMPTY_DOOR.format(name="BareDoor"),
                 "agent/door/Frame.h": "// optional: a frame's own defaults need their reasons\n"
                 "class FrameServices {\npublic:\n    virtual void Fit() {}\n};\n"}
        self.assertEqual(check_seams.check_files(files), [
            "agent/door/BareDoor.h:4: BareDoor::Open: marked optional without a reason",
            "agent/door/BareDoor.h:5: BareDoor::Close: marked optional without a reason",
            "agent/door/BareDoor.h:6: BareDoor::IsOpen: marked optional without a reason",
            "agent/door/Frame.h:4: FrameServices::Fit: a default body in a service interface"])

    def test_a_do_nothing_override_of_a_function_no_service_interface_declares_passes(self):
        files = {"a/Worker.h": "class Worker {\npublic:\n    virtual void Notify() { ++count; }\n"
                               "private:\n    int count = 0;\n};\n"
                               "class Quiet final : public Worker {\n"
                               "    void Notify() override {}\n};\n"}
        self.assertEqual(check_seams.check_files(files), [])

    def test_the_agents_own_implementations_may_not_answer_a_constant(self):
        # An implementation elsewhere that does its work passes beside it.
        files = {"agent/door/DoorServices.h": DOOR_INTERFACE,
                 "agent/client/AgentDoor.cpp": DOOR_IMPLEMENTATION.format(name="AgentDoor") +
                 DOOR_DEFINITIONS.format(name="AgentDoor"),
                 "agent/door/PlainDoor.cpp": (DOOR_IMPLEMENTATION.format(name="PlainDoor") +
                                              DOOR_DEFINITIONS.format(name="PlainDoor"))
                 .replace("{}", "{ state = 2; }").replace("{ return false; }",
                                                          "{ return state == 1; }")
                 .replace("return 0;", "return state;")}
        self.assertEqual(check_seams.check_files(files), [
            "agent/client/AgentDoor.cpp:5: AgentDoor::IsOpen: an implementation of a service "
            "interface that answers a constant",
            "agent/client/AgentDoor.cpp:10: AgentDoor::Open: an implementation of a service "
            "interface that does nothing",
            "agent/client/AgentDoor.cpp:16: AgentDoor::Count: an implementation of a service "
            "interface that answers a constant"])
        files["agent/client/AgentDoor.cpp"] = files["agent/client/AgentDoor.cpp"].replace(
            "{ return false; }", "{ return false; }  // optional: this platform has no doors")
        self.assertEqual(names(check_seams.check_files(files)),
                         ["AgentDoor::Open", "AgentDoor::Count"])

    def test_a_constructor_in_a_cpp_file_that_gives_a_hook_a_lambda_of_nothing_is_listed(self):
        files = {"a/Door.h": "class Door {\npublic:\n    explicit Door(const Name& name);\n"
                             "private:\n    std::function<void()> knock;\n"
                             "    std::function<int()> count;\n    std::function<void()> opened;\n"
                             "    std::function<void()> closed;\n};\n",
                 "a/Door.cpp": "Door::Door(const Name& name)\n"
                               "    : knock([] {}), count([] { return 0; }) {\n"
                               "    // optional: a door nobody watches tells nobody it opened\n"
                               "    opened = [] {};\n    closed = [this] { Work(); };\n}\n"}
        self.assertEqual(check_seams.check_files(files), [
            "a/Door.cpp:2: Door::knock: a hook that its constructor gives a lambda that does "
            "nothing or answers a constant",
            "a/Door.cpp:2: Door::count: a hook that its constructor gives a lambda that does "
            "nothing or answers a constant"])

    def test_an_implementation_of_several_interfaces_is_read_like_any_other(self):
        # The agent's own implementation of two interfaces answers a constant, with a comment
        # that puts the real answer off; a marker that does the same gives no reason either.
        lock = ("class LockServices {\npublic:\n    virtual ~LockServices() = default;\n"
                "    virtual bool Locked() const = 0;\n};\n")
        door = ("class AgentDoor final : public DoorServices, public LockServices {\npublic:\n"
                "    void Open() override { state = 1; }\n"
                "    void Close() override { state = 0; }\n"
                "    bool IsOpen() const override { return state == 1; }\n"
                "    int Count() const override { return state; }\n"
                "    bool Locked() const override;\nprivate:\n    int state = 0;\n};\n")
        answer = ("// The door is locked while the lock manager says so; no such manager runs in "
                  "this agent\n// yet, so the door stays unlocked.\n"
                  "bool AgentDoor::Locked() const {\n    return false;\n}\n")
        files = {"agent/door/DoorServices.h": DOOR_INTERFACE, "agent/door/LockServices.h": lock,
                 "agent/client/AgentDoor.h": door, "agent/client/AgentDoor.cpp": answer}
        self.assertEqual(check_seams.check_files(files), [
            "agent/client/AgentDoor.cpp:3: AgentDoor::Locked: an implementation of a service "
            "interface that answers a constant"])
        # Through a local, the same.
        files["agent/client/AgentDoor.cpp"] = answer.replace(
            "return false;", "const bool unlocked = false;\n    return unlocked;")
        self.assertEqual(names(check_seams.check_files(files)), ["AgentDoor::Locked"])
        files["agent/client/AgentDoor.cpp"] = answer.replace("// The door", "// optional: the door")
        self.assertEqual(check_seams.check_files(files), [
            "agent/client/AgentDoor.cpp:3: AgentDoor::Locked: marked optional without a reason"])
        files["agent/client/AgentDoor.cpp"] = ("// optional: the door of this build has no lock "
                                               "to be shut\n" + answer.split("\n", 2)[2])
        self.assertEqual(check_seams.check_files(files), [])

    def test_a_class_of_defaults_anywhere_may_not_answer_constants_for_its_heirs(self):
        # Outside the agent's own folder too: the defaults, not the heir, answer for the door.
        files = {"agent/door/DoorServices.h": DOOR_INTERFACE,
                 "agent/door/DoorDefaults.h":
                     "class DoorDefaults : public DoorServices {\npublic:\n"
                     "    bool IsOpen() const override { return true; }\n"
                     "    int Count() const override { return 1; }\n};\n",
                 "agent/door/Hinged.h":
                     "class Hinged final : public DoorDefaults {\npublic:\n"
                     "    void Open() override { state = 1; }\n"
                     "    void Close() override { state = 0; }\nprivate:\n    int state = 0;\n};\n"}
        self.assertEqual(check_seams.check_files(files), [
            "agent/door/DoorDefaults.h:3: DoorDefaults::IsOpen: a class of defaults that answers "
            "a constant for the classes derived from it",
            "agent/door/DoorDefaults.h:4: DoorDefaults::Count: a class of defaults that answers "
            "a constant for the classes derived from it"])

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

    def test_the_program_checks_every_product_folder_and_knows_every_other(self):
        with tempfile.TemporaryDirectory() as root:
            for folder in check_seams.PRODUCT_FOLDERS + ("fuzz",):
                os.makedirs(os.path.join(root, folder, "x"))
                with open(os.path.join(root, folder, "x", "Real.h"), "w") as f:
                    f.write("class RealServices {\n    virtual void A() {}\n};\n")
            run = subprocess.run([sys.executable, CHECK, "--source-dir", root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(sorted(run.stdout.splitlines()), sorted(
                f"{folder}/x/Real.h:2: RealServices::A: a default body in a service interface"
                for folder in check_seams.PRODUCT_FOLDERS))
            os.makedirs(os.path.join(root, "extra"))
            with open(os.path.join(root, "extra", "Other.cpp"), "w") as f:
                f.write("int x;\n")
            run = subprocess.run([sys.executable, CHECK, "--source-dir", root],
                                 capture_output=True, text=True)
            self.assertIn("extra: a folder with sources that is neither a product folder",
                          run.stdout)

    def test_every_top_level_folder_of_this_tree_is_known(self):
        self.assertEqual(check_seams.unknown_folders(os.path.dirname(SCRIPTS)), [])


CHECK_SOURCE = ('AgentServiceCheck CheckAgentServices() {\n'
                '    Add(missing, MissingDoorHooks());\n'
                '    const std::pair<const char*, bool> seams[] = {\n'
                '        {"door services", DoorServicesInstalled()},\n'
                '        {"advice receiver", AdviceReceiver::IsInstalled()},\n'
                '    };\n}\n')
SERVICES = {
    "agent/door/DoorServices.h": DOOR_INTERFACE,
    "agent/door/DoorHooks.h": "struct DoorHooks {\n    std::function<void()> knock;\n};\n",
    "agent/door/Lock.h": "class Lock {\npublic:\n    virtual ~Lock() = default;\n"
                         "    virtual bool Turn(int key) = 0;\n};\n",
    "agent/door/AdviceReceiver.h": "class AdviceReceiver {\npublic:\n"
                                   "    virtual void Advise() {}\n};\n",
    "agent/door/LineReceiver.h": "class LineReceiver {\npublic:\n"
                                 "    // optional: a reader that wants no lines drops them as they come\n"
                                 "    virtual void Line() {}\n};\n",
    "ui/pane/PaneServices.h": "class PaneServices {\npublic:\n    virtual void Draw() = 0;\n};\n",
}
TABLE_TEXT = ("# The table.\nDoorServices: door services\nDoorHooks: MissingDoorHooks\n"
              "Lock - a caller passes its own lock\n  to every door it opens\n"
              "AdviceReceiver: advice receiver\n"
              "LineReceiver - a reader is given the receiver of its lines\n")


def table(text=TABLE_TEXT, check=CHECK_SOURCE):
    return check_seams.Table("agent/client/RequiredServices.table", text,
                             "agent/client/RequiredServices.cpp", check,
                             check_seams.AGENT_FOLDERS)


class StartupTableTest(unittest.TestCase):
    def test_a_table_that_holds_every_service_interface_passes(self):
        files = dict(SERVICES)
        files["agent/door/AdviceReceiver.h"] = ("class AdviceReceiver {\npublic:\n"
                                                "    virtual void Advise() = 0;\n};\n")
        self.assertEqual(check_seams.check_files(files, table()), [])

    def test_a_receiver_is_a_service_interface_whether_the_table_names_it_or_not(self):
        self.assertEqual(listed_in(SERVICES, table()), ["AdviceReceiver::Advise"])
        # Without the table's entry it is listed all the same, and missing from the table.
        without = TABLE_TEXT.replace("AdviceReceiver: advice receiver\n", "")
        self.assertEqual(listed_in(SERVICES, table(without)),
                         ["AdviceReceiver::Advise", "AdviceReceiver"])

    def test_a_service_interface_missing_from_the_table_fails_by_name(self):
        for name in ("DoorServices", "DoorHooks", "Lock"):
            with self.subTest(name):
                text = "\n".join(line for line in TABLE_TEXT.split("\n")
                                 if not line.startswith(name))
                text = text.replace("  to every door it opens\n", "") if name == "Lock" else text
                faults = [f for f in check_seams.check_files(SERVICES, table(text))
                          if "AdviceReceiver::" not in f]
                self.assertEqual(len(faults), 1)
                self.assertRegex(faults[0], rf"^agent/door/\w+\.h:\d+: {name}: a service "
                                            r"interface with no entry in the start-up check's "
                                            r"table \(agent/client/RequiredServices.table\)$")

    def test_table_lines_that_do_not_hold(self):
        text = TABLE_TEXT + ("Gone: door services\nWindow - no\nDoorServices: door services\n"
                             "Latch: latch services\nhalf a line\n")
        faults = [f for f in check_seams.check_files(SERVICES, table(text))
                  if "AdviceReceiver::" not in f]
        self.assertEqual(faults, [
            "agent/client/RequiredServices.table:12: neither \"Name: entry\" nor "
            "\"Name - reason\"",
            "agent/client/RequiredServices.table:9: Window: not installed at start-up, without a "
            "reason",
            "agent/client/RequiredServices.table:10: DoorServices: named twice (also on line 2)",
            "agent/client/RequiredServices.table:11: Latch: \"latch services\" is no entry of "
            "the start-up check (agent/client/RequiredServices.cpp)",
            "agent/client/RequiredServices.table:8: Gone: no service interface of that name",
            "agent/client/RequiredServices.table:9: Window: no service interface of that name",
            "agent/client/RequiredServices.table:11: Latch: no service interface of that name"])

    def test_the_program_checks_the_table_beside_the_start_up_check(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in list(SERVICES.items()) + [
                    ("agent/client/RequiredServices.cpp", CHECK_SOURCE),
                    ("agent/client/RequiredServices.table",
                     TABLE_TEXT.replace("DoorServices: door services\n", ""))]:
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, CHECK, "--source-dir", root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stdout.splitlines(), [
                "agent/door/AdviceReceiver.h:3: AdviceReceiver::Advise: a default body in a "
                "service interface",
                "agent/door/DoorServices.h:1: DoorServices: a service interface with no entry in "
                "the start-up check's table (agent/client/RequiredServices.table)"])


if __name__ == "__main__":
    unittest.main()
