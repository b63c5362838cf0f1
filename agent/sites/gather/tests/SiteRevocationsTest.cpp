// The revocation lists that a site publishes reaching the revocation store, and the site-level
// relevance of a site's file list; under the C and C.UTF-8 locales.
#include "agent/sites/gather/SiteRevocations.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "agent/sites/gather/Gather.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/gather/tests/GatherFixture.h"
#include "foundation/io/cryptoseam/AutoBIO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace GatherTesting;
using CRLTesting::CRLBuilder;

// Checks how a site's published revocation files reach the process-wide store, and how a file
// list's relevance changes a site's flags and the list itself. Both fixtures replace the gather
// hooks with recorders in SetUp and restore quiet ones in TearDown, so that nothing carries over
// to the next test. The revocation recorders are plain functions and therefore write to
// namespace-level vectors, which SetUp empties. The relevance hooks are lambdas that write to the
// fixture's own members. Each test builds a site folder or list, runs one update or check, and
// compares store, flags, list and recorded lines.
std::vector<std::string> revocationDebugLines;
void RecordRevocationDebug(std::string_view text) {
    revocationDebugLines.emplace_back(text);
}

// The file names handed to the signed-file hook, in call order; an empty vector proves that the
// hook was not reached.
std::vector<std::string> signedFilesRead;
// Takes the place of reading a signed file: it notes the name, verifies nothing and leaves the
// signature set as it was.
void RecordSignedFile(const FileLocation& file, const SignatureAcceptancePolicy&, SignatureSet&,
                      stack_st_X509*) {
    signedFilesRead.push_back(UTF8ToStd(file.Name().NameURef()));
}

// Refuses every signer. Lists still reach the store under it, so the tests show that their
// acceptance does not rest on this policy.
class NoSigner final : public PKCS7SignaturePolicy {
protected:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter&) const override {
        throw NoAuthorizedSignature();
    }
};

class SiteRevocations : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        // The store is shared by the whole process, so a list kept by an earlier test would make
        // RegistrarListStored answer true here.
        X509RevocationStore::The().Clear();
        revocationDebugLines.clear();
        signedFilesRead.clear();
        InstallDebugMessageSink(RecordRevocationDebug);
        // The quiet hooks are copied, changed in one place and installed as a set, so the other
        // hooks stay quiet.
        SiteGatherHooks hooks = QuietHooks();
        hooks.readSignedFile = RecordSignedFile;
        SetSiteGatherHooks(hooks);
    }
    void TearDown() override {
        // Without this, later debug messages would still go to this test's recorder.
        InstallDebugMessageSink(nullptr);
        SetSiteGatherHooks(QuietHooks());
        X509RevocationStore::The().Clear();
        SiteFixture::TearDown();
    }
    std::string Pem(X509_CRL* crl) {
        const std::string path = storage.Child("crl.pem");
        {
            // The inner block ends the writer's life before the file is read back, and Commit
            // comes while it is still open.
            FileWriteBIO bio(FileLocation(StdToUTF8Ref(path)));
            Crypto().PEM_write_bio_X509_CRL(bio.Get(), crl);
            bio.Commit();
        }
        return ReadBytes(path);
    }
    void Put(const Site& site, const std::string& name, const std::string& bytes) {
        WriteBytes(PathOf(site.m_siteFolder) + "/" + name, bytes);
    }
    // The result is PEM text, so two of them can be joined into one file with several
    // certificates, as the CertStore.dat case does.
    static std::string CA(const std::string& role) {
        return ReadBytes(Testing::TestCAFile(role, ".pem"));
    }
    // The store holds a list of the registrar's (which revokes the owner's serial 99).
    static bool RegistrarListStored() {
        AutoX509 registrar = StoreTesting::CAcertificate("registrar");
        return X509RevocationStore::The().GetBestCRL(registrar.Get()).Get() != nullptr;
    }

    NoSigner policy;
};

TEST_P(SiteRevocations, ListFilesAndTheirCandidateIssuers) {
    const std::string list = Pem(CRLBuilder("registrar").Revoke(99).Build().Get());
    // The same good list is used in every case; only the files around it vary. The capitals case
    // shows that the suffix is matched by exact letter case, and the last case that a damaged list
    // does not keep a good one from being stored.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        bool stored;
    } cases[] = {
        {"issuer in a certificate file",
         {{"a_crt.dat", CA("registrar")}, {"x_crl.dat", list}},
         true},
        {"issuer only in CertStore.dat",
         {{"CertStore.dat", CA("owner") + CA("registrar")}, {"x_crl.dat", list}},
         true},
        // A certificate file is read, so CertStore.dat is not.
        {"CertStore.dat passed over",
         {{"a_crt.dat", CA("owner")}, {"CertStore.dat", CA("registrar")}, {"x_crl.dat", list}},
         false},
        {"suffix in capitals", {{"a_crt.dat", CA("registrar")}, {"x_CRL.DAT", list}}, false},
        {"damaged beside good",
         {{"a_crt.dat", CA("registrar")}, {"a_crl.dat", "damaged"}, {"b_crl.dat", list}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index gives each case a folder of its own, "site0" to "site4", so no certificate
        // file of an earlier case can supply the issuer.
        Site& site = MakeSite("site" + std::to_string(&c - cases));
        for (const auto& [name, bytes] : c.files)
            Put(site, name, bytes);
        UpdateRevocationStore(site, policy);
        EXPECT_EQ(RegistrarListStored(), c.stored);
        // This holds for the damaged list too: it is passed over without a debug line.
        EXPECT_TRUE(revocationDebugLines.empty());
        // Needed between cases: the second stores the registrar's list, and the third expects
        // none.
        X509RevocationStore::The().Clear();
    }
}

TEST_P(SiteRevocations, RevocationsDatIsReadOnlyWithoutAListFile) {
    Site& withList = MakeSite("withlist");
    Put(withList, "a_crt.dat", CA("registrar"));
    // This list revokes nothing, yet as a list file it is enough to keep "Revocations.dat" from
    // being read.
    Put(withList, "x_crl.dat", Pem(CRLBuilder("registrar").Build().Get()));
    Put(withList, "Revocations.dat", "signed");
    UpdateRevocationStore(withList, policy);
    EXPECT_TRUE(signedFilesRead.empty());

    Site& alone = MakeSite("alone");
    Put(alone, "Revocations.dat", "signed");
    UpdateRevocationStore(alone, policy);
    // Comparing the whole vector also shows that the file is read exactly once.
    EXPECT_EQ(signedFilesRead, std::vector<std::string>{"Revocations.dat"});
}

TEST_P(SiteRevocations, ComputersRevokedList) {
    Site& site = MakeSite();
    Put(site, "a_crt.dat", CA("registrar"));
    AutoX509_CRL computers = CRLBuilder("registrar").Revoke(4242).Build();
    // The string is made as large as the encoding can get, filled through a Buffer over its own
    // storage, and then cut to where the cursor stopped. Without the cut, unused zero bytes would
    // follow the list in the file.
    std::string der(X509_CRLWrittenSizeBound(computers.Get()), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(der.data()),
                    reinterpret_cast<std::uint8_t*>(der.data()) + der.size()));
    WriteX509_CRL(out, computers.Get());
    der.resize(out.Cursor() - reinterpret_cast<std::uint8_t*>(der.data()));
    Put(site, "ComputersRevoked.crl", der);
    UpdateRevocationStore(site, policy);
    EXPECT_TRUE(RegistrarListStored());
    // The list is stored like any other, and its one revoked serial, 4242, also gives one debug
    // line.
    EXPECT_EQ(revocationDebugLines, std::vector<std::string>{"Revoked computer 4242"});

    // A damaged one ends the update before "Revocations.dat".
    X509RevocationStore::The().Clear();
    revocationDebugLines.clear();
    Site& damaged = MakeSite("damaged");
    Put(damaged, "ComputersRevoked.crl", "not a list");
    Put(damaged, "Revocations.dat", "signed");
    UpdateRevocationStore(damaged, policy);
    EXPECT_EQ(revocationDebugLines,
              std::vector<std::string>{
                  "UpdateRevocationStore error Failed to read the ComputersRevoked.crl."});
    EXPECT_TRUE(signedFilesRead.empty());
}

// Every test of the suite runs once under each locale name.
INSTANTIATE_TEST_SUITE_P(Locales, SiteRevocations, testing::Values("C", "C.UTF-8"));

// The site-level relevance, with an evaluator that knows "true" and "false" and fails otherwise.
class SiteRelevance : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        SiteGatherHooks hooks = QuietHooks();
        // The hook captures this fixture, so it may not outlive the test. The count goes up before
        // the text is judged, which means that a failing evaluation is counted too.
        hooks.evaluateRelevance = [this](const Site&, const UStringRef<UTF8>& text) {
            ++evaluations;
            const std::string relevance = UTF8ToStd(text);
            if (relevance == "true") return true;
            if (relevance == "false") return false;
            throw std::runtime_error("parse error");
        };
        hooks.logEntry = [this](const Site&, std::string_view text) { entries.emplace_back(text); };
        SetSiteGatherHooks(hooks);
    }
    void TearDown() override {
        // The installed lambdas point into this fixture, which is destroyed after the test.
        SetSiteGatherHooks(QuietHooks());
        SiteFixture::TearDown();
    }
    // Two entries make the outcome visible: a count of 2 means the list was left alone, 0 that it
    // was emptied.
    static STDFileList List(const char* relevance) {
        STDFileList list = ListOf({Entry("a", "alpha"), Entry("b", "bravo")});
        list.SetRelevance(StdToUTF8Ref(relevance));
        return list;
    }

    int evaluations = 0;
    std::vector<std::string> entries;
};

TEST_P(SiteRelevance, AListWithoutRelevanceIsRelevantAndChangesOnlyTheFirstTime) {
    Site& site = MakeSite();
    STDFileList list = List("");
    EXPECT_TRUE(CheckSTDFileListRelevance(site, list));
    // In these tests the low two bits read 3 for a relevant site and 1 for one that is not. The
    // check answers whether that state changed, not whether the site is relevant.
    EXPECT_EQ(site.m_siteFlagsTag & 3, 3u);
    EXPECT_FALSE(CheckSTDFileListRelevance(site, list));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(evaluations, 0);
}

TEST_P(SiteRelevance, TheMasterActionSiteIsRelevantWithoutEvaluation) {
    Site& site = MakeSite("actionsite", SiteType(true, 0, U8(""), U8(""), false));
    // An unrelated bit is set beforehand to show that it survives: 0x10 with the low bits 3 gives
    // 0x13.
    site.m_siteFlagsTag = 0x10;
    STDFileList list = List("false");
    EXPECT_TRUE(CheckSTDFileListRelevance(site, list));
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(site.m_siteFlagsTag, 0x13u);
    // The log quotes the list's own text, 'false', although the answer True was reached without
    // evaluating it.
    EXPECT_EQ(entries,
              std::vector<std::string>{"Site level relevance is now: True for relevance 'false'"});
}

TEST_P(SiteRelevance, ACustomSiteIsEvaluatedThoughItCarriesTheActionFlag) {
    Site& site = MakeSite("CustomSite_Mine", SiteType(true, 0, U8(""), U8("Mine"), false));
    // The fourth SiteType argument, "Mine", makes this a custom site; if it did not, the test
    // would repeat the master action site's case.
    ASSERT_TRUE(site.m_siteType.IsCustomSite());
    STDFileList list = List("false");
    // True here means "changed": the site has just become not relevant, its list is emptied and
    // its low bits are 1.
    EXPECT_TRUE(CheckSTDFileListRelevance(site, list));
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(site.m_siteFlagsTag & 3, 1u);
}

TEST_P(SiteRelevance, FalseEmptiesTheListEveryTimeAndLogsOnce) {
    Site& site = MakeSite();
    for (int check = 0; check < 3; ++check) {
        // A fresh list is needed in each round because the check empties the one it is given. Only
        // round 0 changes the flags, so only that round answers true.
        STDFileList list = List("false");
        EXPECT_EQ(CheckSTDFileListRelevance(site, list), check == 0);
        EXPECT_EQ(list.Count(), 0u);
    }
    EXPECT_EQ(site.m_siteFlagsTag & 3, 1u);
    EXPECT_EQ(entries,
              std::vector<std::string>{"Site level relevance is now: False for relevance 'false'"});
    // Going from false to true moves the low bits from 1 to 3, which counts as a change and adds a
    // second log line.
    STDFileList list = List("true");
    EXPECT_TRUE(CheckSTDFileListRelevance(site, list));
    EXPECT_EQ(site.m_siteFlagsTag & 3, 3u);
    EXPECT_EQ(entries.back(), "Site level relevance is now: True for relevance 'true'");
}

TEST_P(SiteRelevance, AFailureAnswersChangedAndKeepsFlagsAndList) {
    Site& site = MakeSite();
    site.m_siteFlagsTag = 1;
    // The second round answers true as well: a failed evaluation records no state, so nothing
    // marks the site as already checked.
    for (int check = 0; check < 2; ++check) {
        STDFileList list = List("exists file \"(\"");
        EXPECT_TRUE(CheckSTDFileListRelevance(site, list));
        EXPECT_EQ(list.Count(), 2u);
        EXPECT_EQ(site.m_siteFlagsTag, 1u);
    }
    // Without an evaluator installed nothing can be evaluated: that is an error, not a site
    // counted relevant.
    SiteGatherHooks hooks = GetSiteGatherHooks();
    hooks.evaluateRelevance = nullptr;
    SetSiteGatherHooks(hooks);
    STDFileList list = List("true");
    EXPECT_THROW(CheckSTDFileListRelevance(site, list), MissingSiteGatherHook);
    EXPECT_EQ(site.m_siteFlagsTag, 1u);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(entries.empty());
}

// An unreadable masthead or current list counts as a change and leaves the site alone.
TEST_P(SiteRelevance, CheckingAgainstAnUnreadableMastheadAnswersChanged) {
    Site& site = MakeSite();
    // The flags start as relevant, so a failure that cleared or recomputed them would show.
    site.m_siteFlagsTag = 3;
    HashAlgorithms allowed;
    Gather gather(advice, site, allowed);
    EXPECT_TRUE(
        gather.CheckChangedSiteRelevance(FileLocation(StdToUTF8Ref(storage.Child("none")))));
    WriteBytes(storage.Child("masthead"), "not a masthead");
    EXPECT_TRUE(
        gather.CheckChangedSiteRelevance(FileLocation(StdToUTF8Ref(storage.Child("masthead")))));
    EXPECT_EQ(site.m_siteFlagsTag, 3u);
    EXPECT_EQ(evaluations, 0);
}

// The generated deployment's action-site list, verified under its masthead: a list without
// site-level relevance is relevant; an altered list is not read, which counts as a change.
TEST_P(SiteRelevance, CheckingTheGeneratedActionSiteList) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    // The deployment is generated with a fault in version 1 of the action site's list, while
    // version 2 stays readable.
    const FileListTesting::GeneratedDeployment deployment("--fault altered-list@actionsite/1");
    Site& site = MakeSite("actionsite", SiteType(true, 0, U8(""), U8(""), false));
    HashAlgorithms allowed;
    Gather gather(advice, site, allowed);
    const FileLocation masthead = deployment.Location("actionsite.azqm");
    const std::string current = PathOf(StoragePath::SiteFileList(site.m_dataFolder));
    WriteBytes(current, ReadBytes(deployment.Path("sites/actionsite/2/list")));
    // The first reading changes the flags to 3 and answers true; the second finds them already set
    // and answers false.
    EXPECT_TRUE(gather.CheckChangedSiteRelevance(masthead));
    EXPECT_EQ(site.m_siteFlagsTag & 3, 3u);
    EXPECT_FALSE(gather.CheckChangedSiteRelevance(masthead));
    // The altered list answers true although the flags stay at 3, so the answer comes from the
    // failed reading and not from a new state.
    WriteBytes(current, ReadBytes(deployment.Path("sites/actionsite/1/list")));
    EXPECT_TRUE(gather.CheckChangedSiteRelevance(masthead));
    EXPECT_EQ(site.m_siteFlagsTag & 3, 3u);
    EXPECT_EQ(evaluations, 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, SiteRelevance, testing::Values("C", "C.UTF-8"));

} // namespace
