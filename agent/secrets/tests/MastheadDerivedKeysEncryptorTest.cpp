// The masthead-derived key: its inputs (the secure-license owner's public key and the two URLs),
// "+ZEL+" texts that another process on another computer name and data folder decrypts, the
// mastheads that give another key or none, an expired signer, and the process-wide instance.
#include "agent/secrets/MastheadDerivedKeysEncryptor.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/PrivateOptFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace {

using secrets::MastheadDerivedKeysEncryptor;

const std::string cRegistrationURL =
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/clientregister.exe";

std::string Masthead(const std::string& role = "secure-owner",
                     const std::string& registrar = "secure-registrar",
                     const std::string& registrationURL = cRegistrationURL) {
    using namespace SignedMastheads;
    const std::string list = "version=2\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:\n";
    return SignedByCLI(
        Entity(Part("Content-Type: text/plain\n", "The description.") +
                   Part("Content-Type: text/plain\nContent-ID: Operator-List\n", list),
               "application/x-Dravin-Site-Masthead",
               "x-dravin-site-registration-url: " + registrationURL + "\n"),
        role, registrar);
}

std::string Base64Of(const std::string& text) {
    return Base64Encode(ConstData(std::string_view(text)));
}

// Whether a decryption fails as a wrong key does.
bool RefusedAsAnotherKey(const MastheadDerivedKeysEncryptor& encryptor, const std::string& text) {
    try {
        return encryptor.DecryptUString(text) != "secret";
    } catch (const PlainTextPrefixDoesNotMatch&) {
        return true;
    } catch (const FlushBIOFailed&) {
        return true;
    }
}

class MastheadDerivedKeysEncryptorTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }
};

TEST_F(MastheadDerivedKeysEncryptorTest, TheKeyComesFromTheOwnersPublicKeyAndTheTwoURLs) {
    const MastheadDerivedKeysEncryptor encryptor(Masthead());
    const AutoX509 owner = StoreTesting::CAcertificate("secure-owner");
    const AutoEVP_PKEY key = GetPublicKey(owner.Get());
    const SystemDerivedKeyEncryptor expected(
        Base64Of(cRegistrationURL), Base64Of(PEMWritePublicKeyString(key.Get())),
        Base64Of("http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite"));
    EXPECT_EQ(encryptor.KeyAndIV().key, expected.KeyAndIV().key);
    EXPECT_EQ(encryptor.KeyAndIV().iv, expected.KeyAndIV().iv);
    EXPECT_EQ(MastheadDerivedKeysEncryptor::IssuerCommonName(owner.Get()),
              "ActionSite Registrar:Secure License");
    EXPECT_EQ(MastheadDerivedKeysEncryptor::IssuerCommonName(nullptr), "");
}

TEST_F(MastheadDerivedKeysEncryptorTest, TextsBeginWithThePrefixAndRoundTrip) {
    const MastheadDerivedKeysEncryptor encryptor(Masthead());
    for (const std::string value : {"", "secret", "p\xC3\xA4ss w\xC3\xB6rd", "+ZEL+inside"}) {
        SCOPED_TRACE(value);
        const std::string text = encryptor.EncryptUString(value);
        EXPECT_EQ(text.rfind("+ZEL+", 0), 0u);
        EXPECT_TRUE(MastheadDerivedKeysEncryptor::IsUStringEncrypted(text));
        EXPECT_NE(encryptor.EncryptUString(value), text);
        EXPECT_EQ(encryptor.DecryptUString(text), value);
    }
    EXPECT_FALSE(MastheadDerivedKeysEncryptor::IsUStringEncrypted("+ZEL"));
    EXPECT_FALSE(MastheadDerivedKeysEncryptor::IsUStringEncrypted(" +ZEL+x"));
}

// Another process under another computer name, with an empty /var/opt, /etc/opt and /opt of its
// own, decrypts the text from the same masthead alone and leaves the common data folder unmade.
TEST_F(MastheadDerivedKeysEncryptorTest, AnotherProcessOnAnotherComputerDecryptsTheText) {
    const std::string masthead = Masthead();
    const std::string text = MastheadDerivedKeysEncryptor(masthead).EncryptUString("secret");
    Testing::TemporaryFolder varOpt, etcOpt, opt;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!Testing::EnterPrivateOptFolders(varOpt.Path(), etcOpt.Path(), opt.Path()).empty())
            ::_exit(2);
        const std::string name = "other-computer";
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(name.data(), name.size()) != 0)
            ::_exit(3);
        try {
            const bool decrypted =
                MastheadDerivedKeysEncryptor(masthead).DecryptUString(text) == "secret";
            ::_exit(decrypted && !std::filesystem::exists("/var/opt/ZELCommon") ? 0 : 4);
        } catch (...) {
            ::_exit(5);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(MastheadDerivedKeysEncryptorTest, AnotherRegistrationURLGivesAnotherKey) {
    const std::string text = MastheadDerivedKeysEncryptor(Masthead()).EncryptUString("secret");
    const MastheadDerivedKeysEncryptor other(
        Masthead("secure-owner", "secure-registrar", cRegistrationURL + "?other"));
    EXPECT_TRUE(RefusedAsAnotherKey(other, text));
}

TEST_F(MastheadDerivedKeysEncryptorTest, ATextWithoutThePrefixIsRefused) {
    const MastheadDerivedKeysEncryptor encryptor(Masthead());
    const std::string plain =
        SystemDerivedKeyEncryptor::EncryptUString("secret", encryptor.KeyAndIV());
    EXPECT_THROW(encryptor.DecryptUString(plain), NotEncryptedWithMastheadDerivedKeys);
    EXPECT_EQ(encryptor.DecryptUString("+ZEL+" + plain), "secret");
    EXPECT_ANY_THROW(encryptor.DecryptUString("+ZEL+"));
    EXPECT_ANY_THROW(encryptor.DecryptUString("+ZEL+not base64 at all"));
}

TEST_F(MastheadDerivedKeysEncryptorTest, MastheadsWithoutTheSecureLicenseOwnerGiveNoKey) {
    // Signed through "ActionSite Registrar: Test": a good masthead, but no key base.
    EXPECT_THROW(MastheadDerivedKeysEncryptor{Masthead("owner", "registrar")},
                 NoOwnerCertificatePublicKey);
    // A masthead the reader refuses fails with the reader's error.
    std::string altered = Masthead();
    altered.replace(altered.find("The description."), 3, "THE");
    EXPECT_THROW(MastheadDerivedKeysEncryptor{altered}, PKCS7SignatureVerifyFailed);
    EXPECT_ANY_THROW(MastheadDerivedKeysEncryptor{"not a masthead"});
}

TEST_F(MastheadDerivedKeysEncryptorTest, AnExpiredSignerIsAccepted) {
    const MastheadDerivedKeysEncryptor current(Masthead());
    const MastheadDerivedKeysEncryptor expired(Masthead("expired-secure-owner"));
    EXPECT_EQ(expired.DecryptUString(current.EncryptUString("secret")), "secret");
}

TEST_F(MastheadDerivedKeysEncryptorTest, TheProcessWideInstanceKeepsTheFirstMasthead) {
    EXPECT_ANY_THROW(MastheadDerivedKeysEncryptor::The(Masthead("owner", "registrar")));
    MastheadDerivedKeysEncryptor& first = MastheadDerivedKeysEncryptor::The(Masthead());
    const std::string other = Masthead("secure-owner", "secure-registrar", cRegistrationURL + "/x");
    EXPECT_EQ(&MastheadDerivedKeysEncryptor::The(other), &first);
    EXPECT_EQ(first.KeyAndIV().key, MastheadDerivedKeysEncryptor(Masthead()).KeyAndIV().key);

    Testing::TemporaryFolder folder;
    EXPECT_EQ(&MastheadDerivedKeysEncryptor::The(
                  FileLocation(StdToUTF8Ref(folder.WriteFile("other.azqm", other)))),
              &first);
    EXPECT_ANY_THROW(
        MastheadDerivedKeysEncryptor::The(FileLocation(StdToUTF8Ref(folder.Child("none")))));
}

} // namespace
