// The xovk test session: Xvfb, the program in its private namespace, and the X clients that act
// as the user.
#include "tools/query/xovk/tests/XovkSession.h"

#include "testing/Fixtures.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace XovkTesting {
namespace {

// Variables of the query tools that the program must not inherit from the test's environment.
const char* const cToolVariables[] = {
    "ZELClientActionMastheadPath=", "OVKDumpInspectorsFilePath=", "ZEL_LIBPATH=", "LSAN_OPTIONS="};

} // namespace

std::string XovkSession::Unavailable() {
    return Testing::XDesktop::Unavailable();
}

XovkSession::XovkSession(const std::string& artefacts)
    : artefacts_(artefacts), root_(artefacts + "/folders"), varOpt_(root_ + "/var-opt"),
      etcOpt_(root_ + "/etc-opt"), tmp_(root_ + "/tmp"), work_(root_ + "/work"), server_(artefacts),
      desktop_(server_, artefacts) {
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
        windows = desktop_.Search({"--onlyvisible", "--class", "ovk"});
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

void XovkSession::MoveMainWindow(long x, long y) {
    Move(main_.id, x, y);
    ReadLayout(main_.id);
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
    std::string why;
    if (std::optional<std::string> text = desktop_.ReadSelection(box, fromX, 4, toX, toY, &why))
        return *text;
    ADD_FAILURE() << "no selection to read: " << why;
    return "";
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
    std::vector<std::string> boxes = desktop_.Search({"--onlyvisible", "--class", "ovk"});
    std::erase(boxes, main_.id);
    return boxes;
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

} // namespace XovkTesting
