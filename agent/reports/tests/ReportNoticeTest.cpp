// The notices of content that went away: the unsubscription fragment of a site the agent leaves
// (its deletion notices and message states, under the right header, never lost while ten wait),
// the messages of a missing content file from their stored notations, and an operator site's
// removal.
#include "agent/reports/tests/ReportFixture.h"

#include "agent/reports/ReportFile.h"

namespace {

using namespace ReportTesting;

class ReportNoticeTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        WriteText(actionSite->folder + "/content/ActionSiteEpoch.txt", "7\r\n");
        custom = std::make_unique<TestSite>("CustomSite_extra", folder.Path());
        custom->custom = true;
        services.sites.push_back(custom.get());
        MessageFile& file = AddFile(*custom, "content1");
        shown = &AddMessage(file, 31, MessageFlag::leaf | MessageFlag::relevant);
        changedState =
            &AddMessage(file, 32, MessageFlag::leaf | MessageFlag::userNotify, 1700000000);
        AddMessage(file, 33, MessageFlag::leaf);
        WriteText(custom->DeletedStorePath(), "-30\r\n");
        options().SetReportSequenceNumber(9);
    }
    std::unique_ptr<TestSite> custom;
    MessageLocation* shown = nullptr;
    MessageLocation* changedState = nullptr;
};

TEST_F(ReportNoticeTest, LeavingASiteWritesItsNoticesAsAFragmentUnderTheActionSitesHeader) {
    manager().UnsubscribeSite(custom.get());
    const std::string fragment = ReadText(actionSite->Data("__0.usd"));
    EXPECT_EQ(fragment.rfind("===\r\nSiteName: actionsite\r\n", 0), 0u) << fragment;
    EXPECT_EQ(fragment.find("ResultsMessageVersion"), std::string::npos);
    EXPECT_NE(fragment.find("\r\n-30\r\n"), std::string::npos) << fragment;
    // The relevant message is reported as no longer relevant, the changed one as a difference,
    // the never relevant one not at all.
    EXPECT_NE(fragment.find("\r\n!31\r\n"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("\r\n-32\r\n"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("33\r\n"), std::string::npos) << fragment;
    EXPECT_FALSE(shown->HasFlag(MessageFlag::relevant));
    EXPECT_FALSE(Exists(custom->DeletedStorePath()));
    EXPECT_FALSE(Exists(UTF8ToStd(StoragePath::GetDataLocation().PathRef()) + "/__report"));
}

TEST_F(ReportNoticeTest, AnOrdinarySiteKeepsItsOwnHeaderAndTheNextFreeDigitIsTaken) {
    WriteText(actionSite->Data("__0.usd"), "waiting");
    custom->custom = false;
    manager().UnsubscribeSite(custom.get());
    EXPECT_EQ(ReadText(actionSite->Data("__0.usd")), "waiting");
    EXPECT_EQ(
        ReadText(actionSite->Data("__1.usd")).rfind("===\r\nSiteName: CustomSite_extra\r\n", 0),
        0u);
}

TEST_F(ReportNoticeTest, AnEleventhSiteLeftWhileTenNoticesWaitIsNotLost) {
    for (int k = 0; k < 10; ++k)
        WriteText(actionSite->Data("__" + std::to_string(k) + ".usd"),
                  "waiting " + std::to_string(k));
    manager().UnsubscribeSite(custom.get());
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(ReadText(actionSite->Data("__" + std::to_string(k) + ".usd")),
                  "waiting " + std::to_string(k));
    const std::string fragment = ReadText(actionSite->Data("__10.usd"));
    EXPECT_NE(fragment.find("\r\n-30\r\n"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("\r\n!31\r\n"), std::string::npos) << fragment;
}

TEST_F(ReportNoticeTest, WithoutAnActionSiteNothingIsWritten) {
    services.actionSite = nullptr;
    manager().UnsubscribeSite(custom.get());
    manager().UnsubscribeSite(nullptr);
    EXPECT_TRUE(Exists(custom->DeletedStorePath()));
    EXPECT_TRUE(shown->HasFlag(MessageFlag::relevant));
}

TEST_F(ReportNoticeTest, RemovingAnOperatorSiteDropsItsResultsAndUnsubscribesIt) {
    custom->custom = false;
    custom->operatorSite = true;
    custom->actionType = true;
    shown->PatchFlags(shown->Flags() | MessageFlag::complete);
    WriteText(actionSite->Data("__31.qid"), "31 x");
    WriteText(actionSite->Data("__2147483679.qtp"), "2147483679 y");
    WriteText(actionSite->Data("__32.qid"), "32 kept");
    manager().NotifyDeletionSite(custom.get());
    EXPECT_FALSE(Exists(actionSite->Data("__31.qid")));
    EXPECT_FALSE(Exists(actionSite->Data("__2147483679.qtp")));
    // Not complete: left alone.
    EXPECT_TRUE(Exists(actionSite->Data("__32.qid")));
    EXPECT_TRUE(Exists(actionSite->Data("__0.usd")));
    // An ordinary content site is neither.
    manager().NotifyDeletionSite(contentSite.get());
    EXPECT_FALSE(Exists(actionSite->Data("__1.usd")));
}

struct StoredNotationServices : ManagerServicesDouble {
    std::vector<Notation> stored;
    std::vector<Notation> StoredNotations(MessageFile&) override { return stored; }
};

TEST_F(ReportNoticeTest, AMissingFilesMessagesAreReportedFromTheirStoredNotations) {
    StoredNotationServices stored;
    stored.control = &control;
    stored.sites = services.sites;
    stored.actionSite = actionSite.get();
    SetReportManagerServices(&stored);
    MessageFile& missing = AddFile(*actionSite, "gone.zqv");
    missing.SetFileMissing(true);
    const auto notation = [](std::uint64_t id, MessageFlags flags, std::uint16_t kind,
                             std::uint32_t begin, std::uint32_t end) {
        Notation made(id, PersistentMessageLocationData{flags, begin, end, 0});
        made.GetActionState().m_actionFlags = kind;
        return made;
    };
    const MessageFlags relevantLeaf = MessageFlag::leaf | MessageFlag::relevant;
    const MessageFlags groupMember = MessageFlag::multiActionGroup | MessageFlag::relevant;
    stored.stored = {notation(50, relevantLeaf, 0x40, 0, 10),
                     notation(51, relevantLeaf, ActionState::actionKind, 10, 20),
                     notation(52, groupMember, 0x20, 20, 60),
                     notation(53, groupMember, 0x20, 30, 40),
                     notation(54, MessageFlag::relevant, 0x20, 60, 70)};
    stored.activationsCompatible = true;
    {
        ReportFile report(LocationOf(actionSite->folder + "/content/ActionSiteEpoch.txt"), 0, 9,
                          Instant(0));
        ReportedSite* header = nullptr;
        manager().AddProblematicFiles(actionSite.get(), header, report);
        EXPECT_EQ(header, actionSite.get());
        report.ReportClose();
        const std::string text = ReadText(UTF8ToStd(report.WorkFile().PathRef()));
        EXPECT_EQ(text.rfind("===\r\nSiteName: actionsite\r\n", 0), 0u) << text;
        // The analysis even with activations; the group's leader, not its member; no action, no
        // plain member.
        EXPECT_NE(text.find("\r\n=50\r\n=52\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("51\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("53\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("54\r\n"), std::string::npos) << text;
    }
    SetReportManagerServices(&services);
}

} // namespace
