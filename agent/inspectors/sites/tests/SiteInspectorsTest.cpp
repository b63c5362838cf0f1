// The site inspectors over a site list and storage folders of the test's own: lookups by name,
// locator and tag, the names, types, folders, schedules and versions of sites, the contexts that
// lack what the inspectors need, and the fingerprint of the site list.
#include "agent/inspectors/sites/Site.h"
#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corevocabulary;

// The host state the context's operations read.
struct Host {
    std::vector<std::unique_ptr<SiteMap>> sites;
    const SiteMap* current = nullptr;
    std::uint32_t instance = 1;
    std::map<std::string, std::string> customNames;
    std::string dataFolder;
};
Host* host = nullptr;

const SiteMap* List() {
    return host->sites.empty() ? nullptr : host->sites.front().get();
}
const SiteMap* Current() {
    return host->current;
}
std::uint32_t Instance() {
    return host->instance;
}
AutoUString<UTF8> CustomName(const UStringRef<UTF8>& stored) {
    const auto found = host->customNames.find(UTF8ToStd(stored));
    return found == host->customNames.end() ? AutoUString<UTF8>()
                                            : MakeUString(StdToUTF8Ref(found->second));
}
FileLocation* SiteFolder(InspectorStorageContext::LocationMaker maker,
                         const UStringRef<UTF8>& name) {
    return maker(FileLocation(StdToUTF8Ref(host->dataFolder)), name);
}
// Neither the program's folder nor the storage folder holds a list of allowed sites.
const FileLocation& DataFolder() {
    static FileLocation location;
    location = FileLocation(StdToUTF8Ref(host->dataFolder));
    return location;
}
FileLocation* LocalFolder(InspectorStorageContext::LocationMaker maker,
                          const FileLocation& siteFolder) {
    return maker(siteFolder, U8("__Local"));
}

class SitesContext : public InspectorContext,
                     public InspectorSiteContext,
                     public InspectorStorageContext {
public:
    SitesContext() {
        GetSiteList = &List;
        GetCurrentSite = &Current;
        GetSiteListInstance = &Instance;
        GetCustomSiteName = &CustomName;
        GetSiteAdviceLocation = &SiteFolder;
        GetSiteDataLocation = &LocalFolder;
        GetExecutableLocation = &DataFolder;
        GetStorageLocation = &DataFolder;
    }
};

// Only the site interface, without any operation.
class EmptySiteContext : public InspectorContext, public InspectorSiteContext {};

struct Flags {
    bool action = false;
    bool operatorSite = false;
    bool custom = false;
    bool mailbox = false;
};

SiteType TypeOf(const Flags& flags) {
    if (flags.custom) return SiteType(true, 0, U8(""), U8("tag"), false);
    if (flags.operatorSite) return SiteType(true, 5, U8("op"), U8(""), false);
    if (flags.mailbox) return SiteType(flags.action, 0, U8(""), U8(""), true);
    SiteType type;
    if (flags.action) type.SetMasterActionType();
    return type;
}

class SiteAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        state.dataFolder = folder.Path();
        host = &state;
    }
    void TearDown() override { host = nullptr; }

    SiteMap& Add(const std::string& name, const std::string& locator, Flags flags = {}) {
        auto entry = std::make_unique<SiteMap>(
            FileLocation(StdToUTF8Ref(folder.Path() + "/" + name)), StdToUTF8Ref(name),
            StdToUTF8Ref(locator), TypeOf(flags), 1, Instant(1700000000000000),
            Instant(1700000600000000), 0, 7, ManyVersion{7, 2}, 3600, 60);
        if (!state.sites.empty()) state.sites.back()->next = entry.get();
        state.sites.push_back(std::move(entry));
        return *state.sites.back();
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    Host state;
    SitesContext context;
};

TEST_P(SiteAnswers, TheMailboxSiteByItsNameInAnyCase) {
    Add("actionsite", "http://relay:52311/cgi-bin/actionsite");
    EXPECT_EQ(Answer("exists site \"mailboxsite\""), "False");
    Add("mailbox", "http://relay:52311/cgi-bin/mailbox/12", Flags{true, false, false, true});
    for (const char* name : {"mailboxsite", "MailBoxSite", "MAILBOXSITE"})
        EXPECT_EQ(Answer(std::string("name of site \"") + name + "\""), "mailbox") << name;
}

TEST_P(SiteAnswers, ByDecodedLocatorThenByTagIgnoringCase) {
    Add("first", "http://h/x/Site%20A");
    Add("second", "http://h/one/site-b");
    Add("third", "http://h/other/site a");
    EXPECT_EQ(Answer("name of site \"HTTP://H/X/SITE A\""), "first");
    EXPECT_EQ(Answer("name of site \"SITE-B\""), "second");
    // The first entry's tag is its stored segment, "Site%20A": the third entry's decoded
    // locator does not match it, its tag does not either.
    EXPECT_EQ(Answer("name of site \"http://h/other/site a\""), "third");
    // "%25" is the escape of "%" in relevance strings.
    EXPECT_EQ(Answer("name of site \"site%2520a\""), "first");
    EXPECT_EQ(Answer("exists site \"site-c\""), "False");
}

TEST_P(SiteAnswers, AnEarlierTagWinsOverALaterLocator) {
    Add("early", "http://h/x/http:");
    Add("late", "http:");
    EXPECT_EQ(Answer("name of site \"http:\""), "early");
}

TEST_P(SiteAnswers, ASiteWithoutPathSegmentDoesNotHideTheSitesAfterIt) {
    Add("bare", "http://relay:52311");
    Add("slash", "http://relay:52311/");
    Add("named", "http://relay:52311/cgi-bin/site-a");
    EXPECT_EQ(Answer("name of site \"site-a\""), "named");
    EXPECT_EQ(Answer("name of site \"http://relay:52311\""), "bare");
    EXPECT_EQ(Answer("exists site tag of site \"http://relay:52311\""), "False");
    EXPECT_EQ(Answer("exists site tag of site \"http://relay:52311/\""), "False");
}

TEST_P(SiteAnswers, NamesUrlsAndTags) {
    Add("actionsite", "http://relay:52311/cgi-bin/gather/actionsite", Flags{true});
    SiteMap& custom =
        Add("CustomSite_x", "http://relay:52311/cgi-bin/custom%20x", Flags{true, false, true});
    Add("CustomSite_y", "http://relay:52311/cgi-bin/custom_y", Flags{true, false, true});
    state.customNames["CustomSite_x"] = "Custom \xc3\xa9";
    EXPECT_EQ(Answer("names of sites"), "actionsite; Custom \xc3\xa9; ");
    EXPECT_EQ(Answer("url of site \"custom%2520x\""), "http://relay:52311/cgi-bin/custom%20x");
    EXPECT_EQ(Answer("site tags of sites"), "actionsite; custom%20x; custom_y");
    EXPECT_EQ(UTF8ToStd(site(&custom).SiteName()), "CustomSite_x");
}

TEST_P(SiteAnswers, TypesByTheirFlags) {
    Add("a", "http://h/a", Flags{true});
    Add("b", "http://h/b", Flags{true, true});
    Add("c", "http://h/c", Flags{true, false, true});
    Add("d", "http://h/d", Flags{true, false, false, true});
    Add("e", "http://h/e");
    EXPECT_EQ(Answer("types of sites"),
              "Master Action Site; Operator Site; Custom Site; Mailbox Site; Dravin Site");
}

TEST_P(SiteAnswers, FoldersAndMasthead) {
    Add("site-a", "http://h/site-a");
    EXPECT_EQ(Answer("exists folder of site \"site-a\""), "False");
    EXPECT_EQ(Answer("exists client folder of site \"site-a\""), "False");
    EXPECT_EQ(Answer("exists masthead of site \"site-a\""), "False");
    std::filesystem::create_directories(folder.Path() + "/site-a/__Local/Masthead");
    EXPECT_EQ(Answer("name of client folder of site \"site-a\""), "site-a");
    EXPECT_EQ(Answer("exists folder of site \"site-a\""), "False");
    // A folder where the masthead belongs is not a masthead.
    EXPECT_EQ(Answer("exists masthead of site \"site-a\""), "False");
    std::filesystem::remove(folder.Path() + "/site-a/__Local/Masthead");
    std::ofstream(folder.Path() + "/site-a/__Local/Masthead") << "x";
    EXPECT_EQ(Answer("pathname of masthead of site \"site-a\""),
              folder.Path() + "/site-a/__Local/Masthead");
    std::filesystem::remove_all(folder.Path() + "/site-a");
    std::ofstream(folder.Path() + "/site-a") << "not a folder";
    EXPECT_EQ(Answer("exists client folder of site \"site-a\""), "False");
}

TEST_P(SiteAnswers, SchedulesByTheirOption) {
    SiteMap& entry = Add("site-a", "http://h/site-a");
    // A singular expression without a value.
    const char* const missing = "evaluate: ArgumentDoesNotExist";
    struct Case {
        ScheduleOption option;
        const char* authority;
        const char* interval;
    };
    for (const Case& c :
         {Case{0, "Publisher", "True"}, Case{1, "Custom", "False"}, Case{2, "Manual", missing},
          Case{3, "Disable", missing}, Case{4, missing, missing}}) {
        entry.scheduleOption = c.option;
        EXPECT_EQ(Answer("gather schedule authority of site \"site-a\""), c.authority) << c.option;
        EXPECT_EQ(Answer("gather schedule time interval of site \"site-a\" = 3600 * second"),
                  c.interval)
            << c.option;
    }
    entry.scheduleOption = 1;
    EXPECT_EQ(Answer("gather schedule time interval of site \"site-a\" = 60 * second"), "True");
}

TEST_P(SiteAnswers, TimesVersionsAndState) {
    SiteMap& entry = Add("site-a", "http://h/site-a");
    EXPECT_EQ(Answer("subscribe time of site \"site-a\""), "Tue, 14 Nov 2023 22:13:20 +0000");
    EXPECT_EQ(Answer("last gather time of site \"site-a\""), "Tue, 14 Nov 2023 22:23:20 +0000");
    EXPECT_EQ(Answer("version of site \"site-a\""), "7");
    entry.currentVersion = 0xFFFFFFFFu;
    EXPECT_EQ(Answer("version of site \"site-a\""), "4294967295");
    EXPECT_EQ(Answer("site version list of site \"site-a\" as string"), "7,2");
    EXPECT_EQ(Answer("evaluated of site \"site-a\""), "True");
    entry.unevaluatedCount = 2;
    EXPECT_EQ(Answer("evaluated of site \"site-a\""), "False");
    EXPECT_EQ(Answer("allowed of site \"site-a\""), "True");
}

TEST_P(SiteAnswers, TheCurrentSite) {
    SiteMap& entry = Add("site-a", "http://h/site-a");
    EXPECT_EQ(Answer("exists current site"), "False");
    state.current = &entry;
    EXPECT_EQ(Answer("name of current site"), "site-a");
}

TEST_P(SiteAnswers, ContextsWithoutTheInterfaceOrTheOperation) {
    Add("site-a", "http://h/site-a");
    for (const char* text : {"exists current site", "exists site \"site-a\"", "names of sites"})
        EXPECT_EQ(RelevanceAnswer(text, nullptr), "evaluate: NoInspectorContext") << text;
    EmptySiteContext empty;
    for (const char* text : {"exists current site", "exists site \"site-a\"", "number of sites"})
        EXPECT_EQ(RelevanceAnswer(text, &empty), "evaluate: InspectorSiteContextError") << text;
}

TEST_P(SiteAnswers, TheSiteListFingerprintFollowsTheListInstance) {
    const InspectorContextMaintainer maintainer(&context);
    Fingerprinter before;
    DependsOnSiteList(before);
    Fingerprinter same;
    DependsOnSiteList(same);
    EXPECT_EQ(before.Sum(), same.Sum());
    ++state.instance;
    Fingerprinter after;
    DependsOnSiteList(after);
    EXPECT_NE(before.Sum(), after.Sum());
}

INSTANTIATE_TEST_SUITE_P(Locales, SiteAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(SiteVocabulary, PhrasesTypesAndFingerprints) {
    const FingerprintFunction unknown = nullptr;
    const FingerprintFunction pure = &DependsOnlyOnParameters;
    const FingerprintFunction list = &DependsOnSiteList;
    EXPECT_EQ(TypeNamed("site").Fingerprint(), nullptr);
    ExpectProperties({
        {"", "current site", "current sites", "", "site", unknown},
        {"", "site", "sites", "string", "site", list},
        {"", "site", "sites", "", "site", list},
        {"site", "gather schedule authority", "gather schedule authoritys", "", "string", unknown},
        {"site", "name", "names", "", "string", pure},
        {"site", "url", "urls", "", "string", pure},
        {"site", "site tag", "site tags", "", "string", pure},
        {"site", "type", "types", "", "string", pure},
        {"site", "folder", "folders", "", "folder", unknown},
        {"site", "client folder", "client folders", "", "folder", pure},
        {"site", "masthead", "mastheads", "", "file", unknown},
        {"site", "last gather time", "last gather times", "", "time", unknown},
        {"site", "subscribe time", "subscribe times", "", "time", pure},
        {"site", "gather schedule time interval", "gather schedule time intervals", "",
         "time interval", unknown},
        {"site", "version", "versions", "", "integer", unknown},
        {"site", "site version list", "site version lists", "", "site version list", unknown},
        {"site", "evaluated", "evaluateds", "", "boolean", unknown},
        {"site", "allowed", "alloweds", "", "boolean", unknown},
    });
}

} // namespace
