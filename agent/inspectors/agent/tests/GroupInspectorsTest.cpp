// The site, manual and server-based groups over client settings files of the test's own and a
// group lookup double: listing in section order, lookups by name with and without the prefix,
// membership words, deleted settings, percent-decoded names, the setting behind a group, site
// groups, and the query tools' context.
#include "agent/eval/context/EvalContext.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/sites/SiteMap.h"
#include "files/inspectors/client/Client.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace groups {
namespace {

using AgentStateTest::MessageOf;

constexpr std::int64_t cSecond = 1000000;

// The client is the test program itself.
const FileLocation& Executable() {
    static const FileLocation self(
        StdToUTF8Ref(std::filesystem::read_symlink("/proc/self/exe").string()));
    return self;
}

// The one site and the groups the lookup knows: group 12 of it, relevant.
std::unique_ptr<SiteMap> groupSite;
const SiteMap* List() {
    return groupSite.get();
}
std::string askedUrl;
bool Lookup(std::uint64_t id, const UStringRef<UTF8>& url, InspectorGroupData& group,
            void (*interruption)()) {
    askedUrl = UTF8ToStd(url);
    if (interruption != nullptr) interruption();
    if (id != 12 || askedUrl != "http://relay-a:52311/cgi-bin/site-a") return false;
    group.member = true;
    group.id = 12;
    return true;
}

class GroupContext : public InspectorContext,
                     public InspectorSettingsContext,
                     public InspectorSiteContext,
                     public InspectorStorageContext {
public:
    GroupContext() {
        GetSiteList = &List;
        GetGroupFromId = &Lookup;
        GetExecutableLocation = &Executable;
    }
    SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const override {
        return UnixPlatform::ZELSettingStore();
    }
    SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const override {
        return UnixPlatform::ZELSitesStore();
    }
    SettingStore<UnixSettingIterator>& Settings() const override {
        return UnixPlatform::ZELSettingStore();
    }
};

class GroupAnswers : public ConfigFilesFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
        groupSite = std::make_unique<SiteMap>(
            FileLocation(StdToUTF8Ref(folder.Path() + "/site-a")), U8("site-a"),
            U8("http://relay-a:52311/cgi-bin/site-a"), SiteType(), 1, Instant(1700000000000000),
            Instant(1700000600000000), 0, 7, ManyVersion{7, 2}, 3600, 60);
    }
    void TearDown() override { groupSite.reset(); }

    void Set(const std::string& name, const std::string& value) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Set(U8("Client"), StdToUTF8Ref(name),
                                                        StdToUTF8Ref(value),
                                                        Instant(1765000000 * cSecond), nullptr));
    }
    void Delete(const std::string& name) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(U8("Client"), StdToUTF8Ref(name),
                                                          Instant(1765000100 * cSecond), nullptr));
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    GroupContext context;
};

TEST_P(GroupAnswers, ManualGroupsInSectionOrderWithTheirMembership) {
    Set("__Group_0_Lab", "True");
    Set("Other", "True");
    Set("__Group_1_Srv", "True");
    Set("__Group_0_Old", "False");
    EXPECT_EQ(Answer("manual groups of client as string"), "Lab; Old");
    EXPECT_EQ(Answer("members of manual groups of client"), "True; False");
    EXPECT_EQ(Answer("server based groups of client as string"), "Srv");
    EXPECT_EQ(Answer("member of server based group \"Srv\" of client"), "True");
    // The membership word is compared by its bytes.
    Set("__Group_0_Case", "true");
    EXPECT_EQ(Answer("member of manual group \"Case\" of client"), "False");
}

TEST_P(GroupAnswers, ALookupByNameWithOrWithoutThePrefixFindsOneGroup) {
    Set("__Group_0_Lab", "True");
    EXPECT_EQ(Answer("manual group \"Lab\" of client as string"), "Lab");
    EXPECT_EQ(Answer("manual group \"__Group_0_Lab\" of client as string"), "Lab");
    for (const char* absent :
         {"\"\"", "\"lab\"", "\"__Group_0_\"", "\"Lab \"", "\"__Group_1_Lab\""})
        EXPECT_EQ(Answer(std::string("exists manual group ") + absent + " of client"), "False")
            << absent;
    EXPECT_EQ(Answer("exists server based group \"Lab\" of client"), "False");
}

TEST_P(GroupAnswers, ThePrefixAloneAndAnEmptyValue) {
    Set("__Group_0_", "True");
    Set("__Group_0_Empty", "");
    EXPECT_EQ(Answer("number of manual groups of client"), "2");
    EXPECT_EQ(Answer("exists (manual groups of client) whose (not exists (it as string))"), "True");
    EXPECT_EQ(Answer("exists manual group \"__Group_0_\" of client"), "True");
    EXPECT_EQ(Answer("exists (manual group \"__Group_0_\" of client as string)"), "False");
    EXPECT_EQ(Answer("exists member of manual group \"Empty\" of client"), "False");
    EXPECT_EQ(Answer("exists manual group \"Empty\" of client"), "True");
}

TEST_P(GroupAnswers, ADeletedSettingIsStillAManualGroupButNoServerBasedOne) {
    Set("__Group_0_Gone", "True");
    Set("__Group_1_Gone", "True");
    Delete("__Group_0_Gone");
    Delete("__Group_1_Gone");
    EXPECT_EQ(Answer("manual groups of client as string"), "Gone");
    EXPECT_EQ(Answer("exists manual group \"Gone\" of client"), "True");
    EXPECT_EQ(Answer("exists member of manual group \"Gone\" of client"), "False");
    EXPECT_EQ(Answer("number of server based groups of client"), "0");
    EXPECT_EQ(Answer("exists server based group \"Gone\" of client"), "False");
}

TEST_P(GroupAnswers, NamesAreComparedPercentDecodedAndBrokenEscapesByTheirBytes) {
    Set("__Group_0_My%20Lab", "True");
    Set("__Group_0_Half%2", "True");
    Set("__Group_0_Bad%zz", "True");
    Set("__Group_0_Byte%ff", "True");
    EXPECT_EQ(Answer("member of manual group \"My Lab\" of client"), "True");
    EXPECT_EQ(Answer("exists manual group \"My%2520Lab\" of client"), "False");
    EXPECT_EQ(Answer("manual groups of client as string"), "My Lab; Half%2; Bad%zz; Byte%ff");
    EXPECT_EQ(Answer("exists manual group \"Half%252\" of client"), "True");
    EXPECT_EQ(Answer("exists manual group \"Bad%25zz\" of client"), "True");
}

TEST_P(GroupAnswers, TheSettingBehindAGroup) {
    Set("__Group_0_Lab", "True");
    Set("__Group_1_Srv", "False");
    EXPECT_EQ(Answer("setting of manual group \"Lab\" of client as string"), "__Group_0_Lab=True");
    EXPECT_EQ(Answer("name of setting of server based group \"Srv\" of client"), "__Group_1_Srv");
    EXPECT_EQ(Answer("value of setting of manual group \"Lab\" of client = "
                     "value of setting \"__Group_0_Lab\" of client"),
              "True");
}

TEST_P(GroupAnswers, ANameStoredEscapedHasItsSettingFoundByItsDecodedName) {
    Set("__Group_0_My%20Lab", "True");
    EXPECT_EQ(Answer("value of setting of manual group \"My Lab\" of client"), "True");
}

TEST_P(GroupAnswers, SiteGroupsThroughTheLookup) {
    EXPECT_EQ(Answer("(member of it, id of it) of group 12 of site \"site-a\""), "True, 12");
    EXPECT_EQ(askedUrl, "http://relay-a:52311/cgi-bin/site-a");
    EXPECT_EQ(Answer("exists group 13 of site \"site-a\""), "False");
    EXPECT_EQ(RelevanceType("group 12 of site \"site-a\" as string", &context),
              "bind: OperationNotDefined");
}

TEST_P(GroupAnswers, TheQueryToolsContext) {
    EvalContext query(nullptr);
    SetEvalContext(query, false);
    EXPECT_EQ(RelevanceAnswer("exists group 12 of sites", &query), "False");
    const InspectorSiteContext& sites = query;
    ASSERT_EQ(sites.GetGroupFromId, nullptr);
    // A site of the test's own in a context whose group lookup is empty.
    class NoLookup : public InspectorContext, public InspectorSiteContext {
    public:
        NoLookup() { GetSiteList = &List; }
    } noLookup;
    EXPECT_EQ(RelevanceAnswer("exists group 12 of site \"site-a\"", &noLookup),
              "evaluate: InspectorSiteContextError");
    EXPECT_EQ(MessageOf("manual groups of client", nullptr), "E: No inspector context.");
}

INSTANTIATE_TEST_SUITE_P(Locales, GroupAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(GroupVocabulary, PhrasesTypesAndFingerprints) {
    using namespace corevocabulary;
    const FingerprintFunction unknown = nullptr;
    const FingerprintFunction pure = &DependsOnlyOnParameters;
    ExpectProperties({
        {"site", "group", "groups", "integer", "site group", pure},
        {"site group", "member", "members", "", "boolean", pure},
        {"site group", "id", "ids", "", "integer", pure},
        {"manual group", "setting", "settings", "", "setting", unknown},
        {"manual group", "member", "members", "", "boolean", unknown},
        {"client", "manual group", "manual groups", "string", "manual group", unknown},
        {"client", "manual group", "manual groups", "", "manual group", unknown},
        {"server based group", "setting", "settings", "", "setting", unknown},
        {"server based group", "member", "members", "", "boolean", unknown},
        {"client", "server based group", "server based groups", "string", "server based group",
         unknown},
        {"client", "server based group", "server based groups", "", "server based group", unknown},
    });
    ExpectCasts({{"manual group", "string", "string", pure},
                 {"server based group", "string", "string", pure}});
    EXPECT_EQ(RelevanceType("group 1 of site \"x\" = group 1 of site \"x\""),
              "bind: OperationNotDefined");
}

} // namespace
} // namespace groups
