// Name comparison: one table of entry rules (under LC_ALL=C and C.UTF-8), the built-in pairs, the
// store-object comparison, and real verifications in which the issuer check accepts an
// equivalent issuer name and an equivalent authority key identifier.
#include "agent/crypto/names/NameComparison.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/names/EquivalentSubjects.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/ScopedLocale.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int printable = 19;
constexpr int utf8 = 12;
constexpr int ia5 = 22;
constexpr int cn = 13;
constexpr int org = 17;
constexpr int email = 48;
constexpr int nameType = 173; // 2.5.4.41

struct Entry {
    int nid;
    int type;
    std::string value;
};

AutoX509_NAME Name(const std::vector<Entry>& entries) {
    AutoX509_NAME name = CreateX509_NAME();
    for (const Entry& entry : entries)
        Crypto().X509_NAME_add_entry_by_NID(
            name.Get(), entry.nid, entry.type,
            reinterpret_cast<const unsigned char*>(entry.value.data()),
            static_cast<int>(entry.value.size()), -1, 0);
    return name;
}

struct Case {
    const char* what;
    std::vector<Entry> a;
    std::vector<Entry> b;
    bool equal;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"printable: case and inner blanks",
         {{cn, printable, "Site  Owner"}},
         {{cn, printable, "site owner"}},
         true},
        {"printable: outer blanks",
         {{cn, printable, "  Site Owner "}},
         {{cn, printable, "SITE OWNER"}},
         true},
        {"printable: a blank on one side only",
         {{cn, printable, "SiteOwner"}},
         {{cn, printable, "Site Owner"}},
         false},
        {"utf8: case", {{cn, utf8, "Site Owner"}}, {{cn, utf8, "site owner"}}, false},
        {"utf8: blanks", {{cn, utf8, "Site  Owner"}}, {{cn, utf8, "Site Owner"}}, false},
        {"utf8: same bytes", {{cn, utf8, "Site Owner"}}, {{cn, utf8, "Site Owner"}}, true},
        {"ia5 e-mail: case",
         {{email, ia5, "Admin@Example.COM"}},
         {{email, ia5, "admin@example.com"}},
         true},
        {"ia5 other: case", {{cn, ia5, "Admin"}}, {{cn, ia5, "admin"}}, false},
        {"printable against utf8", {{cn, printable, "Owner"}}, {{cn, utf8, "Owner"}}, false},
        {"trailing CustomActions: entry",
         {{org, printable, "Org"},
          {cn, printable, "x"},
          {nameType, printable, "CustomActions:run"}},
         {{org, printable, "Org"}, {cn, printable, "x"}},
         true},
        {"trailing CustomRetrievedProperties: entry",
         {{cn, printable, "x"}, {nameType, printable, "CustomRetrievedProperties:p"}},
         {{cn, printable, "x"}},
         true},
        {"front skippable entry beyond the shorter name",
         {{nameType, printable, "CustomActions:run"},
          {org, printable, "Org"},
          {cn, printable, "x"}},
         {{org, printable, "Org"}, {cn, printable, "x"}},
         false},
        {"Custom is a beginning of a prefix",
         {{cn, printable, "x"}, {nameType, printable, "Custom"}},
         {{cn, printable, "x"}},
         true},
        {"empty printable entry",
         {{cn, printable, "x"}, {nameType, printable, ""}},
         {{cn, printable, "x"}},
         true},
        {"CustomActionsX is no prefix",
         {{cn, printable, "x"}, {nameType, printable, "CustomActionsX"}},
         {{cn, printable, "x"}},
         false},
        {"utf8 CustomActions: is not skipped",
         {{cn, printable, "x"}, {nameType, utf8, "CustomActions:run"}},
         {{cn, printable, "x"}},
         false},
        {"one skippable entry against an empty name",
         {{nameType, printable, "CustomActions:a"}},
         {},
         false},
        {"two empty names", {}, {}, true},
        {"entries in another order",
         {{org, printable, "A"}, {cn, printable, "B"}},
         {{cn, printable, "B"}, {org, printable, "A"}},
         false},
        {"another attribute, same value", {{org, printable, "A"}}, {{cn, printable, "A"}}, false},
    };
    return cases;
}

void CheckTable() {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        AutoX509_NAME a = Name(c.a);
        AutoX509_NAME b = Name(c.b);
        EXPECT_EQ(ZEL_x509_name_cmp_internal(a.Get(), b.Get()) == 0, c.equal);
        EXPECT_EQ(ZEL_x509_name_cmp_internal(b.Get(), a.Get()) == 0, c.equal);
        EXPECT_EQ(ZEL_x509_name_cmp(a.Get(), b.Get()) == 0, c.equal);
        if (!c.equal) {
            const int forward = ZEL_x509_name_cmp_internal(a.Get(), b.Get());
            const int backward = ZEL_x509_name_cmp_internal(b.Get(), a.Get());
            EXPECT_TRUE((forward < 0) == (backward > 0)) << forward << " " << backward;
        }
    }
}

TEST(NameComparisonTest, EntryRulesUnderTheCLocale) {
    Testing::ScopedLocale locale("C");
    CheckTable();
}

TEST(NameComparisonTest, EntryRulesUnderCUTF8) {
    Testing::ScopedLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.Active());
    CheckTable();
}

std::vector<std::string> CALines() {
    std::istringstream in(Testing::ReadTestCAFile("equivalent-subjects.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(EquivalentSubjectsTest, TheBuiltInTableIsTheTestCAsFourPairs) {
    EXPECT_EQ(BuiltInEquivalentSubjectLines(), CALines());
    const EquivalentSubjectHolder& holder = TheEquivalentSubjectHolder();
    ASSERT_EQ(holder.Pairs().size(), 4u);
    InitializeEquivalentSubjectHolder();
    EXPECT_EQ(&TheEquivalentSubjectHolder(), &holder);
}

TEST(EquivalentSubjectsTest, EachPairIsOneSubjectBothWaysAndThroughEitherMember) {
    const CryptoFunctions& crypto = Crypto();
    const auto& pairs = TheEquivalentSubjectHolder().Pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        X509_NAME* first = crypto.X509_get_subject_name(pairs[i].first);
        X509_NAME* second = crypto.X509_get_subject_name(pairs[i].second);
        EXPECT_NE(ZEL_x509_name_cmp_internal(first, second), 0);
        EXPECT_EQ(ZEL_x509_name_cmp(first, second), 0);
        EXPECT_EQ(ZEL_x509_name_cmp(second, first), 0);
        AutoX509_NAME copyOfFirst(crypto.X509_NAME_dup(first));
        AutoX509_NAME copyOfSecond(crypto.X509_NAME_dup(second));
        EXPECT_EQ(ZEL_x509_name_cmp(copyOfFirst.Get(), second), 0);
        EXPECT_EQ(ZEL_x509_name_cmp(first, copyOfSecond.Get()), 0);
        const auto& other = pairs[(i + 1) % pairs.size()];
        X509_NAME* foreign = crypto.X509_get_subject_name(other.first);
        EXPECT_NE(ZEL_x509_name_cmp(first, foreign), 0);
        EXPECT_NE(ZEL_x509_name_cmp(foreign, second), 0);
        EXPECT_EQ(ZEL_x509_name_cmp(first, foreign), ZEL_x509_name_cmp_internal(first, foreign));
    }
    EquivalentSubjectHolder none(std::vector<std::string>{});
    X509_NAME* first = crypto.X509_get_subject_name(pairs[0].first);
    X509_NAME* second = crypto.X509_get_subject_name(pairs[0].second);
    EXPECT_NE(ZEL_x509_name_cmp(first, second, none), 0);
}

TEST(EquivalentSubjectsTest, MalformedLinesRefuseTheTable) {
    EXPECT_THROW(ReadBase64EncodedX509String(""), CreateX509Failed);
    EXPECT_THROW(ReadBase64EncodedX509String("not base64 at all!"), CreateX509Failed);
    const std::string line = CALines().front();
    EXPECT_THROW(ReadBase64EncodedX509String(line.substr(0, line.size() / 2)), CreateX509Failed);
    EXPECT_THROW(EquivalentSubjectHolder({line, "AAAA"}), CreateX509Failed);
    Crypto().ERR_clear_error();
}

// ---- Verification ------------------------------------------------------------------------------

AutoX509 CACertificate(const std::string& role) {
    return ReadX509File(
        FileLocation(EncodingCast<UStringRef<UTF8>>(Testing::TestCAFile(role, ".pem"))));
}

AutoEVP_PKEY CAKey(const std::string& role) {
    const std::string pem = Testing::ReadTestCAFile(role + ".key");
    AutoBIO bio = NewBIO(ConstData(pem.data(), pem.size()));
    return ReadPrivateKey(bio.Get(), ConstData());
}

// `name` with a trailing PrintableString "CustomActions:" entry: equivalent, not identical.
AutoX509_NAME Equivalent(X509_NAME* name) {
    AutoX509_NAME copy(Crypto().X509_NAME_dup(name));
    const std::string value = "CustomActions:reissued";
    Crypto().X509_NAME_add_entry_by_NID(copy.Get(), nameType, printable,
                                        reinterpret_cast<const unsigned char*>(value.data()),
                                        static_cast<int>(value.size()), -1, 0);
    return copy;
}

// A leaf certificate signed by the owner's key, naming `issuerName` as its issuer.
AutoX509 Leaf(X509_NAME* issuerName, X509_EXTENSION* extension = nullptr) {
    AutoEVP_PKEY ownerKey = CAKey("owner");
    AutoEVP_PKEY leafKey = CAKey("relay-tls");
    AutoX509 leaf = CreateX509();
    SetVersion(leaf.Get(), 2);
    SetSerialNumber(leaf.Get(), NewASN1Integer(77).Get());
    AutoX509_NAME subject = CreateX509_NAME();
    AddEntry(subject.Get(), cn, AsciiText("Leaf"), 0);
    SetSubjectName(leaf.Get(), subject.Get());
    SetIssuerName(leaf.Get(), issuerName);
    SetNotBefore(leaf.Get(), NewASN1UTCTime(-3600L).Get());
    SetNotAfter(leaf.Get(), NewASN1UTCTime(3600L).Get());
    SetPublicKey(leaf.Get(), leafKey.Get());
    if (extension) AddExtension(leaf.Get(), extension);
    Sign(leaf.Get(), ownerKey.Get(), GetEVP_MD(672));
    return leaf;
}

std::string DER(X509* certificate) {
    SizedAutoArray<unsigned char> bytes = WriteX509(certificate);
    return std::string(bytes.begin(), bytes.end());
}

int ObjectCompare(const void* a, const void* b) {
    return ZEL_x509_object_cmp(static_cast<const X509_OBJECT* const*>(a),
                               static_cast<const X509_OBJECT* const*>(b));
}

// The verification of `leaf` against a store of the test CA's root, registrar and owner; with
// `ours`, the store uses this system's comparison and issuer check. Returns the error, 0 when
// the chain verified.
int Verify(X509* leaf, bool ours) {
    const CryptoFunctions& crypto = Crypto();
    X509_STORE* store = crypto.X509_STORE_new();
    for (const char* role : {"root", "registrar", "owner"})
        crypto.X509_STORE_add_cert(store, CACertificate(role).Get());
    if (ours) {
        crypto.sk_set_cmp_func(crypto.X509_STORE_get0_objects(store), ObjectCompare);
        crypto.X509_STORE_set_check_issued(store, ZEL_check_issued);
    }
    X509_STORE_CTX* context = crypto.X509_STORE_CTX_new();
    crypto.X509_STORE_CTX_init(context, store, leaf, nullptr);
    const int verified = crypto.X509_verify_cert(context);
    const int error = crypto.X509_STORE_CTX_get_error(context);
    crypto.X509_STORE_CTX_free(context);
    crypto.X509_STORE_free(store);
    crypto.ERR_clear_error();
    return verified == 1 ? 0 : (error ? error : -1);
}

TEST(IssuerCheckTest, AnEquivalentIssuerNameVerifiesAndTheCertificateStaysUnchanged) {
    const CryptoFunctions& crypto = Crypto();
    AutoX509 owner = CACertificate("owner");
    AutoX509_NAME issuerName = Equivalent(crypto.X509_get_subject_name(owner.Get()));
    AutoX509 leaf = Leaf(issuerName.Get());
    const std::string before = DER(leaf.Get());

    EXPECT_NE(Verify(leaf.Get(), false), 0);
    EXPECT_EQ(Verify(leaf.Get(), true), 0);
    EXPECT_EQ(DER(leaf.Get()), before);
    EXPECT_EQ(crypto.X509_NAME_cmp(crypto.X509_get_issuer_name(leaf.Get()), issuerName.Get()), 0);

    AutoX509 identical = Leaf(crypto.X509_get_subject_name(owner.Get()));
    EXPECT_EQ(Verify(identical.Get(), true), 0);
    AutoX509 registrar = CACertificate("registrar");
    AutoX509 stranger = Leaf(crypto.X509_get_subject_name(registrar.Get()));
    EXPECT_NE(Verify(stranger.Get(), true), 0);
}

// A critical authority key identifier naming `directory` and the serial number.
AutoX509Extension AKID(X509_NAME* directory, long serial) {
    const CryptoFunctions& crypto = Crypto();
    AutoAuthorityKeyID identifier = NewAuthorityKeyID();
    GENERAL_NAME* name = crypto.GENERAL_NAME_new();
    name->type = 4;
    name->value = crypto.X509_NAME_dup(directory);
    identifier.Get()->issuer = crypto.sk_new_null();
    crypto.sk_push(identifier.Get()->issuer, name);
    identifier.Get()->serial = NewASN1Integer(serial).Release();
    return MakeX509Extension(identifier.Get());
}

TEST(IssuerCheckTest, AnEquivalentAuthorityKeyIdentifierNameNoLongerGivesError31) {
    const CryptoFunctions& crypto = Crypto();
    AutoX509 owner = CACertificate("owner");
    AutoX509 registrar = CACertificate("registrar");
    X509_NAME* registrarName = crypto.X509_get_subject_name(registrar.Get());
    AutoX509_NAME equivalent = Equivalent(registrarName);
    AutoX509Extension extension = AKID(equivalent.Get(), 4242);
    AutoX509 leaf = Leaf(crypto.X509_get_subject_name(owner.Get()), extension.Get());
    const std::string before = DER(leaf.Get());

    EXPECT_EQ(crypto.X509_check_issued(owner.Get(), leaf.Get()), 31);
    X509_STORE* store = crypto.X509_STORE_new();
    X509_STORE_CTX* context = crypto.X509_STORE_CTX_new();
    crypto.X509_STORE_CTX_init(context, store, leaf.Get(), nullptr);
    EXPECT_EQ(ZEL_check_issued(context, leaf.Get(), owner.Get()), 1);
    EXPECT_EQ(ZEL_check_issued(context, leaf.Get(), registrar.Get()), 0);
    crypto.X509_STORE_CTX_free(context);
    crypto.X509_STORE_free(store);
    EXPECT_EQ(DER(leaf.Get()), before);
    EXPECT_EQ(Verify(leaf.Get(), true), 0);
    // The library alone finds no issuer that passes its check.
    EXPECT_NE(Verify(leaf.Get(), false), 0);

    AutoX509Extension wrongSerial = AKID(equivalent.Get(), 4243);
    AutoX509 other = Leaf(crypto.X509_get_subject_name(owner.Get()), wrongSerial.Get());
    EXPECT_NE(Verify(other.Get(), true), 0);
    AutoX509_NAME unrelated = Name({{cn, printable, "Somebody Else"}});
    AutoX509Extension wrongName = AKID(unrelated.Get(), 4242);
    AutoX509 third = Leaf(crypto.X509_get_subject_name(owner.Get()), wrongName.Get());
    EXPECT_NE(Verify(third.Get(), true), 0);
    X509_STORE* plain = crypto.X509_STORE_new();
    X509_STORE_CTX* check = crypto.X509_STORE_CTX_new();
    crypto.X509_STORE_CTX_init(check, plain, third.Get(), nullptr);
    EXPECT_EQ(ZEL_check_issued(check, third.Get(), owner.Get()), 0);
    crypto.X509_STORE_CTX_free(check);
    crypto.X509_STORE_free(plain);
}

} // namespace
