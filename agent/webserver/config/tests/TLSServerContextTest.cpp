// The TLS material: generated self-signed credentials, the credentials file (owner-only, replaced
// whole, never written through a link) and the serialised form read back equal, a key that needs
// a pass phrase, the cipher names of a context, and shared contexts from memory and from PEM and
// DER files with their log lines.
#include "agent/webserver/config/TLSServerContext.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/SSLErrors.h"
#include "foundation/core/threads/Mutex.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"
#include "testing/TlsOffers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

const std::string cDefaultCiphers = "HIGH:!ADH:!AECDH:!kDH:!kECDH:!kRSA:!PSK:!SRP:!SHA1";

class TLSServerContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (IsOpenSSLInitialized()) return;
        AutoMutexAquisition held(CryptoInitialisationState::The().SetUpMutex());
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    }

    static FileLocation Location(const std::string& path) {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
    }
    static FileLocation CAFile(const std::string& role, const std::string& extension) {
        return Location(Testing::TestCAFile(role, extension));
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string DER(EVP_PKEY* key) {
        std::string der(static_cast<std::size_t>(Crypto().i2d_PrivateKey(key, nullptr)), '\0');
        auto* out = reinterpret_cast<unsigned char*>(der.data());
        Crypto().i2d_PrivateKey(key, &out);
        return der;
    }
    static EncryptionCredentials OwnerCredentials() {
        EncryptionCredentials credentials;
        credentials.certificate = ReadX509File(CAFile("owner", ".pem"));
        const std::string key = Testing::ReadTestCAFile("owner.key");
        credentials.privateKey = ReadPrivateKeyString(ConstData(key.data(), key.size()));
        return credentials;
    }

    Testing::TemporaryFolder folder;
    RecordingLogger logger;
};

TEST_F(TLSServerContextTest, GeneratedCredentialsAreSelfSignedAndFresh) {
    const EncryptionCredentials first = GenericEncryptionCredentials(ConstData("x"));
    X509* certificate = first.certificate.Get();
    ASSERT_NE(certificate, nullptr);
    X509_NAME* subject = Crypto().X509_get_subject_name(certificate);
    EXPECT_EQ(Crypto().X509_NAME_cmp(subject, Crypto().X509_get_issuer_name(certificate)), 0);
    EXPECT_EQ(Crypto().X509_NAME_entry_count(subject), 1);
    EXPECT_EQ(FirstCommonName(certificate), ConstData("x"));
    EXPECT_EQ(Crypto().EVP_PKEY_size(first.privateKey.Get()), 512) << "RSA 4096";
    EXPECT_EQ(CertificateValidityInterval(certificate), TimeInterval::Day() * 3650);
    EXPECT_EQ(Crypto().X509_get_signature_nid(certificate), 668) << "sha256WithRSAEncryption";
    EXPECT_TRUE(IsSignedBy(certificate, first.privateKey.Get()));
    EXPECT_TRUE(CertificateMatchesPrivateKey(certificate, first.privateKey.Get()));

    const EncryptionCredentials second = GenericEncryptionCredentials();
    EXPECT_EQ(FirstCommonName(second.certificate.Get()), ConstData("Tarnel Server"));
    EXPECT_NE(WritePrivateKeyString(first.privateKey.Get()),
              WritePrivateKeyString(second.privateKey.Get()));
}

TEST_F(TLSServerContextTest, TheFileHoldsTheKeyThenTheCertificateForItsOwnerOnly) {
    const EncryptionCredentials credentials = OwnerCredentials();
    const std::string path = folder.Child("credentials.pem");
    const mode_t previous = ::umask(0);
    WriteEncryptionCredentials(credentials, Location(path));
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string keyText = WritePrivateKeyString(credentials.privateKey.Get());
    const std::string certificateText = PEMWriteX509String(credentials.certificate.Get());
    EXPECT_EQ(Testing::ReadWholeFile(path), keyText + certificateText);

    const EncryptionCredentials read = ReadEncryptionCredentials(Location(path));
    EXPECT_EQ(PEMWriteX509String(read.certificate.Get()), certificateText);
    EXPECT_EQ(WritePrivateKeyString(read.privateKey.Get()), keyText);
}

TEST_F(TLSServerContextTest, AFileIsReplacedRatherThanWrittenThroughALink) {
    const std::string target = folder.Child("elsewhere");
    Write(target, "untouched");
    const std::string path = folder.Child("credentials.pem");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    WriteEncryptionCredentials(OwnerCredentials(), Location(path));
    EXPECT_EQ(Testing::ReadWholeFile(target), "untouched");
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(TLSServerContextTest, AKeyThatNeedsAPassPhraseOrNoKeyFails) {
    const EncryptionCredentials credentials = OwnerCredentials();
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePrivateKey(memory.Get(), credentials.privateKey.Get(), Crypto().EVP_aes_256_cbc(),
                    U8("phrase"));
    std::string encrypted;
    char chunk[512];
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        encrypted.append(chunk, static_cast<std::size_t>(n));
    const std::string path = folder.Child("protected.pem");
    Write(path, encrypted + PEMWriteX509String(credentials.certificate.Get()));
    EXPECT_THROW(ReadEncryptionCredentials(Location(path)), ReadPrivateKeyFailed);
    Write(path, PEMWriteX509String(credentials.certificate.Get()));
    EXPECT_THROW(ReadEncryptionCredentials(Location(path)), ReadPrivateKeyFailed);
    EXPECT_THROW(ReadEncryptionCredentials(Location(folder.Child("missing.pem"))),
                 BIO_read_filenameFailed);
    Crypto().ERR_clear_error();
}

TEST_F(TLSServerContextTest, TheSerialisedFormReadsBackEqual) {
    EncryptionCredentials credentials = OwnerCredentials();
    std::string bytes;
    StringReceiver out(bytes);
    out.Start();
    DataSerialize(out, credentials);
    const std::string certificateText = PEMWriteX509String(credentials.certificate.Get());
    EXPECT_NE(bytes.find(certificateText), std::string::npos);
    EXPECT_LT(bytes.find(certificateText), bytes.find("-----BEGIN PRIVATE KEY-----"));

    EncryptionCredentials read;
    read.certificate = CreateX509();
    ConstDataReader in(ConstData(bytes.data(), bytes.size()));
    DataSerialize(in, read);
    EXPECT_EQ(PEMWriteX509String(read.certificate.Get()), certificateText);
    EXPECT_EQ(WritePrivateKeyString(read.privateKey.Get()),
              WritePrivateKeyString(credentials.privateKey.Get()));
}

TEST_F(TLSServerContextTest, CipherNamesOfAContext) {
    EXPECT_TRUE(GetAllTLSCiphers(nullptr).empty());
    const std::shared_ptr<ssl_ctx_st> context =
        MakeSharedSslContext(OwnerCredentials(), true, true);
    const std::vector<UStringRef<UTF8>> names = GetAllTLSCiphers(context.get());
    std::vector<std::string> texts;
    for (const UStringRef<UTF8>& name : names)
        texts.push_back(UTF8ToStd(name));
    // The default list has no suite with a SHA-1 MAC and none with RSA key exchange.
    for (const std::string& text : texts) {
        EXPECT_FALSE(text.size() > 4 && text.compare(text.size() - 4, 4, "-SHA") == 0) << text;
        EXPECT_NE(text.rfind("AES", 0), 0u) << text;
    }
    const std::string strongest = "ECDHE-RSA-AES256-GCM-SHA384";
    if (const std::string why = Testing::TlsOffers::Suites(strongest); !why.empty())
        GTEST_SKIP() << why;
    EXPECT_NE(std::find(texts.begin(), texts.end(), strongest), texts.end());
}

TEST_F(TLSServerContextTest, ContextsFromPEMAndDERFilesLogTheirAttempts) {
    const std::string attemptPEM =
        "Attempting to load certificate and private key file assuming PEM encoding/formatting...";
    const std::string attemptDER =
        "Attempting to load certificate and private key file assuming ASN1 / DER encoding...";
    const std::string loaded = "Certificate and Private Key load successful";
    const std::string warning = "Warning: Not using a certificate in PEM encoding ...";

    EXPECT_TRUE(MakeSharedSslContext(CAFile("owner", ".pem"), CAFile("owner", ".key"), true, true));
    EXPECT_EQ(logger.Debugs(), (std::vector<std::string>{attemptPEM, loaded}));

    logger.Clear();
    const std::string registrarKey = Testing::ReadTestCAFile("registrar.key");
    const std::string derKey = folder.Child("registrar-key.der");
    Write(derKey,
          DER(ReadPrivateKeyString(ConstData(registrarKey.data(), registrarKey.size())).Get()));
    EXPECT_TRUE(MakeSharedSslContext(CAFile("registrar", ".der"), Location(derKey), false, false));
    EXPECT_EQ(logger.Debugs(), (std::vector<std::string>{attemptPEM, attemptDER, loaded, warning}));

    // The key in the certificate file, no key file.
    logger.Clear();
    const std::string both = folder.Child("both.pem");
    Write(both, Testing::ReadTestCAFile("owner.pem") + Testing::ReadTestCAFile("owner.key"));
    EXPECT_TRUE(
        MakeSharedSslContext(Location(both), Location(folder.Child("no-such.key")), true, true));
    EXPECT_EQ(logger.Debugs(), (std::vector<std::string>{attemptPEM, loaded}));

    // A key that is not the certificate's.
    EXPECT_THROW(
        MakeSharedSslContext(CAFile("owner", ".pem"), CAFile("registrar", ".key"), true, true),
        OpenSSLError);
    EXPECT_THROW(MakeSharedSslContext(Location(folder.Child("none.pem")),
                                      Location(folder.Child("none.key")), true, true),
                 OpenSSLError);
}

TEST_F(TLSServerContextTest, ContextsFromAChainFileAndAKeyInMemory) {
    const EncryptionCredentials owner = OwnerCredentials();
    EXPECT_TRUE(MakeSharedSslContext(CAFile("owner", ".pem"), owner.privateKey.Get(), true, true));
    EXPECT_THROW(
        MakeSharedSslContext(CAFile("registrar", ".pem"), owner.privateKey.Get(), true, true),
        OpenSSLError);
    EXPECT_THROW(MakeSharedSslContext(
                     owner,
                     AutoNullTerminated<Local8Bit>(EncodingCast<UStringRef<Local8Bit>>("NOPE")),
                     true, true),
                 SetSSLCipherListFailure);
    Crypto().ERR_clear_error();
}

} // namespace
