// The close request against a real server: only WM_PROTOCOLS carrying WM_DELETE_WINDOW counts,
// and a display on which the atoms were never made has sent none.
// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "testing/TemporaryFolder.h"
#include "testing/XvfbServer.h"
#include "tools/x11/WindowProtocols.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

class WindowProtocols : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = Testing::XvfbServer::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        server_.emplace(folder_.Path());
        ::setenv("XAUTHORITY", server_->Authority().c_str(), 1);
        display_.reset(XOpenDisplay(server_->Display().c_str()));
        ASSERT_NE(display_, nullptr);
    }

    XEvent ClientMessageEvent(Atom type, long first) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display_.get();
        event.xclient.format = 32;
        event.xclient.message_type = type;
        event.xclient.data.l[0] = first;
        return event;
    }

    Atom Intern(const char* name) const { return XInternAtom(display_.get(), name, False); }

    Testing::TemporaryFolder folder_;
    std::optional<Testing::XvfbServer> server_;
    DisplayHandle display_;
};

TEST_F(WindowProtocols, OnlyTheDeleteWindowProtocolMessageIsACloseRequest) {
    // Before either atom exists nothing can be a close request, whatever its numbers.
    EXPECT_EQ(XInternAtom(display_.get(), "WM_DELETE_WINDOW", True), static_cast<Atom>(None));
    EXPECT_FALSE(X11Windows::IsDeleteWindowMessage(display_.get(), ClientMessageEvent(1, 1)));

    const Atom protocols = Intern("WM_PROTOCOLS");
    const Atom deleteWindow = Intern("WM_DELETE_WINDOW");
    const Atom takeFocus = Intern("WM_TAKE_FOCUS");
    const Atom other = Intern("zel_show_ui");
    struct Case {
        const char* what;
        XEvent event;
        bool close;
    };
    XEvent key{};
    key.type = KeyPress;
    XEvent button{};
    button.type = ButtonPress;
    const Case cases[] = {
        {"the close request", ClientMessageEvent(protocols, static_cast<long>(deleteWindow)), true},
        {"another protocol", ClientMessageEvent(protocols, static_cast<long>(takeFocus)), false},
        {"another message type", ClientMessageEvent(other, static_cast<long>(deleteWindow)), false},
        {"a key", key, false},
        {"a button", button, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11Windows::IsDeleteWindowMessage(display_.get(), c.event), c.close) << c.what;
}

} // namespace
