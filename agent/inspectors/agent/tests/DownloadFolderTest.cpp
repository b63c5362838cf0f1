// The download folder of the evaluated action over action, site and storage doubles and a storage
// tree of the test's own: a running action's "__Download", a prepared action's named downloads
// under "__Global", paths and files in the folder, encodings, and the contexts without an
// action.
#include "agent/eval/context/EvalContext.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace downloads {
namespace {

using AgentStateTest::MessageOf;

struct Host {
    std::unique_ptr<SiteMap> site;
    bool hasSite = true;
    std::string sitesFolder;
};
Host* host = nullptr;

const SiteMap* Current() {
    return host->hasSite ? host->site.get() : nullptr;
}
FileLocation* SiteFolder(InspectorStorageContext::LocationMaker maker,
                         const UStringRef<UTF8>& name) {
    return maker(FileLocation(StdToUTF8Ref(host->sitesFolder)), name);
}

class ActionContext : public InspectorContext,
                      public InspectorActionContext,
                      public InspectorSiteContext,
                      public InspectorStorageContext {
public:
    ActionContext() {
        GetCurrentSite = &Current;
        GetSiteAdviceLocation = &SiteFolder;
    }
    bool GetEvaluatedActionData(InspectorActionData& data) const override {
        if (!action) return false;
        data = *action;
        return true;
    }
    std::optional<InspectorActionData> action;
};

class DownloadFolderAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        state.sitesFolder = folder.Path() + "/__Data";
        std::filesystem::create_directories(ClientFolder());
        state.site = std::make_unique<SiteMap>(
            FileLocation(StdToUTF8Ref(ClientFolder())), U8("actionsite"),
            U8("http://relay-a:52311/cgi-bin/actionsite"), SiteType(), 1, Instant(1700000000000000),
            Instant(1700000600000000), 0, 7, ManyVersion{7, 2}, 3600, 60);
        host = &state;
        InspectorActionData data;
        data.id = 12;
        context.action = data;
    }
    void TearDown() override { host = nullptr; }

    std::string ClientFolder() const { return state.sitesFolder + "/actionsite"; }
    std::string Running() const { return ClientFolder() + "/__Download"; }
    std::string Named() const {
        return state.sitesFolder + "/__Global/__Download/actionsite/12/named";
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }
    void SetActive(bool active) { context.action->active = active; }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    Host state;
    ActionContext context;
};

TEST_P(DownloadFolderAnswers, ARunningActionUsesItsSitesDownloadFolder) {
    SetActive(true);
    EXPECT_EQ(Answer("exists download folder"), "False");
    std::filesystem::create_directories(Running());
    std::filesystem::create_directories(Named());
    EXPECT_EQ(Answer("pathname of download folder"), Running());
}

TEST_P(DownloadFolderAnswers, APreparedActionUsesItsNamedDownloadsUnderTheGlobalFolder) {
    EXPECT_EQ(Answer("exists download folder"), "False");
    std::filesystem::create_directories(Running());
    EXPECT_EQ(Answer("exists download folder"), "False");
    std::filesystem::create_directories(Named());
    EXPECT_EQ(Answer("pathname of download folder"), Named());
    // Another action of the site has its own folder.
    context.action->id = 13;
    EXPECT_EQ(Answer("exists download folder"), "False");
    context.action->id = 12;
    // A plain file in the folder's place is no folder.
    std::filesystem::remove(Named());
    std::ofstream(Named()) << "x";
    EXPECT_EQ(Answer("exists download folder"), "False");
}

TEST_P(DownloadFolderAnswers, PathsAndFilesInTheFolder) {
    SetActive(true);
    EXPECT_EQ(Answer("exists download path \"x\""), "False");
    std::filesystem::create_directories(Running() + "/sub");
    std::ofstream(Running() + "/Content1.txt") << "one\n";
    EXPECT_EQ(Answer("exists download path \"\""), "False");
    EXPECT_EQ(Answer("download path \"x\""), Running() + "/x");
    EXPECT_EQ(Answer("download path \"Content1.txt\""), Running() + "/Content1.txt");
    EXPECT_EQ(Answer("size of download file \"Content1.txt\""), "4");
    EXPECT_EQ(Answer("exists download file \"x\""), "False");
    EXPECT_EQ(Answer("exists download file \"sub\""), "False");
}

TEST_P(DownloadFolderAnswers, EncodingsAreCarriedByTheFolderAndItsFiles) {
    SetActive(true);
    EXPECT_EQ(Answer("exists download folder of encoding \"ISO-8859-1\""), "False");
    std::filesystem::create_directories(Running());
    std::ofstream(Running() + "/Content1.txt", std::ios::binary) << "caf\xe9\n";
    EXPECT_EQ(Answer("pathname of download folder of encoding \"ISO-8859-1\""), Running());
    EXPECT_EQ(Answer("lines of download file \"Content1.txt\" of encoding \"ISO-8859-1\""),
              "caf\xc3\xa9");
    EXPECT_EQ(Answer("lines of file \"Content1.txt\" of download folder of encoding "
                     "\"ISO-8859-1\""),
              "caf\xc3\xa9");
    EXPECT_EQ(Answer("exists download file \"x\" of encoding \"ISO-8859-1\""), "False");
}

TEST_P(DownloadFolderAnswers, NoActionNoSiteOrNoClientFolderGiveNoFolder) {
    std::filesystem::create_directories(Named());
    context.action.reset();
    EXPECT_EQ(Answer("exists download folder"), "False");
    EXPECT_EQ(Answer("exists download path \"x\""), "False");
    InspectorActionData data;
    data.id = 12;
    context.action = data;
    state.hasSite = false;
    EXPECT_EQ(Answer("exists download folder"), "False");
    state.hasSite = true;
    std::filesystem::remove_all(ClientFolder());
    EXPECT_EQ(Answer("exists download folder"), "False");
}

TEST_P(DownloadFolderAnswers, ContextsWithoutAnAction) {
    EvalContext query(nullptr);
    SetEvalContext(query, false);
    for (const char* text :
         {"download folder", "download path \"x\"", "download file \"x\"",
          "download folder of encoding \"UTF-8\"", "download file \"x\" of encoding \"UTF-8\""})
        EXPECT_EQ(MessageOf("exists " + std::string(text), &query), "E: No inspector context.")
            << text;
    EXPECT_EQ(RelevanceAnswer("exists download path \"\"", &query), "False");
    // The agent's own context outside an action.
    class NoAction : public InspectorContext, public InspectorActionContext {
    } outside;
    EXPECT_EQ(RelevanceAnswer("exists download folder", &outside),
              "evaluate: InspectorActionContextError");
}

INSTANTIATE_TEST_SUITE_P(Locales, DownloadFolderAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(DownloadFolderVocabulary, PhrasesAndFingerprints) {
    using namespace corevocabulary;
    const FingerprintFunction unknown = nullptr;
    ExpectProperties({
        {"", "download folder", "download folders", "", "folder", unknown},
        {"", "download path", "download paths", "string", "string", unknown},
        {"", "download file", "download files", "string", "file", unknown},
        {"encoding", "download folder", "download folders", "", "folder", unknown},
        {"encoding", "download file", "download files", "string", "file", unknown},
    });
}

} // namespace
} // namespace downloads
