// The user's programs run as clients of the test's server: xdotool for the pointer, the keys and
// window searches, xwininfo for window trees, xclip for the selection, import and identify for
// screenshots.
#include "testing/XDesktop.h"

#include <unistd.h>

#include <cstddef>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace Testing {
namespace {

const char* const cUserPrograms[][2] = {
    {XDOTOOL_PROGRAM, "xdotool (package xdotool)"},
    {XCLIP_PROGRAM, "xclip (package xclip)"},
    {XWININFO_PROGRAM, "xwininfo (package x11-utils)"},
    {IMPORT_PROGRAM, "import (package imagemagick)"},
    {IDENTIFY_PROGRAM, "identify (package imagemagick)"},
};

std::string Number(long value) {
    return std::to_string(value);
}

} // namespace

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string XDesktop::Unavailable() {
    std::string why = XvfbServer::Unavailable();
    if (!why.empty()) return why;
    for (const auto& [path, name] : cUserPrograms)
        if (*path == '\0' || ::access(path, X_OK) != 0)
            return std::string(name) + " is not installed";
    return "";
}

XDesktop::XDesktop(const XvfbServer& server, std::string artefacts)
    : server_(server), artefacts_(std::move(artefacts)) {}

std::vector<std::string> XDesktop::Search(const std::vector<std::string>& criteria) const {
    std::vector<std::string> arguments = {XDOTOOL_PROGRAM, "search"};
    arguments.insert(arguments.end(), criteria.begin(), criteria.end());
    return NonEmptyLines(Run(arguments).output);
}

WindowTree XDesktop::Tree(const std::string& window) const {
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
    for (const std::string& text : NonEmptyLines(output)) {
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

std::string XDesktop::Name(const std::string& window) const {
    std::string name = Run({XDOTOOL_PROGRAM, "getwindowname", window}).output;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

void XDesktop::Move(const std::string& window, long x, long y) const {
    Run({XDOTOOL_PROGRAM, "windowmove", "--sync", window, Number(x), Number(y)});
}

void XDesktop::PointAt(const Box& box) const {
    Run({XDOTOOL_PROGRAM, "mousemove", "--sync", Number(box.x + box.width / 2),
         Number(box.y + box.height / 2)});
}

void XDesktop::Click(const Box& box, long dx, long dy, int button) const {
    Run({XDOTOOL_PROGRAM, "mousemove", "--sync", Number(box.x + dx), Number(box.y + dy), "click",
         Number(button)});
    lastClick_ = std::chrono::steady_clock::now();
}

void XDesktop::Key(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments = {XDOTOOL_PROGRAM, "key", "--"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Run(arguments);
}

void XDesktop::Type(const std::string& text) const {
    Run({XDOTOOL_PROGRAM, "type", "--delay", "20", "--", text});
}

std::optional<std::string> XDesktop::ReadSelection(const Box& box, long fromX, long fromY, long toX,
                                                   long toY, std::string* why) const {
    // A click within half a second of the widget's last one, lying in its selection, selects a
    // word, a line or all instead of a position.
    const auto quiet = lastClick_ + std::chrono::milliseconds(600);
    std::this_thread::sleep_until(quiet);
    Click(box, fromX, fromY);
    Click(box, toX, toY, 3);
    // The program owns the selection once it has handled the clicks: until then nobody may own
    // it (xclip fails at once), or a widget that has lost it may leave the request unanswered
    // (xclip waits; it is given a few seconds).
    const auto deadline = std::chrono::steady_clock::now() + cXPatience;
    for (;;) {
        const ProgramRun read =
            Run({XCLIP_PROGRAM, "-o", "-selection", "primary"}, std::chrono::seconds(5));
        if (read.status == 0) return read.output;
        if (std::chrono::steady_clock::now() >= deadline) {
            if (why != nullptr) *why = read.errors;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string XDesktop::Screenshot(const std::string& name) const {
    const std::string file = artefacts_ + "/" + name + ".png";
    Run({IMPORT_PROGRAM, "-window", "root", file});
    return Run({IDENTIFY_PROGRAM, "-format", "%wx%h", file}).output;
}

ProgramRun XDesktop::Run(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout) const {
    return server_.Run(arguments, timeout);
}

} // namespace Testing
