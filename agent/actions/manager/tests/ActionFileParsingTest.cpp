// Action files: the signature check against the action masthead with files from the test
// deployment (genuine, tampered after signing, foreign-signed) and the site's certificate files;
// the locating of the script in a message; the user-interface flags.
#include "agent/actions/manager/ActionFileParsing.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionMastheadKeys.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/sites/SiteType.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/SignatureFailures.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

// A deployment made by the test deployment generator with the extra arguments given.
class Deployment {
public:
    explicit Deployment(const std::string& arguments) {
        const std::string command =
            std::string(ZEL_PYTHON3) + " '" + Testing::SourcePath(ZEL_DEPLOY_SCRIPT) +
            "' make --ca '" + Testing::TestCAFolder() + "' --out '" + folder.Child("deployment") +
            "' --port 52311 " + arguments + " > '" + folder.Child("make.out") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Path(const std::string& relative) const {
        return folder.Child("deployment/" + relative);
    }
    std::string Offer() const { return Path("sites/actionsite/2/files/ZELOffer.zqv"); }

    Testing::TemporaryFolder folder;
};

SiteType ActionSiteType() {
    SiteType type;
    type.SetMasterActionType();
    return type;
}

class ActionFileSignature : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    bool Verify(const Deployment& deployment, const std::string& file) {
        return VerifyActionFileSignature(At(deployment.Path("actionsite.azqm")), At(file),
                                         ActionSiteType(), "actionsite", At(siteFolder.Path()),
                                         signer);
    }
    // `content` signed by the owner without any certificate in the signature.
    std::string BareSigned(const std::string& content) {
        const std::string input = scratch.WriteFile("in", content);
        const std::string output = scratch.Child("bare.zqv");
        const std::string command =
            std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -nocerts -in '" + input +
            "' -signer '" + Testing::TestCAFile("owner", ".pem") + "' -inkey '" +
            Testing::TestCAFile("owner", ".key") + "' -out '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return output;
    }
    void CopyToSite(const std::string& role, const std::string& name) {
        siteFolder.WriteFile(name, Testing::ReadWholeFile(Testing::TestCAFile(role, ".pem")));
    }

    Testing::TemporaryFolder siteFolder;
    Testing::TemporaryFolder scratch;
    std::string signer = "unchanged";
};

TEST_F(ActionFileSignature, AGenuineFileNamesItsSigner) {
    const Deployment deployment("--offer");
    EXPECT_TRUE(Verify(deployment, deployment.Offer()));
    // The owner's certificate has no "DBName:" entry: its commonName.
    EXPECT_EQ(signer, "ZEL Test Site Owner");
    EXPECT_FALSE(VerifyActionFileSignature(At(deployment.Offer()), nullptr, signer));
}

TEST_F(ActionFileSignature, TamperedAndForeignFilesRaiseTheCryptoError) {
    const Deployment tampered("--offer --fault tampered-action");
    EXPECT_THROW(Verify(tampered, tampered.Offer()), PKCS7SignatureVerifyFailed);
    const Deployment foreign("--offer --fault foreign-action");
    EXPECT_THROW(Verify(foreign, foreign.Offer()), NoAuthorizedSignature);
    EXPECT_EQ(signer, "unchanged");
}

TEST_F(ActionFileSignature, DamagedFilesRaise) {
    const Deployment deployment("--offer");
    const std::string genuine = Testing::ReadWholeFile(deployment.Offer());
    std::vector<std::string> damaged;
    for (std::size_t cut = 0; cut < genuine.size(); cut += genuine.size() / 23 + 1)
        damaged.push_back(genuine.substr(0, cut));
    std::string withNul = genuine;
    withNul[genuine.find("self-service")] = '\0';
    damaged.push_back(withNul);
    const std::string longLine = "X-Long: " + std::string(10 * 1024 * 1024, 'a') + "\r\n";
    std::string longInner = genuine;
    longInner.insert(genuine.find("Content-Type: multipart/digest"), longLine);
    damaged.push_back(longInner);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string file = scratch.WriteFile("damaged.zqv", damaged[i]);
        EXPECT_ANY_THROW(Verify(deployment, file));
    }
    EXPECT_EQ(signer, "unchanged");
    // A long field in front of the signed document is outside what is signed: it is read through
    // and the signed content still verifies.
    EXPECT_TRUE(Verify(deployment, scratch.WriteFile("outer.zqv", longLine + genuine)));
}

TEST_F(ActionFileSignature, TheSiteCertificatesCompleteABareSignature) {
    const Deployment deployment("--offer");
    const std::string file = BareSigned(
        "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\n\r\nx\r\n--d--\r\n");
    // Neither "*_crt.dat" files nor "CertStore.dat": no extra certificates.
    EXPECT_THROW(Verify(deployment, file), NoAuthorizedSignature);
    // One readable and one unreadable certificate file: the readable ones are used, and
    // "CertStore.dat" is not read (it is not a certificate stack).
    CopyToSite("owner", "owner_crt.dat");
    CopyToSite("registrar", "registrar_crt.dat");
    siteFolder.WriteFile("broken_crt.dat", "not a certificate");
    siteFolder.WriteFile("CertStore.dat", "not a stack");
    EXPECT_TRUE(Verify(deployment, file));
}

TEST_F(ActionFileSignature, CertStoreIsReadOnlyWithoutCertificateFiles) {
    const Deployment deployment("--offer");
    const std::string file = BareSigned(
        "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\n\r\nx\r\n--d--\r\n");
    // The store: the DER list of the owner and its registrar.
    AutoX509Stack stack = CreateX509Stack();
    for (const char* role : {"owner", "registrar"})
        PushX509(stack, ReadX509File(At(Testing::TestCAFile(role, ".pem"))).Get());
    std::string bytes(X509StackWrittenSizeBound(stack.Get()), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    WriteX509Stack(out, stack.Get());
    siteFolder.WriteFile("CertStore.dat", bytes);
    EXPECT_TRUE(Verify(deployment, file));
    // A certificate file that does not read still counts as one: the store stays unread.
    siteFolder.WriteFile("broken_crt.dat", "not a certificate");
    EXPECT_THROW(Verify(deployment, file), NoAuthorizedSignature);
}

// The masthead's keys are verified once and handed out again while its bytes, the allowed
// signature algorithms and the revocation store stay as they were.
TEST_F(ActionFileSignature, AnUnchangedMastheadIsVerifiedOnceForAllChecks) {
    const Deployment deployment("--offer");
    EXPECT_TRUE(Verify(deployment, deployment.Offer()));
    const std::uint64_t verified = ActionMastheadKeys::The().Verifications();
    for (int check = 0; check < 4; ++check)
        EXPECT_TRUE(Verify(deployment, deployment.Offer()));
    EXPECT_EQ(ActionMastheadKeys::The().Verifications(), verified);
}

// Whatever the masthead's verification depends on (each part of the keys' cache key: the
// masthead's bytes, the allowed signature algorithms, the revocation store's state) changes after
// a check that passed: the next check verifies the masthead afresh and refuses what a fresh check
// refuses; once the change is undone, the check passes again. Where a check of the action file
// itself refuses the file whatever the masthead's keys (its own digest, its signer, who signed the
// masthead too), that check is named, and the count of verifications is what shows the masthead
// was verified afresh.
TEST_F(ActionFileSignature, EveryChangeTheMastheadsVerificationSeesIsVerifiedAfresh) {
    const Deployment deployment("--offer");
    const std::string masthead = deployment.Path("actionsite.azqm");
    const std::string genuine = Testing::ReadWholeFile(masthead);
    const auto written = std::filesystem::last_write_time(masthead);
    AllowableHashAlgorithms& algorithms = AllowableHashAlgorithms::The();
    const HashAlgorithms download = algorithms.GetDownloadAlgorithms();
    const HashAlgorithms signature = algorithms.GetSignatureAlgorithms();
    struct Change {
        const char* what;
        std::function<void()> make, undo;
        // The check of the action file that refuses it anyway, nullptr for none.
        const char* refusedAnywayBy;
    };
    const std::vector<Change> changes = {
        {"one byte of the signed part, size and time kept",
         [&] {
             std::string altered = genuine;
             const std::size_t at = altered.find("The action site");
             altered[at] = 't';
             std::ofstream(masthead, std::ios::binary | std::ios::trunc) << altered;
             std::filesystem::last_write_time(masthead, written);
         },
         [&] { std::ofstream(masthead, std::ios::binary | std::ios::trunc) << genuine; }, nullptr},
        {"the masthead's digest no longer allowed for signatures",
         [&] {
             HashAlgorithms stronger;
             stronger.push_back(U8("sha512"));
             algorithms.SetAlgorithms(download, stronger);
         },
         [&] { algorithms.SetAlgorithms(download, signature); },
         "the action file's own signature check (the file is signed with that digest too)"},
        {"the masthead's owner revoked",
         [&] {
             const AutoX509 owner = StoreTesting::CAcertificate("owner");
             AutoX509Stack issuers = CreateX509Stack();
             for (const char* role : {"root", "registrar"})
                 PushX509(issuers, StoreTesting::CAcertificate(role).Get());
             const AutoX509_CRL list = CRLTesting::CRLBuilder("registrar")
                                           .WithKeyID()
                                           .Revoke(SerialNumber(owner.Get()))
                                           .Build();
             X509RevocationStore::The().Add(list.Get(), issuers.Get());
         },
         [&] { X509RevocationStore::The().Clear(); },
         "the action file's owner check (the owner signed the action file too)"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(Verify(deployment, deployment.Offer()));
        const std::uint64_t verified = ActionMastheadKeys::The().Verifications();
        change.make();
        EXPECT_ANY_THROW(Verify(deployment, deployment.Offer()));
        EXPECT_GT(ActionMastheadKeys::The().Verifications(), verified)
            << "the masthead's keys came from the cache"
            << (change.refusedAnywayBy
                    ? std::string("; the file was refused by ") + change.refusedAnywayBy + " alone"
                    : std::string());
        change.undo();
        EXPECT_TRUE(Verify(deployment, deployment.Offer()));
    }
}

// A content file in a temporary folder with one message location per message.
class ActionMessages : public testing::Test {
protected:
    ActionMessages()
        : text(Testing::ReadWholeFile(Testing::SourcePath(ZEL_MANAGER_TEST_DATA) +
                                      "/ActionMessages.txt")),
          path(folder.WriteFile("Content1.txt", text)), file(owner, At(path)) {}

    MessageLocation& Location(const std::string& subject) {
        const std::size_t start = text.find("Subject: " + subject);
        const std::size_t next = text.find("\r\nSubject: ", start);
        const std::size_t end = next == std::string::npos ? text.size() : next + 2;
        locations.push_back(std::make_unique<MessageLocation>(
            file, 0,
            MessageLocation::Range{static_cast<std::uint32_t>(start),
                                   static_cast<std::uint32_t>(end)},
            0, InspectionFingerprint(), 1));
        return *locations.back();
    }
    std::string Bytes(Range<std::uint64_t> range) const {
        return text.substr(range.first, range.second - range.first);
    }

    Testing::TemporaryFolder folder;
    std::string text;
    std::string path;
    QuietMessageFileOwner owner;
    MessageFile file;
    std::vector<std::unique_ptr<MessageLocation>> locations;
    Range<std::uint64_t> script{1, 1};
    Range<std::uint64_t> description{1, 1};
    std::string title;
};

TEST_F(ActionMessages, OneScriptPartIsAnAction) {
    ASSERT_TRUE(ParseAction(Location("One action"), script, description, title));
    EXPECT_EQ(Bytes(script),
              "content-type: application/x-Dravin-Windows-Shell\r\n\r\nwait /usr/bin/true");
    EXPECT_EQ(Bytes(description), "Describe it.");
    EXPECT_EQ(title, "One action");

    ASSERT_TRUE(ParseAction(Location("No description"), script, description, title));
    EXPECT_EQ(description, (Range<std::uint64_t>{0, 0}));
}

TEST_F(ActionMessages, TwoScriptsOrNoneAreNoAction) {
    for (const char* subject : {"Two scripts", "Plain words"}) {
        SCOPED_TRACE(subject);
        EXPECT_FALSE(ParseAction(Location(subject), script, description, title));
        EXPECT_EQ(script, (Range<std::uint64_t>{0, 0}));
        PendingList::Add(77, Instant(), TimeInterval(), {RelevantDownloadItem{}},
                         DownloadManager::NoJobSlot);
        RelevantActionItem item(0, 77);
        try {
            CallParseAction(Location(subject), script, description, 77, &item, title);
            ADD_FAILURE() << "no syntax error";
        } catch (const ActionSyntaxError& error) {
            EXPECT_STREQ(error.what(), "Non-specific syntax error.");
            EXPECT_EQ(error.LineNumber(), 0);
        }
        // The action no longer waits for its downloads.
        EXPECT_FALSE(PendingList::InList(77));
    }
}

TEST_F(ActionMessages, CallParseActionSendsTheScriptToAFreshDownloadCheck) {
    RelevantActionItem item(0, 5);
    item.syntaxCheckPending = false;
    item.hasDownloads = item.blockMark = true;
    item.downloads.push_back(RelevantDownloadItem{});
    CallParseAction(Location("One action"), script, description, 5, &item, title);
    EXPECT_TRUE(item.syntaxCheckPending);
    EXPECT_FALSE(item.hasDownloads);
    EXPECT_FALSE(item.blockMark);
    EXPECT_TRUE(item.downloads.empty());
    // Without an item only the ranges are found.
    CallParseAction(Location("One action"), script, description, 5, nullptr, title);
    EXPECT_EQ(Bytes(description), "Describe it.");
}

TEST_F(ActionMessages, AMessageCutShortIsNoAction) {
    // The message ends inside its action part, inside its header, or holds a NUL: never an
    // action, never a crash.
    const std::string whole = text.substr(0, text.find("\r\nSubject: Two scripts") + 2);
    for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const std::string shortened = folder.WriteFile("Cut.txt", whole.substr(0, cut));
        MessageFile cutFile(owner, At(shortened));
        MessageLocation location(cutFile, 0, {0, static_cast<std::uint32_t>(whole.size())}, 0,
                                 InspectionFingerprint(), 1);
        try {
            EXPECT_FALSE(ParseAction(location, script, description, title));
        } catch (const MessageFileError&) {
        }
    }
}

struct SyntaxCase {
    const char* script;
    bool hasDownloads;
    bool blockMark;
};

class ActionSyntaxCheck : public testing::TestWithParam<SyntaxCase> {};

TEST_P(ActionSyntaxCheck, FindsDownloadsAndPrefetchBlocks) {
    const SyntaxCase& c = GetParam();
    bool hasDownloads = false;
    bool blockMark = false;
    SyntaxCheckAction(c.script, "http://site-a/actions", hasDownloads, blockMark);
    EXPECT_EQ(hasDownloads, c.hasDownloads);
    EXPECT_EQ(blockMark, c.blockMark);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ActionSyntaxCheck,
    testing::Values(SyntaxCase{"wait /usr/bin/true\n", false, false},
                    SyntaxCase{"download http://r/a.bin\nwait /usr/bin/true\n", true, false},
                    SyntaxCase{"begin prefetch block\nadd prefetch item name=a.bin size=1 "
                               "sha1=0123456789012345678901234567890123456789 url=http://r/a\n"
                               "end prefetch block\n",
                               true, true}));

TEST(ActionSyntaxCheckErrors, AnUnknownCommandIsASyntaxError) {
    bool hasDownloads = false;
    bool blockMark = false;
    EXPECT_THROW(SyntaxCheckAction("frobnicate now\n", "", hasDownloads, blockMark),
                 ActionSyntaxError);
}

// The lock state "__LockState": "true" locks with no end, "false" unlocks, a time ends the lock.
TEST(ActionLock, HoldsUntilItsEndExceptOnActionSitesAndOmittedSites) {
    FakeOptionValues values;
    OptionsManager options(values);
    const Instant now(1709632800000000LL);
    EXPECT_FALSE(IsActionLockActive(options, now)) << "no lock recorded";
    ASSERT_TRUE(options.SetActionLockExpireDate(Instant(0), now));
    values.strings[25] = values.clientSettings.back().value;
    EXPECT_TRUE(IsActionLockActive(options, now));
    EXPECT_TRUE(IsActionLockActive(false, "http://site-a/actions", options, now));
    EXPECT_FALSE(IsActionLockActive(true, "http://site-a/actions", options, now))
        << "an action site is never locked";
    options.SetActionLockOmitSite("http://site-a/actions");
    EXPECT_FALSE(IsActionLockActive(false, "http://site-a/actions", options, now));
    EXPECT_TRUE(IsActionLockActive(false, "http://site-b/actions", options, now));
    const Instant end = now + TimeInterval(3600LL * 1'000'000);
    ASSERT_TRUE(options.SetActionLockExpireDate(end, now));
    values.strings[25] = values.clientSettings.back().value;
    EXPECT_TRUE(IsActionLockActive(options, now));
    EXPECT_FALSE(IsActionLockActive(options, end));
    ASSERT_TRUE(options.SetActionLockExpireDate(Instant(1), now));
    values.strings[25] = values.clientSettings.back().value;
    EXPECT_FALSE(IsActionLockActive(options, now)) << "unlocked";
}

// The stored lock texts as the agent answers them, against a server clock in 2024 and against
// a server clock not known yet (0): "true" alone is a lock without end; every date ends once it
// has passed, the first instant of 1970 included.
TEST(ActionLock, OnlyTheWordTrueLocksWithoutEnd) {
    const Instant now(1709632800000000LL); // 2024-03-05 10:00:00 UTC
    const struct {
        const char* stored;
        bool locked, lockedWithoutClock;
    } cases[] = {
        {"true", true, true},
        {"TRUE", true, true},
        {"false", false, false},
        {"Tue, 05 Mar 2024 09:00:00 +0000", false, true},
        {"Thu, 01 Jan 1970 00:00:00 +0000", false, false},
        {"Thu, 01 Jan 1970 01:00:00 +0100", false, false},
        {"Wed, 31 Dec 1969 23:59:59 +0000", false, false},
        {"Thu, 01 Jan 1970 00:00:01 +0000", false, true},
        {"Tue, 05 Mar 2024 11:00:00 +0000", true, true},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.stored);
            FakeOptionValues values;
            OptionsManager options(values);
            values.strings[25] = c.stored;
            EXPECT_EQ(IsActionLockActive(options, now), c.locked);
            EXPECT_EQ(IsActionLockActive(false, "http://site-a/actions", options, now), c.locked);
            EXPECT_EQ(IsActionLockActive(options, Instant(0)), c.lockedWithoutClock);
            EXPECT_EQ(values.strings[25], c.stored) << "the stored text keeps its form";
        }
    }
}

TEST(ActionLock, OnlyActionScriptsMayRunOnALockedSite) {
    const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    const MIMEType other(MIMEType::Lookup(MIMEMajorType::application, ConstData("x-sh")));
    const std::string script = "wait /usr/bin/true\n";
    EXPECT_EQ(LockedSiteAction(shell, script),
              ActionShellCommand::ShellCommandsAllowedInSiteLockedMode(script));
    EXPECT_FALSE(LockedSiteAction(other, script));
}

struct UIFlagsCase {
    const char* text;
    bool result;
    bool given, first, second, third;
};

class ActionUIFlags : public testing::TestWithParam<UIFlagsCase> {};

TEST_P(ActionUIFlags, ReadsThreeDigits) {
    const UIFlagsCase& c = GetParam();
    ActionData data;
    EXPECT_EQ(ParseActionUI(c.text, data), c.result);
    EXPECT_EQ(data.uiFlagsGiven, c.given);
    EXPECT_EQ(data.uiFlag1, c.first);
    EXPECT_EQ(data.uiFlag2, c.second);
    EXPECT_EQ(data.uiFlag3, c.third);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ActionUIFlags,
    testing::Values(UIFlagsCase{" 1 , 0,1", true, true, true, false, true},
                    UIFlagsCase{"0,1,0 and more", true, true, false, true, false},
                    UIFlagsCase{"\t1\n,\v1 ,\r1", true, true, true, true, true},
                    UIFlagsCase{"1,x,1", false, true, true, false, false},
                    UIFlagsCase{"1,1", false, true, true, true, false},
                    UIFlagsCase{"1 1,1", false, true, true, false, false},
                    UIFlagsCase{"2,1,1", false, false, false, false, false},
                    UIFlagsCase{"", false, false, false, false, false},
                    UIFlagsCase{"   ", false, false, false, false, false}));

} // namespace
