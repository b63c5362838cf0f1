// The running action over the agent's own services: a real action site with one action message
// in the advice list, the agent's evaluation context and options manager. The message's action
// state goes active with the message standing as failed, follows the line, and is closed at the
// end; the agent records the running action; the commands work in the site's folder.
#include "agent/actions/context/tests/ClientContextFixture.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/AgentRunningActionServices.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/MessageFlags.h"
#include "foundation/core/time/TimeInterval.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ClientContextTesting;

MIMEType ActionScriptType() {
    return MIMEType(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
}

class AgentRunningActionTest : public ClientContextFixture {
protected:
    void SetUp() override {
        ClientContextFixture::SetUp();
        if (HasFatalFailure()) return;
        file = actionSite->AddMessageFile(
            FileLocation(StdToUTF8Ref(scratch.WriteFile("Content1.txt", "body"))));
        index = advice->StartFile(*file);
        NewAdvice message;
        message.range = {0, 4};
        message.id = 77;
        advice->AdviceStart(*file, index, index, message);
        advice->AdviceEnd(index, 4, MessageFlag::leaf);
        RunningActionServices::Install(&services);
        // The scope of each command's relevance reaches the process-wide content list, which
        // installs itself when first made: it is made now, and the fixture's list put back.
        ContentAdviceList::TheAdviceList();
        AdviceList::Install(advice.get());
    }
    void TearDown() override {
        RunningActionServices::Install(nullptr);
        ClientContextFixture::TearDown();
    }
    ActionState State() {
        NotationReference notation((*advice)[index]);
        return notation->GetActionState();
    }
    std::unique_ptr<ActiveAction> Make(const std::string& script) {
        return std::make_unique<ActiveAction>(77, index, script, ActionScriptType(), actionSite, 77,
                                              nullptr, configuration, 0, false, 0, false, downloads,
                                              context.get());
    }
    void Drive(ActiveAction& action) {
        TimeInterval interval;
        for (int i = 0; i < 1000 && !action.completed; ++i)
            action.DoWork(interval);
    }

    AgentRunningActionServices services;
    DownloadConfiguration configuration;
    DownloadList downloads;
    MessageFile* file = nullptr;
};

TEST_P(AgentRunningActionTest, TheMessagesActionStateFollowsTheRun) {
    const fs::path before = fs::current_path();
    auto action = Make("folder create out\n// done\n");
    EXPECT_EQ(fs::current_path(), fs::path(actionSite->StorageFolder().LibPath().begin()));
    EXPECT_NE(State().m_actionFlags & ActionState::beenStarted, 0);
    EXPECT_TRUE((*advice)[index].HasFlag(MessageFlag::failed));
    EXPECT_EQ(OptionsManager::The().GetActiveActionId(), 77u);
    EXPECT_TRUE(OptionsManager::The().GetActiveActionFailedState());
    Drive(*action);
    EXPECT_FALSE(action->failed);
    EXPECT_EQ(State().m_activeLineNumber, 3);
    EXPECT_TRUE(fs::is_directory(fs::path(actionSite->StorageFolder().LibPath().begin()) / "out"));
    action.reset();
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(State().m_statusCode, 0);
    EXPECT_EQ(State().m_lastActiveLineNumber, 3);
}

TEST_P(AgentRunningActionTest, AFailedStartClosesTheStateWithItsReason) {
    { ActiveAction failed(77, index, 4, 213); }
    EXPECT_EQ(State().m_statusCode, 213);
    EXPECT_NE(State().m_actionFlags & ActionState::constrained, 0);
    EXPECT_EQ(OptionsManager::The().GetActiveActionId(), 77u);
}

TEST_P(AgentRunningActionTest, TheActionSiteIsTheSiteOfTheMessage) {
    auto action = Make("// x\n");
    EXPECT_EQ(action->GetActionSite(), actionSite);
    EXPECT_EQ(services.SiteOfAdviceIndex(index + 100), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentRunningActionTest, testing::Values("C", "C.UTF-8"));

} // namespace
