// The client's banned prefetch plug-ins are the ones the agent banned in this run.
#include "agent/actions/inspection/ActionTarnelServices.h"

#include "agent/actions/PluginBlackList.h"
#include "agent/eval/context/TarnelContext.h"
#include "files/inspectors/client/Client.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;

class NoStopHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t) override { return 0; }
    bool GetStopRequest() const override { return false; }
    void ThrowIfMessage() override {}
    [[noreturn]] void ThrowControlAction() override { throw 7; }
};

class BannedPlugins : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        folder.WriteFile("ZELClient", "agent");
        StoragePath::SetExecutableLocation(FileLocation(StdToUTF8Ref(folder.Child("ZELClient"))));
        ResetClientForTesting();
        ClearBlackListForTesting();
        InstallActionTarnelServices();
    }
    void TearDown() override {
        TarnelServices::Install(nullptr);
        ClearBlackListForTesting();
        ResetClientForTesting();
        StoragePath::Reset();
    }

    ScopedLocale locale;
    TemporaryFolder folder;
    NoStopHelper helper;
    TarnelContext context{helper};
};

TEST_P(BannedPlugins, TheClientListsThePlugInsBannedInThisRun) {
    EXPECT_EQ(RelevanceAnswer("number of banned prefetch plugins of client", &context), "0");
    AddToBlackList(FileLocation(StdToUTF8Ref(folder.Child("gone"))), U8("slowfetch"));
    AddToBlackList(FileLocation(StdToUTF8Ref(folder.Child("missing"))), U8("stuck"));
    EXPECT_EQ(RelevanceAnswer("banned prefetch plugins of client", &context), "slowfetch; stuck");
}

INSTANTIATE_TEST_SUITE_P(Locales, BannedPlugins, testing::Values("C", "C.UTF-8"));

} // namespace
