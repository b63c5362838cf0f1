// Certificates: building and signing one field by field, reading the test CA's, subject
// alternative names (and their malformed forms), validity, key usage, fingerprints against the
// openssl tool, files, RSA key transport, and malformed DER and PEM.
#include "agent/crypto/certificates/Certificates.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/CryptoSetUpErrors.h"
#include "agent/crypto/asn1/ASN1Values.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

std::string Text(ConstData bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Text(const AutoUString<UTF8>& text) {
    return std::string(text.Ref().begin(), text.Ref().end());
}

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

AutoX509 CAcertificate(const std::string& role) {
    return ReadX509File(At(Testing::TestCAFile(role, ".pem")));
}

AutoEVP_PKEY CAKey(const std::string& role) {
    const std::string pem = Testing::ReadTestCAFile(role + ".key");
    AutoBIO bio = NewBIO(Bytes(pem));
    return ReadPrivateKey(bio.Get(), ConstData());
}

TimeObject At1970Plus(long long seconds) {
    return TimeObject(Instant(seconds * 1000000), TimeZone());
}

// A certificate with every field set, signed by `key`, valid from `from` to `to` (seconds after
// 1970).
AutoX509 Built(EVP_PKEY* key, long long from, long long to) {
    AutoX509 certificate = CreateX509();
    SetVersion(certificate.Get(), 2);
    SetSerialNumber(certificate.Get(), NewASN1Integer(4711).Get());
    AutoX509_NAME name = CreateX509_NAME();
    AddEntry(name.Get(), 13, AsciiText("Built Certificate"), 0);
    AddEntry(name.Get(), 17, AsciiText("ZEL Test"), 0);
    SetSubjectName(certificate.Get(), name.Get());
    SetIssuerName(certificate.Get(), name.Get());
    SetNotBefore(certificate.Get(), NewASN1UTCTime(At1970Plus(from)).Get());
    SetNotAfter(certificate.Get(), NewASN1UTCTime(At1970Plus(to)).Get());
    SetPublicKey(certificate.Get(), key);
    return certificate;
}

std::string MemoryText(BIO* memory) {
    std::string text;
    char chunk[512];
    for (int n; (n = Crypto().BIO_read(memory, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

TEST(CertificatesTest, ABuiltCertificateSignsWritesAndReadsBack) {
    AutoEVP_PKEY key = CAKey("owner");
    AutoX509 certificate = Built(key.Get(), 1700000000, 1700086400);
    Sign(certificate.Get(), key.Get(), GetEVP_MD(672));
    EXPECT_TRUE(IsSignedBy(certificate.Get(), key.Get()));
    EXPECT_TRUE(CertificateMatchesPrivateKey(certificate.Get(), key.Get()));
    EXPECT_NO_THROW(CheckCertificateMatchesPrivateKey(certificate.Get(), key.Get()));
    AutoEVP_PKEY other = CAKey("operator");
    EXPECT_FALSE(IsSignedBy(certificate.Get(), other.Get()));
    EXPECT_THROW(CheckCertificateMatchesPrivateKey(certificate.Get(), other.Get()),
                 CertificateDoesNotMatchPrivateKey);
    Crypto().ERR_clear_error();

    EXPECT_EQ(GetVersion(certificate.Get()), 3);
    EXPECT_EQ(SerialNumber(certificate.Get()), 4711);
    EXPECT_EQ(Text(FirstCommonName(certificate.Get())), "Built Certificate");
    EXPECT_EQ(Text(FirstOrganization(certificate.Get())), "ZEL Test");
    EXPECT_EQ(FirstNameEntry(certificate.Get(), 3).Size(), 0u);
    EXPECT_EQ(FirstNameEntry(static_cast<X509*>(nullptr), 13).Size(), 0u);

    SizedAutoArray<unsigned char> der = WriteX509(certificate.Get());
    EXPECT_EQ(der.Size(), X509WrittenSizeBound(certificate.Get()));
    AutoX509 fromDER = CreateX509(ConstData(der.begin(), der.end()));
    EXPECT_TRUE(IdenticalForCertificateLookup(fromDER.Get(), certificate.Get()));
    EXPECT_TRUE(SerialNumbersAreEqual(fromDER.Get(), certificate.Get()));
    EXPECT_TRUE(PublicKeysAreEqual(fromDER.Get(), certificate.Get()));
    EXPECT_TRUE(SHA1Hash(fromDER.Get()) == SHA1Hash(certificate.Get()));

    std::vector<unsigned char> small(der.Size() - 1);
    Buffer tooSmall(Data(small.data(), small.data() + small.size()));
    EXPECT_THROW(WriteX509(tooSmall, certificate.Get()), DataOverflow);
    EXPECT_EQ(tooSmall.Cursor(), small.data());

    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    PEMWriteX509WithText(memory.Get(), certificate.Get());
    const std::string pem = MemoryText(memory.Get());
    EXPECT_NE(pem.find("Built Certificate"), std::string::npos);
    AutoBIO in = NewBIO(Bytes(pem));
    AutoX509 fromPEM = PEMReadX509(in.Get());
    EXPECT_EQ(Crypto().X509_cmp(fromPEM.Get(), certificate.Get()), 0);

    AutoX509 copy = DuplicateX509(certificate.Get());
    EXPECT_NE(copy.Get(), certificate.Get());
    EXPECT_EQ(Crypto().X509_cmp(copy.Get(), certificate.Get()), 0);
    EXPECT_EQ(DuplicateX509(nullptr).Get(), nullptr);
}

TEST(CertificatesTest, ValidityIsNotAfterLessNotBefore) {
    AutoEVP_PKEY key = CAKey("owner");
    AutoX509 day = Built(key.Get(), 1700000000, 1700086400);
    EXPECT_EQ(CertificateValidityInterval(day.Get()).Microseconds(), 86400000000LL);
    EXPECT_EQ(NotAfter(day.Get()).Microseconds(), 1700086400LL * 1000000);
    AutoX509 reversed = Built(key.Get(), 1700086400, 1700000000);
    EXPECT_EQ(CertificateValidityInterval(reversed.Get()).Microseconds(), -86400000000LL);
    AutoX509 late = Built(key.Get(), 2524607999LL, 4102444800LL);
    EXPECT_EQ(NotAfter(late.Get()).Microseconds(), 4102444800LL * 1000000);

    AutoX509 empty = CreateX509();
    EXPECT_THROW(CertificateValidityInterval(empty.Get()), OpenSSLError);
    EXPECT_THROW(NotAfter(empty.Get()), OpenSSLError);
}

TEST(CertificatesTest, TheTestCAReadsWithItsFields) {
    AutoX509 owner = CAcertificate("owner");
    EXPECT_EQ(GetVersion(owner.Get()), 3);
    EXPECT_EQ(SerialNumber(owner.Get()), 4242);
    EXPECT_EQ(Text(FirstCommonName(owner.Get())), "ZEL Test Site Owner");
    EXPECT_EQ(Text(SubjectAltName(owner.Get())), "");
    EXPECT_EQ(Text(SubjectAltName(nullptr)), "");
    AutoX509 relay = CAcertificate("relay-tls");
    EXPECT_EQ(Text(SubjectAltName(relay.Get())), "IP:127.0.0.1");
    EXPECT_FALSE(IdenticalForCertificateLookup(owner.Get(), relay.Get()));
    EXPECT_FALSE(SerialNumbersAreEqual(owner.Get(), nullptr));
    EXPECT_FALSE(PublicKeysAreEqual(owner.Get(), relay.Get()));

    AutoAuthorityKeyID identifier = MakeAuthorityKeyID(owner.Get());
    ASSERT_NE(identifier.Get()->keyid, nullptr);
    AutoX509Extension extension = MakeX509Extension(identifier.Get());
    AutoX509Extension copy = DuplicateX509Extension(extension.Get());
    EXPECT_NE(copy.Get(), nullptr);
    EXPECT_THROW(MakeAuthorityKeyID(nullptr), MakeAuthorityKeyID_Failed);
}

std::string OpenSSLFingerprint(const std::string& path) {
    const std::string command =
        std::string(ZEL_OPENSSL) + " x509 -noout -fingerprint -sha1 -in '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[256] = {};
    if (!pipe || !fgets(line, sizeof line, pipe.get())) return "";
    std::string text(line);
    text = text.substr(text.find('=') + 1);
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
    return hex;
}

TEST(CertificatesTest, TheFingerprintIsTheToolsSHA1) {
    for (const std::string role : {"root", "owner", "relay-tls"}) {
        SCOPED_TRACE(role);
        AutoX509 certificate = CAcertificate(role);
        const OpenSSLHashValue fingerprint = SHA1Hash(certificate.Get());
        EXPECT_EQ(fingerprint.GetAlgorithm(), 64);
        EXPECT_EQ(fingerprint.AsHexString(), OpenSSLFingerprint(Testing::TestCAFile(role, ".pem")));
    }
}

// A general name of the type holding the bytes in a string of the ASN.1 type.
GENERAL_NAME* NewGeneralName(int type, int stringType, const std::string& bytes) {
    const CryptoFunctions& crypto = Crypto();
    GENERAL_NAME* name = crypto.GENERAL_NAME_new();
    ASN1_STRING* value = crypto.ASN1_STRING_type_new(stringType);
    crypto.ASN1_STRING_set(value, bytes.data(), static_cast<int>(bytes.size()));
    name->type = type;
    name->value = value;
    return name;
}

struct AltName {
    int type; // 2 DNS, 7 IP, 1 e-mail
    std::string bytes;
};

AutoX509 WithAltNames(const std::vector<AltName>& names) {
    const CryptoFunctions& crypto = Crypto();
    GENERAL_NAMES* list = crypto.sk_new_null();
    for (const AltName& name : names)
        crypto.sk_push(list, NewGeneralName(name.type, name.type == 7 ? 4 : 22, name.bytes));
    AutoX509Extension extension = MakeX509Extension(85, false, list);
    crypto.GENERAL_NAMES_free(list);
    AutoX509 certificate = CreateX509();
    AddExtension(certificate.Get(), extension.Get());
    return certificate;
}

TEST(CertificatesTest, SubjectAltNamesListDNSNamesAndAddresses) {
    const std::string v4("\x01\x02\x03\x04", 4);
    const std::string v6("\x20\x01\x0d\xb8\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 16);
    struct Case {
        std::vector<AltName> names;
        const char* text; // null: GetSubjectAltName_Failed
    };
    const std::vector<Case> cases = {
        {{{2, "a"}, {2, "b"}, {7, v4}}, "DNS:a,DNS:b,IP:1.2.3.4"},
        {{{7, v6}}, "IP:2001:db8::1"},
        {{{1, "x@example.com"}, {2, "host.example"}}, "DNS:host.example"},
        {{{1, "x@example.com"}}, ""},
        {{{2, "a"}, {7, std::string("\x01\x02\x03\x04\x05", 5)}}, nullptr},
        {{{2, std::string("bad\0name", 8)}}, nullptr},
        {{{7, ""}}, nullptr},
    };
    for (const Case& c : cases) {
        AutoX509 certificate = WithAltNames(c.names);
        if (!c.text) {
            EXPECT_THROW(SubjectAltName(certificate.Get()), GetSubjectAltName_Failed);
            continue;
        }
        EXPECT_EQ(Text(SubjectAltName(certificate.Get())), c.text);
    }
}

TEST(CertificatesTest, KeyUsageReadsBackAfterItIsAdded) {
    const CryptoFunctions& crypto = Crypto();
    AutoEVP_PKEY key = CAKey("owner");
    struct Case {
        unsigned long usage;   // bit n: bit n of the BIT STRING
        std::uint32_t decoded; // the library's own form of the same bits
    };
    for (const Case& c :
         {Case{0x01, 0x80}, Case{0x06, 0x60}, Case{0x60, 0x06}, Case{0x101, 0x8080}}) {
        SCOPED_TRACE(c.usage);
        AutoX509 certificate = Built(key.Get(), 1700000000, 1700086400);
        AddKeyUsageExtension(certificate.Get(), c.usage);
        Sign(certificate.Get(), key.Get(), GetEVP_MD(672));
        int critical = 0;
        auto* bits = static_cast<ASN1_BIT_STRING*>(
            crypto.X509_get_ext_d2i(certificate.Get(), 83, &critical, nullptr));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(critical, 1);
        for (int n = 0; n < 32; ++n)
            EXPECT_EQ(crypto.ASN1_BIT_STRING_get_bit(bits, n) == 1, ((c.usage >> n) & 1) == 1) << n;
        crypto.ASN1_BIT_STRING_free(bits);
        EXPECT_EQ(crypto.X509_get_key_usage(certificate.Get()), c.decoded);
    }
}

TEST(CertificatesTest, ASCIINamesArePrintableUnderTheSetUpsStringMask) {
    const CryptoFunctions& crypto = Crypto();
    crypto.ASN1_STRING_set_default_mask_asc("default");
    EXPECT_TRUE(CanCreateASCIIOnlySubjectNames());
    crypto.ASN1_STRING_set_default_mask_asc("utf8only");
    EXPECT_FALSE(CanCreateASCIIOnlySubjectNames());
    AutoX509_NAME name = CreateX509_NAME();
    EXPECT_THROW(AddEntry(name.Get(), 0, AsciiText("x"), 0), AddX509_NAME_Entry_Failed);
    crypto.ERR_clear_error();
}

TEST(CertificatesTest, OnlyPEMCertificateFilesAreValid) {
    Testing::TemporaryFolder folder;
    EXPECT_TRUE(IsValidX509File(At(Testing::TestCAFile("owner", ".pem"))));
    EXPECT_FALSE(IsValidX509File(At(folder.Child("missing.pem"))));
    EXPECT_FALSE(IsValidX509File(At(Testing::TestCAFile("root", ".der"))));
    EXPECT_FALSE(IsValidX509File(At(Testing::TestCAFile("owner", ".key"))));
    const std::string written = folder.Child("written.pem");
    AutoX509 owner = CAcertificate("owner");
    PEMWriteX509File(owner.Get(), At(written));
    EXPECT_TRUE(IsValidX509File(At(written)));
    EXPECT_THROW(PEMWriteX509File(owner.Get(), At(folder.Child("no/such/folder.pem"))),
                 BIO_write_filenameFailed);
    Crypto().ERR_clear_error();
}

TEST(CertificatesTest, MalformedDERAndPEMGiveTheFailureClasses) {
    const std::string der = Testing::ReadTestCAFile("root.der");
    const std::string pem = Testing::ReadTestCAFile("owner.pem");
    std::string flipped = der;
    flipped[1] ^= 0x7F;
    std::string random;
    for (int i = 0; i < 600; ++i)
        random += static_cast<char>((i * 7919 + 13) & 0xFF);
    for (const std::string& input :
         {std::string(), der.substr(0, der.size() / 2), der.substr(0, 4), flipped, random}) {
        EXPECT_THROW(CreateX509(Bytes(input)), CreateX509Failed) << input.size();
    }
    EXPECT_NO_THROW(CreateX509(Bytes(der + "trailing bytes")));
    for (const std::string& input :
         {std::string(), pem.substr(0, pem.size() / 2), pem.substr(0, 40) + "!!!!" + pem.substr(44),
          Testing::ReadTestCAFile("owner.key"), random}) {
        AutoBIO bio = NewBIO(Bytes(input));
        EXPECT_THROW(PEMReadX509(bio.Get()), PEMReadX509Failed) << input.size();
        AutoBIO again = NewBIO(Bytes(input));
        EXPECT_EQ(PEMTryReadX509(again.Get()).Get(), nullptr);
        Crypto().ERR_clear_error();
    }
}

TEST(CertificatesTest, ReadingTextWaitsForTheCryptoSetUp) {
    const std::string pem = Testing::ReadTestCAFile("owner.pem");
    if (!IsOpenSSLInitialized()) {
        EXPECT_THROW(ReadX509String(pem), OpenSSLNotInitialized);
        AutoMutexAquisition held(CryptoInitialisationState::The().SetUpMutex());
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    }
    AutoX509 certificate = ReadX509String(pem);
    EXPECT_EQ(SerialNumber(certificate.Get()), 4242);
    EXPECT_EQ(SerialNumber(ReadX509UString(EncodingCast<UStringRef<UTF8>>(pem)).Get()), 4242);
    EXPECT_THROW(ReadX509String("not a certificate"), PEMReadX509Failed);
}

TEST(RSATransportTest, PiecesOfTheKeySizeLess42) {
    AutoX509 owner = CAcertificate("owner");
    AutoEVP_PKEY publicKey = GetPublicKey(owner.Get());
    AutoEVP_PKEY privateKey = CAKey("owner");
    std::string plain;
    for (int i = 0; i < 215; ++i)
        plain += static_cast<char>(i);
    std::vector<unsigned char> encrypted = {0xAA};
    RSAEncryptWithPublicKey(Bytes(plain), encrypted, publicKey.Get());
    EXPECT_EQ(encrypted.size(), 1u + 512u);
    std::vector<unsigned char> decrypted;
    RSADecryptWithPrivateKey(ConstData(encrypted.data() + 1, encrypted.data() + encrypted.size()),
                             decrypted, privateKey.Get());
    EXPECT_EQ(std::string(decrypted.begin(), decrypted.end()), plain);

    std::vector<unsigned char> none;
    RSAEncryptWithPublicKey(ConstData(), none, publicKey.Get());
    EXPECT_TRUE(none.empty());

    std::vector<unsigned char> room(256);
    Buffer out(Data(room.data(), room.data() + room.size()));
    EXPECT_THROW(
        RSAEncryptWithPublicKeyInternal(Bytes(std::string(256 - 41, 'x')), out, publicKey.Get()),
        RSAEncryptInputTooLong);
    RSAEncryptWithPublicKeyInternal(Bytes(std::string(256 - 42, 'x')), out, publicKey.Get());
    EXPECT_EQ(out.RoomSize(), 0u);
    Buffer full(Data(room.data(), room.data() + 255));
    EXPECT_THROW(RSAEncryptWithPublicKeyInternal(Bytes("x"), full, publicKey.Get()),
                 RSAEncryptOutputTooShort);
    EXPECT_THROW(RSADecryptWithPrivateKeyInternal(Bytes("x"), full, privateKey.Get()),
                 RSADecryptOutputTooShort);
}

TEST(RSATransportTest, ABadPieceFailsAfterTheGoodOnesAreAppended) {
    AutoEVP_PKEY privateKey = CAKey("owner");
    AutoEVP_PKEY publicKey = GetPublicKey(CAcertificate("owner").Get());
    std::vector<unsigned char> encrypted;
    RSAEncryptWithPublicKey(Bytes("secret"), encrypted, publicKey.Get());
    encrypted.insert(encrypted.end(), 256, 0x42);
    std::vector<unsigned char> decrypted;
    EXPECT_THROW(
        RSADecryptWithPrivateKey(ConstData(encrypted.data(), encrypted.data() + encrypted.size()),
                                 decrypted, privateKey.Get()),
        RSA_private_decrypt_failed);
    EXPECT_EQ(std::string(decrypted.begin(), decrypted.end()), "secret");
    AutoEVP_PKEY empty = CreateEmptyPublicKey();
    EXPECT_THROW(RSAEncryptWithPublicKey(Bytes("x"), decrypted, empty.Get()), NotAnRSAPublicKey);
    EXPECT_THROW(RSADecryptWithPrivateKey(Bytes("x"), decrypted, empty.Get()), NotAnRSAPrivateKey);
    Crypto().ERR_clear_error();
}

} // namespace
