// Action analyses over a small advice list whose sites live in a temporary storage folder: when an
// analysis is due, the property line it feeds, what changed results reach, the old-style analysis
// tied to its action, and the clean-up of results files.
#include "agent/reports/analyses/ActionAnalyses.h"

#include "agent/control/ControlManager.h"
#include "agent/control/questions/QidAsker.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/tests/ReportServicesBase.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AnalysisProcessor.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/DravinRelevance.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t cSecond = 1'000'000;
const Instant cNow(1'700'000'000 * cSecond);

// The agent's asker, with every question it is given recorded as the line it came from.
class RecordingAsker : public QuestionIdAsker {
public:
    RecordingAsker(LineReceiver& output, std::vector<std::string>& questions)
        : asker(output, nullptr, 1024, false), questions(questions) {}
    void SetId(ConstData id) override {
        this->id.assign(reinterpret_cast<const char*>(id.Start()), id.Size());
        asker.SetId(id);
    }
    void Start(std::uint64_t position) override {
        text.clear();
        asker.Start(position);
    }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
        asker.Receive(bytes);
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t> range) override { asker.ReceiveLineBreak(range); }
    void ReceiveEnd(std::uint64_t position) override {
        questions.push_back("q" + id + ": " + text);
        asker.ReceiveEnd(position);
    }

private:
    QidAsker asker;
    std::vector<std::string>& questions;
    std::string id, text;
};

struct RecordingBackground : QuietBackgroundServices {
    std::unique_ptr<QuestionIdAsker> MakeQidAsker(LineReceiver& output, InspectorContext*,
                                                  unsigned long) override {
        return std::make_unique<RecordingAsker>(output, questions);
    }
    std::vector<std::string> questions;
};

struct ActionManagerDouble : QuietActionManagerServices {
    Site* GetActionSite() override { return actionSite; }
    void UpdatePerActionInstantiationState(std::uint64_t id, std::uint16_t firstActiveCount,
                                           std::uint16_t activeCount, const Instant& time,
                                           std::uint16_t activeLineNumber,
                                           std::string_view results) override {
        updates.push_back(std::to_string(id) + " " + std::to_string(firstActiveCount) + " " +
                          std::to_string(activeCount) + " " +
                          std::to_string(time.Microseconds() / cSecond) + " " +
                          std::to_string(activeLineNumber) + " [" + std::string(results) + "]");
    }
    std::uint32_t FindSubActionAdviceListIndex(std::uint32_t group, std::uint16_t n) override {
        const auto found = subActions.find(group);
        if (found == subActions.end() || n >= found->second.size())
            return ContentAdviceList::TheAdviceList().Count();
        return found->second[n];
    }
    Site* actionSite = nullptr;
    std::vector<std::string> updates;
    std::map<std::uint32_t, std::vector<std::uint32_t>> subActions;
};

struct ReportingDouble : ReportServicesBase {
    Instant Now() override { return now; }
    // No stop is requested.
    ControlManager& Control() override { return control; }
    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    void BalanceCpu() override { ++balanced; }
    bool HasRestartCommand() override { return restart; }
    Instant now = cNow;
    ControlManager control;
    bool restart = false;
    std::vector<std::string> log;
    int balanced = 0;
};

// Answers every evaluation with the message's present relevance, recording the index.
struct RecordingEvaluator : DravinRelevanceEvaluator {
    DravinRelevance Evaluate(MessageLocation& location, std::uint32_t index) override {
        evaluated.push_back(index);
        DravinRelevance relevance;
        relevance.result.relevant = location.HasFlag(MessageFlag::relevant);
        relevance.outcome.failed = location.HasFlag(MessageFlag::failed);
        relevance.outcome.expired = location.HasFlag(MessageFlag::expired);
        return relevance;
    }
    std::vector<std::uint32_t> evaluated;
};

constexpr MessageFlags cAction = MessageFlag::complete | MessageFlag::leaf |
                                 MessageFlag::actionContent70 | MessageFlag::beenTargeted |
                                 MessageFlag::relevant;

class ActionAnalysesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam())) << GetParam();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0700);
        NotationFile::SetFactory([this](MessageFile&) {
            return std::make_unique<MemoryNotations>(notationWrites, storedActionFlags);
        });
        BackgroundServices::Install(&background);
        ActionManagerServices::Install(&actions);
        SetReportManagerServices(&reporting);
        ContentAdviceList::TheAdviceList().SetEvaluator(&evaluator);
        actionSite = MakeSite("actionsite", true);
        otherSite = MakeSite("other", false);
        actions.actionSite = actionSite;
        actionFile = AddFile(*actionSite, "actions");
        otherFile = AddFile(*otherSite, "others");
    }
    void TearDown() override {
        ContentAdviceList::ReleaseAll();
        Site::DestroyAll();
        SetReportManagerServices(nullptr);
        InstallQuietActionManager();
        InstallQuietBackground();
        NotationFile::SetFactory({});
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        UIDataList pending;
        GetUIMainToIOManQueue().ReadMessages(pending);
    }

    Site* MakeSite(const std::string& name, bool action) {
        const SiteType type(action, 0, U8(""), U8(""), false);
        Site* site = Site::CreateSite(type, URL(StdToUTF8Ref("http://relay:52311/cgi-bin/" + name)),
                                      StdToUTF8Ref(name), U8("a@b"));
        if (!site) throw std::runtime_error("no site " + name);
        return site;
    }
    MessageFile* AddFile(Site& site, const std::string& name, const std::string& text = "") {
        const std::string path = UTF8ToStd(StoragePath::SiteAdviceLocation(site.Name())
                                               .Child(StdToUTF8Ref(name))
                                               .GetDisplayPath());
        std::ofstream(path, std::ios::binary) << text;
        MessageFile* file = site.AddMessageFile(FileLocation(StdToUTF8Ref(path)));
        file->SetFileMissing(false);
        return file;
    }
    static ContentAdviceList& List() { return ContentAdviceList::TheAdviceList(); }
    // Appends a complete entry of `file` (whose entries are the last ones).
    std::uint32_t Add(MessageFile& file, MessageFlags flags, std::uint64_t id,
                      MessageLocation::Range range = {0, 0},
                      std::uint32_t parent = ContentAdviceList::noIndex) {
        const std::uint32_t index = List().Count();
        if (index == 0 || &List()[index - 1].File() != &file) List().StartFile(file);
        NewAdvice advice;
        advice.range = range;
        advice.id = id;
        List().AdviceStart(file, index, parent == ContentAdviceList::noIndex ? index : parent,
                           advice);
        List().AdviceEnd(index, range.end, flags);
        return index;
    }
    // An action with its state and dates (seconds).
    std::uint32_t AddAction(std::uint64_t id, MessageFlags flags, std::uint16_t actionFlags,
                            std::int64_t changed, std::int64_t analysed,
                            MessageFile* file = nullptr,
                            std::uint32_t parent = ContentAdviceList::noIndex,
                            MessageLocation::Range range = {0, 0}) {
        const std::uint32_t index = Add(file ? *file : *actionFile, flags, id, range, parent);
        NotationReference notation(List()[index]);
        Notation* n = notation.SetMutable();
        n->GetActionState().m_actionFlags = actionFlags;
        n->SetDateChanged(Instant(changed * cSecond));
        n->SetDateAnalyzed(Instant(analysed * cSecond));
        return index;
    }
    ActionState& StateOf(std::uint32_t index) {
        NotationReference notation(List()[index]);
        return notation.SetMutable()->GetActionState();
    }
    Instant AnalysedOf(std::uint32_t index) {
        NotationReference notation(List()[index]);
        return notation->DateAnalyzed();
    }
    std::string DataPath(const std::string& name) const {
        return UTF8ToStd(actionSite->DataFolder().GetDisplayPath()) + "/" + name;
    }
    bool DataFileExists(const std::string& name) const {
        return std::filesystem::exists(DataPath(name));
    }
    std::vector<std::unique_ptr<UIData>> UIMessages() {
        UIDataList items;
        GetUIMainToIOManQueue().ReadMessages(items);
        std::vector<std::unique_ptr<UIData>> out;
        for (auto& item : items)
            out.push_back(std::move(item));
        return out;
    }
    static std::string ExpectedLine(std::uint64_t id, const char* notExpired,
                                    const char* relevant) {
        const std::string text = std::to_string(id);
        return "q" + text + ": action " + text + " as string & \"notexpired=\" & \"" + notExpired +
               "\" & \":relevant=\" & \"" + relevant + "\" & \":\"";
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder storage;
    std::vector<std::string> notationWrites;
    std::uint16_t storedActionFlags = ActionState::constrained;
    RecordingBackground background;
    ActionManagerDouble actions;
    ReportingDouble reporting;
    RecordingEvaluator evaluator;
    Site* actionSite = nullptr;
    Site* otherSite = nullptr;
    MessageFile* actionFile = nullptr;
    MessageFile* otherFile = nullptr;
};

TEST_P(ActionAnalysesTest, OnlyReportedMessagesOfActionSitesAreResampled) {
    AddAction(5, cAction, 0x400, 10, 10, otherFile);
    AddAction(6, cAction | MessageFlag::suppressReporting, 0x400, 10, 10);
    ResampleActionAnalysis(true);
    EXPECT_TRUE(background.questions.empty());
    EXPECT_TRUE(evaluator.evaluated.empty());
    AddAction(7, cAction, 0x400, 10, 10);
    ResampleActionAnalysis(true);
    ASSERT_EQ(background.questions.size(), 1u);
    EXPECT_EQ(background.questions[0], ExpectedLine(7, "True", "False"));
}

TEST_P(ActionAnalysesTest, AReportThatMustStopEndsThePassAndLeavesTheDate) {
    const std::uint32_t first = AddAction(7, cAction, 0x400, 10, 10);
    const std::uint32_t second = AddAction(8, cAction, 0x400, 10, 10);
    reporting.restart = true;
    ResampleActionAnalysis(false);
    EXPECT_EQ(background.questions.size(), 1u) << "the first entry is analysed, then it stops";
    EXPECT_EQ(AnalysedOf(first), Instant(10 * cSecond));
    EXPECT_EQ(AnalysedOf(second), Instant(10 * cSecond));
    EXPECT_TRUE(actions.updates.empty());
}

TEST_P(ActionAnalysesTest, ANeverActiveActionIsAnalysedOnlyWhenForced) {
    const std::uint32_t index = AddAction(7, cAction, 0, 10, 10);
    ResampleActionAnalysis(false);
    EXPECT_TRUE(background.questions.empty());
    EXPECT_EQ(AnalysedOf(index), Instant(10 * cSecond));
    ResampleActionAnalysis(true);
    EXPECT_EQ(background.questions.size(), 1u);
    EXPECT_EQ(AnalysedOf(index), cNow);
}

TEST_P(ActionAnalysesTest, DueWhenChangedIsNotEarlierThanAnalysed) {
    struct Case {
        std::int64_t changed, analysed;
        MessageFlags flags;
        bool due;
    };
    const Case cases[] = {
        {10, 10, cAction, true},
        {11, 10, cAction, true},
        {9, 10, cAction, false},
        {10, 10, cAction & ~MessageFlag::beenTargeted, false},
    };
    for (const Case& c : cases) {
        const std::uint32_t index =
            AddAction(100 + List().Count(), c.flags, 0x400, c.changed, c.analysed);
        EXPECT_EQ(NeedToRunSingleActionAnalysis(List()[index], index), c.due)
            << c.changed << " " << c.analysed;
    }
}

TEST_P(ActionAnalysesTest, AnExpiredFailedActionFeedsItsPropertyLine) {
    AddAction(12, cAction | MessageFlag::expired | MessageFlag::failed, 0x400, 10, 10);
    ResampleActionAnalysis(false);
    ASSERT_EQ(background.questions.size(), 1u);
    EXPECT_EQ(background.questions[0],
              "q12: action 12 as string & \"notexpired=\" & \"False\" & \":relevant=\" & "
              "\"True\" & \":\"");
    EXPECT_TRUE(DataFileExists("__2147483660.qtp"));
    EXPECT_EQ(evaluator.evaluated, std::vector<std::uint32_t>{0});
    EXPECT_GE(reporting.balanced, 1);
}

TEST_P(ActionAnalysesTest, ChangedResultsAreHandedOverAndUnchangedOnesStillMoveTheDate) {
    const std::uint32_t index = AddAction(12, cAction, 0x400, 10, 10);
    StateOf(index).m_firstActiveCount = 2;
    StateOf(index).m_activeLineNumber = 4;
    RunActionAnalysis(index, List()[index], false, false, true);
    ASSERT_EQ(actions.updates.size(), 1u);
    const std::string results = Testing::ReadWholeFile(DataPath("__2147483660.qtp"));
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results.substr(results.size() - 2), "\r\n");
    EXPECT_EQ(actions.updates[0],
              "12 2 0 1700000000 4 [" + results.substr(0, results.size() - 2) + "]");
    const auto messages = UIMessages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0]->Type(), 6u);
    const auto& progress = static_cast<const UIActionProgressData&>(*messages[0]);
    EXPECT_EQ(progress.actionId, 12u);
    EXPECT_EQ(progress.count, 3u);
    EXPECT_EQ(progress.result, results.substr(0, results.size() - 2));
    EXPECT_FALSE(progress.offer);

    // As a post moves it, then the same results again an hour later.
    std::filesystem::rename(DataPath("__2147483660.qtp"), DataPath("__2147483660.qid"));
    reporting.now = Instant(cNow.Microseconds() + 3600 * cSecond);
    RunActionAnalysis(index, List()[index], true, false, true);
    EXPECT_EQ(actions.updates.size(), 1u);
    EXPECT_TRUE(UIMessages().empty());
    EXPECT_FALSE(DataFileExists("__2147483660.qtp"));
    EXPECT_EQ(AnalysedOf(index), reporting.now);
}

TEST_P(ActionAnalysesTest, ProgressGoesToTheUserOnlyForAnActionThatRan) {
    struct Case {
        std::uint16_t flags, firstActive, active;
        std::size_t messages;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 1, 1, 1}, Case{0x400, 0, 0, 1}}) {
        const std::uint32_t index = AddAction(200 + List().Count(), cAction, c.flags, 10, 10);
        StateOf(index).m_firstActiveCount = c.firstActive;
        StateOf(index).m_activeCount = c.active;
        RunActionAnalysis(index, List()[index], true, false, true);
        EXPECT_EQ(UIMessages().size(), c.messages) << c.flags << " " << c.firstActive;
    }
    EXPECT_EQ(actions.updates.size(), 3u);
}

TEST_P(ActionAnalysesTest, AnOfferNeverAcceptedIsAnalysedOnlyOnceRelevant) {
    const std::uint32_t index =
        AddAction(30, (cAction | MessageFlag::offer) & ~MessageFlag::relevant, 0x400, 10, 10);
    RunActionAnalysis(index, List()[index], false, false, true);
    EXPECT_TRUE(background.questions.empty());
    StateOf(index).m_actionFlags = 0x400 | 0x100;
    RunActionAnalysis(index, List()[index], false, false, true);
    EXPECT_EQ(background.questions.size(), 1u);
}

TEST_P(ActionAnalysesTest, AGroupIsRelevantWhenASubActionFailedValidly) {
    const MessageFlags leader = MessageFlag::complete | MessageFlag::multiActionGroup |
                                MessageFlag::actionContent70 | MessageFlag::beenTargeted |
                                MessageFlag::beenReceived | MessageFlag::relevant;
    const std::uint32_t container = Add(*actionFile, MessageFlag::complete, 39);
    const std::uint32_t group = AddAction(40, leader, 0x400, 10, 10, nullptr, container);
    const std::uint32_t sub =
        Add(*actionFile,
            MessageFlag::complete | MessageFlag::leaf | MessageFlag::actionContent70 |
                MessageFlag::failed | MessageFlag::failedValid,
            41, {0, 0}, group);
    actions.subActions[group] = {sub};
    ASSERT_TRUE(List().IsMultiActionGroupLeader(group));
    RunActionAnalysis(group, List()[group], false, true, true);
    ASSERT_EQ(background.questions.size(), 1u);
    EXPECT_EQ(background.questions[0], ExpectedLine(40, "True", "True"));
}

TEST_P(ActionAnalysesTest, WithoutAnOnDemandEvaluatorTheMessageIsReadAgain) {
    const std::string text = "Subject: an action\r\n\r\nbody\r\n";
    MessageFile* file = AddFile(*actionSite, "single", text);
    const std::uint32_t index =
        AddAction(7, cAction & ~MessageFlag::relevant, 0x400, 10, 10, file,
                  ContentAdviceList::noIndex, {0, static_cast<std::uint32_t>(text.size())});
    ContentAdviceList::TheAdviceList().SetEvaluator(nullptr);
    RunActionAnalysis(index, List()[index], false, false, true);
    EXPECT_TRUE(List()[index].HasFlag(MessageFlag::relevant))
        << "with no guard installed every message is relevant";
    EXPECT_EQ(background.questions.size(), 1u);
}

TEST_P(ActionAnalysesTest, AFileErrorIsLoggedAndLeavesTheAnalysedDate) {
    const std::uint32_t index = AddAction(12, cAction, 0x400, 10, 10);
    std::filesystem::remove_all(DataPath(""));
    RunActionAnalysis(index, List()[index], false, false, true);
    ASSERT_EQ(reporting.log.size(), 1u);
    EXPECT_EQ(reporting.log[0].rfind("Error running single action analysis: ", 0), 0u)
        << reporting.log[0];
    EXPECT_EQ(AnalysedOf(index), Instant(10 * cSecond));
    EXPECT_TRUE(actions.updates.empty());
}

TEST_P(ActionAnalysesTest, ActionIndexSearchStartsFiveBeforeTheHint) {
    for (std::uint64_t id = 1; id <= 20; ++id)
        Add(*actionFile, MessageFlag::complete | MessageFlag::leaf,
            id == 3 || id == 9 ? 12 : id + 100);
    const std::uint32_t other = Add(*otherFile, MessageFlag::complete, 12);
    std::uint32_t found = 0;
    EXPECT_TRUE(ActionIndexFromAnalysis(12 | cActionAnalysisBit, 13, found));
    EXPECT_EQ(found, 8u) << "from 8 onwards the first is at 8";
    EXPECT_TRUE(ActionIndexFromAnalysis(12, 14, found));
    EXPECT_EQ(found, 2u) << "from 9 onwards nothing; then from the start";
    EXPECT_FALSE(ActionIndexFromAnalysis(12, other + 1, found)) << "beyond the list";
    EXPECT_TRUE(ActionIndexFromAnalysis(12, other, found));
    EXPECT_EQ(found, other) << "only in the hint's site";
}

// An old-style analysis message of the action site, naming `context` by site and dravin context.
std::string OldAnalysis(const std::string& body) {
    return "Content-Type: application/x-tarnel-ridezevi-analysis\r\n"
           "Site-Context: http://relay:52311/cgi-bin/other\r\n"
           "Dravin-Context: 77\r\n\r\n" +
           body;
}

TEST_P(ActionAnalysesTest, AnActivatedOldStyleAnalysisIsTiedToItsAction) {
    const std::string text = OldAnalysis("q1: 1 + 1\nignored\r\nq2: \"x\"\r\n");
    MessageFile* file = AddFile(*actionSite, "analyses", text);
    const std::uint32_t named = Add(*otherFile, MessageFlag::complete | MessageFlag::leaf, 77);
    // An action of the older kind: a leaf with a notice, without action content 70.
    const MessageFlags analysisFlags =
        MessageFlag::complete | MessageFlag::leaf | MessageFlag::userNotify | MessageFlag::relevant;
    const std::uint32_t action = AddAction(12, analysisFlags | MessageFlag::beenTargeted,
                                           0x400 | ActionState::actionKind, 10, 10);
    StateOf(action).m_firstActiveCount = 1;
    const std::uint32_t analysis = Add(*file, analysisFlags, 12 | cActionAnalysisBit,
                                       {0, static_cast<std::uint32_t>(text.size())});
    StateOf(analysis).m_actionFlags = 0x08;
    ResampleActionAnalysis(false);
    ASSERT_EQ(background.questions.size(), 2u);
    EXPECT_EQ(background.questions[0], "q1: 1 + 1");
    EXPECT_EQ(background.questions[1], "q2: \"x\"");
    EXPECT_EQ(Testing::ReadWholeFile(DataPath("__2147483660.qtp")).substr(0, 14),
              "1: 2\r\n2: x\r\n");
    ASSERT_EQ(actions.updates.size(), 1u);
    EXPECT_EQ(actions.updates[0], "12 1 0 1700000000 0 [1: 2\r\n2: x]");
    EXPECT_EQ(UIMessages().size(), 1u);
    EXPECT_NE(std::find(evaluator.evaluated.begin(), evaluator.evaluated.end(), named),
              evaluator.evaluated.end())
        << "the message named by the site and dravin context is evaluated again";
    EXPECT_EQ(AnalysedOf(analysis), cNow);
}

TEST_P(ActionAnalysesTest, AnOldStyleAnalysisWithMalformedLinesIsEvaluatedByItsBytes) {
    const std::string longLine = "q1: " + std::string(100 * 1024, '1');
    const std::string text =
        OldAnalysis(longLine + "\r\n" + std::string("q\0:2\r\n", 7) + "q" + std::string(41, '9') +
                    ": 3\r\n" + std::string(100 * 1024, 'x') + "\n");
    MessageFile* file = AddFile(*actionSite, "analyses", text);
    const MessageFlags flags =
        MessageFlag::complete | MessageFlag::leaf | MessageFlag::userNotify | MessageFlag::relevant;
    const std::uint32_t analysis =
        Add(*file, flags, 5, {0, static_cast<std::uint32_t>(text.size())});
    StateOf(analysis).m_actionFlags = 0x08;
    RunOldAnalysis(analysis, List()[analysis], true, 0);
    ASSERT_EQ(background.questions.size(), 2u);
    EXPECT_EQ(background.questions[0], longLine);
    EXPECT_EQ(background.questions[1], std::string("q\0: 2", 5));
    EXPECT_TRUE(DataFileExists("__5.qtp"));
    EXPECT_TRUE(actions.updates.empty()) << "an analysis without an action ties to none";
    EXPECT_EQ(AnalysedOf(analysis), cNow);
}

TEST_P(ActionAnalysesTest, AnOldStyleAnalysisThatIsNotRelevantLosesItsNotice) {
    const std::string text = OldAnalysis("q1: 1\r\n");
    MessageFile* file = AddFile(*actionSite, "analyses", text);
    const std::uint32_t action = AddAction(12, cAction, 0x400 | ActionState::actionKind, 10, 10);
    const std::uint32_t analysis =
        Add(*file, MessageFlag::complete | MessageFlag::leaf | MessageFlag::userNotify,
            12 | cActionAnalysisBit, {0, static_cast<std::uint32_t>(text.size())});
    StateOf(analysis).m_actionFlags = 0x08;
    RunOldAnalysis(analysis, List()[analysis], false, action);
    EXPECT_FALSE(List()[analysis].HasFlag(MessageFlag::userNotify));
    EXPECT_TRUE(background.questions.empty());
}

class RemoveOldAnalysesTest : public ActionAnalysesTest {
protected:
    void Write(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            std::ofstream(DataPath(name)) << "1: 2\r\n";
    }
};

TEST_P(RemoveOldAnalysesTest, ResultsOfLiveActionsStayAndTheRestGo) {
    AddAction(12, cAction, 0x400, 10, 10);
    Add(*otherFile, cAction, 5);
    const std::vector<std::string> names = {
        "__12.qid",  "__2147483660.qid", "__12.qtp", "__5.qid",
        "__abc.qid", "__.qid",           "__",       "__99999999999999999999.qid",
        "__13.qid",  "__2147483661.qtp", "other.qid"};
    Write(names);
    RemoveOldAnalyses();
    for (const std::string& name : names) {
        const bool kept = name == "__12.qid" || name == "__2147483660.qid" || name == "__12.qtp" ||
                          name == "__" || name == "other.qid";
        EXPECT_EQ(DataFileExists(name), kept) << name;
    }
}

TEST_P(RemoveOldAnalysesTest, ANameThatIsNoTextIsJudgedByItsBytes) {
    AddAction(12, cAction, 0x400, 10, 10);
    Write({"__\xff\xfe.qid", "__12.qid"});
    RemoveOldAnalyses();
    EXPECT_FALSE(DataFileExists("__\xff\xfe.qid"));
    EXPECT_TRUE(DataFileExists("__12.qid"));
}

TEST_P(RemoveOldAnalysesTest, WithoutTheActionTheResultsGo) {
    Add(*actionFile, MessageFlag::complete, 12); // neither a leaf nor a group leader
    Write({"__12.qid", "__2147483660.qid"});
    RemoveOldAnalyses();
    EXPECT_FALSE(DataFileExists("__12.qid"));
    EXPECT_FALSE(DataFileExists("__2147483660.qid"));
}

TEST_P(RemoveOldAnalysesTest, NothingGoesWhileAContentFileIsMissing) {
    Write({"__12.qid", "__abc.qid"});
    otherFile->SetFileMissing(true);
    RemoveOldAnalyses();
    EXPECT_TRUE(DataFileExists("__12.qid"));
    EXPECT_TRUE(DataFileExists("__abc.qid"));
    otherFile->SetFileMissing(false);
    actions.actionSite = nullptr;
    RemoveOldAnalyses();
    EXPECT_TRUE(DataFileExists("__12.qid")) << "no action site: nothing to clean";
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionAnalysesTest, ::testing::Values("C", "C.UTF-8"));
INSTANTIATE_TEST_SUITE_P(Locales, RemoveOldAnalysesTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
