// Custom sites: their gather URLs and the names that may make one, and the resolution of the
// subscribed custom sites against the "CustomSites" array: subscribing the listed ones, removing
// the unlisted, mismatched and unusable ones (a log entry, the report manager's notice and the
// deletion, in that order), and an action site that is missing or not at ".../actionsite".
#include "agent/sites/subscription/CustomSites.h"

#include "agent/sites/subscription/tests/SubscriptionFixture.h"

namespace {

using namespace SubscriptionTesting;
using testing::ElementsAre;

// Checks the building of gather URLs by itself, then whole runs of ResolveCustomSites with an
// action site in place. A test puts the listed names in services.names, runs the resolution and
// compares the custom sites left and the recorded calls, whose order is part of the expectation.
// Clearing the calls between steps separates preparation from the run under test. The base URL
// ends in a slash, so adding a site name gives the complete gather URL.
const std::string cBase = "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/";

TEST(CustomSiteGatherURL, ReplacesTheActionSiteWordByAUsableName) {
    const URL action(StdToUTF8Ref(cBase + "actionsite"));
    EXPECT_EQ(Text(BuildCustomSiteGatherURL(action, U8("CustomSite_a")).UText()),
              cBase + "CustomSite_a");
    // The prefix is matched without regard to case, yet the URL keeps the spelling it was given.
    EXPECT_EQ(Text(BuildCustomSiteGatherURL(action, U8("customsite_b")).UText()),
              cBase + "customsite_b");
    // 64 characters is the longest tag allowed; the refused list below has the same name with 65.
    const std::string longest = "CustomSite_" + std::string(64, 'x');
    EXPECT_EQ(Text(BuildCustomSiteGatherURL(action, StdToUTF8Ref(longest)).UText()),
              cBase + longest);
    EXPECT_EQ(Text(BuildCustomSiteGatherURL(action, U8("CUSTOMSITE_Az09_-")).UText()),
              cBase + "CUSTOMSITE_Az09_-");

    struct Case {
        std::string name;
        bool badSiteTag;
    };
    // The names fail on the prefix, the tag's length or its alphabet. "CustomSite" has 10 units,
    // one short of the prefix. The name with the embedded null is given its length of 14 (11 + 3),
    // since a plain literal would stop at the null and become the valid "CustomSite_a".
    const Case refused[] = {
        {"Team", true},
        {"CustomSite", true},
        {"", true},
        {"CustomSite_", true},
        {"CustomSite_../../x", true},
        {"CustomSite_a/b", true},
        {"CustomSite_a.b", true},
        {"CustomSite_a b", true},
        {"CustomSite_a%2Fb", true},
        {"CustomSite_\xC3\xA9t\xC3\xA9", true},
        {std::string("CustomSite_a\0b", 14), true},
        {"CustomSite_" + std::string(65, 'x'), true},
    };
    for (const Case& c : refused)
        EXPECT_THROW(BuildCustomSiteGatherURL(action, StdToUTF8Ref(c.name)), BadSiteTag) << c.name;

    // Unlike the prefix of a name, the URL's ending must match in case. "myactionsite" shows that
    // the slash before the word is required.
    for (const std::string& url :
         {cBase + "ActionSite", cBase + "actionsite/", cBase + "myactionsite", std::string("")})
        EXPECT_THROW(BuildCustomSiteGatherURL(URL(StdToUTF8Ref(url)), U8("CustomSite_a")),
                     BadActionsiteURL)
            << url;
}

class CustomSitesTest : public SubscriptionFixture {
protected:
    void SetUp() override {
        SubscriptionFixture::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked here before its results are used.
        if (HasFatalFailure()) return;
        services.masthead = SignedMasthead();
        services.actionSite = MakeSite(ActionType(), cBase + "actionsite", "actionsite");
        ASSERT_NE(services.actionSite, nullptr);
        // Drops whatever was recorded while the action site was made, so that tests see only their
        // own calls.
        services.calls.clear();
    }
    // Lists the custom sites in list order as name@URL, so that one comparison covers both; the
    // action site is left out.
    static std::vector<std::string> CustomSites() {
        std::vector<std::string> out;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next())
            if (site->m_siteType.IsCustomSite())
                out.push_back(Text(site->Name()) + "@" + Text(site->m_siteLocator.UText()));
        return out;
    }
    static std::string At(const std::string& name) { return name + "@" + cBase + name; }
};

TEST_P(CustomSitesTest, AListedSiteIsSubscribedOnceAndTheNextRunChangesNothing) {
    services.names = {"CustomSite_a"};
    ResolveCustomSites();
    EXPECT_THAT(CustomSites(), ElementsAre(At("CustomSite_a")));
    // The "yield" and "computer-id" come from making the site within the subscription; the set is
    // marked as changed only after that returns.
    EXPECT_THAT(services.calls,
                ElementsAre("subscribe:CustomSite_a", "yield", "computer-id", "site-set-changed"));
    Site* site = Site::FindSiteWithName(U8("CustomSite_a"));
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->m_siteType.IsCustomSite());

    services.calls.clear();
    ResolveCustomSites();
    EXPECT_TRUE(services.calls.empty());
    // The same pointer shows that the site was kept, not removed and made again.
    EXPECT_EQ(Site::FindSiteWithName(U8("CustomSite_a")), site);
}

TEST_P(CustomSitesTest, AnUnlistedSiteIsRemovedWithoutChangingTheSiteSet) {
    services.names = {"CustomSite_a"};
    ResolveCustomSites();
    services.names.clear();
    services.calls.clear();
    ResolveCustomSites();
    // The exact list also proves the absence of "site-set-changed": among removals, only a URL
    // mismatch marks the set.
    EXPECT_THAT(services.calls,
                ElementsAre("log:CustomSite_a:Removing custom site.  Site no longer subscribed.",
                            "notify-deletion:CustomSite_a", "delete:CustomSite_a"));
    EXPECT_TRUE(CustomSites().empty());
    EXPECT_EQ(Site::FindSiteWithName(U8("actionsite")), services.actionSite);
}

TEST_P(CustomSitesTest, ASiteOnAnotherServerIsRemovedAndSubscribedAgainInTheSameRun) {
    ASSERT_NE(MakeSite(CustomType("CustomSite_a"),
                       "http://old.example/vavoravozovu/ZELGatherMirror.exe/CustomSite_a",
                       "CustomSite_a"),
              nullptr);
    services.names = {"CustomSite_a"};
    services.calls.clear();
    ResolveCustomSites();
    // Both passes show here. The mismatch removal marks the set once, and the new subscription,
    // possible because the old site is gone, marks it a second time.
    EXPECT_THAT(services.calls, ElementsAre("log:CustomSite_a:Removing custom site (url mismatch)",
                                            "notify-deletion:CustomSite_a", "delete:CustomSite_a",
                                            "site-set-changed", "subscribe:CustomSite_a", "yield",
                                            "computer-id", "site-set-changed"));
    EXPECT_THAT(CustomSites(), ElementsAre(At("CustomSite_a")));
}

TEST_P(CustomSitesTest, NamesWithoutAUsableTagAreSkippedSilently) {
    // Only "customsite_b" and the name with 64 letters are usable. The others make the URL builder
    // throw, and the loop goes on to the next name.
    services.names = {"Team",
                      "CustomSite_../../x",
                      "CustomSite_a/b",
                      "CustomSite_",
                      "CustomSite_" + std::string(65, 'y'),
                      "customsite_b",
                      "CustomSite_" + std::string(64, 'z')};
    ResolveCustomSites();
    EXPECT_THAT(
        services.Of("subscribe"),
        ElementsAre("subscribe:customsite_b", "subscribe:CustomSite_" + std::string(64, 'z')));
    // This is the order of the site list, not of subscription: "customsite_b" was subscribed first
    // but stands last.
    EXPECT_THAT(CustomSites(),
                ElementsAre(At("CustomSite_" + std::string(64, 'z')), At("customsite_b")));
    EXPECT_TRUE(services.Of("log").empty());
}

TEST_P(CustomSitesTest, ASubscribedSiteWithAnUnusableTagIsRemovedForUnknownReason) {
    // Both sites are listed and their URLs are the base plus the tag, so only the tag can condemn
    // them. They take different paths to the same reason: "Team" fails the prefix test, while
    // "CustomSite_a.b" passes it and makes the URL builder throw.
    ASSERT_NE(MakeSite(CustomType("CustomSite_a.b"), cBase + "CustomSite_a.b", "CustomSite_a.b"),
              nullptr);
    ASSERT_NE(MakeSite(CustomType("Team"), cBase + "Team", "Team"), nullptr);
    services.names = {"CustomSite_a.b", "Team"};
    services.calls.clear();
    ResolveCustomSites();
    EXPECT_THAT(services.Of("log"),
                ElementsAre("log:CustomSite_a.b:Removing custom site for unknown reason.",
                            "log:Team:Removing custom site for unknown reason."));
    EXPECT_THAT(services.Of("delete"), ElementsAre("delete:CustomSite_a.b", "delete:Team"));
    EXPECT_TRUE(services.Of("subscribe").empty());
    EXPECT_TRUE(services.Of("site-set-changed").empty());
    EXPECT_TRUE(CustomSites().empty());
}

TEST_P(CustomSitesTest, AnActionSiteNotAtActionsiteRemovesEveryCustomSite) {
    services.names = {"CustomSite_a", "CustomSite_b"};
    ResolveCustomSites();
    ASSERT_EQ(CustomSites().size(), 2u);
    // With this ending no custom URL can be built. The first pass catches the error for each site
    // and removes it; the second meets the same error for each name, so nothing is subscribed
    // again.
    services.actionSite->SetSiteLocator(URL(StdToUTF8Ref(cBase + "othersite")));
    services.calls.clear();
    ResolveCustomSites();
    EXPECT_THAT(services.Of("log"),
                ElementsAre("log:CustomSite_a:Removing custom site for unknown reason.",
                            "log:CustomSite_b:Removing custom site for unknown reason."));
    EXPECT_TRUE(services.Of("subscribe").empty());
    EXPECT_TRUE(CustomSites().empty());
}

TEST_P(CustomSitesTest, WithoutAnActionSiteNothingIsTouched) {
    services.names = {"CustomSite_a"};
    services.actionSite = nullptr;
    EXPECT_THROW(ResolveCustomSites(), BadActionsiteURL);
    // The missing action site is noticed before the names are read or the list is walked, so the
    // throw leaves everything as it was.
    EXPECT_TRUE(services.calls.empty());
}

TEST_P(CustomSitesTest, AThousandNamesSubscribeOnlyTheUsableOnesOnce) {
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        // Each remainder occurs 10 times in 1000. For example, 300 gives "CustomSite_n300", 301
        // repeats that name, 302 gives a tag of 65 + 3 = 68 letters, 303 an empty name and 304
        // "CustomSite_304/..".
        switch (i % 100) {
        case 0:
            services.names.push_back("CustomSite_n" + n);
            break;
        case 1:
            services.names.push_back("CustomSite_n" + std::to_string(i - 1));
            break;
        case 2:
            services.names.push_back("CustomSite_" + std::string(65 + i / 100, 'q'));
            break;
        case 3:
            services.names.push_back("");
            break;
        default:
            services.names.push_back("CustomSite_" + n + "/..");
            break;
        }
    }
    ResolveCustomSites();
    // The 10 names from remainder 0 are subscribed; their 10 repeats find the site already there,
    // and the other 980 names are unusable.
    EXPECT_EQ(services.Of("subscribe").size(), 10u);
    EXPECT_EQ(CustomSites().size(), 10u);
    services.calls.clear();
    ResolveCustomSites();
    // A second run finds all 10 sites by URL and makes no service call that is recorded.
    EXPECT_TRUE(services.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, CustomSitesTest, testing::Values("C", "C.UTF-8"));

} // namespace
