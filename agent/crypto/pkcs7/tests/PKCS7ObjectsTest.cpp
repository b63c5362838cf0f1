// PKCS#7 objects: a detached signature made by the openssl tool read, typed, searched for its
// signer, verified and written back; wrong types, malformed DER, objects filled step by step,
// signer infos handed over, and enveloped content carried to its recipient.
#include "agent/crypto/pkcs7/PKCS7Objects.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

// Reads the role's file afresh on each call, "owner" giving owner.pem. In the form
// CAcertificate(...).Get() the certificate lives only to the end of the full expression.
AutoX509 CAcertificate(const std::string& role) {
    return ReadX509File(At(Testing::TestCAFile(role, ".pem")));
}

// Makes the owner's detached DER signature of "signed content"; returns its path.
std::string OwnerSignature(const Testing::TemporaryFolder& folder) {
    const std::string content = folder.WriteFile("content", "signed content");
    const std::string signature = folder.Child("signature.der");
    // -binary keeps the tool from converting line ends, so the signature covers exactly the bytes
    // in the file. The signature is detached because smime signs that way unless told otherwise.
    const std::string command =
        std::string(ZEL_OPENSSL) + " smime -sign -binary -outform DER -in '" + content +
        "' -signer '" + Testing::TestCAFile("owner", ".pem") + "' -inkey '" +
        Testing::TestCAFile("owner", ".key") + "' -out '" + signature + "'";
    // A failed command is recorded, but the path is still returned, so the caller's reading of the
    // file fails as well.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return signature;
}

std::string FileBytes(const std::string& path) {
    // A file that cannot be opened leaves the pointer null: the loop below does not run, fclose is
    // not called, and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; file && (n = fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        bytes.append(chunk, n);
    return bytes;
}

AutoEVP_PKEY CAKey(const std::string& role) {
    AutoBIO file = NewFileReadBIO(At(Testing::TestCAFile(role, ".key")));
    return ReadPrivateKey(file.Get(), ConstData());
}

// The signer info is borrowed from the object and must not outlive it. GetSigned throws first if
// the object is not a signed one.
PKCS7_SIGNER_INFO* FirstSigner(PKCS7* object) {
    return static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(GetSigned(object)->signer_info, 0));
}

// Verifies the object's first signer against `content` digested with SHA-256.
void VerifyContent(PKCS7* object, const std::string& content, X509* certificate) {
    // The digest BIO hashes what is written through it and passes the bytes on to the null BIO,
    // which discards them. All the content must have gone through before SignatureVerify uses the
    // digest, and the algorithm must be the one the signer used.
    AutoBIODeque digest(NewDigestBIO(Crypto().EVP_sha256()));
    digest.PushBack(NewBIO(Crypto().BIO_s_null()));
    digest.Front() << ConstData(content.data(), content.size());
    SignatureVerify(digest.Front(), object, FirstSigner(object), certificate);
}

// Everything the chain yields.
std::string ReadAll(BIO* bio) {
    std::string bytes;
    char chunk[512];
    for (int n; (n = Crypto().BIO_read(bio, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

// The parsed object keeps its own copies, so the BIO can go when this returns.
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
    // Fatal if it fails, because the next line takes element 0. The tool was given one signer, so
    // there is one signer info.
    ASSERT_EQ(Crypto().sk_num(signedPart->signer_info), 1);
    auto* signer = static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(signedPart->signer_info, 0));
    EXPECT_TRUE(Matches(signer, CAcertificate("owner").Get()));
    EXPECT_FALSE(Matches(signer, CAcertificate("registrar").Get()));
    EXPECT_FALSE(Matches(signer, nullptr));
    EXPECT_FALSE(Matches(nullptr, CAcertificate("owner").Get()));
    // No extra certificates are given, so the signer's certificate can only come from those the
    // tool put in the signature.
    AutoX509ReferenceStack signers = GetSigners(object.Get(), nullptr);
    ASSERT_EQ(X509StackCount(signers.Get()), 1);
    EXPECT_EQ(Crypto().X509_cmp(X509StackAt(signers.Get(), 0), CAcertificate("owner").Get()), 0);
    EXPECT_THROW(GetEnveloped(object.Get()), WrongPKCS7Type);
    // Equal bytes show that reading lost nothing, for the object itself and, on the next line, for
    // its duplicate.
    EXPECT_EQ(WritePKCS7(object.Get()), der);
    EXPECT_EQ(WritePKCS7(DuplicatePKCS7(object.Get()).Get()), der);
}

TEST(PKCS7ObjectsTest, WrongTypesAndMalformedDERRaise) {
    AutoPKCS7 enveloped = CreatePKCS7();
    SetType(enveloped.Get(), pkcs7EnvelopedNID);
    EXPECT_THROW(GetSigned(enveloped.Get()), WrongPKCS7Type);
    EXPECT_NE(GetEnveloped(enveloped.Get()), nullptr);
    // A new object has no content type until SetType, so it is not a signed one either.
    EXPECT_THROW(GetSigned(CreatePKCS7().Get()), WrongPKCS7Type);
    EXPECT_THROW(SetType(enveloped.Get(), 4711), PKCS7SetTypeFailed);

    Testing::TemporaryFolder folder;
    OwnerSignature(folder);
    const std::string der = FileBytes(folder.Child("signature.der"));
    // Half the signature has an outer length that promises more bytes than follow, and the
    // certificate is well-formed DER of another structure. The bare SEQUENCE needs its length of 2
    // spelled out, since a string made from the literal alone would stop at the zero byte and hold
    // only one.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", der.substr(0, der.size() / 2)},
        {"a certificate", Testing::ReadTestCAFile("root.der")},
        {"a bare SEQUENCE", std::string("\x30\x00", 2)},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THROW(Read(bytes), ReadPKCS7Failed) << name;
        // The library queues its errors per thread; clearing them keeps one case's errors out of
        // the next.
        Crypto().ERR_clear_error();
    }
}

TEST(PKCS7ObjectsTest, ADetachedSignedObjectFillsStepByStep) {
    AutoPKCS7 object = CreatePKCS7();
    SetType(object.Get(), pkcs7SignedNID);
    // The inner content is set before the detached flag, since setting the flag acts on the
    // content already there.
    ContentNew(object.Get(), pkcs7DataNID);
    SetDetached(object.Get(), true);
    AddCertificates(object.Get(), CreateX509Stack().Get());
    EXPECT_EQ(X509StackCount(GetSigned(object.Get())->cert), 0);
    AutoX509Stack two = CreateX509Stack();
    PushX509(two, CAcertificate("owner").Get());
    PushX509(two, CAcertificate("registrar").Get());
    AddCertificates(object.Get(), two.Get());
    EXPECT_EQ(X509StackCount(GetSigned(object.Get())->cert), 2);
    // Writing and reading back shows that both certificates reach the encoding, not just the
    // object in memory.
    AutoPKCS7 read = Read(WritePKCS7(object.Get()));
    EXPECT_EQ(X509StackCount(GetSigned(read.Get())->cert), 2);
}

TEST(PKCS7ObjectsTest, SignatureVerifyAcceptsTheSignedContentAndSignerOnly) {
    Testing::TemporaryFolder folder;
    AutoPKCS7 object = Read(FileBytes(OwnerSignature(folder)));
    AutoX509 owner = CAcertificate("owner");
    // This call needs no assertion: a failed verification throws, and an exception that leaves the
    // test fails it.
    VerifyContent(object.Get(), "signed content", owner.Get());
    // Only the last letter differs, so the digest no longer matches the signed one.
    EXPECT_THROW(VerifyContent(object.Get(), "signed contenT", owner.Get()),
                 PKCS7SignatureVerifyFailed);
    EXPECT_THROW(VerifyContent(object.Get(), "", owner.Get()), PKCS7SignatureVerifyFailed);
    // The content is right here, but the registrar's key did not make the signature.
    EXPECT_THROW(VerifyContent(object.Get(), "signed content", CAcertificate("registrar").Get()),
                 PKCS7SignatureVerifyFailed);
    Crypto().ERR_clear_error();
}

TEST(PKCS7ObjectsTest, AVerificationFailureIsRethrownOnAnotherThreadWithItsClassAndText) {
    Testing::TemporaryFolder folder;
    AutoPKCS7 object = Read(FileBytes(OwnerSignature(folder)));
    AutoPtr<CaughtException> copy;
    std::string text;
    try {
        VerifyContent(object.Get(), "other content", CAcertificate("owner").Get());
    } catch (const PKCS7SignatureVerifyFailed& failure) {
        text = failure.what();
        // The copy has to be made inside the handler, while the exception is still the current
        // one. PKCS7Objects.cpp registers the class with a copier, which lets it be rethrown with
        // its own type.
        copy = CopyCurrentException();
    }
    // If nothing was thrown, `copy` is still null and the thread below would call through it, so
    // the test stops here.
    ASSERT_TRUE(copy);
    EXPECT_NE(text.find("(PKCS7SignatureVerifyFailed)"), std::string::npos) << text;
    std::string rethrown;
    // An exception leaving the thread's function would end the process. Any other class is
    // therefore swallowed, `rethrown` stays empty, and the comparison after the join fails
    // instead.
    std::thread waiter([&] {
        try {
            copy->ThrowACopy();
        } catch (const PKCS7SignatureVerifyFailed& failure) {
            rethrown = failure.what();
        } catch (...) {
        }
    });
    waiter.join();
    EXPECT_EQ(rethrown, text);
}

TEST(PKCS7ObjectsTest, AddSignerHandsTheSignerInfoToASignedObjectOnly) {
    AutoX509 owner = CAcertificate("owner");
    AutoEVP_PKEY key = CAKey("owner");
    // Each call makes a fresh signer info naming the owner's certificate and key with SHA-256,
    // since AddSigner consumes the one it is given.
    const auto makeSigner = [&] {
        AutoPKCS7SignerInfo signer(Crypto().PKCS7_SIGNER_INFO_new());
        EXPECT_EQ(Crypto().PKCS7_SIGNER_INFO_set(signer.Get(), owner.Get(), key.Get(),
                                                 Crypto().EVP_sha256()),
                  1);
        return signer;
    };
    AutoPKCS7 enveloped = CreatePKCS7();
    SetType(enveloped.Get(), pkcs7EnvelopedNID);
    // The signer info stays with the argument and is released with it.
    EXPECT_THROW(AddSigner(enveloped.Get(), makeSigner()), PKCS7AddSignerFailed);
    Crypto().ERR_clear_error();

    AutoPKCS7 object = CreatePKCS7();
    SetType(object.Get(), pkcs7SignedNID);
    ContentNew(object.Get(), pkcs7DataNID);
    SetDetached(object.Get(), true);
    AutoPKCS7SignerInfo signer = makeSigner();
    // Taken before the move, which empties `signer`. Comparing it with the object's first signer
    // shows that the object holds this very signer info and not a copy.
    PKCS7_SIGNER_INFO* const handed = signer.Get();
    AddSigner(object.Get(), std::move(signer));
    ASSERT_EQ(Crypto().sk_num(GetSigned(object.Get())->signer_info), 1);
    EXPECT_EQ(FirstSigner(object.Get()), handed);
    AutoPKCS7 read = Read(WritePKCS7(object.Get()));
    EXPECT_TRUE(Matches(FirstSigner(read.Get()), owner.Get()));
}

TEST(PKCS7ObjectsTest, AnEnvelopedObjectCarriesItsContentToItsRecipientOnly) {
    AutoX509 owner = CAcertificate("owner");
    AutoPKCS7 object = CreatePKCS7();
    SetType(object.Get(), pkcs7EnvelopedNID);
    // No cipher yet: nothing to encrypt with.
    std::string encrypted;
    StringReceiver sink(encrypted);
    // The same object is used again below, once it has a cipher.
    EXPECT_THROW(PKCS7DataInit(object.Get(), sink), PKCS7DataInitFailed);
    Crypto().ERR_clear_error();

    SetCipher(object.Get(), Crypto().EVP_aes_256_cbc());
    // An empty stack adds no recipient and raises nothing.
    AddRecipients(object.Get(), CreateX509Stack().Get());
    AutoX509Stack recipients = CreateX509Stack();
    PushX509(recipients, owner.Get());
    AddRecipients(object.Get(), recipients.Get());
    const std::string content = "the content, \xC3\xA9 and all";
    {
        AutoBIODeque chain = PKCS7DataInit(object.Get(), sink);
        chain.Front() << ConstData(content.data(), content.size());
        // The cipher works on 16-byte blocks and holds back the last one until the flush pads it.
        // The content is 23 bytes, so without the flush the final 7 would be missing; with it, 32
        // bytes reach the sink.
        FlushBIO(chain.Front());
    }
    ASSERT_GE(encrypted.size(), content.size());
    EXPECT_EQ(encrypted.find("the content"), std::string::npos);

    ConstDataReader source(ConstData(encrypted.data(), encrypted.size()));
    // The object supplies the encrypted content key and the cipher's parameters, while the
    // encrypted content comes from `source`. The private key is a temporary, needed only while the
    // chain is set up, not for the reading that follows.
    AutoBIODeque decoded = PKCS7DataDecode(object.Get(), CAKey("owner").Get(), source, owner.Get());
    EXPECT_EQ(ReadAll(decoded.Front()), content);

    // The first reader has been read to its end, so this attempt gets a new one.
    ConstDataReader again(ConstData(encrypted.data(), encrypted.size()));
    // No recipient info matches the registrar's certificate, so setting up the chain already fails
    // and nothing has to be read from it.
    EXPECT_THROW(PKCS7DataDecode(object.Get(), CAKey("registrar").Get(), again,
                                 CAcertificate("registrar").Get()),
                 PKCS7DataDecodeFailed);
    Crypto().ERR_clear_error();
}

TEST(PKCS7ObjectsTest, CiphersAndRecipientsBelongToEnvelopedObjects) {
    AutoPKCS7 object = CreatePKCS7();
    SetType(object.Get(), pkcs7SignedNID);
    EXPECT_THROW(SetCipher(object.Get(), Crypto().EVP_aes_256_cbc()), PKCS7SetCipherFailed);
    // One certificate is needed here: with an empty stack AddRecipients would make no library call
    // and so could not fail.
    AutoX509Stack recipients = CreateX509Stack();
    PushX509(recipients, CAcertificate("owner").Get());
    EXPECT_THROW(AddRecipients(object.Get(), recipients.Get()), PKCS7AddRecipientFailed);
    Crypto().ERR_clear_error();
}
