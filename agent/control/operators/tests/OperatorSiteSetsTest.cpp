// Operator-site sets: the kept operator set of the action-site masthead (replaced only when it
// changed) and the resolution of the operator sites against it and against the "Administrators"
// array: which sites go and with which text, which are added, and in what order, under the C
// and C.UTF-8 locales.
#include "agent/control/operators/OperatorSiteSets.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/control/log/tests/ReadLogFile.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/sites/GatherURLs.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "agent/sites/subscription/tests/SettingsSectionFixture.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"

namespace {

using namespace SubscriptionTesting;
using testing::ElementsAre;
using testing::IsEmpty;

// Ends in a slash, so that a site's name can be appended directly to give its URL.
const std::string cBase = "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/";

// Records what the resolution asks of the agent, as "kind:argument", in order. Adding a site
// makes it as the start-up code would: an operator site at the operator's gather URL.
class RecordingOperatorServices : public OperatorSiteServices {
public:
    // Records the call before making the site, so the request shows in the calls even when
    // creation gives null. The site goes into the real site list, where a second resolution finds
    // it.
    Site* AddOperatorSiteFromMasthead(const FileLocation&, std::string_view name,
                                      std::uint32_t sequence) override {
        calls.push_back("add:" + std::string(name) + ":" + std::to_string(sequence));
        const SiteType type(true, sequence, StdToUTF8Ref(name), U8(""), false);
        // Built by the same function the resolution compares with, so a site made here is not
        // removed later as a url mismatch. For sequence 3 the URL ends in "opsite3".
        const URL url = BuildOperatorGatherURL(URL(StdToUTF8Ref(cBase + "actionsite")), sequence);
        Site* site =
            Site::CreateSite(type, url, StdToUTF8Ref("opsite" + std::to_string(sequence)), U8(""));
        if (site != nullptr) site->Save(7);
        return site;
    }
    std::vector<std::string> Administrators() override { return administrators; }
    void LogEntry(std::string_view text) override { calls.push_back("log:" + std::string(text)); }
    void SiteLogEntry(Site& site, std::string_view text) override {
        calls.push_back("site-log:" + Text(site.Name()) + ":" + std::string(text));
    }
    // Only recorded. Its place in the calls shows that the notice comes before the deletion.
    void NotifyDeletionSite(Site& site) override {
        calls.push_back("notify-deletion:" + Text(site.Name()));
    }
    // The name is read before the deletion, while the site still exists. The deletion itself is
    // real, so the adding pass of the same resolution no longer finds the site.
    void DeleteSite(Site& site) override {
        calls.push_back("delete:" + Text(site.Name()));
        SubscriptionServices::Current().DeleteSite(site);
    }
    void DebugMessage(std::string_view text) override {
        calls.push_back("debug:" + std::string(text));
    }

    // Grows until a test or Resolve clears it; the tests compare the whole sequence, so an extra
    // call fails them too.
    std::vector<std::string> calls;
    // Stands in for the "Administrators" array; a test changes it between resolutions to subscribe
    // or unsubscribe operators.
    std::vector<std::string> administrators;
};

// Runs the manager against real sites and signed mastheads, with only the agent's services
// recorded. A test usually calls Update to fill the kept set, sets the administrators, and then
// calls Resolve.
class OperatorSiteSetsTest : public SubscriptionFixture {
protected:
    void SetUp() override {
        SubscriptionFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure()) return;
        OperatorSiteServices::Install(&operators);
        // A site that is not an operator site, there to show that a resolution passes it over.
        actionSite = MakeSite(ActionType(), cBase + "actionsite", "actionsite");
        ASSERT_NE(actionSite, nullptr);
    }
    void TearDown() override {
        // Taken out before the fixture and its services object go away, so that no pointer to it
        // stays installed.
        OperatorSiteServices::Install(nullptr);
        SubscriptionFixture::TearDown();
    }

    // A signed action-site masthead with `list` as its operator-list part (none when empty),
    // loaded into `masthead`.
    FileLocation LoadMasthead(const std::string& list, Masthead& masthead) {
        // This first part is there with or without an operator list, so the multipart body is
        // never without parts.
        std::string parts = "--PARTS\nContent-Type: text/plain\n\nabout\n";
        if (!list.empty())
            parts +=
                "--PARTS\nContent-Type: text/plain\nContent-ID: Operator-List\n\n" + list + "\n";
        const std::string entity =
            "Content-Type: multipart/related; type=\"Application/x-Dravin-Site-Masthead\"; "
            "boundary=\"PARTS\"\n" +
            MastheadHeaders(cBase + "actionsite") + "\n" + parts + "--PARTS--\n";
        // The counter gives each masthead of a test its own file name, "masthead1", "masthead2"
        // and so on.
        const FileLocation file = Signed(entity, "masthead" + std::to_string(++mastheads));
        EXPECT_TRUE(ParseMasthead(file, masthead, false));
        return file;
    }
    // Reads the operator list into the manager, as the start-up does first.
    bool Update(const std::string& list) {
        Masthead masthead;
        // The location is kept because Resolve passes it on to the resolution.
        lastMasthead = LoadMasthead(list, masthead);
        return manager.UpdateSet(lastMasthead, masthead);
    }
    void Resolve() {
        // Drops the debug lines of a preceding Update, so that afterwards the calls are those of
        // this resolution alone.
        operators.calls.clear();
        manager.ResolveOperatorSites(lastMasthead, URL(StdToUTF8Ref(cBase + "actionsite")));
    }
    // An existing operator site of `name` with its sequence number, at `url` (the operator's
    // gather URL when empty).
    Site* MakeOperatorSite(const std::string& name, std::uint32_t sequence,
                           const std::string& url = {}) {
        // By default sequence 3 gives the base followed by "opsite3", the address the resolution
        // expects; a test passes its own URL to provoke a mismatch.
        const std::string at = url.empty() ? cBase + "opsite" + std::to_string(sequence) : url;
        return MakeSite(SiteType(true, sequence, StdToUTF8Ref(name), U8(""), false), at,
                        "opsite" + std::to_string(sequence));
    }
    // The operator sites, as "operator name:sequence@site name".
    static std::vector<std::string> OperatorSites() {
        // Keeps the order of the site list and leaves out other sites, such as the action site.
        std::vector<std::string> out;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next())
            if (site->m_siteType.IsOperatorSite())
                out.push_back(Text(site->m_siteType.GetOperatorName()) + ":" +
                              std::to_string(site->m_siteType.GetSequenceNumber()) + "@" +
                              Text(site->Name()));
        return out;
    }

    // One operator who may have a site and one administrator who may not. The numbers 3 and 4
    // reappear in the site names "opsite3" and "opsite4".
    static constexpr char cJaneAndRoot[] =
        "version=2\n"
        ":seq=3:cn=Jane:type=Operator:dbname=jane:actions=Enable:\n"
        ":seq=4:cn=Root:type=Administrator:dbname=root:actions=Enable:\n";

    RecordingOperatorServices operators;
    MastheadOperatorSetManager manager;
    FileLocation lastMasthead;
    Site* actionSite = nullptr;
    int mastheads = 0;
};

// Follows the return value of UpdateSet through a first read, an equal read, an emptying, a second
// invalid list and a new valid one.
TEST_P(OperatorSiteSetsTest, TheSetIsReplacedOnlyWhenItChanges) {
    EXPECT_TRUE(Update(cJaneAndRoot));
    ASSERT_EQ(manager.GetMastheadOperatorSet().Size(), 2u);
    EXPECT_EQ(manager.GetMastheadOperatorSet().Operator(0).commonName, "Jane");
    EXPECT_THAT(operators.calls,
                ElementsAre("debug:Valid operator set loaded from action site masthead"));

    operators.calls.clear();
    // An equal set gives false, though it was read from a new masthead file.
    EXPECT_FALSE(Update(cJaneAndRoot));
    EXPECT_EQ(manager.GetMastheadOperatorSet().Size(), 2u);

    // A masthead without an operator list, or with a broken one, empties the kept set once.
    operators.calls.clear();
    // True because the set goes from two operators to none.
    EXPECT_TRUE(Update(""));
    EXPECT_EQ(manager.GetMastheadOperatorSet().Size(), 0u);
    EXPECT_THAT(operators.calls,
                ElementsAre("debug:No valid operator set in action site masthead"));
    // Also not a valid list, but the kept set is already empty, so nothing changes and the result
    // is false.
    EXPECT_FALSE(Update("version=1\n:seq=3:cn=Jane:type=Operator:dbname=jane:actions=Enable:\n"));
    EXPECT_EQ(manager.GetMastheadOperatorSet().Size(), 0u);

    // A valid list after an empty set counts as a change again.
    EXPECT_TRUE(Update("version=2\n:seq=9:cn=Jane:type=Operator:dbname=jane:actions=Enable:\n"));
    EXPECT_EQ(manager.GetMastheadOperatorSet().Operator(0).sequence, 9u);
}

// A read that throws must be told apart from a masthead without a valid list: the first keeps the
// two operators, the second would empty the set.
TEST_P(OperatorSiteSetsTest, AMastheadThatCannotBeReadAgainLeavesTheSetAsItWas) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    Masthead masthead;
    const FileLocation file = LoadMasthead("version=2\n", masthead);
    // Removed after parsing, so the Masthead object is loaded but UpdateSet can no longer read the
    // operator list from the file.
    ASSERT_EQ(std::remove(PathOf(file).c_str()), 0);
    operators.calls.clear();
    EXPECT_ANY_THROW(manager.UpdateSet(file, masthead));
    EXPECT_EQ(manager.GetMastheadOperatorSet().Size(), 2u);
    // The throw leaves UpdateSet before either debug line is written.
    EXPECT_THAT(operators.calls, IsEmpty());
}

TEST_P(OperatorSiteSetsTest, ASubscribedOperatorGetsItsSiteOnceAndKeepsIt) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    operators.administrators = {"jane"};
    Resolve();
    // The log entry is written before the site is asked for, and the sequence number 3 comes from
    // the masthead, as the setting holds only names.
    EXPECT_THAT(operators.calls, ElementsAre("log:Adding operator site (jane)", "add:jane:3"));
    EXPECT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));

    // Nothing changed, so the site passes every removal check and HasOperatorSite keeps the second
    // pass from adding it again.
    Resolve();
    EXPECT_THAT(operators.calls, IsEmpty());
    EXPECT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));
}

// Root is subscribed and listed in the masthead, so the type "Administrator" alone decides here,
// in both passes.
TEST_P(OperatorSiteSetsTest, AnAdministratorNeverGetsASiteAndLosesOneItHad) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    operators.administrators = {"root"};
    Resolve();
    EXPECT_THAT(operators.calls, IsEmpty());
    EXPECT_THAT(OperatorSites(), IsEmpty());

    // Made with the sequence number and URL that the masthead calls for, so neither of those can
    // be the ground for its removal.
    ASSERT_NE(MakeOperatorSite("root", 4), nullptr);
    Resolve();
    EXPECT_THAT(operators.calls,
                ElementsAre("site-log:opsite4:Removing operator site (operator no longer valid)",
                            "notify-deletion:opsite4", "delete:opsite4"));
    EXPECT_THAT(OperatorSites(), IsEmpty());
}

// The opposite case to a name missing from the masthead: the kept set still has jane with 3, but
// the subscription is gone.
TEST_P(OperatorSiteSetsTest, AnOperatorDroppedFromTheSettingLosesItsSite) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    operators.administrators = {"jane"};
    Resolve();
    ASSERT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));

    // The masthead still lists the operator.
    operators.administrators = {};
    Resolve();
    // The text is the same as for an operator gone from the masthead; it does not tell the two
    // grounds apart.
    EXPECT_THAT(operators.calls,
                ElementsAre("site-log:opsite3:Removing operator site (operator no longer valid)",
                            "notify-deletion:opsite3", "delete:opsite3"));
    EXPECT_THAT(OperatorSites(), IsEmpty());
    EXPECT_EQ(Site::FindSiteWithName(U8("opsite3")), nullptr);
}

// The removal pass has to run first: HasOperatorSite looks at the name only, so the old site with
// 3 would otherwise keep the one with 5 from being added.
TEST_P(OperatorSiteSetsTest, AChangedSequenceNumberIsRemovedAndAddedInOneCall) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    operators.administrators = {"jane"};
    Resolve();
    ASSERT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));

    // Same name, new number: the kept set differs and is replaced, while the site list still holds
    // the site with 3.
    ASSERT_TRUE(Update("version=2\n:seq=5:cn=Jane:type=Operator:dbname=jane:actions=Enable:\n"));
    Resolve();
    EXPECT_THAT(operators.calls,
                ElementsAre("site-log:opsite3:Removing operator site (operator no longer valid)",
                            "notify-deletion:opsite3", "delete:opsite3",
                            "log:Adding operator site (jane)", "add:jane:5"));
    EXPECT_THAT(OperatorSites(), ElementsAre("jane:5@opsite5"));
}

TEST_P(OperatorSiteSetsTest, ASiteAtAnotherURLIsRemovedAsAMismatchAndMadeAgain) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    operators.administrators = {"jane"};
    // Name and sequence number are right and only the address differs, "opsite33" instead of
    // "opsite3", so the check reaches the URL comparison.
    ASSERT_NE(MakeOperatorSite("jane", 3, cBase + "opsite33"), nullptr);
    Resolve();
    EXPECT_THAT(operators.calls,
                ElementsAre("site-log:opsite3:Removing operator site (url mismatch)",
                            "notify-deletion:opsite3", "delete:opsite3",
                            "log:Adding operator site (jane)", "add:jane:3"));
    // The new site can take the name "opsite3" again because the old one was deleted earlier in
    // the same call.
    EXPECT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));
}

TEST_P(OperatorSiteSetsTest, OnlyListedOperatorsOfTheMastheadGetSites) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    // Not in the masthead; the masthead's names match without regard to case, the sites' names
    // exactly.
    operators.administrators = {"nobody", "JANE"};
    Resolve();
    // "nobody" leaves no trace, not even a log entry, because the masthead check comes before the
    // entry. "JANE" finds the entry of jane, and the site is made under the setting's spelling.
    EXPECT_THAT(operators.calls, ElementsAre("log:Adding operator site (JANE)", "add:JANE:3"));
    EXPECT_THAT(OperatorSites(), ElementsAre("JANE:3@opsite3"));

    // A site whose operator name differs in case from the setting's is not the listed one.
    operators.administrators = {"jane"};
    Resolve();
    // "JANE" is not in the list {"jane"}, so its site goes. HasOperatorSite then finds no site for
    // "jane", and one is added with the same number 3.
    EXPECT_THAT(operators.calls,
                ElementsAre("site-log:opsite3:Removing operator site (operator no longer valid)",
                            "notify-deletion:opsite3", "delete:opsite3",
                            "log:Adding operator site (jane)", "add:jane:3"));
    EXPECT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));
}

// Jane stays subscribed throughout; with no operators in the masthead her site is removed, and the
// adding pass finds no entry to make a new one from.
TEST_P(OperatorSiteSetsTest, AnEmptySetRemovesEveryOperatorSite) {
    ASSERT_TRUE(Update(cJaneAndRoot));
    operators.administrators = {"jane"};
    Resolve();
    ASSERT_THAT(OperatorSites(), ElementsAre("jane:3@opsite3"));

    // True shows that the kept set was really emptied, which the resolution below depends on.
    ASSERT_TRUE(Update(""));
    Resolve();
    EXPECT_THAT(operators.calls,
                ElementsAre("site-log:opsite3:Removing operator site (operator no longer valid)",
                            "notify-deletion:opsite3", "delete:opsite3"));
    EXPECT_THAT(OperatorSites(), IsEmpty());
    // The other sites stay.
    EXPECT_NE(Site::FindSiteWithName(U8("actionsite")), nullptr);
}

// The masthead writes the letter as the escapes %C3%B6 and the setting as the raw bytes C3 B6;
// they match once decoded. The setting's capital J differs from the dbname's small one and is the
// spelling the site gets.
TEST_P(OperatorSiteSetsTest, NamesOutsideASCIIAreTakenByTheirBytes) {
    ASSERT_TRUE(Update("version=2\n:seq=6:cn=J%C3%B6rg:type=Operator:dbname=j%C3%B6rg:"
                       "actions=Enable:\n"));
    operators.administrators = {"J\xC3\xB6rg"};
    Resolve();
    EXPECT_THAT(operators.calls,
                ElementsAre("log:Adding operator site (J\xC3\xB6rg)", "add:J\xC3\xB6rg:6"));
    EXPECT_THAT(OperatorSites(), ElementsAre("J\xC3\xB6rg:6@opsite6"));
    // The name read back from the site equals the setting's byte for byte, so the site is neither
    // removed nor added twice, in either locale.
    Resolve();
    EXPECT_THAT(operators.calls, IsEmpty());
}

// The entries as the agent writes them to the agent log: a removal under the site's heading, an
// addition without one.
class AgentLogOperatorServices : public RecordingOperatorServices {
public:
    void LogEntry(std::string_view text) override { Log::MakeEntry(text); }
    void SiteLogEntry(Site& site, std::string_view text) override {
        OperatorSiteLogEntry(site, text);
    }
};

// The agent log's own settings, without an options manager.

TEST_P(OperatorSiteSetsTest, TheEntriesReachTheAgentLog) {
    AgentLogOperatorServices logged;
    logged.administrators = {"jane"};
    // Takes the place of the fixture's recording services for the rest of this test.
    OperatorSiteServices::Install(&logged);
    StoragePath::Create();
    FixedLogServices logServices;
    Log::SetServices(&logServices);
    Log::ResetForTest();
    // Declared after the log services, so it is destroyed before them: the log is reset and let go
    // of while they still exist, even when an ASSERT ends the test early.
    struct Restore {
        ~Restore() {
            Log::ResetForTest();
            Log::SetServices(nullptr);
        }
    } restore;
    ASSERT_TRUE(Update(cJaneAndRoot));
    manager.ResolveOperatorSites(lastMasthead, URL(StdToUTF8Ref(cBase + "actionsite")));
    // Unsubscribing jane makes the second resolution remove the site the first one added, so one
    // log holds both kinds of entry.
    logged.administrators = {};
    manager.ResolveOperatorSites(lastMasthead, URL(StdToUTF8Ref(cBase + "actionsite")));
    const std::string text = ReadAll(PathOf(LogDate().PathLocation()));
    // Without a site nothing follows the dash on the heading line, and the text stands indented on
    // the next line.
    EXPECT_NE(text.find(" - \n   Adding operator site (jane)\n"), std::string::npos) << text;
    // With a site the heading holds its name and, in brackets, its URL.
    EXPECT_NE(text.find(" - opsite3 (" + cBase +
                        "opsite3)\n   Removing operator site (operator no longer valid)\n"),
              std::string::npos)
        << text;
}

// Runs each test of the fixture once per locale, so a comparison or conversion that depended on
// the locale would show as a difference.
INSTANTIATE_TEST_SUITE_P(Locales, OperatorSiteSetsTest, testing::Values("C", "C.UTF-8"));

// The subscribed operators are read from the "Administrators" section of the agent's settings
// store: the present settings, in store order, letter case kept.
using SubscribedOperators = SettingsSectionFixture;

TEST_P(SubscribedOperators, TheSubscribedOperatorsAreTheAdministratorsSection) {
    // A section that has no settings yet gives an empty list, not an error.
    EXPECT_THAT(SubscribedOperatorNames(), IsEmpty());
    ASSERT_TRUE(SetIn("Administrators", "jane"));
    ASSERT_TRUE(SetIn("Administrators", "J\xC3\xB6rg"));
    ASSERT_TRUE(SetIn("Administrators", "Root"));
    // A setting in another section, which must not turn up among the operators.
    ASSERT_TRUE(SetIn("CustomSites", "CustomSite_a"));
    // Root was set and is then cleared, so only its absence from the list shows that cleared
    // settings are passed over.
    ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(U8("Administrators"), U8("Root"),
                                                      Instant::Now(), nullptr));
    // The names come in the order they were set, and the one outside ASCII keeps its bytes.
    EXPECT_THAT(SubscribedOperatorNames(), ElementsAre("jane", "J\xC3\xB6rg"));
}

INSTANTIATE_TEST_SUITE_P(Locales, SubscribedOperators, testing::Values("C", "C.UTF-8"));

} // namespace
