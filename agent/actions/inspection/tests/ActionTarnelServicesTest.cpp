// The client's banned prefetch plug-ins, the pending restarts and its authentication, as the
// agent's action subsystems and registration keep them.
#include "agent/actions/inspection/ActionTarnelServices.h"

#include "agent/registration/tests/ClientAuthenticationBase.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/PluginBlackList.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/restarts/tests/PendingRestartStorage.h"
#include "agent/eval/context/tests/TarnelServicesFixture.h"
#include "agent/registration/ClientAuthentication.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;

class AgentClientServices : public TarnelServicesFixture {
protected:
    void InstallServices() override {
        ClearBlackListForTesting();
        Testing::PendingRestartStorage::Reset();
        InstallActionTarnelServices();
    }
    void UninstallServices() override {
        ClearBlackListForTesting();
        Testing::PendingRestartStorage::Release();
    }
};

TEST_P(AgentClientServices, TheClientListsThePlugInsBannedInThisRun) {
    EXPECT_EQ(RelevanceAnswer("number of banned prefetch plugins of client", &context), "0");
    AddToBlackList(FileLocation(StdToUTF8Ref(folder.Child("gone"))), U8("slowfetch"));
    AddToBlackList(FileLocation(StdToUTF8Ref(folder.Child("missing"))), U8("stuck"));
    EXPECT_EQ(RelevanceAnswer("banned prefetch plugins of client", &context), "slowfetch; stuck");
}

// The inspector context's three action lookups reach the action manager that is installed.
TEST_P(AgentClientServices, TheActionLookupsAskTheActionManager) {
    struct Answering : ActionManager {
        bool GetActiveActionData(InspectorActionData* data) override {
            data->id = 1;
            return true;
        }
        bool GetCurrentActionData(InspectorActionData* data) override {
            data->id = 2;
            return true;
        }
        bool GetActionDataById(std::uint64_t id, InspectorActionData* data,
                               void (*progress)()) override {
            data->id = id + (progress != nullptr ? 100 : 0);
            return id != 0;
        }
    } manager;
    ActionManager::Install(&manager);
    InspectorActionData data;
    TarnelServices& services = TarnelServices::Current();
    EXPECT_TRUE(services.GetCurrentActionData(data));
    EXPECT_EQ(data.id, 1u);
    EXPECT_TRUE(services.GetEvaluatedActionData(data));
    EXPECT_EQ(data.id, 2u);
    EXPECT_TRUE(services.GetActionDataById(7, data, [] {}));
    EXPECT_EQ(data.id, 107u);
    EXPECT_FALSE(services.GetActionDataById(0, data, nullptr));
    ActionManager::Install(nullptr);
    // The agent's own manager: no action runs.
    EXPECT_FALSE(services.GetCurrentActionData(data));
}

// The restarts that actions declared, as relevance asks of them: a name in any case, the names in
// the order declared, and the global mark alone naming nothing.
TEST_P(AgentClientServices, TheRestartsActionsDeclaredArePending) {
    EXPECT_EQ(RelevanceAnswer("pending restart", &context), "False");
    EXPECT_EQ(RelevanceAnswer("pending restart \"Patch42\"", &context), "False");
    EXPECT_EQ(RelevanceAnswer("number of pending restart names", &context), "0");
    SetGlobalRestartPending();
    EXPECT_EQ(RelevanceAnswer("pending restart", &context), "True");
    EXPECT_EQ(RelevanceAnswer("pending restart \"Patch42\"", &context), "False");
    SetRestartPending("Patch42");
    SetRestartPending("restart-b");
    EXPECT_EQ(RelevanceAnswer("pending restart \"PATCH42\"", &context), "True");
    EXPECT_EQ(RelevanceAnswer("pending restart names", &context), "Patch42; restart-b");
    EXPECT_EQ(RelevanceAnswer("pending restart name", &context), "evaluate: ArgumentNotUnique");
}

// The flag registration records after its authentication step, and the certificate the agent
// holds, as the client inspectors show them.
TEST_P(AgentClientServices, TheClientAuthenticatesAsRegistrationRecorded) {
    struct Enrolled : ClientAuthenticationBase {
        bool HaveAuthenticationCertificate() override { return true; }
    } enrolled;
    ClientAuthenticationBase none;
    ClientAuthentication::Set(&none);
    EXPECT_EQ(RelevanceAnswer("authenticating of client", &context), "False");
    ClientAuthentication::The().SetClientUsingAuthentication(true);
    EXPECT_EQ(RelevanceAnswer("authenticating of client", &context), "True");
    ClientAuthentication::The().SetClientUsingAuthentication(false);
    EXPECT_FALSE(context.HasCertificate());
    ClientAuthentication::Set(&enrolled);
    EXPECT_TRUE(context.HasCertificate());
    ClientAuthentication::Set(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentClientServices, testing::Values("C", "C.UTF-8"));

} // namespace
