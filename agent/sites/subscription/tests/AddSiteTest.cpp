// Subscribing sites from mastheads: the masthead checks and their debug messages, the site that
// is made once and saved once, the names of operator, custom and mailbox sites, a site that is
// already subscribed, the display name and the full report asked for by a new site folder.
#include "agent/sites/subscription/AddSite.h"

#include "agent/sites/GatherURLs.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "agent/sites/subscription/CustomSites.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"

#include <fstream>
#include <iterator>

namespace {

using namespace SubscriptionTesting;
using testing::ElementsAre;

// Runs ParseMasthead and AddSite on real masthead files and checks what they leave behind. A
// typical test signs a file, loads it with Loaded, passes the masthead to an AddSite and compares
// the resulting site, the site list, the saved rows and the calls recorded by the fixture's
// services. The recorded calls accumulate, so a test clears them before a step whose calls it
// wants to see alone. AddSite keeps only a reference to its masthead, which must therefore outlive
// it.
class AddSiteTest : public SubscriptionFixture {
protected:
    std::int64_t SavedRows(const std::string& name) {
        // The names are the tests' own.
        const std::string query =
            "SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = '" + name + "'";
        // A query that yields no row gives -1, so a failed lookup cannot pass for a count of zero.
        SQLite::AutoStmt statement = SQLite::prepare(Site::GetSiteDataDb(), query.c_str(), -1);
        return sqlite3_step(statement.Get()) == SQLITE_ROW
                   ? sqlite3_column_int64(statement.Get(), 0)
                   : -1;
    }
    Masthead Loaded(const FileLocation& file) {
        Masthead masthead;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. After a failure the test goes on with the masthead as it was left.
        EXPECT_TRUE(ParseMasthead(file, masthead, false));
        return masthead;
    }
};

TEST_P(AddSiteTest, AMastheadIsRefusedWithTheMessageOfItsFault) {
    Masthead masthead;
    EXPECT_TRUE(ParseMasthead(SignedMasthead(), masthead, true));
    EXPECT_EQ(Text(masthead.gatherURL.UText()), cActionSiteURL);
    EXPECT_TRUE(services.calls.empty());

    struct Case {
        const char* what;
        FileLocation file;
        const char* message;
    };
    const std::string entity = MastheadEntity(MastheadHeaders(cActionSiteURL));
    // The signed file with one byte of the signed entity changed.
    std::string tampered;
    {
        std::ifstream in(PathOf(Signed(entity, "tampered.azqm")));
        // The stream-buffer iterator copies whitespace too; a formatted read would drop it and
        // change more than the one byte intended.
        tampered.assign(std::istreambuf_iterator<char>(in), {});
        // The position is asserted before use, because npos would index far outside the string.
        const std::size_t at = tampered.find("about");
        ASSERT_NE(at, std::string::npos);
        // Replacing one letter by another keeps the length, so the file still has its form and
        // only the signature check can fail. That is why this case expects a different message
        // from the others.
        tampered[at] = 'A';
    }
    const Case cases[] = {
        {"no gather URL", Signed(MastheadEntity(MastheadHeaders("")), "nourl.azqm"),
         "incompatible"},
        {"unsigned", FileLocation(StdToUTF8Ref(scratch.WriteFile("plain.azqm", entity))),
         "incompatible"},
        {"bad signature", FileLocation(StdToUTF8Ref(scratch.WriteFile("tampered.azqm", tampered))),
         "invalid-signature"},
        {"missing file", FileLocation(StdToUTF8Ref(scratch.Child("none.azqm"))), "incompatible"},
        {"empty file", FileLocation(StdToUTF8Ref(scratch.WriteFile("empty.azqm", ""))),
         "incompatible"},
    };
    for (const Case& c : cases) {
        services.calls.clear();
        Masthead refused;
        EXPECT_FALSE(ParseMasthead(c.file, refused, false)) << c.what;
        // ElementsAre matches the whole list, so a second message for the same file would fail as
        // well.
        EXPECT_THAT(services.calls, ElementsAre(c.message)) << c.what;
    }
}

// A guard that finds no masthead relevant, and counts its evaluations.
class IrrelevantMasthead final : public MastheadRelevanceGuard {
public:
    void Reset() override {}
    DataReceiver& Receiver() override { return DataReceiver::Ignore(); }
    // The count shows whether the guard was asked at all, which the relevance result alone would
    // not prove.
    bool TestRelevance() override {
        ++tests;
        return false;
    }
    int tests = 0;
};

TEST_P(AddSiteTest, OnlyAnEvaluatedMastheadIsPutBeforeTheAgentsGuard) {
    IrrelevantMasthead guard;
    services.guard = &guard;
    const FileLocation file = SignedMasthead();
    Masthead evaluated;
    EXPECT_TRUE(ParseMasthead(file, evaluated, true));
    // Irrelevance is no reason for refusal: the parse succeeds and the verdict is only stored in
    // the masthead.
    EXPECT_FALSE(evaluated.relevant);
    EXPECT_EQ(guard.tests, 1);
    Masthead unevaluated;
    EXPECT_TRUE(ParseMasthead(file, unevaluated, false));
    EXPECT_TRUE(unevaluated.relevant);
    // Still 1 from the first parse, so the unevaluated masthead was taken as relevant without
    // asking the guard.
    EXPECT_EQ(guard.tests, 1);
}

TEST_P(AddSiteTest, GetSiteMakesAndSavesTheSiteOnce) {
    const Masthead masthead = Loaded(SignedMasthead());
    AddSite add(masthead);
    Site* site = add.GetSite(false);
    ASSERT_NE(site, nullptr);
    // The second call hands back the remembered site. The single "yield" and "computer-id" below
    // show that the work of making and saving was not repeated.
    EXPECT_EQ(add.GetSite(false), site);
    EXPECT_EQ(Site::Count(), 1u);
    EXPECT_THAT(services.calls, ElementsAre("yield", "computer-id"));
    EXPECT_EQ(SavedRows(Text(site->Name())), 1);
    EXPECT_EQ(Text(site->m_siteLocator.UText()), cActionSiteURL);
    EXPECT_TRUE(site->m_siteType.IsActionSite());
    EXPECT_EQ(site->m_mastheadType, MastheadType::ActionSite);
}

TEST_P(AddSiteTest, DerivedSitesAreNamedAfterTheirKind) {
    const Masthead masthead = Loaded(SignedMasthead());
    AddSite operatorSite(masthead, U8("Jane"), 3);
    Site* site = operatorSite.GetSite(false);
    ASSERT_NE(site, nullptr);
    // The name comes from the operator number alone; "Jane" appears in neither the name nor the
    // tag.
    EXPECT_EQ(Text(site->Name()), "opsite3");
    EXPECT_EQ(Text(site->SiteTag()), "opsite3");
    EXPECT_TRUE(site->m_siteType.IsOperatorSite());

    AddSite custom(masthead, U8("CustomSite_team"));
    site = custom.GetSite(false);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->Name()), "CustomSite_team");
    EXPECT_EQ(Text(site->m_siteLocator.UText()),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/CustomSite_team");
    EXPECT_TRUE(site->m_siteType.IsCustomSite());

    AddSite mailbox(masthead, std::uint64_t{42});
    site = mailbox.GetSite(false);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->Name()), "mailboxsite");
    // Only the tag carries the computer id; the name is the same whatever the id.
    EXPECT_EQ(Text(site->SiteTag()), "mailboxsite42");
    EXPECT_TRUE(site->m_siteType.IsMailboxSite());
}

TEST_P(AddSiteTest, AnUnusableCustomNameThrowsToTheCaller) {
    const Masthead masthead = Loaded(SignedMasthead());
    AddSite custom(masthead, U8("Team"));
    // The masthead's URL is usable here, so the missing "CustomSite_" prefix is the only cause.
    // The second case reverses this: a good name, but a URL that does not end in "/actionsite".
    EXPECT_THROW(custom.GetSite(false), BadSiteTag);
    const Masthead other = Loaded(SignedMasthead("http://127.0.0.1:52311/cgi-bin/other"));
    AddSite fromOther(other, U8("CustomSite_team"));
    EXPECT_THROW(fromOther.GetSite(false), BadActionsiteURL);
    // Both errors are thrown before a site enters the list, so the caller has nothing to undo.
    EXPECT_EQ(Site::Count(), 0u);
}

TEST_P(AddSiteTest, AnAlreadySubscribedSiteGivesNoneAndIsLeftAlone) {
    const Masthead masthead = Loaded(SignedMasthead());
    // The site outlives the temporary AddSite that made it, so the pointer stays usable in the
    // rest of the test.
    Site* existing = AddSite(masthead).GetSite(false);
    ASSERT_NE(existing, nullptr);
    // A marker value: setting up the site again from the masthead would overwrite it.
    existing->m_organization = U8("kept");
    services.calls.clear();

    AddSite again(masthead);
    EXPECT_EQ(again.GetSite(true), nullptr);
    EXPECT_EQ(Site::Count(), 1u);
    EXPECT_EQ(Text(existing->m_organization.Ref()), "kept");
    // The CPU yield comes before the check for an existing site. The computer id is not asked for,
    // as nothing is saved.
    EXPECT_THAT(services.calls, ElementsAre("yield"));

    // A name that is taken under another URL makes nothing either.
    MakeSite(CustomType("CustomSite_a"), "http://elsewhere/actionsite/CustomSite_a",
             "CustomSite_a");
    // The masthead leads to a URL on another host than "elsewhere", so only the taken name can
    // stop this one. The temporary masthead lives until the end of the full expression, as long as
    // the AddSite that refers to it.
    EXPECT_EQ(AddSite(Loaded(SignedMasthead()), U8("CustomSite_a")).GetSite(false), nullptr);
    EXPECT_EQ(Site::Count(), 2u);
}

TEST_P(AddSiteTest, TheDisplayNameIsTheCommonNameElseTheOrganisationBeforeItsComma) {
    const Masthead plain = Loaded(SignedMasthead(cActionSiteURL, "Name, more words"));
    Site* site = AddSite(plain).GetSite(false);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->m_organization.Ref()), "Name");

    // A URL of its own keeps this site from being taken for the one made above. The header's "%20"
    // must come out as a space.
    const Masthead common = Loaded(
        Signed(MastheadEntity("x-organization-common-name: Common%20Name\n" +
                              MastheadHeaders("http://127.0.0.1:52311/cgi-bin/second/actionsite")),
               "common.azqm"));
    site = AddSite(common).GetSite(false);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->m_organization.Ref()), "Common Name");
}

TEST_P(AddSiteTest, ANewSiteFolderAsksForAFullReportWhenReportNewIsSet) {
    const Masthead masthead = Loaded(SignedMasthead());
    Site* site = AddSite(masthead, U8("CustomSite_new")).GetSite(true);
    ASSERT_NE(site, nullptr);
    EXPECT_THAT(services.Of("full-report"), ElementsAre("full-report"));
    EXPECT_THAT(services.Of("debug"),
                ElementsAre("debug:Sending full report as creating directory for site: "
                            "CustomSite_new"));

    // Without reportNew nothing is asked.
    services.calls.clear();
    ASSERT_NE(AddSite(masthead, U8("CustomSite_quiet")).GetSite(false), nullptr);
    EXPECT_TRUE(services.Of("full-report").empty());

    // Nor when the site's folder is there already.
    services.calls.clear();
    ::mkdir(PathOf(StoragePath::SiteAdviceLocation(U8("CustomSite_old"))).c_str(), 0700);
    // The site is made all the same; the folder that is already there only suppresses the request
    // for a report.
    ASSERT_NE(AddSite(masthead, U8("CustomSite_old")).GetSite(true), nullptr);
    EXPECT_TRUE(services.Of("full-report").empty());
    EXPECT_TRUE(services.Of("debug").empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, AddSiteTest, testing::Values("C", "C.UTF-8"));

} // namespace
