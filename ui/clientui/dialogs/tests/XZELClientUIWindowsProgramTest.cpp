// The built XZELClientUI's smaller windows as the user meets them: the script preview and the
// confirmation opened from the action request dialog, the agent's messages (with and without a
// button, on top when asked), and the quiet-mode notice. The program runs on a fake agent's pipes
// and the test's own Xvfb; xdotool clicks, xclip reads texts back, a client of the test's own
// reads map states and watches the root window. Each step leaves a screenshot.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/clientui/dialogs/tests/ClientUIProgramSession.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include "agent/ui/messages/InitializationInfo.h"
#include "testing/Fixtures.h"
#include "testing/SourceTree.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace ClientUITesting;
using ::testing::HasSubstr;
using ::testing::Not;

std::string WindowArtefacts(const std::string& name) {
    return Testing::BuildPath(CLIENTUI_ARTEFACTS) + "/" + name;
}

// A client of the test's server: the program's windows as the server has them, and the client
// messages sent to the root window, as a window manager would see them.
class XProbe {
public:
    explicit XProbe(const Testing::XvfbServer& server) {
        ::setenv("XAUTHORITY", server.Authority().c_str(), 1);
        display_ = XOpenDisplay(server.Display().c_str());
        if (display_ != nullptr)
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
    ~XProbe() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    Display* Connection() const { return display_; }

    // The children of a shell's one child (its form) in the order they were made: the toolkit
    // makes their windows last first, so the first child is on top.
    std::vector<Window> FormChildren(Window shell) const {
        const std::vector<Window> top = Children(shell);
        if (top.empty()) return top;
        std::vector<Window> children = Children(top.front());
        std::reverse(children.begin(), children.end());
        return children;
    }
    bool Viewable(Window window) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        return attributes.map_state == IsViewable;
    }
    // The _NET_WM_STATE requests received so far.
    std::vector<XClientMessageEvent> Requests() const {
        XSync(display_, False);
        std::vector<XClientMessageEvent> requests;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage) requests.push_back(event.xclient);
        }
        return requests;
    }

private:
    std::vector<Window> Children(Window window) const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0)
            found.assign(children, children + count);
        if (children != nullptr) XFree(children);
        return found;
    }

    Display* display_ = nullptr;
};

Window WindowId(const std::string& decimal) {
    return static_cast<Window>(std::stoul(decimal));
}

class XZELClientUIWindows : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string why = ClientUIProgramSession::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        session_.emplace(WindowArtefacts(name));
    }

    void TearDown() override {
        if (!session_) return;
        session_->Agent().CloseOutput();
        session_->WaitForEnd(60s);
    }

    InitializationInfo Info() const {
        InitializationInfo info;
        info.baseDirectory = FileLocation(EncodingCast<UStringRef<UTF8>>(session_->BaseFolder()));
        info.settings.remindInterval = Minutes(5);
        info.settings.allowSnooze = true;
        return info;
    }

    void Start(const InitializationInfo& info) {
        session_->Launch(GetParam());
        EXPECT_THAT(session_->AwaitDocument("ReadyForData"), HasSubstr("ReadyForData"));
        session_->Agent().Send(info);
    }

    // The visible top-level windows titled `title` once there are `count` of them.
    std::vector<std::string> AwaitWindows(const std::string& title, std::size_t count = 1) const {
        const auto until = std::chrono::steady_clock::now() + Testing::cXPatience;
        std::vector<std::string> windows;
        while (std::chrono::steady_clock::now() < until) {
            windows = Desktop().Search({"--onlyvisible", "--name", "^" + title + "$"});
            if (windows.size() >= count) return windows;
            std::this_thread::sleep_for(100ms);
        }
        return windows;
    }
    std::string AwaitWindow(const std::string& title) const {
        const std::vector<std::string> windows = AwaitWindows(title);
        return windows.empty() ? "" : windows.front();
    }
    // Whether no window titled `title` shows within the patience.
    bool AwaitGone(const std::string& title) const {
        const auto until = std::chrono::steady_clock::now() + Testing::cXPatience;
        while (std::chrono::steady_clock::now() < until) {
            if (Desktop().Search({"--onlyvisible", "--name", "^" + title + "$"}).empty())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // The text of a scrolling text field, read back through the selection.
    std::string TextOf(const Testing::Box& field) const {
        std::string why;
        const std::optional<std::string> text =
            Desktop().ReadSelection(field, 18, 4, field.width - 20, field.height - 10, &why);
        EXPECT_TRUE(text) << why;
        return text.value_or("");
    }
    // Clicks the first list line of the action request dialog, then its button `index` among
    // the form's children (5 take, 7 details).
    void SelectFirstAndPress(const std::string& dialog, std::size_t index) const {
        const Testing::WindowTree tree = Desktop().Tree(dialog);
        ASSERT_EQ(tree.children.size(), 11u);
        Desktop().Click(tree.children[3], 30, 8);
        std::this_thread::sleep_for(300ms);
        Desktop().ClickCentre(tree.children[index]);
    }

    // A button's command is carried out on the program's next one-second tick.
    static void WaitForTheTick() { std::this_thread::sleep_for(1500ms); }

    const Testing::XDesktop& Desktop() const { return session_->Desktop(); }

    std::optional<ClientUIProgramSession> session_;
};

TEST_P(XZELClientUIWindows, ThePreviewShowsTheScriptAndItsOkGivesTheDialogBack) {
    Start(Info());
    session_->Agent().Send(MakeAction({.preview = std::string("echo preview-of-T1")}));
    const std::string dialog = session_->AwaitDialog();
    ASSERT_FALSE(dialog.empty()) << session_->Errors();
    SelectFirstAndPress(dialog, 7);

    const std::string preview = AwaitWindow("Action Script Preview");
    ASSERT_FALSE(preview.empty()) << session_->Errors();
    const Testing::WindowTree tree = Desktop().Tree(preview);
    // The text field, then the button right-aligned under it.
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_THAT(TextOf(tree.children[0]), HasSubstr("echo preview-of-T1"));
    const Testing::Box ok = tree.children[1];
    EXPECT_GT(ok.x, tree.children[0].x + tree.children[0].width / 2);
    EXPECT_EQ(Desktop().Screenshot("preview"), "1280x1024");

    Desktop().ClickCentre(ok);
    EXPECT_TRUE(AwaitGone("Action Script Preview"));
    WaitForTheTick();
    // The action request dialog answers again.
    Desktop().ClickCentre(Desktop().Tree(dialog).children[5]);
    EXPECT_THAT(session_->AwaitDocument("<ActionTaken>"), HasSubstr("<ID>1</ID>"));
}

TEST_P(XZELClientUIWindows, TheConfirmationAsksBeforeTheActionIsTaken) {
    Start(Info());
    session_->Agent().Send(
        MakeAction({.preActionMessage = std::string("Close the editor first.")}));
    const std::string dialog = session_->AwaitDialog();
    ASSERT_FALSE(dialog.empty()) << session_->Errors();

    // Cancel withdraws the question; taking asks again.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        SelectFirstAndPress(dialog, 5);
        const std::string question = AwaitWindow("Confirmation Required");
        ASSERT_FALSE(question.empty()) << session_->Errors();
        const Testing::WindowTree tree = Desktop().Tree(question);
        // Title, caption, message, Cancel, OK.
        ASSERT_EQ(tree.children.size(), 5u);
        EXPECT_GE(tree.children[2].width, 500);
        EXPECT_THAT(TextOf(tree.children[2]), HasSubstr("Close the editor first."));
        const Testing::Box cancel = tree.children[3];
        const Testing::Box ok = tree.children[4];
        EXPECT_LT(ok.x + ok.width, cancel.x);
        EXPECT_EQ(Desktop().Screenshot(confirm ? "confirm-ok" : "confirm-cancel"), "1280x1024");
        Desktop().ClickCentre(confirm ? ok : cancel);
        EXPECT_TRUE(AwaitGone("Confirmation Required"));
        WaitForTheTick();
    }
    const std::string taken = session_->AwaitDocument("<ActionTaken>");
    EXPECT_THAT(taken, HasSubstr("<ID>1</ID>"));
}

MessageRequest UserMessage(std::uint64_t id, const std::string& title, const std::string& text,
                           bool completion) {
    MessageRequest request;
    request.id = id;
    request.title = EncodingCast<UStringRef<UTF8>>(title);
    request.message = EncodingCast<UStringRef<UTF8>>(text);
    request.isCompletionMessage = completion;
    return request;
}

TEST_P(XZELClientUIWindows, MessagesShowAsWindowsOnTopWhenAskedAndPersistentOnesWithoutAButton) {
    XProbe probe(session_->Server());
    ASSERT_NE(probe.Connection(), nullptr);
    // The atoms a window manager would have made.
    const Atom state = XInternAtom(probe.Connection(), "_NET_WM_STATE", False);
    const Atom above = XInternAtom(probe.Connection(), "_NET_WM_STATE_ABOVE", False);
    InitializationInfo info = Info();
    info.settings.persistRunningMessage = true;
    info.settings.topmostRunningMessage = true;
    Start(info);

    session_->Agent().Send(UserMessage(8, "Installing T2", "Please wait while T2 runs.", false));
    const std::string running = AwaitWindow("Installing T2");
    ASSERT_FALSE(running.empty()) << session_->Errors();
    std::vector<Window> children = probe.FormChildren(WindowId(running));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_FALSE(probe.Viewable(children[1]));
    EXPECT_THAT(TextOf(Desktop().Tree(running).children[0]),
                HasSubstr("Please wait while T2 runs."));

    session_->Agent().Send(UserMessage(9, "T2", "", true));
    const std::string done = AwaitWindow("Tarnel notification:");
    ASSERT_FALSE(done.empty()) << session_->Errors();
    children = probe.FormChildren(WindowId(done));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(probe.Viewable(children[1]));
    EXPECT_THAT(TextOf(Desktop().Tree(done).children[0]),
                HasSubstr("Action \"T2\" has completed."));
    EXPECT_EQ(Desktop().Screenshot("messages"), "1280x1024");

    // The running message asked to be on top, the completion message not to be.
    std::vector<long> asked;
    for (const XClientMessageEvent& request : probe.Requests()) {
        EXPECT_EQ(request.message_type, state);
        EXPECT_EQ(request.format, 32);
        EXPECT_EQ(request.data.l[1], static_cast<long>(above));
        if (request.window == WindowId(running)) asked.push_back(request.data.l[0]);
        if (request.window == WindowId(done)) asked.push_back(10 + request.data.l[0]);
    }
    EXPECT_EQ(asked, (std::vector<long>{1, 10}));

    // OK closes the completion message; the agent withdraws the running one.
    Desktop().ClickCentre(Desktop().Tree(done).children[1]);
    EXPECT_TRUE(AwaitGone("Tarnel notification:"));
    EXPECT_FALSE(Desktop().Search({"--onlyvisible", "--name", "^Installing T2$"}).empty());
    RemoveRequest withdrawn;
    withdrawn.removeType = RemoveType::Message;
    withdrawn.id = 8;
    session_->Agent().Send(withdrawn);
    EXPECT_TRUE(AwaitGone("Installing T2"));

    // A message with a time-out closes by itself on a later tick.
    MessageRequest brief = UserMessage(10, "Brief", "Gone soon.", false);
    brief.timeout = Seconds(2);
    session_->Agent().Send(brief);
    ASSERT_FALSE(AwaitWindow("Brief").empty()) << session_->Errors();
    EXPECT_TRUE(AwaitGone("Brief"));
}

TEST_P(XZELClientUIWindows, TheQuietModeNoticeDisablesTheDialogUntilItsOk) {
    Start(Info());
    session_->Agent().Send(MakeAction({}));
    const std::string dialog = session_->AwaitDialog();
    ASSERT_FALSE(dialog.empty()) << session_->Errors();
    QuietModeStart period;
    period.startTime = TimeObject(cStart, TimeZone());
    period.endTime = TimeObject(cStart + Minutes(3 * 60), TimeZone());
    session_->Agent().Send(period);
    const std::string notice = AwaitWindow("Not Currently Available");
    ASSERT_FALSE(notice.empty()) << session_->Errors();
    EXPECT_EQ(Desktop().Screenshot("quiet"), "1280x1024");

    // A second start changes nothing: still one notice, the same window.
    session_->Agent().Send(period);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(AwaitWindows("Not Currently Available"), std::vector<std::string>{notice});

    // The dialog is off: its take button does nothing until the notice's OK.
    SelectFirstAndPress(dialog, 5);
    Desktop().ClickCentre(Desktop().Tree(notice).children[1]);
    EXPECT_TRUE(AwaitGone("Not Currently Available"));
    WaitForTheTick();
    SelectFirstAndPress(dialog, 5);
    const std::string taken = session_->AwaitDocument("<ActionTaken>");
    EXPECT_THAT(taken, HasSubstr("<ID>1</ID>"));
}

INSTANTIATE_TEST_SUITE_P(Locales, XZELClientUIWindows, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "UTF8";
                         });

} // namespace
