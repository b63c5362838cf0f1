// The agent's services of the property manager and of the user-interface callbacks, as the
// start-up installs them: a restart command pending from the user interface ends a property
// evaluation pass, and the callbacks walk the agent's own site list; under the C and C.UTF-8
// locales.
#include "agent/client/AgentManagerServices.h"

#include "agent/client/tests/ClientFixture.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/main/driver/UIConnect.h"
#include "agent/reports/ReportManager.h"
#include "agent/ui/UIMain.h"
#include "testing/Fixtures.h"

#include <string>

namespace {

using namespace ClientTesting;

// Keeps what the property manager adds to the report whole.
class KeptResults : public PropertyReport {
public:
    explicit KeptResults(std::string temporaryPath) : temporaryPath(std::move(temporaryPath)) {}
    void UpdatePropertyReportSequenceNumbers(AnalysisPropertyList&, const FileLocation&,
                                             const FileLocation&) override {}
    void AddQuestionResultsHeader(const AnalysisPropertyList&) override {}
    void AddActivatedAnalysisResultsHeader(const AnalysisPropertyList&) override {}
    void AddQuestionResultsDifferences(const FileLocation&, AnalysisPropertyList&) override {
        added = Testing::ReadWholeFile(temporaryPath);
    }
    void AddFile(const FileLocation&) override { added = Testing::ReadWholeFile(temporaryPath); }

    std::string temporaryPath;
    std::string added;
};

class AgentPropertyServicesTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        InstallAgentPropertyManagerServices();
        PropertyManager& manager = PropertyManager::The();
        manager.Reset();
        manager.ActionList().dataFolder = LocationOf(scratch.Path());
        // A property whose definition was never found: evaluating it writes its error line.
        manager.ActionList().AddAnalysisProperty(11, "http://s/", 1, 11, false, false);
    }
    void TearDown() override {
        ClearRestartCommand();
        PropertyManager::The().Reset();
        PropertyManager::The().SetServices(nullptr);
        ClientFixture::TearDown();
    }
    std::string EvaluatedLines() {
        KeptResults report(scratch.Child("__resultmp"));
        PropertyManager::The().EvaluateProperties(true, report, 0, 1);
        return report.added;
    }
};

TEST_P(AgentPropertyServicesTest, ARestartCommandFromTheUserInterfaceEndsTheEvaluationPass) {
    GetIOManToCtrlManQueue().SetRestartCommand(true);
    EXPECT_EQ(EvaluatedLines(), "");
    ClearRestartCommand();
    EXPECT_EQ(EvaluatedLines(), "11e: Property not found.\r\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentPropertyServicesTest, testing::Values("C", "C.UTF-8"));

class AgentUIConnectServicesTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        InstallAgentUIConnectServices();
    }
    void TearDown() override {
        UIConnect::SetServices(nullptr);
        ClientFixture::TearDown();
    }
};

TEST_P(AgentUIConnectServicesTest, TheCallbacksWalkTheAgentsSiteList) {
    EXPECT_EQ(UIConnect::GetSiteCount(), 0u);
    EXPECT_EQ(UIConnect::GetSite(0), nullptr);
    Site* first = MakeSite(ActionType(), "http://127.0.0.1:52311/cgi-bin/x/actionsite", "site-a");
    Site* second = MakeSite(ActionType(), "http://127.0.0.1:52311/cgi-bin/x/site-b", "site-b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(UIConnect::GetSiteCount(), 2u);
    EXPECT_EQ(UIConnect::GetSite(0), Site::m_list);
    EXPECT_EQ(UIConnect::GetSite(1), Site::m_list->Next());
    EXPECT_EQ(UIConnect::GetSite(2), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentUIConnectServicesTest, testing::Values("C", "C.UTF-8"));

} // namespace
