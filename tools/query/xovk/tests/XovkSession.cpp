// The xovk test session: Xvfb, the program in its private namespace, and the X clients that act
// as the user.
#include "tools/query/xovk/tests/XovkSession.h"

#include "testing/Fixtures.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace XovkTesting {
namespace {

const char* const cPrograms[][2] = {
    {XDOTOOL_PROGRAM, "xdotool (package xdotool)"},
    {XCLIP_PROGRAM, "xclip (package xclip)"},
    {XWININFO_PROGRAM, "xwininfo (package x11-utils)"},
    {IMPORT_PROGRAM, "import (package imagemagick)"},
    {IDENTIFY_PROGRAM, "identify (package imagemagick)"},
};

// Variables of the query tools that the program must not inherit from the test's environment.
const char* const cToolVariables[] = {
    "ZELClientActionMastheadPath=", "OVKDumpInspectorsFilePath=", "ZEL_LIBPATH=", "LSAN_OPTIONS="};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Number(long value) {
    return std::to_string(value);
}

} // namespace

std::string XovkSession::Unavailable() {
    std::string why = Testing::XvfbServer::Unavailable();
    if (!why.empty()) return why;
    for (const auto& [path, name] : cPrograms)
        if (*path == '\0' || ::access(path, X_OK) != 0)
            return std::string(name) + " is not installed";
    return "";
}

XovkSession::XovkSession(const std::string& artefacts)
    : artefacts_(artefacts), root_(artefacts + "/folders"), varOpt_(root_ + "/var-opt"),
      etcOpt_(root_ + "/etc-opt"), tmp_(root_ + "/tmp"), work_(root_ + "/work"),
      server_(artefacts) {
    for (const std::string& folder : {varOpt_, etcOpt_, tmp_, work_, varOpt_ + "/ZELClient"})
        std::filesystem::create_directories(folder);
}

XovkSession::~XovkSession() {
    program_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string XovkSession::WriteWorkFile(const std::string& name, const std::string& content) const {
    const std::string path = work_ + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

bool XovkSession::Launch(const Start& start) {
    std::vector<std::string> arguments = {
        Testing::BuildPath(XOVK_TEST_LAUNCHER), varOpt_, etcOpt_,      tmp_,
        start.readOnlyTmp ? "ro" : "rw",        work_,   start.program};
    arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = server_.ClientEnvironment(start.locale);
    std::erase_if(environment, [](const std::string& entry) {
        return std::any_of(std::begin(cToolVariables), std::end(cToolVariables),
                           [&](const char* name) { return entry.starts_with(name); });
    });
    // The toolkit's own leaks at exit are not the program's.
    environment.push_back(std::string("LSAN_OPTIONS=suppressions=") +
                          Testing::SourcePath(XOVK_LEAK_SUPPRESSIONS));
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    program_.emplace(arguments, environment, artefacts_ + "/program.log");

    const auto deadline = std::chrono::steady_clock::now() + cPatience;
    std::vector<std::string> windows;
    while (windows.empty() && std::chrono::steady_clock::now() < deadline && Running()) {
        windows = Lines(Run({XDOTOOL_PROGRAM, "search", "--onlyvisible", "--class", "ovk"}).output);
        if (windows.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (windows.size() != 1) {
        ADD_FAILURE() << "xovk's window did not open; its output:\n" << Output();
        return false;
    }
    return ReadLayout(windows.front());
}

bool XovkSession::ReadLayout(const std::string& window) {
    main_ = Tree(window);
    std::vector<Box> row;
    for (const Box& child : main_.children) {
        if (child.height >= 400)
            text_ = child;
        else
            row.push_back(child);
    }
    std::sort(row.begin(), row.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    widgets_ = row;
    if (widgets_.size() != 4 || main_.children.size() != 5) {
        ADD_FAILURE() << "xovk's window does not hold four widgets above a text area";
        return false;
    }
    return true;
}

WindowTree XovkSession::Tree(const std::string& window) const {
    const std::string output = Run({XWININFO_PROGRAM, "-tree", "-id", window}).output;
    // "     0x200031 (has no name): ()  200x20+81+4  +82+5": indentation, id, size, position
    // in the parent, position on the screen.
    static const std::regex line(
        R"(^( +)(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)");
    struct Entry {
        std::size_t indent;
        Box box;
    };
    std::vector<Entry> entries;
    std::set<std::size_t> indents;
    for (const std::string& text : Lines(output)) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) continue;
        Box box{std::stol(match[5]), std::stol(match[6]), std::stol(match[3]), std::stol(match[4])};
        const auto indent = static_cast<std::size_t>(match[1].length());
        entries.push_back({indent, box});
        indents.insert(indent);
    }
    WindowTree tree;
    tree.id = window;
    if (indents.size() < 2) return tree;
    const std::size_t first = *indents.begin();
    const std::size_t second = *std::next(indents.begin());
    for (const Entry& entry : entries) {
        if (entry.indent == first) tree.box = entry.box;
        if (entry.indent == second) tree.children.push_back(entry.box);
    }
    return tree;
}

void XovkSession::Move(const std::string& window, long x, long y) const {
    Run({XDOTOOL_PROGRAM, "windowmove", "--sync", window, Number(x), Number(y)});
}

void XovkSession::MoveMainWindow(long x, long y) {
    Move(main_.id, x, y);
    ReadLayout(main_.id);
}

void XovkSession::PointAt(const Box& box) const {
    Run({XDOTOOL_PROGRAM, "mousemove", "--sync", Number(box.x + box.width / 2),
         Number(box.y + box.height / 2)});
}

void XovkSession::Click(const Box& box, long dx, long dy, int button) const {
    Run({XDOTOOL_PROGRAM, "mousemove", "--sync", Number(box.x + dx), Number(box.y + dy), "click",
         Number(button)});
    lastClick_ = std::chrono::steady_clock::now();
}

void XovkSession::Key(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments = {XDOTOOL_PROGRAM, "key", "--"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Run(arguments);
}

void XovkSession::Type(const std::string& text) const {
    Run({XDOTOOL_PROGRAM, "type", "--delay", "20", "--", text});
}

void XovkSession::ToEndOfText() const {
    Click(text_, text_.width / 2, text_.height - 40);
    Key({"ctrl+e"});
}

void XovkSession::TypeFileName(const std::string& text) const {
    ClickCentre(FileName());
    Key({"ctrl+e"});
    Type(text);
}

std::string XovkSession::ReadSelection(const Box& box, long fromX, long toX, long toY) const {
    // A click within half a second of the widget's last one, lying in its selection, selects a
    // word, a line or all instead of a position.
    const auto quiet = lastClick_ + std::chrono::milliseconds(600);
    std::this_thread::sleep_until(quiet);
    Click(box, fromX, 4);
    Click(box, toX, toY, 3);
    // The program owns the selection once it has handled the clicks: until then nobody may own
    // it (xclip fails at once), or a widget that has lost it may leave the request unanswered
    // (xclip waits; it is given a few seconds).
    const auto deadline = std::chrono::steady_clock::now() + cPatience;
    for (;;) {
        const Testing::ProgramRun read =
            Run({XCLIP_PROGRAM, "-o", "-selection", "primary"}, std::chrono::seconds(5));
        if (read.status == 0) return read.output;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "no selection to read: " << read.errors;
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string XovkSession::ReadText() const {
    // The text begins right of the vertical scroll bar.
    return ReadSelection(text_, 16, text_.width - 30, text_.height - 30);
}

std::string XovkSession::ReadField() const {
    const Box field = FileName();
    return ReadSelection(field, 2, field.width - 3, field.height / 2);
}

void XovkSession::ReplaceText(const std::string& text) {
    const std::string name = "replacement" + std::to_string(++files_) + ".txt";
    WriteWorkFile(name, text);
    TypeFileName(name);
    ClickCentre(Open());
    EXPECT_EQ(ReadText(), text) << "loading " << name;
}

std::vector<std::string> XovkSession::MessageBoxes() const {
    std::vector<std::string> boxes =
        Lines(Run({XDOTOOL_PROGRAM, "search", "--onlyvisible", "--class", "ovk"}).output);
    std::erase(boxes, main_.id);
    return boxes;
}

std::string XovkSession::Name(const std::string& window) const {
    std::string name = Run({XDOTOOL_PROGRAM, "getwindowname", window}).output;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

Testing::ProgramRun XovkSession::Run(const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds timeout) const {
    return server_.Run(arguments, timeout);
}

std::optional<int> XovkSession::WaitForEnd() {
    return program_ ? program_->Wait(cPatience) : std::nullopt;
}

bool XovkSession::Running() {
    return program_ && !program_->Poll();
}

std::string XovkSession::Output() const {
    try {
        return Testing::ReadWholeFile(artefacts_ + "/program.log");
    } catch (const std::exception&) {
        return "";
    }
}

std::string XovkSession::Screenshot(const std::string& name) const {
    const std::string file = artefacts_ + "/" + name + ".png";
    Run({IMPORT_PROGRAM, "-window", "root", file});
    return Run({IDENTIFY_PROGRAM, "-format", "%wx%h", file}).output;
}

} // namespace XovkTesting
