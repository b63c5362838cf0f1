// Keys: reading the test CA's keys with and without pass phrases, writing them back encrypted
// and plain, the pass-phrase buffer limit, FIPS refusals, duplication and malformed input.
#include "agent/crypto/keys/Keys.h"

#include "foundation/formats/hashing/tests/CertificateBuilder.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

UStringRef<UTF8> U8(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

// The unencrypted PKCS#8 PEM key of a CA role.
const std::string& OwnerKeyPEM() {
    static const std::string pem = Testing::ReadTestCAFile("owner.key");
    return pem;
}

AutoEVP_PKEY ReadKey(const std::string& pem, const std::string& phrase) {
    AutoBIO bio = NewBIO(Bytes(pem));
    return ReadPrivateKey(bio.Get(), U8(phrase));
}

std::string DER(EVP_PKEY* key) {
    const CryptoFunctions& crypto = Crypto();
    std::string der(static_cast<std::size_t>(crypto.i2d_PrivateKey(key, nullptr)), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    crypto.i2d_PrivateKey(key, &out);
    return der;
}

// What a BIO_s_mem holds.
std::string Written(BIO* memory) {
    std::string text;
    char chunk[256];
    for (int n; (n = Crypto().BIO_read(memory, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

std::string Encrypted(EVP_PKEY* key, const std::string& phrase) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePrivateKey(memory.Get(), key, Crypto().EVP_aes_256_cbc(), U8(phrase));
    return Written(memory.Get());
}

TEST(KeysTest, AnUnencryptedKeyReadsWithAnyPassPhrase) {
    const std::string expected = DER(ReadKey(OwnerKeyPEM(), "").Get());
    for (const std::string phrase : {"", "x", "a much longer phrase than any key needs"})
        EXPECT_EQ(DER(ReadKey(OwnerKeyPEM(), phrase).Get()), expected) << phrase;
}

TEST(KeysTest, AnEncryptedKeyReadsBackOnlyWithItsPassPhrase) {
    AutoEVP_PKEY key = ReadKey(OwnerKeyPEM(), "");
    const std::string pem = Encrypted(key.Get(), "s3cret phrase");
    EXPECT_NE(pem.find("ENCRYPTED PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(DER(ReadKey(pem, "s3cret phrase").Get()), DER(key.Get()));
    for (const std::string phrase : {"", "s3cret", "s3cret phrase!"}) {
        SCOPED_TRACE(phrase);
        EXPECT_THROW(ReadKey(pem, phrase), ReadPrivateKeyFailed);
    }
}

TEST(KeysTest, AKeyWrittenWithoutACipherIsPlainPKCS8) {
    AutoEVP_PKEY key = ReadKey(OwnerKeyPEM(), "");
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePrivateKey(memory.Get(), key.Get(), nullptr, U8("ignored"));
    const std::string pem = Written(memory.Get());
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    EXPECT_EQ(DER(ReadKey(pem, "anything").Get()), DER(key.Get()));
}

TEST(KeysTest, APassPhraseFillingTheBufferPassesAndOneByteMoreFails) {
    const std::string phrase = "12345678";
    ConstData data = Bytes(phrase);
    std::vector<char> buffer(phrase.size() + 1, '#');
    EXPECT_EQ(PasswordCallback(buffer.data(), static_cast<int>(phrase.size()), 0, &data),
              static_cast<int>(phrase.size()));
    EXPECT_EQ(std::string(buffer.data(), phrase.size()), phrase);
    EXPECT_EQ(buffer.back(), '#') << "no terminator is written";
    EXPECT_EQ(PasswordCallback(buffer.data(), static_cast<int>(phrase.size()) - 1, 0, &data), 0);
    ConstData empty;
    EXPECT_EQ(PasswordCallback(buffer.data(), 0, 0, &empty), 0);
}

TEST(KeysTest, PublicKeysGoThroughPEMAndCertificates) {
    AutoEVP_PKEY key = ReadKey(OwnerKeyPEM(), "");
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    PEMWritePublicKey(memory.Get(), key.Get());
    const std::string pem = Written(memory.Get());
    AutoBIO in = NewBIO(Bytes(pem));
    AutoEVP_PKEY publicKey = PEMReadPublicKey(in.Get());
    EXPECT_EQ(Crypto().EVP_PKEY_id(publicKey.Get()), 6);

    const std::string certificatePEM = Testing::ReadTestCAFile("owner.pem");
    AutoBIO certificateIn = NewBIO(Bytes(certificatePEM));
    AutoX509 certificate(
        Crypto().PEM_read_bio_X509(certificateIn.Get(), nullptr, nullptr, nullptr));
    AutoEVP_PKEY fromCertificate = GetPublicKey(certificate.Get());
    ASSERT_NE(fromCertificate.Get(), nullptr);
    AutoBIO again = NewBIO(Crypto().BIO_s_mem());
    PEMWritePublicKey(again.Get(), fromCertificate.Get());
    EXPECT_EQ(Written(again.Get()), pem);
}

TEST(KeysTest, DuplicatesAreIndependentAndNullStaysNull) {
    EXPECT_EQ(DuplicatePrivateKey(nullptr).Get(), nullptr);
    AutoEVP_PKEY key = ReadKey(OwnerKeyPEM(), "");
    AutoEVP_PKEY copy = DuplicatePrivateKey(key.Get());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), key.Get());
    const std::string der = DER(key.Get());
    key = AutoEVP_PKEY();
    EXPECT_EQ(DER(copy.Get()), der);
}

TEST(KeysTest, ACertificateWithAnUndecodableKeyHasNoPublicKey) {
    CertificateTest::Certificate description;
    description.keyAlgorithm = CertificateTest::unknownAlgorithm;
    AutoX509 certificate = CertificateTest::Parsed(description.Encoded());
    ASSERT_NE(certificate.Get(), nullptr);
    EXPECT_EQ(GetPublicKey(certificate.Get()).Get(), nullptr);
    Crypto().ERR_clear_error();
}

TEST(KeysTest, MalformedPEMGivesTheReadFailures) {
    const std::string& pem = OwnerKeyPEM();
    const std::vector<std::string> inputs = {
        "",
        "not a key at all",
        pem.substr(0, pem.size() / 2),
        pem.substr(0, 40) + std::string(64, '!') + pem.substr(104),
        Testing::ReadTestCAFile("owner.pem"),
        Testing::ReadTestCAFile("root.der"),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        EXPECT_THROW(ReadKey(input, ""), ReadPrivateKeyFailed);
        AutoBIO bio = NewBIO(Bytes(input));
        EXPECT_THROW(PEMReadPublicKey(bio.Get()), PEMReadPublicKeyFailed);
    }
}

// A read that fails the way a key form refused by the active providers fails.
EVP_PKEY* RefusedRead(BIO*, EVP_PKEY**, pem_password_cb*, void*) {
    Crypto().ERR_put_error(6, 0, 0x80008, __FILE__, __LINE__);
    return nullptr;
}

TEST(KeysTest, AFormRefusedInFIPSModeGivesItsOwnFailure) {
    CryptoFunctions refusing = Crypto();
    refusing.PEM_read_bio_PrivateKey = RefusedRead;
    {
        ScopedCryptoBinding binding(refusing);
        EXPECT_THROW(ReadKey(OwnerKeyPEM(), ""), ReadPrivateKeyFailed);
    }
    refusing.FIPS_mode = [] { return 1; };
    ScopedCryptoBinding binding(refusing);
    EXPECT_THROW(ReadKey(OwnerKeyPEM(), ""), DisabledForFIPSReadFailed);
    // Another reason in FIPS mode (163 now means an invalid key) is an ordinary failure.
    refusing.PEM_read_bio_PrivateKey = [](BIO*, EVP_PKEY**, pem_password_cb*, void*) -> EVP_PKEY* {
        Crypto().ERR_put_error(6, 0, 163, __FILE__, __LINE__);
        return nullptr;
    };
    ScopedCryptoBinding inner(refusing);
    EXPECT_THROW(ReadKey(OwnerKeyPEM(), ""), ReadPrivateKeyFailed);
}

TEST(KeysTest, GeneratesRSAKeysOf2048Bits) {
    AutoEVP_PKEY key = CreatePrivateKey(2048);
    const CryptoFunctions& crypto = Crypto();
    EXPECT_EQ(crypto.EVP_PKEY_id(key.Get()), 6);
    EXPECT_EQ(crypto.EVP_PKEY_size(key.Get()), 256);
    const std::string pem = Encrypted(key.Get(), "p");
    EXPECT_EQ(DER(ReadKey(pem, "p").Get()), DER(key.Get()));
}

// The quick generator's form, which takes the key size after its named arguments.
EVP_PKEY* NoKey(OSSL_LIB_CTX*, const char*, const char*, ...) {
    return nullptr;
}

TEST(KeysTest, AFailedGenerationThrowsItsClass) {
    CryptoFunctions failing = Crypto();
    failing.EVP_PKEY_Q_keygen = NoKey;
    ScopedCryptoBinding binding(failing);
    EXPECT_THROW(CreatePrivateKey(2048), CreatePrivateKeyFailed);
}

} // namespace
