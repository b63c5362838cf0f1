// Certificate stacks: references, pops and indexes out of range, merging, the DER list (its empty
// form, real certificates through a file, malformed lists that add nothing) and PEM lists.
#include "agent/crypto/stores/CertificateStacks.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/core/threads/Mutex.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace StoreTesting;

namespace {

// owner, registrar, root.
AutoX509Stack ThreeCertificates() {
    AutoX509Stack stack = CreateX509Stack();
    for (const char* role : {"owner", "registrar", "root"})
        PushX509(stack, CAcertificate(role).Get());
    return stack;
}

std::string DERList(stack_st_X509* stack) {
    std::string bytes(X509StackWrittenSizeBound(stack), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    WriteX509Stack(out, stack);
    EXPECT_TRUE(out.IsFull());
    return bytes;
}

void MarkCryptoInitialised() {
    if (IsOpenSSLInitialized()) return;
    AutoMutexAquisition held(CryptoInitialisationState::The().SetUpMutex());
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
}

} // namespace

TEST(CertificateStacksTest, EmptyStacksAndIndexesOutsideRaise) {
    AutoX509Stack stack = CreateX509Stack();
    EXPECT_THROW(PopX509(stack), PopX509Failed);
    EXPECT_THROW(ShiftX509(stack), ShiftX509Failed);
    EXPECT_THROW(ReplaceX509(stack, 0, CAcertificate("root").Get()), ReplaceX509Failed);
    AutoX509Stack three = ThreeCertificates();
    for (int index : {-1, 3, 4})
        EXPECT_THROW(GetCertAsStrongRefAt(three.Get(), index), InvalidIndexForX509Stack) << index;
    EXPECT_EQ(
        Crypto().X509_cmp(GetCertAsStrongRefAt(three.Get(), 2).Get(), CAcertificate("root").Get()),
        0);
}

TEST(CertificateStacksTest, StacksHoldTheirOwnReferences) {
    AutoX509Stack stack = CreateX509Stack();
    {
        AutoX509 owner = CAcertificate("owner");
        PushX509(stack, owner.Get());
        UnshiftX509(stack, CAcertificate("root").Get());
    }
    // The callers' references are gone; the stack's keep the certificates.
    EXPECT_EQ(SerialNumber(X509StackAt(stack.Get(), 1)), 4242);
    ReplaceX509(stack, 0, CAcertificate("registrar").Get());
    AutoX509 first = ShiftX509(stack);
    AutoX509 last = PopX509(stack);
    EXPECT_EQ(Crypto().X509_cmp(first.Get(), CAcertificate("registrar").Get()), 0);
    EXPECT_EQ(SerialNumber(last.Get()), 4242);
    EXPECT_EQ(X509StackCount(stack.Get()), 0);
}

TEST(CertificateStacksTest, MergeKeepsDuplicatesAndMergeDistinctSortsThemOnce) {
    AutoX509Stack three = ThreeCertificates();
    EXPECT_EQ(X509StackCount(Merge(three.Get(), three.Get()).Get()), 6);
    AutoX509Stack distinct = MergeDistinct(three.Get(), three.Get());
    ASSERT_EQ(X509StackCount(distinct.Get()), 3);
    for (int i = 0; i + 1 < 3; ++i)
        EXPECT_LT(
            Crypto().X509_cmp(X509StackAt(distinct.Get(), i), X509StackAt(distinct.Get(), i + 1)),
            0);
    EXPECT_EQ(X509StackCount(MergeDistinct(nullptr, three.Get()).Get()), 3);

    EXPECT_FALSE(AddOrReplaceCertificate(three, CAcertificate("registrar").Get()));
    EXPECT_EQ(X509StackCount(three.Get()), 3);
    EXPECT_TRUE(AddOrReplaceCertificate(three, CAcertificate("operator").Get()));
    EXPECT_EQ(X509StackCount(three.Get()), 4);
}

TEST(CertificateStacksTest, FindsIssuersAndCertificatesByIssuerAndSerial) {
    AutoX509Stack three = ThreeCertificates();
    AutoX509 owner = CAcertificate("owner");
    X509* issuer = FindIssuerCertificate(three.Get(), owner.Get());
    EXPECT_EQ(Crypto().X509_cmp(issuer, X509StackAt(three.Get(), 1)), 0);
    EXPECT_THROW(FindIssuerCertificate(nullptr, owner.Get()), FindIssuerCertificateFailed);
    X509* found = FindCertificate(three.Get(), Crypto().X509_get_issuer_name(owner.Get()),
                                  Crypto().X509_get_serialNumber(owner.Get()));
    EXPECT_EQ(Crypto().X509_cmp(found, owner.Get()), 0);
    EXPECT_THROW(FindCertificate(three.Get(), nullptr, Crypto().X509_get_serialNumber(owner.Get())),
                 FindCertificateFailed);
}

TEST(CertificateStacksTest, AnEmptyListIsA1_00AndReadsBackAsNothing) {
    AutoX509Stack empty = CreateX509Stack();
    EXPECT_EQ(X509StackWrittenSizeBound(empty.Get()), 2u);
    EXPECT_EQ(DERList(empty.Get()), std::string("\xA1\x00", 2));
    AutoX509Stack target = ThreeCertificates();
    const std::string bytes("\xA1\x00", 2);
    ReadX509Stack(ConstBuffer(ConstData(bytes.data(), bytes.size())), target.Get());
    EXPECT_EQ(X509StackCount(target.Get()), 3);
}

TEST(CertificateStacksTest, MalformedListsRaiseAndAddNothing) {
    const std::string good = DERList(ThreeCertificates().Get());
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"a plain SET", std::string("\x31\x00", 2)},
        {"a SEQUENCE", std::string("\x30\x00", 2)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"length beyond the bytes", std::string("\xA1\x05\x30\x00", 4)},
        {"an element that is no certificate", std::string("\xA1\x02\x05\x00", 4)},
    };
    for (const auto& [name, bytes] : cases) {
        AutoX509Stack target = CreateX509Stack();
        PushX509(target, CAcertificate("operator").Get());
        EXPECT_THROW(
            ReadX509Stack(ConstBuffer(ConstData(bytes.data(), bytes.size())), target.Get()),
            ReadX509StackFailed)
            << name;
        EXPECT_EQ(X509StackCount(target.Get()), 1) << name;
        EXPECT_THROW(ReadX509StackString(EncodingCast<UStringRef<UTF8>>(bytes)),
                     ReadX509StackFailed)
            << name;
        Crypto().ERR_clear_error();
    }
}

TEST(CertificateStacksTest, RealCertificatesRoundTripThroughAListFile) {
    // DER holds bytes that are not UTF-8 text; the file is read as bytes under any locale.
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        Testing::TemporaryFolder folder;
        AutoX509Stack three = ThreeCertificates();
        const std::string path = folder.WriteFile("list.der", DERList(three.Get()));
        AutoX509Stack read = ReadX509StackFile(At(path));
        ASSERT_EQ(X509StackCount(read.Get()), 3) << locale;
        // The list is a DER SET: its elements come back in the order of their encodings.
        AutoX509Stack sorted = MergeDistinct(read.Get(), three.Get());
        EXPECT_EQ(X509StackCount(sorted.Get()), 3) << locale;
        EXPECT_EQ(DERList(read.Get()), DERList(three.Get())) << locale;
    }
}

TEST(CertificateStacksTest, Base64ListsDecodeToTheirCertificates) {
    const std::string der = DERList(ThreeCertificates().Get());
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < der.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(der[i]) << 16;
        if (i + 1 < der.size()) value |= static_cast<unsigned char>(der[i + 1]) << 8;
        if (i + 2 < der.size()) value |= static_cast<unsigned char>(der[i + 2]);
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += i + 1 < der.size() ? alphabet[(value >> 6) & 63] : '=';
        text += i + 2 < der.size() ? alphabet[value & 63] : '=';
    }
    AutoX509Stack read = ReadBase64EncodedX509StackString(EncodingCast<UStringRef<UTF8>>(text));
    EXPECT_EQ(X509StackCount(read.Get()), 3);
}

TEST(CertificateStacksTest, PEMListsReadWhatIsReadableAfterTheFirst) {
    MarkCryptoInitialised();
    Testing::TemporaryFolder folder;
    const std::string two = Testing::ReadTestCAFile("owner.pem") +
                            Testing::ReadTestCAFile("root.pem") + "unrelated trailing text\n";
    EXPECT_EQ(X509StackCount(ReadMultipleX509FromFile(At(folder.WriteFile("two.pem", two))).Get()),
              2);
    const std::string none = "unrelated\n-----BEGIN CERTIFICATE-----\nAAAA\n";
    EXPECT_THROW(ReadMultipleX509FromFile(At(folder.WriteFile("none.pem", none))),
                 PEMReadX509Failed);
    Crypto().ERR_clear_error();

    const std::string written = folder.Child("written.pem");
    PEMWriteX509StackFile(ThreeCertificates().Get(), At(written));
    EXPECT_EQ(X509StackCount(ReadMultipleX509FromFile(At(written)).Get()), 3);
    const std::string empty = folder.Child("empty.pem");
    PEMWriteX509StackFile(CreateX509Stack().Get(), At(empty));
    EXPECT_EQ(ReadFileIntoRawString(At(empty)), "");
}
