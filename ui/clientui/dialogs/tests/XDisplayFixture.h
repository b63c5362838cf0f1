// A test's own Xvfb with the toolkit opened on it in this process, as InitXApp leaves the
// program: the widgets of a test are real and their resources are read back with XtGetValues.
#pragma once

// GoogleTest before the X headers, whose macro None would rename its type of that name.
#include <gtest/gtest.h>

#include "testing/TemporaryFolder.h"
#include "testing/XvfbServer.h"
#include "ui/clientui/dialogs/XClientUIApp.h"

#include <X11/Intrinsic.h>

#include <cstdlib>
#include <optional>

class XDisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = Testing::XvfbServer::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        server_.emplace(folder_.Path(), Testing::ScreenSize{1280, 1024});
        ::setenv("XAUTHORITY", server_->Authority().c_str(), 1);
        XtToolkitInitialize();
        context_ = XtCreateApplicationContext();
        int argc = 0;
        display_ = XtOpenDisplay(context_, server_->Display().c_str(), "clientui-test",
                                 "XZELClientUI", nullptr, 0, &argc, nullptr);
        ASSERT_NE(display_, nullptr);
        XClientUI::SetAppDisplay(context_, display_);
    }

    // The application context and its display stay open until the process ends: Xmu keeps the
    // stipple of insensitive widgets cached by Screen pointer, and a later test's display opened
    // at the address of a closed one would be handed the closed server's pixmap (BadPixmap).
    void TearDown() override { XClientUI::SetAppDisplay(nullptr, nullptr); }

    // Handles every event the server has sent so far.
    void DispatchPending() {
        XSync(display_, False);
        while (XtAppPending(context_) != 0)
            XtAppProcessEvent(context_, XtIMAll);
    }

    Testing::TemporaryFolder folder_;
    std::optional<Testing::XvfbServer> server_;
    XtAppContext context_ = nullptr;
    Display* display_ = nullptr;
};
