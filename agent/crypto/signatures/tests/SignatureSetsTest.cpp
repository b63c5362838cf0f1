// Signature sets over detached signatures made by the openssl tool with the test CA's keys: which
// signatures are taken, which signers are verified and authorised, what the decision reports, and
// which revocation lists carried by the signatures reach the revocation store.
#include "agent/crypto/signatures/SignatureSets.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/SelfAssignment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

using StoreTesting::CAcertificate;

namespace {

// Signature signs this text and Hashes digests it by default, so a signature and hashes made with
// the defaults match. Passing other text to one side alone gives a digest mismatch.
const std::string signedContent = "signed content";

// Detached DER signatures of the test CA's roles, made once per test process: role, digest,
// content, the roles of the further certificates the signature carries, and whether it carries
// the content too name each one.
std::string Signature(const std::string& role, const std::string& digest = "sha256",
                      const std::string& content = signedContent,
                      const std::string& carried = "registrar", bool detached = true) {
    // Both statics live as long as the process, so openssl runs once for each distinct key and
    // later calls get the cached bytes.
    static Testing::TemporaryFolder folder;
    static std::map<std::string, std::string> made;
    // Every argument takes part in the key; one left out would let two different signatures share
    // an entry. The defaults for the owner give owner|sha256|signed content|registrar.
    const std::string key =
        role + "|" + digest + "|" + content + "|" + carried + (detached ? "" : "|attached");
    if (auto found = made.find(key); found != made.end()) return found->second;
    // Entries are added and not removed, so the map's size gives each new signature its own file
    // names: 0.txt, 0.certs and 0.der, then 1.txt and so on.
    const std::string name = std::to_string(made.size());
    const std::string input = folder.WriteFile(name + ".txt", content);
    std::string certificates;
    // Joins the PEM files of the comma-separated roles. For test-registrar,registrar the first
    // pass takes characters 0 to 13 and moves start to 15; the second finds no comma, so min turns
    // npos into the size 24, and start becomes 25, which ends the loop. An empty string reads no
    // file.
    for (std::size_t start = 0; start < carried.size();) {
        const std::size_t end = std::min(carried.find(',', start), carried.size());
        certificates += Testing::ReadTestCAFile(carried.substr(start, end - start) + ".pem");
        start = end + 1;
    }
    const std::string certfile = folder.WriteFile(name + ".certs", certificates);
    const std::string output = folder.Child(name + ".der");
    const std::string command = std::string(ZEL_OPENSSL) +
                                " smime -sign -binary -outform DER -md " + digest + " -in '" +
                                input + "' -signer '" + Testing::TestCAFile(role, ".pem") +
                                "' -inkey '" + Testing::TestCAFile(role, ".key") + "'" +
                                (carried.empty() ? "" : " -certfile '" + certfile + "'") +
                                (detached ? "" : " -nodetach") + " -out '" + output + "'";
    // EXPECT is used because ASSERT needs a function that returns void. A failed command is
    // therefore reported with its text and the function carries on.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // DER is binary: the file is opened without newline translation, and istreambuf_iterator keeps
    // the whitespace bytes that formatted reading would skip.
    std::ifstream in(output, std::ios::binary);
    return made[key] = std::string(std::istreambuf_iterator<char>(in), {});
}

// Each call parses a new object, so a test can add lists to it or give it away without touching
// the bytes that Signature has cached.
AutoPKCS7 Object(const std::string& der) {
    AutoBIO bio = NewBIO(ConstData(der.data(), der.size()));
    return ReadPKCS7(bio.Get());
}

// The signature with revocation lists added beside it (outside what its signer signed).
AutoPKCS7 WithCRLs(AutoPKCS7 signature, std::initializer_list<const X509_CRL*> crls) {
    for (const X509_CRL* crl : crls)
        AddRevocationList(signature.Get(), const_cast<X509_CRL*>(crl));
    return signature;
}

// The owner's detached SHA-256 signature over the content, made here; with `linked`, its signer
// info also carries a multiple-signatures attribute among its signed attributes.
// Signed here over the signed content; with a multiple-signatures attribute of the value `link`
// when it is not empty.
AutoPKCS7 SignedHere(const std::string& link = std::string()) {
    constexpr int objectType = 6, octetStringType = 4, contentTypeNID = 50;
    AutoX509 owner = CAcertificate("owner");
    AutoEVP_PKEY key = StoreTesting::CAKey("owner");
    AutoPKCS7 object = CreatePKCS7();
    // The type comes first, because setting it creates the signed-data part that the content,
    // certificates and signers below go into.
    SetType(object.Get(), pkcs7SignedNID);
    ContentNew(object.Get(), pkcs7DataNID);
    SetDetached(object.Get(), true);
    AddCertificate(object.Get(), owner.Get());
    // The issuer travels with the signature, so the chain from the owner to the root trusted by
    // TestPolicy can be built without contextual certificates.
    AddCertificate(object.Get(), CAcertificate("registrar").Get());
    AutoPKCS7SignerInfo signer(Crypto().PKCS7_SIGNER_INFO_new());
    EXPECT_EQ(
        Crypto().PKCS7_SIGNER_INFO_set(signer.Get(), owner.Get(), key.Get(), Crypto().EVP_sha256()),
        1);
    // Signed attributes must be in place before PKCS7_dataFinal, which signs over them. With such
    // attributes the signature covers them, and the content enters through its digest, which the
    // library adds as one more attribute.
    EXPECT_EQ(Crypto().PKCS7_add_signed_attribute(signer.Get(), contentTypeNID, objectType,
                                                  Crypto().OBJ_nid2obj(pkcs7DataNID)),
              1);
    if (!link.empty()) {
        // The attribute takes over the value, so it is not freed here. Its bytes go in as given,
        // which lets a test sign a link that does not parse.
        ASN1_OCTET_STRING* value = Crypto().ASN1_OCTET_STRING_new();
        Crypto().ASN1_OCTET_STRING_set(value, reinterpret_cast<const unsigned char*>(link.data()),
                                       static_cast<int>(link.size()));
        EXPECT_EQ(Crypto().PKCS7_add_signed_attribute(signer.Get(), MultipleSignaturesNID(),
                                                      octetStringType, value),
                  1);
    }
    AddSigner(object.Get(), std::move(signer));
    std::string passedThrough;
    StringReceiver sink(passedThrough);
    // The chain digests what is written to its front and passes it on to the sink. All content
    // must go through before PKCS7_dataFinal, which takes the finished digest from the chain.
    AutoBIODeque chain = PKCS7DataInit(object.Get(), sink);
    chain.Front() << ConstData(signedContent.data(), signedContent.size());
    EXPECT_EQ(Crypto().PKCS7_dataFinal(object.Get(), chain.Front()), 1);
    return object;
}

// The content digested with SHA-1 and SHA-256.
struct Hashes {
    HashSet set;
    // One pass over the content feeds both digests. SHA-512 is left out, and the test of a digest
    // that the hashes were not made with depends on that.
    explicit Hashes(const std::string& content = signedContent) {
        StartReceiveAndEnd(set(HashAlgorithmSet(nidSHA1, nidSHA256)),
                           ConstData(content.data(), content.size()));
    }
};

// Thrown by TestPolicy to refuse a signer. Its text comes back in brackets in the decision, so a
// test can tell which refusal was kept.
class SignerRefused : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Trusts the test root; refuses the signers whose serial numbers it is given, each with a text
// naming the serial.
class TestPolicy : public PKCS7SignaturePolicy {
public:
    // A signer has to reach this root, with its issuer taken from the signature or from the set's
    // contextual certificates.
    TestPolicy() { AddTrustedCertificate(CAcertificate("root").Get()); }
    // Empty by default; CheckAuthorization then refuses nobody and leaves the judgement to the
    // chain and revocation checks.
    std::set<long> refused;

protected:
    // Returning lets the signer pass and throwing refuses it.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override {
        const long serial =
            Crypto().ASN1_INTEGER_get(Crypto().X509_get_serialNumber(parameter.certificate));
        if (refused.count(serial))
            throw SignerRefused("signer " + std::to_string(serial) + " refused");
    }
};

// A policy that is not a PKCS7SignaturePolicy, for showing that a verified signer stays
// unauthorised under it.
class NoPKCS7Policy : public SignatureAcceptancePolicy {};

// Turns the outcome into text to compare. NoVerifiedSignature is caught here too, being a kind of
// NoAuthorizedSignature. Asking changes the set, because a recorded failure leaves with the
// exception, so a second call can answer differently.
std::string Decision(PKCS7SignatureSet& set) {
    try {
        set.ThrowAuthorizationError();
        return "accepted";
    } catch (const NoAuthorizedSignature& failure) {
        return failure.what();
    }
}

// Element 0 of a chain is the signer's own certificate. The chain must not be empty, since
// X509StackAt gives null then. The owner's serial is 4242 and the test owner's 4243.
long LeafSerial(stack_st_X509* chain) {
    return Crypto().ASN1_INTEGER_get(Crypto().X509_get_serialNumber(X509StackAt(chain, 0)));
}

class SignatureSetsTest : public testing::Test {
protected:
    // The revocation store is shared by the whole process. A list revoking serial 4242 left by one
    // test would make the owner fail in the next.
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    // AllowOnlySHA256 changes settings that are process-wide as well; without this reset a later
    // test would find its other digests refused. The error queue is emptied so that entries from
    // failed verifications do not carry over.
    void TearDown() override {
        X509RevocationStore::The().Clear();
        HashAlgorithms defaults;
        AllowableHashAlgorithms::PushDefaultAllowed(defaults);
        AllowableHashAlgorithms::The().SetAlgorithms(defaults, defaults);
        Crypto().ERR_clear_error();
    }

    // Only SHA-256 is an allowed signature digest.
    static void AllowOnlySHA256() {
        HashAlgorithms only;
        only.push_back(EncodingCast<UStringRef<UTF8>>("sha256"));
        AllowableHashAlgorithms::The().SetAlgorithms(only, only);
    }

    // The order is fixed: VerifySigners finds the signers whose signatures match the hashes, and
    // AuthorizeSigners judges those against the policy. The decision is not asked for here, so a
    // test can look at the counts before Decision uses up the recorded failure.
    void Run(SignatureSet& set, const std::string& content = signedContent) {
        Hashes hashes(content);
        set.VerifySigners(hashes.set);
        set.AuthorizeSigners(policy);
    }

    TestPolicy policy;
};

} // namespace

TEST_F(SignatureSetsTest, NoSignatureGivesNoVerifiedSignature) {
    SignatureSet set;
    Run(set);
    EXPECT_EQ(set.VerifiedSignerCount(), 0u);
    EXPECT_EQ(Decision(set), "NoVerifiedSignature");
    EXPECT_THROW(set.ThrowAuthorizationError(), NoVerifiedSignature);
}

// A null object, an enveloped one and a signature that holds its content are each dropped without
// an exception or a recorded reason, so the decision is the one for an empty set.
TEST_F(SignatureSetsTest, OnlyDetachedSignedDataIsTaken) {
    SignatureSet set;
    set.Add(AutoPKCS7());
    AutoPKCS7 enveloped = CreatePKCS7();
    SetType(enveloped.Get(), pkcs7EnvelopedNID);
    set.Add(std::move(enveloped));
    set.Add(Object(Signature("owner", "sha256", signedContent, "registrar", false)));
    Run(set);
    EXPECT_EQ(Decision(set), "NoVerifiedSignature");
}

TEST_F(SignatureSetsTest, AnAuthorisedSignerIsAcceptedWithItsChain) {
    SignatureSet set;
    set.Add(Object(Signature("owner")));
    Run(set);
    EXPECT_EQ(Decision(set), "accepted");
    ASSERT_EQ(set.AuthorizedSignerCount(), 1u);
    // The three are the owner, the registrar carried by the signature and the trusted root.
    EXPECT_EQ(X509StackCount(set.AuthorizedSigner(0)), 3);
    EXPECT_EQ(LeafSerial(set.AuthorizedSigner(0)), 4242);
    EXPECT_THROW(set.AuthorizedSigner(1), BadSignerIndex);
    EXPECT_THROW(set.VerifiedSigner(1), BadSignerIndex);
}

// The SHA-1 signature goes in first, so its refusal is on record before the good one is reached.
// One authorised signer is enough for acceptance, and the failure stays unreported.
TEST_F(SignatureSetsTest, AnAuthorisedSignatureBesideADisallowedOneIsAccepted) {
    AllowOnlySHA256();
    SignatureSet set;
    set.Add(Object(Signature("test-owner", "sha1", signedContent, "test-registrar")));
    set.Add(Object(Signature("owner", "sha256")));
    Run(set);
    EXPECT_EQ(set.VerifiedSignerCount(), 1u);
    EXPECT_EQ(Decision(set), "accepted");
    EXPECT_EQ(LeafSerial(set.AuthorizedSigner(0)), 4242);
}

// No signer is verified, yet the answer is not the plain NoVerifiedSignature: a recorded failure
// takes precedence and is named.
TEST_F(SignatureSetsTest, ALoneDisallowedDigestIsNamedInTheRefusal) {
    AllowOnlySHA256();
    SignatureSet set;
    set.Add(Object(Signature("owner", "sha1")));
    Run(set);
    EXPECT_EQ(set.VerifiedSignerCount(), 0u);
    EXPECT_EQ(Decision(set),
              "NoAuthorizedSignature (Digest Algorithm \"sha1\" not allowed or invalid)");
    // The recorded failure went with the exception.
    EXPECT_EQ(Decision(set), "NoVerifiedSignature");
}

// The hashes hold SHA-1 and SHA-256, so a SHA-512 signature has nothing to be compared with.
// Unlike a disallowed digest, this records no failure.
TEST_F(SignatureSetsTest, ADigestTheHashesWereNotMadeWithIsPassedOverSilently) {
    SignatureSet set;
    set.Add(Object(Signature("owner", "sha512")));
    Run(set);
    EXPECT_EQ(Decision(set), "NoVerifiedSignature");
}

// A mismatch with a digest that the hashes do hold throws out of VerifySigners instead of being
// recorded. Signatures are taken in the order added, which is why the count differs between the
// two passes.
TEST_F(SignatureSetsTest, OneSignatureOverOtherContentFailsTheVerificationThoughAnotherIsGood) {
    for (bool badFirst : {false, true}) {
        SignatureSet set;
        if (badFirst) set.Add(Object(Signature("owner", "sha256", "other content")));
        set.Add(Object(Signature("owner")));
        if (!badFirst) set.Add(Object(Signature("owner", "sha256", "other content")));
        Hashes hashes;
        EXPECT_THROW(set.VerifySigners(hashes.set), PKCS7SignatureVerifyFailed) << badFirst;
        // The signers verified before the failure stay.
        EXPECT_EQ(set.VerifiedSignerCount(), badFirst ? 0u : 1u);
        Crypto().ERR_clear_error();
    }
}

// A later refusal replaces the one recorded before it, so the message names 4243 and not 4242.
// Both signers still count as verified, because the policy comes in at authorisation.
TEST_F(SignatureSetsTest, TwoRefusedSignersReportTheSecondOnesFailure) {
    policy.refused = {4242, 4243};
    SignatureSet set;
    set.Add(Object(Signature("owner")));
    set.Add(Object(Signature("test-owner", "sha256", signedContent, "test-registrar")));
    Run(set);
    EXPECT_EQ(set.VerifiedSignerCount(), 2u);
    EXPECT_EQ(set.AuthorizedSignerCount(), 0u);
    EXPECT_EQ(Decision(set), "NoAuthorizedSignature (signer 4243 refused)");
}

// The signer verifies and no failure is recorded, so the refusal has no reason in brackets. Run is
// not used, as it would pass the fixture's own policy.
TEST_F(SignatureSetsTest, AnotherKindOfPolicyAuthorisesNothing) {
    SignatureSet set;
    set.Add(Object(Signature("owner")));
    Hashes hashes;
    set.VerifySigners(hashes.set);
    set.AuthorizeSigners(static_cast<const SignatureAcceptancePolicy&>(NoPKCS7Policy()));
    EXPECT_EQ(Decision(set), "NoAuthorizedSignature");
}

// The signatures carry no further certificates, so the chain needs the registrar from the
// contextual ones. The second round passes because Clear leaves that certificate in place; the
// third fails once it is removed as well.
TEST_F(SignatureSetsTest, ClearKeepsTheContextualCertificates) {
    SignatureSet set;
    AutoX509Stack registrar = CreateX509Stack();
    PushX509(registrar, CAcertificate("registrar").Get());
    set.AddContextualCertificates(registrar.Get());
    set.Add(Object(Signature("owner", "sha256", signedContent, "")));
    Run(set);
    EXPECT_EQ(Decision(set), "accepted");
    set.Clear();
    EXPECT_EQ(set.VerifiedSignerCount(), 0u);
    set.Add(Object(Signature("owner", "sha256", signedContent, "")));
    Run(set);
    EXPECT_EQ(Decision(set), "accepted");
    set.ClearContextualCertificates();
    set.Clear();
    set.Add(Object(Signature("owner", "sha256", signedContent, "")));
    Run(set);
    // Searching backwards from position 0 tests for a prefix: the refusal must come from chain
    // verification, while the error code is left open.
    EXPECT_EQ(Decision(set).rfind("NoAuthorizedSignature (X509VerifyError<", 0), 0u);
}

// The foreign owner's signature matches the content and is verified, but verification alone does
// not let its list into the store; authorisation does.
TEST_F(SignatureSetsTest, AnUnauthorisedSignatureStoresNothing) {
    AutoX509_CRL foreign = CRLTesting::CRLBuilder("foreign-registrar").Revoke(99).Build();
    SignatureSet set;
    set.Add(
        WithCRLs(Object(Signature("foreign-owner", "sha256", signedContent, "foreign-registrar")),
                 {foreign.Get()}));
    Run(set);
    EXPECT_EQ(set.VerifiedSignerCount(), 1u);
    EXPECT_EQ(set.AuthorizedSignerCount(), 0u);
    EXPECT_TRUE(X509RevocationStore::The().IsEmpty());

    // The same list carried by an authorised signature is stored.
    AutoX509_CRL own = CRLTesting::CRLBuilder("registrar").Revoke(99).Build();
    // The registrar's list revokes serial 99 and not the owner's 4242, so the owner stays
    // authorised.
    SignatureSet authorised;
    authorised.Add(WithCRLs(Object(Signature("owner")), {own.Get()}));
    Run(authorised);
    EXPECT_EQ(Decision(authorised), "accepted");
    EXPECT_FALSE(X509RevocationStore::The().IsEmpty());
}

// Offered before any signer is judged, the lists of every signature reach the store, each under
// the key that signed it.
TEST_F(SignatureSetsTest, CarriedRevocationsCanBeStoredBeforeJudging) {
    AutoX509_CRL foreign = CRLTesting::CRLBuilder("foreign-registrar").Revoke(99).Build();
    SignatureSet set;
    set.Add(
        WithCRLs(Object(Signature("foreign-owner", "sha256", signedContent, "foreign-registrar")),
                 {foreign.Get()}));
    set.StoreCarriedRevocations();
    EXPECT_FALSE(
        X509RevocationStore::The().GetBestCRL(CAcertificate("foreign-registrar").Get()).Get() ==
        nullptr);
    EXPECT_TRUE(X509RevocationStore::The().GetBestCRL(CAcertificate("registrar").Get()).Get() ==
                nullptr);
    // A stored list gives its signer no standing: the foreign owner is still refused.
    Run(set);
    EXPECT_EQ(set.AuthorizedSignerCount(), 0u);
}

// The owner's signature is added before the one that carries the list and is rejected all the
// same, so the outcome does not hang on the list coming first.
TEST_F(SignatureSetsTest, ASiblingsCRLStillRejectsTheSignerItRevokes) {
    // The registrar revokes the owner (serial 4242); the list travels with the test owner's
    // signature, which is authorised.
    AutoX509_CRL revokesOwner = CRLTesting::CRLBuilder("registrar").Revoke(4242).Build();
    SignatureSet set;
    set.Add(Object(Signature("owner")));
    set.Add(WithCRLs(
        Object(Signature("test-owner", "sha256", signedContent, "test-registrar,registrar")),
        {revokesOwner.Get()}));
    Run(set);
    EXPECT_EQ(set.VerifiedSignerCount(), 2u);
    ASSERT_EQ(set.AuthorizedSignerCount(), 1u);
    EXPECT_EQ(LeafSerial(set.AuthorizedSigner(0)), 4243);
    EXPECT_EQ(Decision(set), "accepted");
}

// The list takes effect on the very signature that carries it: its signer is verified against the
// content but refused as revoked.
TEST_F(SignatureSetsTest, ASignatureWhoseOwnCRLRevokesItsSignerIsRefused) {
    AutoX509_CRL revokesOwner = CRLTesting::CRLBuilder("registrar").Revoke(4242).Build();
    SignatureSet set;
    set.Add(WithCRLs(Object(Signature("owner")), {revokesOwner.Get()}));
    Run(set);
    EXPECT_EQ(set.AuthorizedSignerCount(), 0u);
    EXPECT_EQ(Decision(set), "NoAuthorizedSignature (CertificateRevoked)");
}

TEST_F(SignatureSetsTest, ACopyCarriesTheSignersOfTheMergedListsAndNoFailure) {
    auto copied = std::make_unique<SignatureSet>();
    AutoX509Stack registrar = CreateX509Stack();
    PushX509(registrar, CAcertificate("registrar").Get());
    copied->AddContextualCertificates(registrar.Get());
    // Merged with the contextual certificates: its signer follows into the copy.
    copied->Add(Object(Signature("owner")));
    Run(*copied);
    const SignatureSet copy(*copied);
    ASSERT_EQ(copy.VerifiedSignerCount(), 1u);
    // Different addresses show that the copy has its own objects. Shared ones would dangle after
    // the reset below.
    EXPECT_NE(copy.VerifiedSigner(0).signerInfo, copied->VerifiedSigner(0).signerInfo);
    EXPECT_NE(copy.VerifiedSigner(0).certificates, copied->VerifiedSigner(0).certificates);
    ASSERT_EQ(copy.AuthorizedSignerCount(), 1u);
    EXPECT_NE(copy.AuthorizedSigner(0), copied->AuthorizedSigner(0));
    copied.reset();
    // Everything the copy points at is its own.
    EXPECT_TRUE(Matches(copy.VerifiedSigner(0).signerInfo, copy.VerifiedSigner(0).certificate));
    EXPECT_EQ(LeafSerial(copy.AuthorizedSigner(0)), 4242);
    // Assigning a set to itself must not release what it copies from; the decision afterwards
    // still needs the authorised chain.
    SignatureSet again = copy;
    Testing::AssignToItself(again);
    EXPECT_EQ(Decision(again), "accepted");

    // Its own certificates only: the signer stays behind, the chain comes along.
    SignatureSet own;
    own.Add(Object(Signature("owner")));
    Run(own);
    SignatureSet ownCopy;
    ownCopy = own;
    EXPECT_EQ(ownCopy.VerifiedSignerCount(), 0u);
    EXPECT_EQ(ownCopy.AuthorizedSignerCount(), 1u);
}

TEST_F(SignatureSetsTest, TheLastFailureStaysWithItsSet) {
    policy.refused = {4242};
    SignatureSet refused;
    AutoX509Stack registrar = CreateX509Stack();
    PushX509(registrar, CAcertificate("registrar").Get());
    refused.AddContextualCertificates(registrar.Get());
    refused.Add(Object(Signature("owner")));
    Run(refused);
    // The copy is taken while the original still has its failure. After Decision(refused) none
    // would be left, and the test could not show that copying leaves it behind.
    SignatureSet copy(refused);
    EXPECT_EQ(Decision(copy), "NoAuthorizedSignature");
    EXPECT_EQ(Decision(refused), "NoAuthorizedSignature (signer 4242 refused)");

    AllowOnlySHA256();
    SignatureSet assigned;
    assigned.Add(Object(Signature("owner", "sha1")));
    Run(assigned);
    // Assignment brings in the copy's signers but leaves the target's own failure, so the decision
    // names the SHA-1 digest although the verified signer came from the other set.
    assigned = copy;
    EXPECT_EQ(assigned.VerifiedSignerCount(), 1u);
    EXPECT_EQ(Decision(assigned),
              "NoAuthorizedSignature (Digest Algorithm \"sha1\" not allowed or invalid)");
}

// The plain signature is the control: it differs from the later ones in the link alone. A bad link
// throws out of VerifySigners instead of being recorded, and its signer is not counted.
TEST_F(SignatureSetsTest, ASignerWhoseMultipleSignaturesLinkFailsIsRefused) {
    SignatureSet plain;
    plain.Add(SignedHere());
    Run(plain);
    EXPECT_EQ(Decision(plain), "accepted");

    SignatureSet malformed;
    // The length is given because the second byte is zero, where a string built from the literal
    // alone would end.
    malformed.Add(SignedHere(std::string("\x30\x00", 2)));
    Hashes hashes;
    EXPECT_THROW(malformed.VerifySigners(hashes.set),
                 DeserializePKCS7MultipleSignaturesAttributeFailed);
    EXPECT_EQ(malformed.VerifiedSignerCount(), 0u);

    // A well-formed link to a SHA-1 companion that the signature does not hold.
    constexpr int rsaEncryptionNID = 6;
    const OpenSSLHashValue hash(ConstData(std::string(32, '\x11')), nidSHA256);
    const AutoPKCS7MultipleSignaturesAttribute value =
        NewPKCS7MultipleSignaturesAttribute(hash, nidSHA1, rsaEncryptionNID);
    const AutoASN1OctetString octets = SerializePKCS7MultipleSignaturesAttribute(value.Get());
    const ConstData bytes = AsConstData(octets.Get());
    SignatureSet orphaned;
    orphaned.Add(
        SignedHere(std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size())));
    EXPECT_THROW(orphaned.VerifySigners(hashes.set), VerifyMultiSignaturesFailed);
    EXPECT_EQ(orphaned.VerifiedSignerCount(), 0u);
}
