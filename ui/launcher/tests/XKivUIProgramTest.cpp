// The built launcher against the running XZELClientUI on a fake agent's pipes: nothing to find
// before the program has made its hidden window; once it has, the launcher brings back a hidden
// action request dialog at the program's next tick, and a second request shows nothing more.
#include "ui/clientui/dialogs/tests/ClientUIProgramSession.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include "agent/ui/messages/InitializationInfo.h"
#include "testing/SourceTree.h"

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace ClientUITesting;
using ::testing::HasSubstr;

std::vector<std::string> VisibleDialogs(const Testing::XDesktop& desktop) {
    return desktop.Search({"--onlyvisible", "--name", "^Tarnel Action Requests$"});
}

class XKivUIProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = ClientUIProgramSession::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        session_.emplace(Testing::BuildPath(LAUNCHER_ARTEFACTS) + "/" + name);
        session_->Launch("C.UTF-8");
        ASSERT_THAT(session_->AwaitDocument("ReadyForData"), HasSubstr("ReadyForData"));
    }

    void TearDown() override {
        if (!session_) return;
        session_->Agent().CloseOutput();
        EXPECT_TRUE(ExitedWith(session_->WaitForEnd(60s), 0)) << session_->Errors();
    }

    Testing::ProgramRun Launch() const {
        return session_->Desktop().Run({Testing::BuildPath(XKIVUI_PROGRAM)});
    }

    std::optional<ClientUIProgramSession> session_;
};

TEST_F(XKivUIProgramTest, FindsNothingBeforeTheProgramHasItsHiddenWindow) {
    // Not initialised yet: the program has not opened the display, its root is bare.
    Testing::ProgramRun run = Launch();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 255) << run.status;
    EXPECT_EQ(run.errors, "XKivZELClientUI: Can't query window tree.\n");
}

TEST_F(XKivUIProgramTest, BringsBackTheHiddenDialogAtTheNextTickAndOnlyOnce) {
    InitializationInfo info;
    info.baseDirectory = FileLocation(EncodingCast<UStringRef<UTF8>>(session_->BaseFolder()));
    info.settings.remindInterval = Minutes(5);
    info.settings.allowSnooze = true;
    session_->Agent().Send(info);
    session_->Agent().Send(MakeAction({}));
    const std::string first = session_->AwaitDialog();
    ASSERT_FALSE(first.empty()) << session_->Errors();
    const Testing::XDesktop& desktop = session_->Desktop();

    // The snooze button hides the dialog.
    const Testing::WindowTree tree = desktop.Tree(first);
    ASSERT_EQ(tree.children.size(), 11u);
    desktop.ClickCentre(tree.children[10]);
    const auto hidden = std::chrono::steady_clock::now() + Testing::cXPatience;
    while (!VisibleDialogs(desktop).empty() && std::chrono::steady_clock::now() < hidden)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(VisibleDialogs(desktop).empty());
    EXPECT_EQ(desktop.Screenshot("snoozed"), "1280x1024");

    Testing::ProgramRun run = Launch();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string again = session_->AwaitDialog();
    ASSERT_FALSE(again.empty()) << session_->Errors();
    EXPECT_EQ(desktop.Screenshot("shown-again"), "1280x1024");

    // Twice more: the dialog that shows stays the one dialog.
    for (int time = 0; time < 2; ++time) {
        run = Launch();
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.errors;
    }
    // Past the program's next ticks.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(VisibleDialogs(desktop), std::vector<std::string>{again});
}

} // namespace
