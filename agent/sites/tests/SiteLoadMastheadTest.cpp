// Loading the master action site checks its masthead, signed here by the test authority: a
// masthead that is not relevant drops the site and keeps its stored data, another gather URL
// deletes the site, and the organisation is taken from the masthead.
#include "agent/sites/Site.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "agent/sites/tests/SiteTestFiles.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// A guard that answers as told.
class FixedRelevance final : public MastheadRelevanceGuard {
public:
    explicit FixedRelevance(bool relevant) : relevant_(relevant) {}
    void Reset() override {}
    // Whatever a load feeds the guard is thrown away, so the verdict depends on the constructor
    // argument alone.
    DataReceiver& Receiver() override { return DataReceiver::Ignore(); }
    bool TestRelevance() override { return relevant_; }

private:
    bool relevant_;
};

using SiteTestFiles::Exists;
using SiteTestFiles::PathOf;

// Serves both as the URL the site is created with and as the gather URL inside cHeaders, so the
// two agree unless a test edits its copy of the headers.
constexpr char cLocator[] =
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";

class SiteLoadMasthead : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
    }
    // The guards are locals of the test bodies, so the static pointer to one has to be cleared
    // here before the next test loads a site. The database is closed while its folder still
    // exists, because the temporary folders go only with the fixture.
    void TearDown() override {
        Site::DestroyAll();
        Site::SetMastheadGuard(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        X509RevocationStore::The().Clear();
    }

    // The master action site saved with a masthead of `headers`, then dropped (rows and folder
    // stay) so that it can be loaded.
    void StoreActionSite(const std::string& headers) {
        SiteType type;
        type.SetMasterActionType();
        Site* site = Site::CreateSite(type, URL(U8(cLocator)), U8("actionsite"), U8(""));
        site->Save(1);
        // The headers must end with a newline: the one added after them then makes the empty line
        // that closes the header block, and the first part starts right behind it. The masthead
        // goes into the folder of the saved site, so signing has to come before the object is
        // deleted, while m_dataFolder can still be read.
        Sign("Content-Type: multipart/related; type=\"Application/x-Dravin-Site-Masthead\"; "
             "boundary=\"PARTS\"\n" +
                 headers + "\n--PARTS\nContent-Type: text/plain\n\nabout\n--PARTS--\n",
             PathOf(StoragePath::SiteMastheadLocation(site->m_dataFolder)));
        delete site;
    }

    // Signs the entity as the test owner with the openssl command line and carries the registrar
    // certificate along in the signature. ASSERT_EQ returns from the enclosing function when it
    // fails, which is why this one returns void.
    void Sign(const std::string& entity, const std::string& output) {
        const std::string input = scratch.WriteFile("entity", entity);
        const std::string carried =
            scratch.WriteFile("carried.pem", Testing::ReadTestCAFile("registrar.pem"));
        const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" +
                                    input + "' -signer '" + Testing::TestCAFile("owner", ".pem") +
                                    "' -inkey '" + Testing::TestCAFile("owner", ".key") +
                                    "' -certfile '" + carried + "' -out '" + output + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // COUNT(*) yields a row even when nothing matches, so -1 means that the query itself failed
    // and cannot be mistaken for an erased site.
    std::int64_t Rows() {
        SQLite::AutoStmt statement =
            SQLite::prepare(Site::GetSiteDataDb(),
                            "SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = 'actionsite'", -1);
        return sqlite3_step(statement.Get()) == SQLITE_ROW
                   ? sqlite3_column_int64(statement.Get(), 0)
                   : -1;
    }
    bool FolderExists() {
        return Exists(PathOf(StoragePath::SiteAdviceLocation(U8("actionsite"))));
    }

    Testing::TemporaryFolder storage;
    Testing::TemporaryFolder scratch;
};

// Each header line ends with its own newline, so a test can put a line in front or cut a whole
// line out and still leave a well-formed block. The comma in the organization is what the first
// test splits at.
const std::string cHeaders = std::string("organization: ZEL Test, Unit\n"
                                         "x-dravin-site-gather-url: ") +
                             cLocator +
                             "\n"
                             "x-dravin-site-name: actionsite\n"
                             "x-dravin-site-masthead-version: 2\n"
                             "x-relevant-when: true\n";

TEST_F(SiteLoadMasthead, TheOrganisationIsTheTextBeforeTheFirstComma) {
    StoreActionSite(cHeaders);
    // Notation rows without file rows: the master action site is not checked for them.
    SQLite::exec(Site::GetSiteDataDb(),
                 "INSERT INTO NOTATION_FILE VALUES ('actionsite', 1, 0, x'00')");
    // No action site is passed, because the site being loaded is the action site itself.
    Site* site = Site::Load(U8("actionsite"), nullptr, 1);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(UTF8ToStd(site->m_organization.Ref()), "ZEL Test");
    EXPECT_EQ(site->m_mastheadType, MastheadType::ActionSite);

    // A common name wins over the organisation.
    delete site;
    // The organization line is still in the masthead, so this shows precedence and not a fallback.
    // The %20 of the header comes back as a space.
    StoreActionSite("x-organization-common-name: Common%20Name\n" + cHeaders);
    site = Site::Load(U8("actionsite"), nullptr, 1);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(UTF8ToStd(site->m_organization.Ref()), "Common Name");
}

TEST_F(SiteLoadMasthead, AMastheadThatIsNotRelevantDropsTheSiteAndKeepsItsData) {
    StoreActionSite(cHeaders);
    FixedRelevance notRelevant(false);
    Site::SetMastheadGuard(&notRelevant);
    EXPECT_THROW(Site::Load(U8("actionsite"), nullptr, 1), MastheadNotRelevant);
    EXPECT_EQ(Site::Count(), 0u);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("actionsite")), nullptr);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(FolderExists());

    // A second load from the same rows and folder shows that the refusal left them usable. It also
    // needs the first load to have unlisted the site, since a name that is still listed cannot be
    // loaded.
    FixedRelevance relevant(true);
    Site::SetMastheadGuard(&relevant);
    EXPECT_NE(Site::Load(U8("actionsite"), nullptr, 1), nullptr);
}

TEST_F(SiteLoadMasthead, AnotherGatherURLDeletesTheSite) {
    std::string headers = cHeaders;
    // Just the masthead changes. The stored site keeps cLocator, so the two URLs differ in their
    // last segment, actionsite against elsewhere, and the load answers with null instead of
    // throwing.
    headers.replace(headers.find(cLocator), std::string(cLocator).size(),
                    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/elsewhere");
    StoreActionSite(headers);
    EXPECT_EQ(Site::Load(U8("actionsite"), nullptr, 1), nullptr);
    EXPECT_EQ(Site::Count(), 0u);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(FolderExists());
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("actionsite")), nullptr);
}

// Without a gather URL the masthead reader refuses the masthead, which erases the site.
TEST_F(SiteLoadMasthead, AMastheadWithoutGatherURLErasesTheSite) {
    std::string headers = cHeaders;
    const std::size_t at = headers.find("x-dravin-site-gather-url");
    // Cuts from the header name through its newline. The organization line before it is 29
    // characters long, so at is 29, and the + 1 takes the newline too; leaving it would put an
    // empty line there and end the header block early.
    headers.erase(at, headers.find('\n', at) + 1 - at);
    StoreActionSite(headers);
    EXPECT_ANY_THROW(Site::Load(U8("actionsite"), nullptr, 1));
    EXPECT_EQ(Site::Count(), 0u);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(FolderExists());
}

} // namespace
