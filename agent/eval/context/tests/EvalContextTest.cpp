// The query evaluation context: which slots SetEvalContext fills, that the filled operations
// reach the agent's services, and relevance evaluated in the context.
#include "agent/eval/context/EvalContext.h"

#include "agent/eval/context/InspectorLibraryList.h"
#include "agent/main/ProcessTable.h"
#include "agent/net/DnsDomainName.h"
#include "agent/sites/SiteMapHolder.h"
#include "files/storage/StoragePath.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

// Counts its checks and interrupts on request.
class CountingInterrupter : public InspectorInterrupter {
public:
    bool TooSoon() const override {
        ++asked;
        return false;
    }
    void ThrowInterruptingEvent() const override {
        if (stop) throw std::runtime_error("stopped");
    }
    mutable int asked = 0;
    bool stop = false;
};

TEST(EvalContext, SetEvalContextFillsEverySlotButTheTwoLeftToOthers) {
    EvalContext context(nullptr);
    const InspectorStorageContext& storage = context;
    const InspectorSiteContext& sites = context;
    EXPECT_EQ(storage.GetStorageLocation, nullptr);
    EXPECT_EQ(sites.GetSiteList, nullptr);

    SetEvalContext(context, false);
    EXPECT_EQ(storage.GetStorageLocation, &StoragePath::GetStorageLocation);
    EXPECT_EQ(storage.GetGlobalLocation, &StoragePath::GetGlobalLocation);
    EXPECT_EQ(storage.GetDataLocation, &StoragePath::GetDataLocation);
    EXPECT_NE(storage.GetSiteAdviceLocation, nullptr);
    EXPECT_NE(storage.GetProfileFileLocation, nullptr);
    EXPECT_EQ(storage.Unused, nullptr);
    EXPECT_EQ(sites.GetSiteList, &SiteMapHolder::List);
    EXPECT_NE(sites.GetCustomSiteName, nullptr);
    EXPECT_EQ(sites.GetGroupFromId, nullptr);

    const InspectorProcessTableContext& processes = context;
    EXPECT_EQ(processes.GetInstance, &ProcessTable::SGetInstance);
    EXPECT_NE(processes.GetProcessActiveByName, nullptr);
    const InspectorLibraryContext& libraries = context;
    EXPECT_EQ(libraries.FindByName, &InspectorLibraryList::SFind);
    const InspectorNetworkContext& network = context;
    EXPECT_EQ(network.GetDnsName, &GetDnsDomainName);
}

TEST(EvalContext, InspectorsFindEveryInterfaceByCrossCasting) {
    EvalContext context(nullptr);
    SetEvalContext(context, false);
    const InspectorContext* generic = &context;
    EXPECT_NE(dynamic_cast<const InspectorStorageContext*>(generic), nullptr);
    EXPECT_NE(dynamic_cast<const InspectorSiteContext*>(generic), nullptr);
    EXPECT_NE(dynamic_cast<const InspectorProcessTableContext*>(generic), nullptr);
    EXPECT_NE(dynamic_cast<const InspectorLibraryContext*>(generic), nullptr);
    EXPECT_NE(dynamic_cast<const CryptoInspectorContext*>(generic), nullptr);
    EXPECT_NE(dynamic_cast<const InspectorSettingsContext*>(generic), nullptr);
    EXPECT_NE(dynamic_cast<const InspectorNetworkContext*>(generic), nullptr);

    const auto* fips = dynamic_cast<const InspectorFipsContext*>(generic);
    ASSERT_NE(fips, nullptr);
    InspectorFipsData data;
    fips->GetFipsData(data);
    EXPECT_FALSE(data.fipsMode);

    // The library slot reaches the process's list.
    AddApplicationToModuleList();
    const auto* libraries = dynamic_cast<const InspectorLibraryContext*>(generic);
    EXPECT_NE(libraries->FindByName(reinterpret_cast<const unsigned char*>("HostApplication"), 15),
              nullptr);
}

TEST(EvalContext, TheProcessSlotsRefreshTheTableOnRequest) {
    EvalContext context(nullptr);
    SetEvalContext(context, false);
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.SetProcessLister([](const auto& found) { found(Ref("/opt/zel/ctx-tool")); });
    table.RequestRefresh();
    const InspectorProcessTableContext& processes = context;
    AutoUString<UTF8> path;
    bool fileFound = true;
    EXPECT_TRUE(processes.GetProcessActiveByName(Ref("ctx-tool"), path, fileFound));
    table.SetProcessLister(nullptr);
}

TEST(EvalContext, RelevanceEvaluatesInTheContextWithItsInterrupter) {
    CountingInterrupter interrupter;
    EvalContext context(&interrupter);
    SetEvalContext(context, false);
    EXPECT_EQ(RelevanceAnswer("(1 + 2; 4)", &context), "3; 4");
    EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
              &InspectorContextMaintainer::NoInterruptions());
    {
        const InspectorContextMaintainer installed(&context);
        EXPECT_EQ(&InspectorContextMaintainer::CurrentInterrupter(),
                  static_cast<const InspectorInterrupter*>(&context));
        EXPECT_FALSE(InspectorContextMaintainer::CurrentInterrupter().TooSoon());
        EXPECT_EQ(interrupter.asked, 1);
        interrupter.stop = true;
        EXPECT_THROW(Check_For_Inspector_Interruption(), std::runtime_error);
    }
    // Without an interrupter it is always too soon.
    EvalContext quiet(nullptr);
    EXPECT_TRUE(quiet.TooSoon());
}

TEST(EvalContext, LoadingSiteMapsReadsTheDataFolder) {
    Testing::TemporaryFolder storage;
    StoragePath::Reset();
    StoragePath::SetStorageLocation(FileLocation(Ref(storage.Path())));
    SiteMapHolder::SiteAdded(FileLocation(Ref("/nowhere")), Ref("stale"), Ref("http://x/"),
                             SiteType(), 0, Instant(), Instant(), 0, 0, ConstManyVersionRef(), 0,
                             0);
    EvalContext context(nullptr);
    SetEvalContext(context, true);
    // The data folder holds no site: the stale entry is gone.
    const InspectorSiteContext& sites = context;
    EXPECT_EQ(sites.GetSiteList(), nullptr);
    StoragePath::Reset();
}

} // namespace
