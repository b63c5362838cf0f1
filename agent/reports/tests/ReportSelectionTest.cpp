// Which message states go into a report: the kind test of action-type sites (analyses, templates,
// actions, question files, group members), never-relevant messages, regular reports, messages of
// missing content files, the classification of a message's kind, the last reported state of an
// action and the removal of a deleted message's results.
#include "agent/reports/tests/ReportFixture.h"

#include "agent/reports/ReportSelection.h"

namespace {

using namespace ReportTesting;

constexpr std::uint16_t analysis = 0x40;
constexpr std::uint16_t analysisTemplate = 0x80;
constexpr std::uint16_t oldAnalysis = 0x08;
constexpr std::uint16_t other = 0x20;

struct SelectionCase {
    const char* name;
    bool actionSite;
    const char* fileName;
    MessageFlags flags;
    std::int64_t dateFalse;
    std::uint16_t kind;
    bool activations;
    bool all;
    bool reported;
};

class SelectionTest : public ReportFixture, public ::testing::WithParamInterface<SelectionCase> {};

constexpr MessageFlags relevantLeaf = MessageFlag::leaf | MessageFlag::relevant;
constexpr MessageFlags notifiedLeaf = relevantLeaf | MessageFlag::userNotify;

TEST_P(SelectionTest, TheMessageIsReportedOnlyWhenItShouldBe) {
    const SelectionCase& c = GetParam();
    services.activationsCompatible = c.activations;
    MessageFile& file = AddFile(c.actionSite ? *actionSite : *contentSite, c.fileName);
    MessageLocation& location = AddMessage(file, 21, c.flags, c.dateFalse, 0, c.kind);
    EXPECT_EQ(manager().ReportThisDravin(c.all, location, 0), c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionTest,
    ::testing::Values(SelectionCase{"AnalysisWithoutActivations", true, "content1", relevantLeaf, 0,
                                    analysis, false, true, true},
                      SelectionCase{"AnalysisWithActivations", true, "content1", relevantLeaf, 0,
                                    analysis, true, true, false},
                      SelectionCase{"TemplateWithActivations", true, "content1", relevantLeaf, 0,
                                    analysisTemplate, true, true, true},
                      SelectionCase{"TemplateWithoutActivations", true, "content1", relevantLeaf, 0,
                                    analysisTemplate, false, true, false},
                      SelectionCase{"Action", true, "content1", relevantLeaf, 0,
                                    ActionState::actionKind, false, true, false},
                      SelectionCase{"OldStyleAnalysis", true, "content1", relevantLeaf, 0,
                                    oldAnalysis, false, true, false},
                      SelectionCase{"OtherContent", true, "content1", relevantLeaf, 0, other, false,
                                    true, true},
                      SelectionCase{"QuestionFileInCapitals", true, "QUESTIONS1", relevantLeaf, 0,
                                    other, false, true, false},
                      SelectionCase{"QuestionFileMixedCase", true, "QuEsTiOnS2", notifiedLeaf, 0,
                                    analysis, false, false, false},
                      SelectionCase{"QuestionFileOfAContentSite", false, "questions1", relevantLeaf,
                                    0, other, false, true, true},
                      SelectionCase{"GroupMember", true, "content1",
                                    MessageFlag::multiActionGroup | MessageFlag::relevant, 0, other,
                                    false, true, false},
                      SelectionCase{"NeverRelevantInAFullReport", false, "content1",
                                    MessageFlag::leaf, 0, other, false, true, false},
                      SelectionCase{"OnceFalseInAFullReport", false, "content1", MessageFlag::leaf,
                                    1700000000, other, false, true, true},
                      SelectionCase{"RegularWithoutNotify", false, "content1", relevantLeaf, 0,
                                    other, false, false, false},
                      SelectionCase{"RegularWithNotify", false, "content1", notifiedLeaf, 0, other,
                                    false, false, true},
                      SelectionCase{"RegularActionSiteWithoutNotify", true, "content1",
                                    relevantLeaf, 0, other, false, false, false}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST_F(ReportFixture, AFullReportLeavesOutMessagesReportedBeforeItsRangeUnlessNotified) {
    MessageFile& file = AddFile(*contentSite, "content1");
    MessageLocation& old = AddMessage(file, 1, relevantLeaf, 0, 3);
    MessageLocation& notified = AddMessage(file, 2, notifiedLeaf, 0, 3);
    MessageLocation& recent = AddMessage(file, 3, relevantLeaf, 0, 4);
    EXPECT_FALSE(manager().ReportThisDravin(true, old, 4));
    EXPECT_TRUE(manager().ReportThisDravin(true, notified, 4));
    EXPECT_TRUE(manager().ReportThisDravin(true, recent, 4));
}

TEST_F(ReportFixture, AMessageOfAMissingFileIsReportedByItsStoredKind) {
    struct Case {
        ReportedSite* site;
        MessageFlags flags;
        std::int64_t dateFalse;
        std::uint16_t kind;
        bool activations;
        bool reported;
    };
    const Case cases[] = {
        {actionSite.get(), relevantLeaf, 0, analysis, true, true},
        {actionSite.get(), relevantLeaf, 0, analysis, false, true},
        {actionSite.get(), relevantLeaf, 0, analysisTemplate, true, true},
        {actionSite.get(), relevantLeaf, 0, analysisTemplate, false, false},
        {actionSite.get(), relevantLeaf, 0, ActionState::actionKind, false, false},
        {actionSite.get(), relevantLeaf, 0, oldAnalysis, false, false},
        {actionSite.get(), relevantLeaf, 0, 0, false, false},
        {actionSite.get(), relevantLeaf, 0, other, false, true},
        {contentSite.get(), relevantLeaf, 0, 0, false, true},
        {contentSite.get(), MessageFlag::leaf, 0, other, false, false},
        {contentSite.get(), MessageFlag::leaf, 1700000000, other, false, true},
    };
    for (const Case& c : cases) {
        services.activationsCompatible = c.activations;
        Notation notation;
        notation.SetFlags(c.flags);
        notation.SetDateFalse(Instant(c.dateFalse * 1000000));
        notation.GetActionState().m_actionFlags = c.kind;
        EXPECT_EQ(manager().ReportThisProblematicDravin(c.site, notation), c.reported)
            << c.site->Name() << " kind " << c.kind << " activations " << c.activations;
    }
}

TEST_F(ReportFixture, AnUnclassifiedMessageIsClassifiedOnceByItsContent) {
    struct Case {
        MessageContentKind content;
        std::uint16_t kind;
    };
    const Case cases[] = {
        {{true, true, "multipart/related", 1, "application/x-tarnel-ridezevi-action"}, analysis},
        {{false, true, "", 0, ""}, analysisTemplate},
        {{false, false, "application/x-tarnel-ridezevi-analysis", 0, ""}, oldAnalysis},
        {{false, false, "multipart/related", 1, "application/x-tarnel-ridezevi-action"},
         ActionState::actionKind},
        {{false, false, "multipart/related", 2, "application/x-tarnel-ridezevi-action"}, other},
        {{false, false, "text/plain", 0, ""}, other},
    };
    MessageFile& file = AddFile(*actionSite, "content1");
    std::uint64_t id = 100;
    for (const Case& c : cases) {
        MessageLocation& location = AddMessage(file, ++id, notifiedLeaf);
        services.contents[&location] = c.content;
        const int reads = services.contentReads;
        manager().ReportThisDravin(false, location, 0);
        manager().ReportThisDravin(false, location, 0);
        EXPECT_EQ(services.contentReads, reads + 1) << id;
        EXPECT_EQ(NotationOf(location).GetActionState().m_actionFlags, c.kind) << id;
        EXPECT_EQ(location.HasFlag(MessageFlag::analysis), c.kind == analysis) << id;
    }
}

TEST_F(ReportFixture, TheContentReaderClassifiesTheMessageFromItsFile) {
    struct FileReader : ManagerServicesDouble {
        MessageContentKind ReadContentKind(MessageLocation& location) override {
            return ReadMessageContentKind(location);
        }
    } fileReader;
    fileReader.control = &control;
    fileReader.sites = services.sites;
    fileReader.actionSite = services.actionSite;
    SetReportManagerServices(&fileReader);
    const std::string action = "Subject: Install the thing\r\n"
                               "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
                               "--b1\r\nContent-Type: text/plain\r\n\r\nDescribe it.\r\n"
                               "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n"
                               "run script\r\n--b1--\r\n";
    const std::string message =
        "Subject: a message\r\nContent-Type: text/plain\r\n\r\nRead me.\r\n";
    struct Case {
        std::string text;
        std::uint16_t kind;
        bool reported;
    };
    const Case cases[] = {{action, ActionState::actionKind, false}, {message, other, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "content" + std::to_string(++n);
        WriteText(actionSite->folder + "/content/" + name, c.text);
        MessageFile& file = AddFile(*actionSite, name);
        MessageLocation& location = AddMessage(file, 70 + n, notifiedLeaf);
        location.SetRangeEnd(static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(manager().ReportThisDravin(false, location, 0), c.reported);
        EXPECT_EQ(NotationOf(location).GetActionState().m_actionFlags, c.kind);
    }
    SetReportManagerServices(&services);
}

TEST_F(ReportFixture, TheLastActionStateIsTheWordAfterTheNumberOfTheActionsAnalysis) {
    WriteText(actionSite->Data("__2147483653.qid"), "2147483653 Fixed\r\n");
    EXPECT_EQ(ReportManager::GetLastActionStateString(5), "Fixed");
    WriteText(actionSite->Data("__2147483653.qtp"), "  2147483653\tRunning  \r\n\r\n");
    EXPECT_EQ(ReportManager::GetLastActionStateString(5), "2147483653\tRunning");
    WriteText(actionSite->Data("__2147483653.qtp"), "12 Waiting for restart\n");
    EXPECT_EQ(ReportManager::GetLastActionStateString(5), "Waiting for restart");
    EXPECT_THROW(ReportManager::GetLastActionStateString(6), ReportFileUnreadable);
}

TEST_F(ReportFixture, ADeletedMessageTakesItsResultsAndThoseOfItsAnalysisAlong) {
    for (const char* name : {"__5.qtp", "__5.qid", "__2147483653.qtp", "__2147483653.qid",
                             "__6.qid", "__2147483654.qid"})
        WriteText(actionSite->Data(name), "x");
    ReportManager::NotifyDeletionAction(5, contentSite.get());
    for (const char* name : {"__5.qtp", "__5.qid", "__2147483653.qtp", "__2147483653.qid"})
        EXPECT_FALSE(Exists(actionSite->Data(name))) << name;
    EXPECT_TRUE(Exists(actionSite->Data("__6.qid")));
    ReportManager::NotifyDeletionAction(2147483654, contentSite.get());
    EXPECT_FALSE(Exists(actionSite->Data("__2147483654.qid")));
    EXPECT_TRUE(Exists(actionSite->Data("__6.qid")));
}

} // namespace
