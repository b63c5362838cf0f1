// The lists of retrieved properties built from content: property references and the templates
// they activate, universal properties, the definitions read from the analyses, rebuilds only on
// changed content, the property's message while it is evaluated, and the purge of revised
// questions. Under the C and C.UTF-8 locales.
#include "agent/control/properties/PropertyManager.h"
#include "agent/control/properties/tests/PropertyServicesBase.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "files/analysis/MemoryFile.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// `headers` must end each of its lines with a line break, as the one added here is the blank line
// that closes them. In MIME the line break after the body belongs to the next boundary line, so a
// body "two" is read back as exactly "two".
std::string PartOf(const std::string& boundary, const std::string& headers,
                   const std::string& body) {
    return "--" + boundary + "\r\n" + headers + "\r\n" + body + "\r\n";
}

std::string MultipartOf(const std::string& type, const std::string& boundary,
                        const std::string& parts) {
    return "Content-Type: multipart/" + type + "; boundary=\"" + boundary + "\"\r\n\r\n" + parts +
           "--" + boundary + "--\r\n";
}

// An analysis whose template defines the given properties (id, relevance).
std::string AnalysisOf(const std::vector<std::pair<std::string, std::string>>& properties) {
    // Builds two multiparts, one inside the other: "r" holds the description and the template, and
    // the template's body is a digest with boundary "p", one part per property. The boundaries
    // differ so that the end of the digest does not end the outer message.
    std::string parts;
    for (const auto& [id, relevance] : properties)
        parts += PartOf("p",
                        "Content-Type: application/x-Tarnel-RiDezevi-Property\r\n"
                        "X-Property-ID: " +
                            id + "\r\n",
                        relevance);
    return "Subject: an analysis\r\n" +
           MultipartOf("related", "r",
                       PartOf("r", "Content-Type: text/plain\r\n", "Description.") +
                           PartOf("r", "Content-Type: application/x-Tarnel-Analysis-Template\r\n",
                                  MultipartOf("digest", "p", parts)));
}

// A message of headers only. With the arguments 4242, the patches site, 2 and 777 it picks
// property 2 of analysis 4242 and gives it the key 777 in the action list.
std::string ReferenceOf(std::uint64_t analysis, const std::string& site, std::uint64_t property,
                        std::uint64_t result) {
    return "Content-Type: application/x-Tarnel-RiDezevi-Property-Reference\r\n"
           "Dravin-Context: " +
           std::to_string(analysis) + "\r\nSite-Context: " + site +
           "\r\nX-Property-ID: " + std::to_string(property) +
           "\r\nX-Result-ID: " + std::to_string(result) + "\r\n\r\n";
}

// A report that takes whatever it is given.
class RecordingPropertyReport : public PropertyReport {
public:
    void UpdatePropertyReportSequenceNumbers(AnalysisPropertyList&, const FileLocation&,
                                             const FileLocation&) override {}
    void AddQuestionResultsHeader(const AnalysisPropertyList&) override {}
    void AddActivatedAnalysisResultsHeader(const AnalysisPropertyList&) override {}
    void AddQuestionResultsDifferences(const FileLocation&, AnalysisPropertyList&) override {}
    void AddFile(const FileLocation&) override {}
};

constexpr MessageFlags cRelevantAnalysis = MessageFlag::relevant | MessageFlag::analysis;

// The test's side of the services: sites and paths are answered from the fields below, and each
// question asked is recorded in place of a relevance evaluation. A site is recognised as master by
// its address, so `master` has to be set before the lists are built.
class ContentProperties : public PropertyServicesBase {
public:
    bool IsMasterActionSite(const MessageFileOwner& site) override { return &site == master; }
    bool IsActionFamilySite(const MessageFileOwner& site) override { return &site == master; }
    FileLocation SiteDataFolder(const MessageFileOwner&) override { return dataFolder; }
    bool QuestionDefinitionFiles(FileLocation& gathered, FileLocation& current) override {
        gathered = gatheredDefinitions;
        current = currentDefinitions;
        return true;
    }
    bool AskProperty(std::uint64_t key, const std::string& relevance, LineReceiver& out) override {
        asked.push_back(relevance);
        InspectorDravinData data;
        // Asked from inside the evaluation, since a message is shown only while its property is
        // being evaluated; 0 marks that there was none.
        current.push_back(PropertyManager::GetCurrentAnalysisProperties(&data) ? data.id : 0);
        const std::string line = std::to_string(key) + ": " + relevance;
        out.Receive(ConstData(line));
        out.ReceiveLineBreak({0, 0});
        return false;
    }
    bool StopRequested() override { return stop; }
    void AgentLog(std::string_view) override {}
    std::uint32_t DebugLogDetail() override { return 0; }

    bool stop = false;
    const MessageFileOwner* master = nullptr;
    FileLocation dataFolder;
    FileLocation gatheredDefinitions;
    FileLocation currentDefinitions;
    std::vector<std::string> asked;
    std::vector<std::uint64_t> current;
};

class PropertyListsTest : public AdviceListFixture,
                          public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AdviceListFixture::SetUp();
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        services.dataFolder = FileLocation(StdToUTF8Ref(folder.Path()));
        manager.SetServices(&services);
        manager.ActionList().dataFolder = services.dataFolder;
    }

    // A content file of `site` holding the messages, each listed complete with its flags and id.
    MessageFile&
    Publish(TestSite& site, const std::string& name,
            const std::vector<std::tuple<std::string, MessageFlags, std::uint64_t>>& messages) {
        // Joins the messages first and lists them afterwards, because each is listed by its byte
        // range in the finished file, end excluded: messages of 100 and 50 bytes get 0 to 100 and
        // 100 to 150.
        std::string content;
        std::vector<MessageLocation::Range> ranges;
        for (const auto& message : messages) {
            const auto begin = static_cast<std::uint32_t>(content.size());
            content += std::get<0>(message);
            ranges.push_back({begin, static_cast<std::uint32_t>(content.size())});
        }
        MessageFile& file = AddFile(site, name, content);
        for (std::size_t i = 0; i < messages.size(); ++i)
            Add(file, std::get<1>(messages[i]), std::get<2>(messages[i]), ranges[i]);
        texts[&file] = content;
        return file;
    }

    // The action site refers to property 2 of analysis 4242 of the patches site under result id
    // 777, and holds the universal property 7; the patches site holds the analysis.
    void PublishDeployment() {
        TestSite& action = AddSite("http://action/");
        services.master = &action;
        TestSite& patches = AddSite("http://patches/");
        // The order fixes the indexes that tests use: 0 is the analysis, 1 the reference and 2 the
        // universal property. In another order, (*list)[1] would patch the wrong message.
        Publish(patches, "patches", {{AnalysisOf({{"1", "one"}, {"2", "two"}}), 0, 4242}});
        Publish(action, "actionsite",
                {{ReferenceOf(4242, "http://patches/", 2, 777), cRelevantAnalysis, 31}});
        // The flags are 0, as a universal property need not be marked relevant. It is known by its
        // site and file name, and its key in the action list is the message id 7, not the property
        // id 1 inside.
        Publish(action, "question_7.zqv", {{AnalysisOf({{"1", "version of client"}}), 0, 7}});
    }

    // Compares KeyOf, so the same call works for result ids in the action list and property ids in
    // an analysis's list. The pointer leads into the list, so look the property up again after a
    // rebuild. Null when the key is absent.
    AnalysisProperty* Find(AnalysisPropertyList& list, std::uint64_t key) {
        for (AnalysisProperty& property : list.properties)
            if (list.KeyOf(property) == key) return &property;
        return nullptr;
    }

    Testing::ScopedLocale locale;
    // Declared before the manager so that it is destroyed after it: the manager keeps a plain
    // pointer to the services.
    ContentProperties services;
    PropertyManager manager;
    std::map<const MessageFile*, std::string> texts;
};

TEST_P(PropertyListsTest, ReferencesTemplatesAndUniversalPropertiesMakeTheLists) {
    PublishDeployment();
    EXPECT_TRUE(manager.LoadAnalysisPropertyList());

    AnalysisPropertyList& action = manager.ActionList();
    ASSERT_EQ(action.properties.size(), 2U);
    const AnalysisProperty* referenced = Find(action, 777);
    ASSERT_NE(referenced, nullptr);
    EXPECT_EQ(referenced->analysisId, 4242U);
    EXPECT_EQ(referenced->propertyId, 2U);
    EXPECT_TRUE(referenced->definitionSeen);
    const AnalysisProperty* universal = Find(action, 7);
    ASSERT_NE(universal, nullptr);
    EXPECT_TRUE(universal->universal);
    EXPECT_TRUE(universal->definitionSeen);

    // The one reference to property 2 activates the whole analysis, so its template lists both
    // properties.
    ASSERT_EQ(manager.Templates().size(), 1U);
    const PropertyManager::AnalysisTemplate& activated = manager.Templates().front();
    EXPECT_EQ(activated.siteURL, "http://patches/");
    EXPECT_EQ(activated.analysisId, 4242U);
    EXPECT_EQ(activated.list.properties.size(), 2U);
    EXPECT_FALSE(activated.list.global);

    // The definitions point at the relevance texts in the content files.
    manager.SetFirstReportTime(Instant(1));
    RecordingPropertyReport report;
    // The first report time was set to 1 because it starts as Instant::Now(), far after the 2
    // given here as the present time.
    manager.PrepareToEvaluateProperties(Instant(2), true);
    manager.EvaluateProperties(false, report, 0, 0);
    // The action list goes first, then the template's list. "two" is asked twice because property
    // 2 is in both, under key 777 in the one and 2 in the other.
    EXPECT_EQ(services.asked, (std::vector<std::string>{"version of client", "two", "one", "two"}));
}

TEST_P(PropertyListsTest, UnchangedContentIsNotReadAgain) {
    PublishDeployment();
    ASSERT_TRUE(manager.LoadAnalysisPropertyList());
    const std::uint32_t begin = Find(manager.ActionList(), 777)->sourceBegin;
    // The analysis is rewritten in place with a longer first property, its file's time kept: the
    // fingerprints see nothing new, so the old definitions stay.
    folder.WriteFile("patches", AnalysisOf({{"1", "a much longer one"}, {"2", "two"}}));
    EXPECT_FALSE(manager.LoadAnalysisPropertyList());
    // Had the file been read again, the longer first text (17 bytes in place of 3) would have
    // moved the second property 14 bytes on.
    EXPECT_EQ(Find(manager.ActionList(), 777)->sourceBegin, begin);
}

TEST_P(PropertyListsTest, AReferenceNoLongerRelevantTakesItsPropertiesAway) {
    PublishDeployment();
    ASSERT_TRUE(manager.LoadAnalysisPropertyList());
    (*list)[1].PatchFlags(MessageFlag::complete | MessageFlag::analysis);
    // Entry 1, the reference, has just lost its relevant flag but is still complete. This change
    // of flags alone has to alter the fingerprint.
    EXPECT_TRUE(manager.LoadAnalysisPropertyList());
    EXPECT_EQ(Find(manager.ActionList(), 777), nullptr);
    EXPECT_NE(Find(manager.ActionList(), 7), nullptr);
    // The template goes with its last reference, while universal property 7 depends on none and
    // stays.
    EXPECT_TRUE(manager.Templates().empty());
}

TEST_P(PropertyListsTest, AStopAbandonsTheRebuildWithoutLosingProperties) {
    PublishDeployment();
    ASSERT_TRUE(manager.LoadAnalysisPropertyList());
    // A mark that shows whether the property survived in place: one dropped and added afresh would
    // have lost the time.
    Find(manager.ActionList(), 777)->lastReportTime = Instant(5);
    (*list)[1].PatchFlags(MessageFlag::complete | MessageFlag::analysis);
    services.stop = true;
    EXPECT_FALSE(manager.LoadAnalysisPropertyList());
    ASSERT_NE(Find(manager.ActionList(), 777), nullptr);
    EXPECT_EQ(Find(manager.ActionList(), 777)->lastReportTime, Instant(5));
    EXPECT_EQ(manager.Templates().size(), 1U);

    services.stop = false;
    // The content is as it was when the stop came, so this rebuild happens only if the abandoned
    // one did not leave its new fingerprint behind.
    EXPECT_TRUE(manager.LoadAnalysisPropertyList());
    EXPECT_EQ(Find(manager.ActionList(), 777), nullptr);
}

TEST_P(PropertyListsTest, AChangedActivationModeRebuildsTheListsFromContent) {
    PublishDeployment();
    manager.SetFirstReportTime(Instant(1));
    ASSERT_TRUE(manager.PrepareToEvaluateProperties(Instant(2), true));
    ASSERT_EQ(manager.ActionList().properties.size(), 2U);
    // The lists are emptied and, the content being the same, built again from it.
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(Instant(2), false));
    // The content has not changed, so if the fingerprints were not forgotten along with the lists,
    // the lists would stay empty.
    EXPECT_EQ(manager.ActionList().properties.size(), 2U);
    EXPECT_EQ(manager.Templates().size(), 1U);
}

TEST_P(PropertyListsTest, MessagesAreFoundBySiteAndId) {
    PublishDeployment();
    // The index counts through the messages of all sites: 2 is the universal property, after the
    // analysis and the reference. No property list has to be built first.
    EXPECT_EQ(PropertyManager::FindDravinMessageLocation("http://patches/", 4242), 0U);
    EXPECT_EQ(PropertyManager::FindDravinMessageLocation("http://action/", 7), 2U);
    EXPECT_THROW(PropertyManager::FindDravinMessageLocation("http://gone/", 4242), NoSuchSite);
    // The site is known here but has no message 1; that number is only a property id inside
    // analysis 4242, which the search does not look at.
    EXPECT_THROW(PropertyManager::FindDravinMessageLocation("http://patches/", 1),
                 PropertyMessageMissing);
}

TEST_P(PropertyListsTest, TheMessageBeingEvaluatedIsShownToTheInspectors) {
    PublishDeployment();
    // GetCurrentAnalysisProperties is static and takes no manager, so the test evaluates through
    // the shared instance and not the fixture's own. Reset clears what earlier use may have left
    // in it.
    PropertyManager& agent = PropertyManager::The();
    agent.SetServices(&services);
    agent.Reset();
    agent.ActionList().dataFolder = services.dataFolder;
    agent.SetFirstReportTime(Instant(1));
    agent.PrepareToEvaluateProperties(Instant(2), true);
    const FileLocation out(StdToUTF8Ref(folder.Child("out")));
    MemoryFile results(out, 4096);
    agent.EvaluateProperties(agent.ActionList(), results, false);
    InspectorDravinData after;
    // Read before Reset, so that it shows what the evaluation itself leaves behind.
    const bool stillShown = PropertyManager::GetCurrentAnalysisProperties(&after);
    agent.Reset();
    // The shared manager outlives this fixture, so it must let go of `services` before the test
    // ends.
    agent.SetServices(nullptr);

    // The universal property is its own message (7); the referenced one lives in the analysis.
    EXPECT_EQ(services.current, (std::vector<std::uint64_t>{7, 4242}));
    EXPECT_FALSE(stillShown);
}

TEST_P(PropertyListsTest, RevisedQuestionDefinitionsPurgeTheResults) {
    struct Purge {
        std::string newDefinitions, oldDefinitions, results, temporary;
    };
    std::vector<Purge> purges;
    PropertyManager::SetRevisedQuestionPurge([&purges](const FileLocation& a, const FileLocation& b,
                                                       const FileLocation& c,
                                                       const FileLocation& d) {
        purges.push_back({UTF8ToStd(a.GetDisplayPath().Ref()), UTF8ToStd(b.GetDisplayPath().Ref()),
                          UTF8ToStd(c.GetDisplayPath().Ref()),
                          UTF8ToStd(d.GetDisplayPath().Ref())});
    });
    services.gatheredDefinitions = FileLocation(StdToUTF8Ref(folder.Child("gathered_qid")));
    services.currentDefinitions = FileLocation(StdToUTF8Ref(folder.Child("current_qid")));

    manager.PurgeRevisedQuestionResults(); // nothing gathered
    folder.WriteFile("gathered_qid", "1: a\r\n");
    folder.WriteFile("current_qid", "1: a\r\n");
    manager.PurgeRevisedQuestionResults(); // the same definitions
    EXPECT_TRUE(purges.empty());

    // The size stays the same, so the revision has to be found in the bytes.
    folder.WriteFile("gathered_qid", "1: b\r\n");
    manager.PurgeRevisedQuestionResults();
    ASSERT_EQ(purges.size(), 1U);
    EXPECT_EQ(purges[0].newDefinitions, folder.Child("gathered_qid"));
    EXPECT_EQ(purges[0].oldDefinitions, folder.Child("current_qid"));
    EXPECT_EQ(purges[0].results, folder.Child("__results"));
    EXPECT_EQ(purges[0].temporary, folder.Child("__resultmp"));
    // The hook is static and its lambda refers to the local `purges`, so it must not stay
    // installed once that vector is gone.
    PropertyManager::SetRevisedQuestionPurge(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, PropertyListsTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             // For "C", index 1 is the terminating zero, so looking for '.' there
                             // tells the two locales apart.
                             return std::string(info.param[1] == '.' ? "CUtf8" : "C");
                         });

} // namespace
