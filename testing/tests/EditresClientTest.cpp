// The editres client against a running toolkit program under the test's own server: its tree,
// resource values and geometry read from outside; a window that never answers gives a clear
// error within the patience; malformed replies are refused with a reason, never read past their
// end.
#include "testing/EditresClient.h"
#include "testing/ChildProcess.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/XvfbServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/personality.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The subject's shell window, once it has written it.
std::string AwaitWindow(const std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(output);
        std::string line;
        if (std::getline(in, line) && !line.empty()) return line;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

class EditresClientAgainstAProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = Testing::XvfbServer::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        server_.emplace(folder_.Path());
        // The toolkit names a widget by the low half of its address, and finds none at or above
        // 2^31 again: the subject starts without address randomisation.
        const int before = personality(0xffffffff);
        personality(before | ADDR_NO_RANDOMIZE);
        subject_.emplace(std::vector<std::string>{Testing::BuildPath(EDITRES_SUBJECT)},
                         server_->ClientEnvironment("C.UTF-8"), folder_.Path() + "/subject.out");
        personality(before);
        window_ = AwaitWindow(folder_.Path() + "/subject.out");
        ASSERT_FALSE(window_.empty());
    }

    Testing::TemporaryFolder folder_;
    std::optional<Testing::XvfbServer> server_;
    std::optional<Testing::ChildProcess> subject_;
    std::string window_;
};

TEST_F(EditresClientAgainstAProgram, ReadsTheTreeValuesAndGeometry) {
    Testing::EditresClient editres(*server_);
    const Testing::EditresTree tree = editres.Tree(window_);
    EXPECT_FALSE(tree.toolkit.empty());
    ASSERT_GE(tree.widgets.size(), 6u);
    const Testing::EditresWidget& root = tree.widgets.front();
    EXPECT_EQ(root.path.size(), 1u);
    EXPECT_EQ(root.className, "EditresSubject");
    const Testing::EditresWidget& press = Testing::FindWidget(tree, "form.press");
    EXPECT_EQ(press.className, "Command");
    EXPECT_EQ(press.path.size(), 3u);
    EXPECT_THROW(Testing::FindWidget(tree, "nothing"), Testing::EditresError);

    struct Case {
        const char* widget;
        const char* resource;
        const char* value;
    };
    const Case cases[] = {
        {"caption", "label", "Two words"},        {"press", "label", "Press Me"},
        {"press", "sensitive", "false"},          {"caption", "sensitive", "true"},
        {"hidden", "mappedWhenManaged", "false"}, {"lines", "numberStrings", "3"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> value =
            editres.Value(window_, Testing::FindWidget(tree, c.widget), c.resource);
        ASSERT_TRUE(value) << c.widget << "." << c.resource;
        EXPECT_EQ(*value, c.value) << c.widget << "." << c.resource;
    }

    const Testing::EditresGeometry shell = editres.Geometry(window_, root);
    EXPECT_TRUE(shell.mapped);
    EXPECT_EQ(shell.width, 240u);
    EXPECT_EQ(shell.height, 160u);
    EXPECT_EQ(shell.x, 30);
    EXPECT_EQ(shell.y, 40);
    EXPECT_FALSE(editres.Geometry(window_, Testing::FindWidget(tree, "hidden")).mapped);
    EXPECT_TRUE(editres.Geometry(window_, press).mapped);
}

TEST_F(EditresClientAgainstAProgram, AGoneWidgetOrWindowIsAClearError) {
    Testing::EditresClient editres(*server_);
    Testing::EditresWidget stranger;
    stranger.path = {0x1234u, 0x5678u};
    try {
        editres.Geometry(window_, stranger);
        ADD_FAILURE() << "a widget the program does not have was read";
    } catch (const Testing::EditresError& error) {
        EXPECT_THAT(error.what(), HasSubstr("geometry"));
    }
    EXPECT_THROW(editres.Tree("0x7ffffff"), Testing::EditresError);
    EXPECT_THROW(editres.Tree("not-a-window"), Testing::EditresError);
    // The program still answers afterwards.
    EXPECT_FALSE(editres.Tree(window_).widgets.empty());
}

TEST(EditresClient, AWindowThatNeverAnswersIsAnErrorWithinThePatience) {
    const std::string why = Testing::XvfbServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    Testing::TemporaryFolder folder;
    Testing::XvfbServer server(folder.Path());
    // A window of a plain Xlib connection: nobody there speaks the protocol.
    Display* display = Testing::OpenDisplayOf(server);
    ASSERT_NE(display, nullptr);
    const Window mute =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, mute);
    XSync(display, False);
    Testing::EditresClient editres(server, 1500ms);
    const auto start = std::chrono::steady_clock::now();
    try {
        editres.Tree(std::to_string(mute));
        ADD_FAILURE() << "a mute window answered";
    } catch (const Testing::EditresError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no editres answer"));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1400ms);
    EXPECT_LT(waited, 30s);
    XCloseDisplay(display);
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

TEST(EditresReplies, MalformedDataIsRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "ends early"},
        {"header cut", Bytes({7, 0, 0, 0}), "ends early"},
        {"other ident", Bytes({8, 0, 0, 0, 0, 0}), "another request"},
        {"length past the end", Bytes({7, 0, 0, 0, 0, 9, 1}), "length 9"},
        {"unformatted", Bytes({7, 1, 0, 0, 0, 5, 0, 3, 'b', 'a', 'd'}), "program's error: bad"},
        {"version", Bytes({7, 2, 0, 0, 0, 1, 4}), "version 4"},
        {"unknown type", Bytes({7, 9, 0, 0, 0, 0}), "unknown reply type"},
        {"unformatted cut", Bytes({7, 1, 0, 0, 0, 2, 0, 3}), "ends early"},
    };
    for (const Case& c : cases) {
        try {
            Testing::DecodeReply(c.reply, 7);
            ADD_FAILURE() << c.what;
        } catch (const Testing::EditresError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.reason)) << c.what;
        }
    }
    EXPECT_EQ(Testing::DecodeReply(Bytes({7, 0, 0, 0, 0, 2, 0, 0}), 7), Bytes({0, 0}));

    // Trees: a count past the entries, a name longer than the data, an empty path, bytes left.
    const std::vector<std::vector<std::uint8_t>> trees = {
        Bytes({0, 2, 0, 1, 0, 0, 0, 1, 0, 1, 'a', 0, 1, 'B', 0, 0, 0, 5}),
        Bytes({0, 1, 0, 1, 0, 0, 0, 1, 0, 9, 'a'}),
        Bytes({0, 1, 0, 0, 0, 1, 'a', 0, 1, 'B', 0, 0, 0, 5, 0, 0}),
        Bytes({0, 0, 0, 2, 'X', 't', 1}),
        Bytes({0, 1, 0, 0x40, 0, 0}),
    };
    for (const auto& tree : trees)
        EXPECT_THROW(Testing::DecodeWidgetTree(tree), Testing::EditresError);
    const Testing::EditresTree good = Testing::DecodeWidgetTree(
        Bytes({0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 'a', 0, 1, 'B', 0, 0, 0, 5, 0, 2, 'X', 't'}));
    ASSERT_EQ(good.widgets.size(), 1u);
    EXPECT_EQ(good.widgets[0].name, "a");
    EXPECT_EQ(good.widgets[0].window, 5u);
    EXPECT_EQ(good.toolkit, "Xt");

    // Geometry: an error entry carries the program's message; a cut entry is refused; the
    // position is signed.
    try {
        Testing::DecodeGeometry(Bytes({0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 4, 'g', 'o', 'n', 'e'}));
        ADD_FAILURE() << "an error entry was read as a geometry";
    } catch (const Testing::EditresError& error) {
        EXPECT_THAT(error.what(), HasSubstr("gone"));
    }
    EXPECT_THROW(Testing::DecodeGeometry(Bytes({0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0})),
                 Testing::EditresError);
    const Testing::EditresGeometry geometry = Testing::DecodeGeometry(
        Bytes({0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0xFF, 0xF6, 0, 20, 1, 44, 0, 200, 0, 1}));
    EXPECT_TRUE(geometry.mapped);
    EXPECT_EQ(geometry.x, -10);
    EXPECT_EQ(geometry.y, 20);
    EXPECT_EQ(geometry.width, 300u);
    EXPECT_EQ(geometry.height, 200u);
    EXPECT_EQ(geometry.border, 1u);

    EXPECT_EQ(Testing::DecodeValue(Bytes({0, 0})), std::nullopt);
    EXPECT_EQ(Testing::DecodeValue(Bytes({0, 1, 0, 2, 'o', 'k'})), "ok");
    EXPECT_THROW(Testing::DecodeValue(Bytes({0, 1, 0, 5, 'o'})), Testing::EditresError);
}

} // namespace
