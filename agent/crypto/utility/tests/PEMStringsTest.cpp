// PEM texts in memory: the test CA's certificate and key written and read back equal, the crypto
// set-up required for certificates, and texts that hold no certificate or key, or a key that
// needs a pass phrase.
#include "agent/crypto/utility/PEMStrings.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/CryptoSetUpErrors.h"
#include "agent/crypto/certificates/Certificates.h"
#include "foundation/core/threads/Mutex.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

void MarkCryptoInitialised() {
    if (IsOpenSSLInitialized()) return;
    AutoMutexAquisition held(CryptoInitialisationState::The().SetUpMutex());
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
}

TEST(PEMStringsTest, CertificatesWaitForTheCryptoSetUp) {
    const std::string pem = Testing::ReadTestCAFile("owner.pem");
    if (!IsOpenSSLInitialized()) {
        EXPECT_THROW(PEMReadX509String(Bytes(pem)), OpenSSLNotInitialized);
        MarkCryptoInitialised();
    }
    AutoX509 certificate = PEMReadX509String(Bytes(pem));
    ASSERT_NE(certificate.Get(), nullptr);
    EXPECT_EQ(PEMWriteX509String(certificate.Get()), pem);
}

TEST(PEMStringsTest, AKeyWrittenAndReadBackIsTheSame) {
    MarkCryptoInitialised();
    const std::string pem = Testing::ReadTestCAFile("owner.key");
    AutoEVP_PKEY key = ReadPrivateKeyString(Bytes(pem));
    ASSERT_NE(key.Get(), nullptr);
    const std::string written = WritePrivateKeyString(key.Get());
    EXPECT_EQ(written.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    AutoEVP_PKEY again = ReadPrivateKeyString(Bytes(written));
    EXPECT_EQ(WritePrivateKeyString(again.Get()), written);
    AutoX509 owner = ReadX509File(
        FileLocation(EncodingCast<UStringRef<UTF8>>(Testing::TestCAFile("owner", ".pem"))));
    EXPECT_TRUE(CertificateMatchesPrivateKey(owner.Get(), again.Get()));
}

TEST(PEMStringsTest, TextsWithoutTheirObjectFail) {
    MarkCryptoInitialised();
    const std::string key = Testing::ReadTestCAFile("owner.key");
    const std::string certificate = Testing::ReadTestCAFile("owner.pem");
    for (const std::string& text : {std::string(), std::string("not PEM at all"), key}) {
        EXPECT_THROW(PEMReadX509String(Bytes(text)), PEMReadX509Failed);
        Crypto().ERR_clear_error();
    }
    for (const std::string& text : {std::string(), std::string("not PEM"), certificate}) {
        EXPECT_THROW(ReadPrivateKeyString(Bytes(text)), ReadPrivateKeyFailed);
        Crypto().ERR_clear_error();
    }
}

TEST(PEMStringsTest, AKeyThatNeedsAPassPhraseIsRefused) {
    MarkCryptoInitialised();
    AutoEVP_PKEY key = ReadPrivateKeyString(Bytes(Testing::ReadTestCAFile("owner.key")));
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePrivateKey(memory.Get(), key.Get(), Crypto().EVP_aes_256_cbc(), U8("phrase"));
    std::string encrypted;
    char chunk[512];
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        encrypted.append(chunk, static_cast<std::size_t>(n));
    EXPECT_THROW(ReadPrivateKeyString(Bytes(encrypted)), ReadPrivateKeyFailed);
    Crypto().ERR_clear_error();
}

TEST(PEMStringsTest, AStackRangeWritesItsCertificatesEachFollowedByOneLineFeed) {
    MarkCryptoInitialised();
    const std::string root = Testing::ReadTestCAFile("root.pem");
    const std::string registrar = Testing::ReadTestCAFile("registrar.pem");
    const std::string owner = Testing::ReadTestCAFile("owner.pem");
    AutoX509Stack stack = PEMReadMultipleX509FromString(Bytes(root + registrar + owner));
    ASSERT_EQ(X509StackCount(stack.Get()), 3);
    const struct {
        int first, last;
        std::string text;
    } cases[] = {{1, -1, registrar + "\n" + owner + "\n"},
                 {-4, 1, root + "\n"},
                 {0, 99, root + "\n" + registrar + "\n" + owner + "\n"},
                 {5, 9, ""},
                 {2, 2, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PEMWriteX509StackString(stack.Get(), c.first, c.last), c.text)
            << c.first << " " << c.last;
    const std::string withText = PEMWriteX509WithTextString(stack.Get(), 2, -1);
    EXPECT_NE(withText.find("Certificate:"), std::string::npos);
    EXPECT_TRUE(withText.ends_with(owner + "\n"));
    EXPECT_EQ(PEMWriteX509WithTextString(X509StackAt(stack.Get(), 2)) + "\n", withText);
}

TEST(PEMStringsTest, APublicKeyWrittenAndReadBackIsTheSame) {
    MarkCryptoInitialised();
    AutoX509 owner = PEMReadX509String(Bytes(Testing::ReadTestCAFile("owner.pem")));
    AutoEVP_PKEY key = GetPublicKey(owner.Get());
    const std::string pem = PEMWritePublicKeyString(key.Get());
    EXPECT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
    AutoEVP_PKEY again = PEMReadPublicKeyString(Bytes(pem));
    EXPECT_EQ(PEMWritePublicKeyString(again.Get()), pem);
    EXPECT_THROW(PEMReadPublicKeyString(Bytes(std::string("no key"))), PEMReadPublicKeyFailed);
    Crypto().ERR_clear_error();
}

} // namespace
