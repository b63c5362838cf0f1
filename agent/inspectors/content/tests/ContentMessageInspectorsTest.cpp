// The content-message inspectors over a content list of the test's own, with the agent's own
// header reader: the messages of a site, the relevant ones while content relevance is or is not
// being evaluated, ids, relevance, sites, header fields, the current analysis, and the contexts
// that lack what the inspectors need.
#include "agent/inspectors/content/Dravin.h"
#include "agent/inspectors/sites/Site.h"
#include "agent/sites/SiteMap.h"
#include "agent/sites/content/DravinReader.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace corevocabulary;

// One entry of the content list.
struct Entry {
    Entry(const SiteMap* site, std::uint64_t id, bool relevant, std::string header = "",
          bool indexed = true, bool subAction = false)
        : site(site), id(id), relevant(relevant), header(std::move(header)), indexed(indexed),
          subAction(subAction) {}

    const SiteMap* site;
    std::uint64_t id;
    bool relevant;
    std::string header;
    bool indexed;
    // A sub-action of a multi-action group.
    bool subAction;
};

struct Host {
    std::vector<std::unique_ptr<SiteMap>> sites;
    std::vector<Entry> entries;
    bool evaluating = false;
    std::optional<std::size_t> current;
};
Host* host = nullptr;

bool Properties(const SiteMap* site, InspectorDravinData* data, bool relevantOnly, bool) {
    for (std::size_t i = data->index; i < host->entries.size(); ++i) {
        const Entry& entry = host->entries[i];
        if (entry.site != site || !entry.indexed || entry.subAction) continue;
        if (relevantOnly && !entry.relevant) continue;
        data->index = static_cast<std::uint32_t>(i);
        data->id = entry.id;
        data->relevant = entry.relevant;
        data->siteName = entry.site->name.Ref();
        data->headerSize = 0;
        data->headersUnavailable = false;
        return true;
    }
    return false;
}
bool HeaderSize(InspectorDravinData* data) {
    data->headerSize = static_cast<std::uint32_t>(host->entries.at(data->index).header.size());
    return true;
}
bool HeaderData(InspectorDravinData* data) {
    if (data->headerSize == 0) return false;
    std::memcpy(data->headerBuffer, host->entries.at(data->index).header.data(), data->headerSize);
    return true;
}
bool Evaluating() {
    return host->evaluating;
}
bool CurrentAnalysis(InspectorDravinData* data) {
    if (!host->current) return false;
    data->index = static_cast<std::uint32_t>(*host->current);
    const Entry& entry = host->entries.at(*host->current);
    data->id = entry.id;
    data->relevant = entry.relevant;
    data->siteName = entry.site->name.Ref();
    return true;
}
const SiteMap* List() {
    return host->sites.empty() ? nullptr : host->sites.front().get();
}

class ContentContext : public InspectorContext,
                       public InspectorDravinContext,
                       public InspectorSiteContext {
public:
    ContentContext() {
        GetDravinProperties = &Properties;
        GetDravinHeaderSize = &HeaderSize;
        GetDravinHeaderData = &HeaderData;
        GetDravinHeader = &DRGetDravinHeader;
        GetEvaluatingDravinRelevance = &Evaluating;
        GetCurrentAnalysisProperties = &CurrentAnalysis;
        GetSiteList = &List;
    }
};

class ContentAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        host = &state;
        a = &AddSite("site-a");
        b = &AddSite("site-b");
    }
    void TearDown() override { host = nullptr; }

    const SiteMap& AddSite(const std::string& name) {
        auto entry = std::make_unique<SiteMap>(
            FileLocation(StdToUTF8Ref("/nowhere/" + name)), StdToUTF8Ref(name),
            StdToUTF8Ref("http://relay/cgi-bin/" + name), SiteType(), 1, Instant(0), Instant(0), 0,
            1, ManyVersion{1}, 0, 0);
        if (!state.sites.empty()) state.sites.back()->next = entry.get();
        state.sites.push_back(std::move(entry));
        return *state.sites.back();
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    Host state;
    ContentContext context;
    const SiteMap* a = nullptr;
    const SiteMap* b = nullptr;
};

TEST_P(ContentAnswers, ASiteWithoutMessages) {
    EXPECT_EQ(Answer("number of dravins of site \"site-a\""), "0");
    EXPECT_EQ(Answer("number of relevant dravins of site \"site-a\""), "0");
}

TEST_P(ContentAnswers, IdsOnceEachInListOrderOfTheSiteOnly) {
    state.entries = {{a, 5, true},
                     {b, 6, true},
                     {a, 3, false},
                     {a, 9, true, "", false},
                     {a, 7, true, "", true, true},
                     {a, 1, true}};
    EXPECT_EQ(Answer("ids of dravins of site \"site-a\""), "5; 3; 1");
    EXPECT_EQ(Answer("ids of relevant dravins of site \"site-a\""), "5; 1");
    EXPECT_EQ(Answer("ids of dravins of site \"site-b\""), "6");
    EXPECT_EQ(Answer("relevances of dravins of site \"site-a\""), "True; False; True");
    EXPECT_EQ(Answer("names of sites of dravins of site \"site-b\""), "site-b");
}

TEST_P(ContentAnswers, WhileContentRelevanceIsEvaluated) {
    state.entries = {{a, 5, true}, {a, 3, false}};
    state.evaluating = true;
    EXPECT_EQ(Answer("ids of relevant dravins of site \"site-a\""), "evaluate: CannotEvaluateNow");
    EXPECT_EQ(Answer("exists relevant dravin of site \"site-b\""), "evaluate: CannotEvaluateNow");
    EXPECT_EQ(Answer("ids of dravins of site \"site-a\""), "5; 3");
    EXPECT_EQ(Answer("relevances of dravins of site \"site-a\""), "evaluate: CannotEvaluateNow");
}

TEST_P(ContentAnswers, HeaderFields) {
    state.entries = {
        {a, 1, true, ""},
        {a, 2, true, "Subject: first\r\nX-Dravin-Id: 2\r\nContent-Type: text/plain\r\n"},
        {a, 3, true, "x-dravin-id: 3\nx-dravin-ID: again\n"}};
    EXPECT_EQ(Answer("number of headers of dravin whose (id of it = 1) of site \"site-a\""), "0");
    EXPECT_EQ(Answer("names of headers of dravin whose (id of it = 2) of site \"site-a\""),
              "Subject; X-Dravin-Id; Content-Type");
    EXPECT_EQ(Answer("values of headers of dravin whose (id of it = 2) of site \"site-a\""),
              "first; 2; text/plain");
    EXPECT_EQ(Answer("(name of it, value of it) of headers \"x-dravin-id\" of dravin whose (id of "
                     "it = 2) of site \"site-a\""),
              "X-Dravin-Id, 2");
    EXPECT_EQ(Answer("values of headers \"X-DRAVIN-ID\" of dravin whose (id of it = 3) of site "
                     "\"site-a\""),
              "3; again");
    EXPECT_EQ(Answer("number of headers \"y\" of dravins of site \"site-a\""), "0");
}

TEST_P(ContentAnswers, TheCurrentAnalysis) {
    state.entries = {{a, 5, true}, {b, 8, false}};
    EXPECT_EQ(Answer("exists current analysis"), "False");
    state.current = 1;
    EXPECT_EQ(Answer("(id of it, relevance of it, name of site of it) of current analysis"),
              "8, False, site-b");
    state.evaluating = true;
    EXPECT_EQ(Answer("relevance of current analysis"), "evaluate: CannotEvaluateNow");
}

TEST_P(ContentAnswers, ContextsWithoutTheInterfaceOrItsOperations) {
    state.entries = {{a, 5, true, "A: b\n"}};
    for (const char* text : {"exists current analysis", "number of dravins of site \"site-a\""})
        EXPECT_EQ(RelevanceAnswer(text, nullptr), "evaluate: NoInspectorContext") << text;
    ContentContext partial;
    partial.GetDravinHeaderSize = nullptr;
    partial.GetCurrentAnalysisProperties = nullptr;
    EXPECT_EQ(RelevanceAnswer("exists current analysis", &partial),
              "evaluate: InspectorDravinContextError");
    EXPECT_EQ(RelevanceAnswer("number of headers of dravins of site \"site-a\"", &partial),
              "evaluate: InspectorDravinContextError");
    partial.GetDravinProperties = nullptr;
    EXPECT_EQ(RelevanceAnswer("number of dravins of site \"site-a\"", &partial),
              "evaluate: InspectorDravinContextError");
}

INSTANTIATE_TEST_SUITE_P(Locales, ContentAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(ContentVocabulary, PhrasesTypesAndFingerprints) {
    const FingerprintFunction pure = &DependsOnlyOnParameters;
    EXPECT_EQ(TypeNamed("dravin").Fingerprint(), nullptr);
    EXPECT_EQ(TypeNamed("dravin_header").Fingerprint(), nullptr);
    ExpectProperties({
        {"", "current analysis", "current analyses", "", "dravin", pure},
        {"site", "dravin", "dravins", "", "dravin", pure},
        {"site", "relevant dravin", "relevant dravins", "", "dravin", pure},
        {"dravin", "relevance", "relevances", "", "boolean", pure},
        {"dravin", "id", "ids", "", "integer", pure},
        {"dravin", "site", "sites", "", "site", pure},
        {"dravin", "header", "headers", "", "dravin_header", pure},
        {"dravin", "header", "headers", "string", "dravin_header", pure},
        {"dravin_header", "name", "names", "", "string", pure},
        {"dravin_header", "value", "values", "", "string", pure},
    });
}

} // namespace
