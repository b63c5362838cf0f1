// The restricted sites over an executable folder, a storage folder and a site list of the test's
// own: where the allowed-sites file is looked for, what its list allows ("ALL", custom sites,
// duplicates, an empty list), files that are no list, a file changed between evaluations, and
// the "allowed" of a site, which follows the same rule.
#include "agent/inspectors/sites/AllowedSite.h"
#include "agent/inspectors/sites/Site.h"
#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/json/JSONErrors.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace restricted {
namespace {

using namespace corevocabulary;

// The stream is a temporary, so it is closed and its content written out by the end of the
// statement, before an evaluation can read the file. A failed open goes unreported, hence the
// folders must exist first.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Owns the entries of the fake site list. They are held by unique_ptr so that their addresses stay
// put when the vector grows, since the next pointers and the list head refer to them.
struct Host {
    std::vector<std::unique_ptr<SiteMap>> sites;
    FileLocation executable;
    FileLocation storage;
};
// The context's operations are plain function pointers that carry no state, so they reach the
// running test's data through this pointer. They use it unchecked: it must be set whenever an
// expression is evaluated with them.
Host* host = nullptr;

const SiteMap* List() {
    return host->sites.empty() ? nullptr : host->sites.front().get();
}
// Never changes, so a differing answer within a test comes from the allowed-sites file and not
// from a new list number.
std::uint32_t Instance() {
    return 1;
}
// Returns the stored name unchanged, which is why the custom site appears as "custom" in the
// expected answers.
AutoUString<UTF8> CustomName(const UStringRef<UTF8>& stored) {
    return MakeUString(stored);
}
const FileLocation& Executable() {
    return host->executable;
}
const FileLocation& Storage() {
    return host->storage;
}

class RestrictionContext : public InspectorContext,
                           public InspectorSiteContext,
                           public InspectorStorageContext {
public:
    // Sets just the operations these expressions use. Current site and site folders have none
    // here, so expressions that need them would throw.
    RestrictionContext() {
        GetSiteList = &List;
        GetSiteListInstance = &Instance;
        GetCustomSiteName = &CustomName;
        GetExecutableLocation = &Executable;
        GetStorageLocation = &Storage;
    }
};

class RestrictedSiteAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once and the test body does not run, so host staying null does
        // no harm.
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        std::filesystem::create_directories(Bin());
        std::filesystem::create_directories(StorageFolder());
        // Makes the executable location a real file, so that the lookup has to step from it to its
        // folder.
        WriteFile(Bin() + "/ZELClient", "program");
        state.executable = FileLocation(StdToUTF8Ref(Bin() + "/ZELClient"));
        state.storage = FileLocation(StdToUTF8Ref(StorageFolder()));
        host = &state;
        // The order of these calls is the list order, and with it the order of names and truth
        // values in every expected answer: actionsite, site-a, custom.
        Add("actionsite", "http://relay-a:52311/cgi-bin/actionsite");
        Add("site-a", "http://relay-a:52311/cgi-bin/site-a");
        Add("custom", "http://relay-a:52311/cgi-bin/custom", true);
    }
    // The state that host points to dies with the fixture, so the pointer is cleared before that.
    void TearDown() override { host = nullptr; }

    std::string Bin() const { return folder.Path() + "/bin"; }
    std::string StorageFolder() const { return folder.Path() + "/storage"; }
    void Add(const std::string& name, const std::string& locator, bool custom = false) {
        const SiteType type = custom ? SiteType(true, 0, U8(""), U8("tag"), false) : SiteType();
        auto entry = std::make_unique<SiteMap>(
            FileLocation(StdToUTF8Ref(folder.Path() + "/" + name)), StdToUTF8Ref(name),
            StdToUTF8Ref(locator), type, 1, Instant(1700000000000000), Instant(1700000600000000), 0,
            7, ManyVersion{7, 2}, 3600, 60);
        // Links the former last entry to the new one before ownership moves into the vector: after
        // the move the local pointer is null, though the entry's address is unchanged.
        if (!state.sites.empty()) state.sites.back()->next = entry.get();
        state.sites.push_back(std::move(entry));
    }
    // Writes the text as given, so a test can also place content that is no JSON. A list already
    // in that folder is replaced.
    void List(const std::string& where, const std::string& json) {
        WriteFile(where + "/AllowedSites.json", json);
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }
    // "enabled", then the names of the allowed sites, then the "allowed" of every site.
    std::string Restriction() {
        // Asks by both routes, the sites a restricted site value yields and the "allowed" of each
        // site, so that a difference between them would show. "True | site-a | False; True; False"
        // reads: a list was found, it allows site-a, and of the three sites only the second is
        // allowed.
        return Answer("enabled of restricted site") + " | " +
               Answer("names of allowed sites of restricted site") + " | " +
               Answer("alloweds of sites");
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    Host state;
    RestrictionContext context;
};

// Without a list even the custom site is allowed, unlike under a list that says "ALL".
TEST_P(RestrictedSiteAnswers, WithoutAFileNothingIsRestricted) {
    EXPECT_EQ(Restriction(), "False | actionsite; site-a; custom | True; True; True");
}

TEST_P(RestrictedSiteAnswers, TheFileBesideTheExecutableWinsOverTheStorageOne) {
    List(StorageFolder(), R"({"AllowedSites": ["http://relay-a:52311/cgi-bin/site-a"]})");
    EXPECT_EQ(Restriction(), "True | site-a | False; True; False");
    // The lists are not merged: site-a, still named in the storage folder's list, is no longer
    // allowed once this one exists.
    List(Bin(), R"({"AllowedSites": ["http://relay-a:52311/cgi-bin/actionsite"]})");
    EXPECT_EQ(Restriction(), "True | actionsite | True; False; False");
    // The executable location may name its folder as well.
    state.executable = FileLocation(StdToUTF8Ref(Bin()));
    EXPECT_EQ(Restriction(), "True | actionsite | True; False; False");
}

TEST_P(RestrictedSiteAnswers, WhatAListAllows) {
    struct Case {
        const char* json;
        const char* restriction;
    };
    // An empty array and a missing member restrict everything, since the set then holds "NONE",
    // which equals no site's URL. A custom site is allowed by its own URL, but not when "ALL"
    // stands beside it. A repeated URL yields its site once, and members other than "AllowedSites"
    // are ignored.
    const Case cases[] = {
        {R"({"AllowedSites": []})", "True | <none> | False; False; False"},
        {R"({"Other": 1})", "True | <none> | False; False; False"},
        {R"({"AllowedSites": ["ALL"]})", "True | actionsite; site-a | True; True; False"},
        {R"({"AllowedSites": ["ALL", "http://relay-a:52311/cgi-bin/custom"]})",
         "True | actionsite; site-a | True; True; False"},
        {R"({"AllowedSites": ["http://relay-a:52311/cgi-bin/custom"]})",
         "True | custom | False; False; True"},
        {R"({"AllowedSites": ["http://relay-a:52311/cgi-bin/site-a",
                              "http://relay-a:52311/cgi-bin/site-a"], "x": [1]})",
         "True | site-a | False; True; False"},
        {R"({"AllowedSites": ["NONE"]})", "True | <none> | False; False; False"},
    };
    for (const Case& c : cases) {
        List(Bin(), c.json);
        EXPECT_EQ(Restriction(), c.restriction) << c.json;
    }
}

TEST_P(RestrictedSiteAnswers, AFileThatIsNoListGivesNoValue) {
    // In turn: no object, no array, an element that is no string, an unclosed object, an empty
    // file, a NUL and a non-ASCII letter in the host. The NUL is written as a JSON escape, so it
    // comes into being only when the text is parsed.
    for (const char* json :
         {R"(["http://relay-a:52311/cgi-bin/site-a"])", R"({"AllowedSites": "ALL"})",
          R"({"AllowedSites": [1]})", R"({"AllowedSites": ["ALL"])", "",
          "{\"AllowedSites\": [\"http://h\\u0000x\"]}",
          "{\"AllowedSites\": [\"http://r\xc3\xa9lay/site-a\"]}"}) {
        List(Bin(), json);
        // An unreadable list gives no value at all, whereas a missing one gives a value whose
        // "enabled" is False.
        EXPECT_EQ(Answer("exists restricted site"), "False") << json;
        EXPECT_EQ(Answer("exists alloweds of sites"), "False") << json;
        // Without "exists" the same NoSuchObject comes out as an evaluation error.
        EXPECT_EQ(Answer("allowed of site \"site-a\""), "evaluate: ArgumentDoesNotExist") << json;
    }
    // A folder in its place cannot be read either.
    std::filesystem::remove(Bin() + "/AllowedSites.json");
    // The last file of the loop had to be removed first, because a directory cannot be created
    // under a name that a regular file holds.
    std::filesystem::create_directory(Bin() + "/AllowedSites.json");
    EXPECT_EQ(Answer("exists restricted site"), "False");
}

TEST_P(RestrictedSiteAnswers, TheFileIsReadAnewForEveryEvaluation) {
    EXPECT_EQ(Answer("enabled of restricted site"), "False");
    // An empty array still counts as a list: the set holds "NONE" and is not empty, so "enabled"
    // turns True.
    List(StorageFolder(), R"({"AllowedSites": []})");
    EXPECT_EQ(Answer("enabled of restricted site"), "True");
    List(StorageFolder(), R"({"AllowedSites": ["ALL"]})");
    EXPECT_EQ(Answer("allowed of site \"site-a\""), "True");
    std::filesystem::remove(StorageFolder() + "/AllowedSites.json");
    EXPECT_EQ(Answer("enabled of restricted site"), "False");
}

TEST_P(RestrictedSiteAnswers, ContextsThatLackWhatTheListNeeds) {
    // Fails while binding, before a context is asked for. The "exists" form below does bind, and
    // so gets as far as the missing context.
    EXPECT_EQ(RelevanceAnswer("restricted site", nullptr), "bind: OperationNotDefined");
    EXPECT_EQ(RelevanceAnswer("exists restricted site", nullptr), "evaluate: NoInspectorContext");
    // Offers the storage interface with its operations unset, which is a different error from
    // lacking the interface.
    class NoStorage : public InspectorContext, public InspectorStorageContext {
    } noStorage;
    EXPECT_EQ(RelevanceAnswer("exists restricted site", &noStorage),
              "evaluate: InspectorStorageContextError");
    // With no file beside the executable, the storage folder is asked for.
    class NoStorageFolder : public InspectorContext,
                            public InspectorStorageContext,
                            public InspectorSiteContext {
    public:
        // Uses the fixture's executable folder, so one context covers both outcomes: without a
        // file there the unset storage operation is needed and throws, and with a file there it is
        // never asked for.
        NoStorageFolder() { GetExecutableLocation = &Executable; }
    } noStorageFolder;
    EXPECT_EQ(RelevanceAnswer("exists restricted site", &noStorageFolder),
              "evaluate: InspectorStorageContextError");
    List(Bin(), R"({"AllowedSites": []})");
    EXPECT_EQ(RelevanceAnswer("enabled of restricted site", &noStorageFolder), "True");
    // The list itself is found, but walking the allowed sites needs GetSiteList, which this
    // context leaves unset.
    EXPECT_EQ(RelevanceAnswer("exists allowed sites of restricted site", &noStorageFolder),
              "evaluate: InspectorSiteContextError");
}

INSTANTIATE_TEST_SUITE_P(Locales, RestrictedSiteAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "C.UTF-8" cannot be used as it stands. The names must
                             // also differ from each other.
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// Checks the registrations themselves, without a host or files. The first text of a row is the
// type the property belongs to, empty for one of the world.
TEST(RestrictedSiteVocabulary, PhrasesAndFingerprints) {
    const FingerprintFunction pure = &DependsOnlyOnParameters;
    ExpectProperties({
        {"", "restricted site", "restricted sites", "", "restricted site", pure},
        {"restricted site", "enabled", "enableds", "", "boolean", pure},
        {"restricted site", "allowed site", "allowed sites", "", "site", &DependsOnSiteList},
    });
}

// Calls ParseAllowedSites directly on bytes, so the exact exceptions show, which the relevance
// tests above see only as a missing value.
TEST(AllowedSitesFile, TheWalkSharedWithTheStartUp) {
    // Joins the URLs in the set's own order with a semicolon after each, so "b", "a", "b" comes
    // out as a then b, once each, whatever the order in the file.
    const auto sites = [](const std::string& json) {
        std::string text;
        for (const URL& url : ParseAllowedSites(
                 ConstData(reinterpret_cast<const std::uint8_t*>(json.data()),
                           reinterpret_cast<const std::uint8_t*>(json.data() + json.size()))))
            text += UTF8ToStd(url.UText()) + ";";
        return text;
    };
    EXPECT_EQ(sites(R"({"AllowedSites": ["http://b", "http://a", "http://b"]})"),
              "http://a;http://b;");
    EXPECT_EQ(sites(R"({"AllowedSites": []})"), "NONE;");
    EXPECT_EQ(sites(R"({})"), "NONE;");
    EXPECT_THROW(sites(R"([])"), JSONTypeMismatch);
    EXPECT_THROW(sites(R"({"AllowedSites": {}})"), JSONTypeMismatch);
    EXPECT_THROW(sites(R"({"AllowedSites": [null]})"), JSONTypeMismatch);
    EXPECT_THROW(sites("{\"AllowedSites\": [\"a\\u0000\"]}"), NulInAllowedSite);
    // Names only the base class, so the check holds for whichever exception derived from it
    // reports the broken JSON.
    EXPECT_THROW(sites("{"), DebuggableException);
}

} // namespace
} // namespace restricted
