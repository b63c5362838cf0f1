// PKCS#7 objects: a detached signature made by the openssl tool read, typed, searched for its
// signer and written back; wrong types, malformed DER, and objects filled step by step.
#include "agent/crypto/pkcs7/PKCS7Objects.h"

#include "agent/crypto/certificates/Certificates.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

AutoX509 CAcertificate(const std::string& role) {
    return ReadX509File(At(Testing::TestCAFile(role, ".pem")));
}

// Makes the owner's detached DER signature of "signed content"; returns its path.
std::string OwnerSignature(const Testing::TemporaryFolder& folder) {
    const std::string content = folder.WriteFile("content", "signed content");
    const std::string signature = folder.Child("signature.der");
    const std::string command =
        std::string(ZEL_OPENSSL) + " smime -sign -binary -outform DER -in '" + content +
        "' -signer '" + Testing::TestCAFile("owner", ".pem") + "' -inkey '" +
        Testing::TestCAFile("owner", ".key") + "' -out '" + signature + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return signature;
}

std::string FileBytes(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; file && (n = fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        bytes.append(chunk, n);
    return bytes;
}

AutoPKCS7 Read(const std::string& der) {
    AutoBIO bio = NewBIO(ConstData(der.data(), der.size()));
    return ReadPKCS7(bio.Get());
}

} // namespace

TEST(PKCS7ObjectsTest, ASignatureReadsWithItsSignerAndWritesBackUnchanged) {
    Testing::TemporaryFolder folder;
    OwnerSignature(folder);
    const std::string der = FileBytes(folder.Child("signature.der"));
    ASSERT_FALSE(der.empty());
    AutoPKCS7 object = Read(der);
    PKCS7_SIGNED* signedPart = GetSigned(object.Get());
    ASSERT_EQ(Crypto().sk_num(signedPart->signer_info), 1);
    auto* signer = static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(signedPart->signer_info, 0));
    EXPECT_TRUE(Matches(signer, CAcertificate("owner").Get()));
    EXPECT_FALSE(Matches(signer, CAcertificate("registrar").Get()));
    EXPECT_FALSE(Matches(signer, nullptr));
    EXPECT_FALSE(Matches(nullptr, CAcertificate("owner").Get()));
    AutoX509ReferenceStack signers = GetSigners(object.Get(), nullptr);
    ASSERT_EQ(X509StackCount(signers.Get()), 1);
    EXPECT_EQ(Crypto().X509_cmp(X509StackAt(signers.Get(), 0), CAcertificate("owner").Get()), 0);
    EXPECT_THROW(GetEnveloped(object.Get()), WrongPKCS7Type);
    EXPECT_EQ(WritePKCS7(object.Get()), der);
    EXPECT_EQ(WritePKCS7(DuplicatePKCS7(object.Get()).Get()), der);
}

TEST(PKCS7ObjectsTest, WrongTypesAndMalformedDERRaise) {
    AutoPKCS7 enveloped = CreatePKCS7();
    SetType(enveloped.Get(), pkcs7EnvelopedNID);
    EXPECT_THROW(GetSigned(enveloped.Get()), WrongPKCS7Type);
    EXPECT_NE(GetEnveloped(enveloped.Get()), nullptr);
    EXPECT_THROW(GetSigned(CreatePKCS7().Get()), WrongPKCS7Type);
    EXPECT_THROW(SetType(enveloped.Get(), 4711), PKCS7SetTypeFailed);

    Testing::TemporaryFolder folder;
    OwnerSignature(folder);
    const std::string der = FileBytes(folder.Child("signature.der"));
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", der.substr(0, der.size() / 2)},
        {"a certificate", Testing::ReadTestCAFile("root.der")},
        {"a bare SEQUENCE", std::string("\x30\x00", 2)},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THROW(Read(bytes), ReadPKCS7Failed) << name;
        Crypto().ERR_clear_error();
    }
}

TEST(PKCS7ObjectsTest, ADetachedSignedObjectFillsStepByStep) {
    AutoPKCS7 object = CreatePKCS7();
    SetType(object.Get(), pkcs7SignedNID);
    ContentNew(object.Get(), pkcs7DataNID);
    SetDetached(object.Get(), true);
    AddCertificates(object.Get(), CreateX509Stack().Get());
    EXPECT_EQ(X509StackCount(GetSigned(object.Get())->cert), 0);
    AutoX509Stack two = CreateX509Stack();
    PushX509(two, CAcertificate("owner").Get());
    PushX509(two, CAcertificate("registrar").Get());
    AddCertificates(object.Get(), two.Get());
    EXPECT_EQ(X509StackCount(GetSigned(object.Get())->cert), 2);
    AutoPKCS7 read = Read(WritePKCS7(object.Get()));
    EXPECT_EQ(X509StackCount(GetSigned(read.Get())->cert), 2);
}
