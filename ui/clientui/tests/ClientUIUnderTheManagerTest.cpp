// The user-interface program's logic under the agent's own user-interface manager: the manager
// starts the program for a session over its real channel, initialises it and offers it an
// action; the program's user takes it, and the answer reaches the items for the action manager.
#include "agent/ui/manager/tests/IOManFixture.h"

#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace iomantests;

class ClientUIUnderTheManagerTest : public IOManFixture {
protected:
    // The manager with one session whose program is the scripted one, initialised.
    void StartScriptedProgram() {
        IOManSettings settings = Settings(folder.Path() + "/windows.txt");
        settings.programLocation =
            FileLocation(StdToUTF8Ref(Testing::BuildPath(CLIENTUI_SCRIPTED_PROGRAM)));
        Make(settings);
        AddSession(7);
        PassAt(now);
        ASSERT_TRUE(WaitUntilInitialized(7));
        TakeToMain();
    }

    std::string WindowCalls() {
        std::ifstream in(folder.Path() + "/windows.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ClientUIUnderTheManagerTest, AnOfferedActionIsShownTakenAndHandedToTheActionManager) {
    StartScriptedProgram();
    auto action = std::make_unique<UIActionData>();
    action->actionId = 12;
    action->title = "T1";
    action->description = "D1";
    action->cancellable = true;
    Post(std::move(action));

    std::unique_ptr<UIActionData> answered;
    ASSERT_TRUE(WaitFor([&] {
        manager->Pass(now);
        for (auto& item : TakeToMain()) {
            if (item->Type() != UIActionData::messageType) continue;
            answered.reset(static_cast<UIActionData*>(item.release()));
        }
        return answered != nullptr;
    }));
    EXPECT_EQ(answered->actionId, 12u);
    EXPECT_TRUE(answered->firstOutcome);
    EXPECT_FALSE(answered->answer);
    const std::string calls = WindowCalls();
    EXPECT_NE(calls.find("\nShowActionRequest\nTake 12 T1\n"), std::string::npos) << calls;
    EXPECT_EQ(calls.rfind("Initialized ", 0), 0u) << calls;
    // The program announced itself and answered from the action request dialog.
    const std::vector<std::string> names = Echoed();
    EXPECT_NE(std::find(names.begin(), names.end(), "ReadyForData"), names.end());
    bool fromDialog = false;
    for (const std::string& document : Documents())
        fromDialog = fromDialog ||
                     (document.find("<ActionTaken>") != std::string::npos &&
                      document.find("<Originator>ClientUI</Originator>") != std::string::npos &&
                      document.find("<ID>12</ID>") != std::string::npos);
    EXPECT_TRUE(fromDialog);
    // The manager told the program to drop the action it answered.
    ASSERT_TRUE(WaitFor([&] {
        manager->Pass(now);
        return WindowCalls().find("RemoveMessage 12") != std::string::npos;
    }));
}

TEST_F(ClientUIUnderTheManagerTest, QuietModeStartsAndEndsInTheProgram) {
    StartScriptedProgram();
    Post(std::make_unique<UIStartQuietModeData>(now, now + TimeInterval::Minute() * 60));
    ASSERT_TRUE(WaitFor([&] {
        manager->Pass(now);
        return WindowCalls().find("QuietMode on\n") != std::string::npos;
    })) << WindowCalls();
    Post(std::make_unique<UIEndQuietModeData>());
    ASSERT_TRUE(WaitFor([&] {
        manager->Pass(now);
        return WindowCalls().find("QuietMode off\n") != std::string::npos;
    })) << WindowCalls();
}

TEST_F(ClientUIUnderTheManagerTest, TheProgramEndsWhenTheManagerClosesItsChannel) {
    StartScriptedProgram();
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    const pid_t pid = channel->ChildProcessID();
    ASSERT_GT(pid, 0);
    channel->Kill(IOChannelStatus{});
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
