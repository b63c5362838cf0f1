#include "agent/control/properties/PropertyManager.h"
#include "agent/control/properties/tests/PropertyServicesBase.h"
#include "agent/reports/ReportManagerServices.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The report services reach the agent's property manager only once it is installed; then a due
// property makes a report evaluate, and a post records it and saves the list.
TEST(PropertyReportingTest, TheServicesDriveTheInstalledPropertyManager) {
    Testing::TemporaryFolder folder;
    // The list is the test's own: nothing is rebuilt from content.
    struct QuietProperties : PropertyServicesBase {
        bool RebuildLists(PropertyManager&) override { return false; }
    } quiet;
    PropertyManager& manager = PropertyManager::The();
    manager.SetServices(&quiet);
    manager.Reset();
    AnalysisPropertyList& list = manager.ActionList();
    list.dataFolder = FileLocation(StdToUTF8Ref(folder.Path()));
    list.AddAnalysisProperty(11, "http://s/", 1, 11, false, false);
    list.SetMatchingPropertyItems(false, "http://s/", 1, 11, false, TimeInterval(), 0, 1,
                                  Instant(5));

    ReportManagerServices services;
    EXPECT_FALSE(services.PrepareToEvaluateProperties(Instant(1000000), true));
    services.UpdateReported();
    EXPECT_FALSE(std::filesystem::exists(folder.Child("__PropertyList")));

    InstallPropertyManager();
    EXPECT_TRUE(services.PrepareToEvaluateProperties(Instant(1000000), true));
    services.UpdateReported();
    EXPECT_TRUE(std::filesystem::exists(folder.Child("__PropertyList")));

    InstallPropertyManager(false);
    manager.Reset();
    manager.SetServices(nullptr);
}

// Once installed, revised question definitions of the action site drop the results of the
// revised questions from the action list's final results.
TEST(PropertyReportingTest, RevisedDefinitionsPurgeTheActionListResults) {
    Testing::TemporaryFolder folder;
    struct Definitions : PropertyServicesBase {
        bool RebuildLists(PropertyManager&) override { return false; }
        bool QuestionDefinitionFiles(FileLocation& gathered, FileLocation& current) override {
            gathered = FileLocation(StdToUTF8Ref(folder.Child("gathered")));
            current = FileLocation(StdToUTF8Ref(folder.Child("current")));
            return true;
        }
        explicit Definitions(Testing::TemporaryFolder& folder) : folder(folder) {}
        Testing::TemporaryFolder& folder;
    } definitions(folder);
    PropertyManager& manager = PropertyManager::The();
    manager.SetServices(&definitions);
    manager.ActionList().dataFolder = FileLocation(StdToUTF8Ref(folder.Path()));
    folder.WriteFile("gathered", "c1: int\r\nc2: string\r\n");
    folder.WriteFile("current", "c1: int\r\nc2: integer\r\n");
    folder.WriteFile("__results", "1: a\r\n2: b\r\n");

    manager.PurgeRevisedQuestionResults();
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("__results")), "1: a\r\n2: b\r\n");

    InstallPropertyManager();
    manager.PurgeRevisedQuestionResults();
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("__results")), "1: a\r\n");

    InstallPropertyManager(false);
    manager.SetServices(nullptr);
}

} // namespace
