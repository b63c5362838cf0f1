// The message windows on a real display: one per ID, their texts and button, updates in place,
// the ways they go (button, withdrawal, time-out), and the request to stay on top as a client
// that watches the root window receives it.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "ui/clientui/dialogs/XMessageDialogs.h"

#include "ui/clientui/dialogs/tests/XDisplayFixture.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

using namespace ClientUITesting;

namespace {

MessageRequest Message(std::uint64_t id, const std::string& title, const std::string& text,
                       bool completion = false, NullOr<TimeInterval> timeout = {}) {
    MessageRequest request;
    request.id = id;
    request.title = EncodingCast<UStringRef<UTF8>>(title);
    request.message = EncodingCast<UStringRef<UTF8>>(text);
    request.isCompletionMessage = completion;
    request.timeout = timeout;
    return request;
}

class XMessageDialogsTest : public XDisplayFixture {
protected:
    void SetUp() override {
        XDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        windows_.emplace(clock_.Clock());
    }

    void TearDown() override {
        windows_.reset();
        XDisplayFixture::TearDown();
    }

    const XMessageDialogs::MessageDialog* Find(std::uint64_t id) const {
        for (const auto& dialog : windows_->Dialogs())
            if (dialog.messageID == id) return &dialog;
        return nullptr;
    }
    static std::string Resource(Widget widget, const char* name) {
        const char* text = nullptr;
        XtVaGetValues(widget, name, &text, nullptr);
        return text != nullptr ? text : "";
    }
    // The button as the server has it: the program maps and unmaps its window by hand.
    bool ButtonViewable(const XMessageDialogs::MessageDialog& dialog) {
        DispatchPending();
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, XtWindow(dialog.dismiss), &attributes);
        return attributes.map_state != IsUnmapped;
    }

    TestClock clock_;
    std::optional<XMessageDialogs> windows_;
};

TEST_F(XMessageDialogsTest, ACompletionMessageNamesTheActionAndHasAnOkButton) {
    windows_->ShowMessageDialog(Message(5, "T2", "unused", true), false, false);
    const auto* dialog = Find(5);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Resource(dialog->shell, XtNtitle), "Tarnel notification:");
    EXPECT_EQ(Resource(dialog->text, XtNstring), "Action \"T2\" has completed.");
    EXPECT_EQ(Resource(dialog->dismiss, XtNlabel), "OK");
    EXPECT_EQ(XtNameToWidget(dialog->shell, "form.actionmessage"), dialog->text);
    EXPECT_EQ(XtNameToWidget(dialog->shell, "form.dismiss"), dialog->dismiss);
    EXPECT_TRUE(ButtonViewable(*dialog));

    XtCallCallbacks(dialog->dismiss, XtNcallback, nullptr);
    EXPECT_EQ(Find(5), nullptr);
}

TEST_F(XMessageDialogsTest, APersistentMessageHasNoButtonAndGoesByWithdrawalOrTimeOut) {
    windows_->ShowMessageDialog(Message(1, "Running", "Installing."), true, false);
    windows_->ShowMessageDialog(Message(2, "Running", "Copying.", false, Seconds(30)), true, false);
    ASSERT_NE(Find(1), nullptr);
    ASSERT_NE(Find(2), nullptr);
    EXPECT_FALSE(ButtonViewable(*Find(1)));
    EXPECT_FALSE(ButtonViewable(*Find(2)));
    EXPECT_EQ(Resource(Find(1)->shell, XtNtitle), "Running");
    EXPECT_EQ(Resource(Find(1)->text, XtNstring), "Installing.");

    clock_.Advance(Seconds(29));
    windows_->RemoveTimedoutMessageDialogs();
    EXPECT_NE(Find(2), nullptr);
    clock_.Advance(Seconds(1));
    windows_->RemoveTimedoutMessageDialogs();
    EXPECT_EQ(Find(2), nullptr);
    // Without a time-out it stays until the agent withdraws it.
    clock_.Advance(Minutes(600));
    windows_->RemoveTimedoutMessageDialogs();
    ASSERT_NE(Find(1), nullptr);
    windows_->RemoveMessageDialog(7);
    EXPECT_NE(Find(1), nullptr);
    windows_->RemoveMessageDialog(1);
    EXPECT_EQ(Find(1), nullptr);
}

TEST_F(XMessageDialogsTest, ASecondRequestUpdatesTheWindowInPlaceAndDropsAnExpiryItNoLongerHas) {
    windows_->ShowMessageDialog(Message(3, "First", "one", false, Seconds(10)), true, false);
    ASSERT_NE(Find(3), nullptr);
    const Widget shell = Find(3)->shell;
    EXPECT_FALSE(ButtonViewable(*Find(3)));

    windows_->ShowMessageDialog(Message(3, "Second", "two"), false, false);
    ASSERT_EQ(windows_->Dialogs().size(), 1u);
    const auto* dialog = Find(3);
    EXPECT_EQ(dialog->shell, shell);
    EXPECT_EQ(Resource(shell, XtNtitle), "Second");
    EXPECT_EQ(Resource(dialog->text, XtNstring), "two");
    EXPECT_TRUE(ButtonViewable(*dialog));
    clock_.Advance(Seconds(20));
    windows_->RemoveTimedoutMessageDialogs();
    EXPECT_NE(Find(3), nullptr);
}

TEST_F(XMessageDialogsTest, TwoIDsGiveTwoWindowsAndTheButtonClosesOnlyItsOwn) {
    windows_->ShowMessageDialog(Message(1, "A", "a"), false, false);
    windows_->ShowMessageDialog(Message(2, "B", "b"), false, false);
    ASSERT_EQ(windows_->Dialogs().size(), 2u);
    ASSERT_NE(Find(1)->shell, Find(2)->shell);
    XtCallCallbacks(Find(2)->dismiss, XtNcallback, nullptr);
    DispatchPending();
    EXPECT_EQ(Find(2), nullptr);
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Resource(Find(1)->text, XtNstring), "a");
}

// A second client of the server that watches the root window as a window manager would.
class RootWatcher {
public:
    explicit RootWatcher(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        if (display_ != nullptr)
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        Sync();
    }
    ~RootWatcher() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;

    Display* Connection() const { return display_; }
    void Sync() const {
        if (display_ != nullptr) XSync(display_, False);
    }
    // The client messages received so far.
    std::vector<XClientMessageEvent> Messages() const {
        Sync();
        std::vector<XClientMessageEvent> messages;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage) messages.push_back(event.xclient);
        }
        return messages;
    }

private:
    Display* display_;
};

TEST_F(XMessageDialogsTest, MakeItTopmostAsksTheRootWindowOnlyOnceTheAtomsExist) {
    RootWatcher watcher(server_->Display());
    ASSERT_NE(watcher.Connection(), nullptr);
    // A fresh server without a window manager: nobody has made the atoms.
    ASSERT_EQ(XInternAtom(watcher.Connection(), "_NET_WM_STATE", True), None);
    windows_->ShowMessageDialog(Message(1, "Running", "r"), false, true);
    ASSERT_NE(Find(1), nullptr);
    const Window window = XtWindow(Find(1)->shell);
    XSync(display_, False);
    EXPECT_TRUE(watcher.Messages().empty());

    const Atom state = XInternAtom(watcher.Connection(), "_NET_WM_STATE", False);
    const Atom above = XInternAtom(watcher.Connection(), "_NET_WM_STATE_ABOVE", False);
    watcher.Sync();
    struct Case {
        bool on;
        long add;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.on);
        XClientUI::MakeItTopmost(display_, window, c.on);
        XSync(display_, False);
        const std::vector<XClientMessageEvent> messages = watcher.Messages();
        ASSERT_EQ(messages.size(), 1u);
        const XClientMessageEvent& sent = messages.front();
        EXPECT_EQ(sent.window, window);
        EXPECT_EQ(sent.message_type, state);
        EXPECT_EQ(sent.format, 32);
        EXPECT_EQ(sent.send_event, True);
        const long expected[5] = {c.add, static_cast<long>(above), 0, 0, 0};
        for (int index = 0; index < 5; ++index)
            EXPECT_EQ(sent.data.l[index], expected[index]) << index;
    }

    // An update asks again with the record's flag.
    windows_->ShowMessageDialog(Message(1, "Running", "r"), false, false);
    XSync(display_, False);
    const std::vector<XClientMessageEvent> messages = watcher.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().data.l[0], 0);
}

} // namespace
