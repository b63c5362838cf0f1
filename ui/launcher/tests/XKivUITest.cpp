// The built launcher under the test's own Xvfb, against top-level windows this test makes as
// decoys: which window it takes, the request it sends, and its failures with their messages and
// status 255. Each case runs in the C locale and in C.UTF-8.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "ui/launcher/XKivUI.h"

#include "testing/ScopedEnvironment.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/XvfbServer.h"

#include <X11/Xutil.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// A show request as a window received it.
struct Received {
    Window window = 0;
    std::string type;
    int format = 0;
    bool sent = false;
    std::string data; // the 20 data bytes
};

int ExitCode(const Testing::ProgramRun& run) {
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

class XKivUITest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string why = Testing::XvfbServer::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        server_.emplace(folder_.Path());
        environment_.Set("XAUTHORITY", server_->Authority());
        display_ = XOpenDisplay(server_->Display().c_str());
        ASSERT_NE(display_, nullptr);
    }

    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // An unmapped top-level window of this test's connection; without a name, no WM_CLASS.
    Window Decoy(const char* resourceName, const char* className) {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 32, 32, 0, 0, 0);
        if (resourceName != nullptr || className != nullptr) {
            XClassHint hint;
            hint.res_name = const_cast<char*>(resourceName);
            hint.res_class = const_cast<char*>(className);
            XSetClassHint(display_, window, &hint);
        }
        XSync(display_, False);
        return window;
    }

    std::vector<std::string> Environment(const std::string& display = "") const {
        std::vector<std::string> environment = server_->ClientEnvironment(GetParam());
        std::erase_if(environment,
                      [](const std::string& entry) { return entry.starts_with("LSAN_OPTIONS="); });
        environment.push_back(std::string("LSAN_OPTIONS=suppressions=") +
                              Testing::SourcePath(CLIENTUI_LEAK_SUPPRESSIONS));
        if (!display.empty()) {
            std::erase_if(environment,
                          [](const std::string& entry) { return entry.starts_with("DISPLAY="); });
            if (display != "-") environment.push_back("DISPLAY=" + display);
        }
        return environment;
    }

    Testing::ProgramRun Launch(const char* program = XKIVUI_PROGRAM,
                               const std::string& display = "") const {
        return Testing::RunCapturing({Testing::BuildPath(program)}, Environment(display),
                                     std::chrono::seconds(60));
    }

    // The client messages that reached this test's windows so far.
    std::vector<Received> ReceivedMessages() {
        XSync(display_, False);
        std::vector<Received> received;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != ClientMessage) continue;
            Received one;
            one.window = event.xclient.window;
            char* name = XGetAtomName(display_, event.xclient.message_type);
            one.type = name != nullptr ? name : "";
            if (name != nullptr) XFree(name);
            one.format = event.xclient.format;
            one.sent = event.xclient.send_event != 0;
            one.data.assign(event.xclient.data.b, sizeof event.xclient.data.b);
            received.push_back(one);
        }
        return received;
    }

    Testing::TemporaryFolder folder_;
    Testing::ScopedEnvironment environment_;
    std::optional<Testing::XvfbServer> server_;
    Display* display_ = nullptr;
};

TEST_P(XKivUITest, SendsTheShowRequestToTheFirstWindowWithTheExactResourceName) {
    Decoy("other", "ZELClientUIHiddenWindow");
    const Window target = Decoy("ZELClientUIHiddenWindow", "XZELClientUI");
    // Above the first in stacking order: never asked.
    Decoy("ZELClientUIHiddenWindow", "XZELClientUI");
    const Testing::ProgramRun run = Launch();
    EXPECT_EQ(ExitCode(run), 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "");
    const std::vector<Received> received = ReceivedMessages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, target);
    EXPECT_EQ(received[0].type, "zel_show_ui");
    EXPECT_EQ(received[0].format, 8);
    EXPECT_TRUE(received[0].sent);
    EXPECT_EQ(received[0].data, std::string("open") + std::string(16, '\0'));
}

TEST_P(XKivUITest, TakesNoWindowWithoutTheExactResourceName) {
    struct Case {
        const char* what;
        const char* resourceName;
        const char* className;
    };
    const Case cases[] = {
        {"another program's window", "Content1", "Content1"},
        {"the name as class only", "other", "ZELClientUIHiddenWindow"},
        {"a longer resource name", "ZELClientUIHiddenWindowX", "XZELClientUI"},
        {"a shorter resource name", "ZELClientUIHidden", "XZELClientUI"},
        {"another case", "zelclientuihiddenwindow", "XZELClientUI"},
        {"no WM_CLASS", nullptr, nullptr},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const Window decoy = Decoy(one.resourceName, one.className);
        const Testing::ProgramRun run = Launch();
        EXPECT_EQ(ExitCode(run), 255);
        EXPECT_EQ(run.errors, "XKivZELClientUI: Can't find XZELClientUI\n");
        EXPECT_TRUE(ReceivedMessages().empty());
        XDestroyWindow(display_, decoy);
        XSync(display_, False);
    }
}

TEST_P(XKivUITest, FailsWithAMessageAnd255) {
    // A root without children.
    Testing::ProgramRun run = Launch();
    EXPECT_EQ(ExitCode(run), 255);
    EXPECT_EQ(run.errors, "XKivZELClientUI: Can't query window tree.\n");

    // No server on the display, or no display at all.
    for (const char* display : {":31999", "-"}) {
        SCOPED_TRACE(display);
        run = Launch(XKIVUI_PROGRAM, display);
        EXPECT_EQ(ExitCode(run), 255);
        EXPECT_EQ(run.errors, "XKivZELClientUI: Can't open display\n");
    }
}

TEST_P(XKivUITest, AWindowThatVanishesBeforeTheSendIsAProtocolError) {
    const Window target = Decoy("ZELClientUIHiddenWindow", "XZELClientUI");
    const Testing::ProgramRun run = Launch(XKIVUI_VANISHING_PROGRAM);
    EXPECT_EQ(ExitCode(run), 255);
    char text[1024] = "";
    XGetErrorText(display_, BadWindow, text, sizeof text);
    EXPECT_EQ(run.errors, std::string("XKivZELClientUI: XError: ") + text + "\n");
    EXPECT_NE(std::string(text), "");
    // The window is gone and got nothing.
    for (const Received& one : ReceivedMessages())
        EXPECT_NE(one.window, target);
}

TEST_P(XKivUITest, ALostConnectionIsAnIOError) {
    Decoy("ZELClientUIHiddenWindow", "XZELClientUI");
    const Testing::ProgramRun run = Launch(XKIVUI_LOSTCONNECTION_PROGRAM);
    EXPECT_EQ(ExitCode(run), 255);
    EXPECT_EQ(run.errors, "XKivZELClientUI: XIOError\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, XKivUITest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
