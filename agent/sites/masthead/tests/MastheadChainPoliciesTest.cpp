// The masthead chain policies on chains made in memory: chain lengths, registrar names and the
// owner rules of each kind of masthead.
#include "agent/sites/masthead/MastheadChainPolicies.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// OpenSSL's numbers for the subject attributes and the string type used to build the test names.
constexpr int nidCommonName = 13;
constexpr int nidOrganization = 17;
constexpr int nidNameAttribute = 173;
constexpr int utf8String = 12;

// What a test certificate says about itself. An empty common name or organisation is left out of
// the subject altogether, and the serial number defaults to 1 because 0 is a case of its own in
// the owner rules.
struct Subject {
    std::string commonName;
    std::string organization;
    std::vector<std::string> nameEntries; // "Server:host", "GatherURL:..."
    long serial = 1;
};

// Sets just the subject and the serial number. The certificate gets no key and no signature here,
// so these tests reach the policies' rules on names, serial numbers and chain lengths, not the
// cryptographic verification of a chain.
AutoX509 Certificate(const Subject& subject) {
    AutoX509 certificate = CreateX509();
    AutoX509_NAME name = CreateX509_NAME();
    const auto add = [&](int nid, const std::string& value) {
        // The arguments -1 and 0 append the entry at the end as a separate name component. The
        // entries thus keep the order of `nameEntries`, on which the case with two "Server:"
        // entries depends.
        Crypto().X509_NAME_add_entry_by_NID(name.Get(), nid, utf8String,
                                            reinterpret_cast<const unsigned char*>(value.data()),
                                            static_cast<int>(value.size()), -1, 0);
    };
    if (!subject.commonName.empty()) add(nidCommonName, subject.commonName);
    if (!subject.organization.empty()) add(nidOrganization, subject.organization);
    for (const std::string& entry : subject.nameEntries)
        add(nidNameAttribute, entry);
    SetSubjectName(certificate.Get(), name.Get());
    AutoASN1Integer serial = NewASN1Integer(subject.serial);
    SetSerialNumber(certificate.Get(), serial.Get());
    return certificate;
}

// The host is written in mixed case on purpose: the owner's "Server:" entry spells it differently,
// while its "GatherURL:" entry repeats this text exactly.
const char cGatherURL[] =
    "http://Relay.Example.com:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";

// These values agree with Owner(), so a test changes one side to see a rule refuse.
MastheadHeaderSet Headers() {
    MastheadHeaderSet headers;
    headers.gatherURL = cGatherURL;
    headers.siteName = "actionsite";
    headers.organization = "Dravin Test";
    return headers;
}

// An owner that satisfies all three policies when used with Headers(). Its serial number is 42,
// and its host matches the header's host apart from letter case.
Subject Owner() {
    return {
        "Site Owner",
        "Dravin Test",
        {"Server:relay.example.COM", std::string("GatherURL:") + cGatherURL, "Sitename:actionsite"},
        42};
}

// A chain, leaf first: the given certificates below the registrar and the root.
class PolicyChain {
public:
    // `below` is taken by value because the registrar and the root are appended to it. That puts
    // the registrar second to last, where RegistrarCertificate looks, and the last subject given
    // by the caller third to last, as the owner.
    PolicyChain(std::vector<Subject> below, const std::string& registrarName) {
        below.push_back({registrarName, "Registrar Org", {}, 2});
        below.push_back({"Root", "Root Org", {}, 1});
        for (const Subject& s : below)
            certificates_.push_back(Certificate(s));
        for (AutoX509& c : certificates_)
            PushX509(stack_, c.Get());
    }
    stack_st_X509* Get() const { return stack_.Get(); }

private:
    std::vector<AutoX509> certificates_;
    // Declared after `certificates_` and so destroyed before it, while the certificates still
    // exist.
    AutoX509Stack stack_ = CreateX509Stack();
};

struct Verdicts {
    bool action;
    bool enterprise;
    bool consumer;
};

// Each policy is a fresh object bound to the headers by its call operator, so no state passes from
// one question to the next. The results stand in the order of the fields of Verdicts.
Verdicts Ask(const PolicyChain& chain, const MastheadHeaderSet& headers) {
    return {ActionMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(chain.Get()),
            EnterpriseMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(chain.Get()),
            ConsumerMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(chain.Get())};
}

TEST(MastheadChainPoliciesTest, ChainLengths) {
    const MastheadHeaderSet headers = Headers();
    const Subject signer{"Operator", "Dravin Test", {}, 7};
    // The same owner under registrars of each kind; only the length changes the verdicts.
    struct Case {
        const char* registrar;
        Verdicts three;
        Verdicts four;
    };
    // With an operator below the owner the chain has 4 certificates, and of the three kinds just
    // the consumer policy still accepts it.
    const Case cases[] = {
        {"ActionSite Registrar: Test", {true, false, false}, {false, false, false}},
        {"EnterpriseSite Registrar: Test", {false, true, false}, {false, false, false}},
        {"Site Registration", {false, false, true}, {false, false, true}},
    };
    for (const Case& c : cases) {
        // The registrar and the root alone make a chain of 2, which has no owner.
        const Verdicts two = Ask(PolicyChain({}, c.registrar), headers);
        EXPECT_FALSE(two.action || two.enterprise || two.consumer) << c.registrar;
        const Verdicts three = Ask(PolicyChain({Owner()}, c.registrar), headers);
        EXPECT_EQ(three.action, c.three.action) << c.registrar;
        EXPECT_EQ(three.enterprise, c.three.enterprise) << c.registrar;
        EXPECT_EQ(three.consumer, c.three.consumer) << c.registrar;
        // The signer comes first and the owner second, which keeps the owner third from the end.
        const Verdicts four = Ask(PolicyChain({signer, Owner()}, c.registrar), headers);
        EXPECT_EQ(four.action, c.four.action) << c.registrar;
        EXPECT_EQ(four.enterprise, c.four.enterprise) << c.registrar;
        EXPECT_EQ(four.consumer, c.four.consumer) << c.registrar;
        // Five certificates are too many for every policy, although the owner and the registrar
        // are in their usual positions.
        const Verdicts five = Ask(PolicyChain({signer, signer, Owner()}, c.registrar), headers);
        EXPECT_FALSE(five.action || five.enterprise || five.consumer) << c.registrar;
    }
    EXPECT_FALSE(ActionMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(nullptr));
}

TEST(MastheadChainPoliciesTest, RegistrarNames) {
    struct Case {
        const char* name;
        Verdicts expected;
    };
    // The action and enterprise names are prefixes, so text after the colon is free, but case and
    // the colon count: "ActionSite Registrar" is one byte short of the 21 needed. The consumer
    // name has to match as a whole, so a trailing space is enough to refuse it.
    const Case cases[] = {
        {"ActionSite Registrar:", {true, false, false}},
        {"ActionSite Registrar: anything", {true, false, false}},
        {"actionsite registrar: Test", {false, false, false}},
        {"ActionSite Registrar", {false, false, false}},
        {"EnterpriseSite Registrar: x", {false, true, false}},
        {"Site Registration", {false, false, true}},
        {"Site Registration ", {false, false, false}},
        {"site registration", {false, false, false}},
        {"Test ActionSite Registrar: x", {false, false, false}},
    };
    const MastheadHeaderSet headers = Headers();
    for (const Case& c : cases) {
        const PolicyChain chain({Owner()}, c.name);
        // The policies are not bound to headers here, because the registrar's name is judged
        // without them.
        EXPECT_EQ(ActionMastheadSignaturePolicy().SiteRegistrarIsAuthorized(
                      RegistrarCertificate(chain.Get())),
                  c.expected.action)
            << c.name;
        EXPECT_EQ(EnterpriseMastheadSignaturePolicy().SiteRegistrarIsAuthorized(
                      RegistrarCertificate(chain.Get())),
                  c.expected.enterprise)
            << c.name;
        EXPECT_EQ(ConsumerMastheadSignaturePolicy().SiteRegistrarIsAuthorized(
                      RegistrarCertificate(chain.Get())),
                  c.expected.consumer)
            << c.name;
    }
    // The length of "Site Registration" without a terminating zero, which would otherwise spoil
    // the exact comparison.
    EXPECT_EQ(ConsumerSiteRegistrarName().Size(), 17u);
}

TEST(MastheadChainPoliciesTest, ActionOwnerRules) {
    struct Case {
        const char* what;
        std::string gatherURL;
        Subject owner;
        bool accepted;
    };
    Subject noServer = Owner();
    // The "GatherURL:" entry stays, which shows that it does not stand in for the missing
    // "Server:" entry.
    noServer.nameEntries = {std::string("GatherURL:") + cGatherURL};
    Subject emptyServer = Owner();
    emptyServer.nameEntries = {"Server:"};
    Subject noOrganization = Owner();
    noOrganization.organization.clear();
    Subject serialZero = Owner();
    serialZero.serial = 0;
    Subject otherHost = Owner();
    otherHost.nameEntries = {"Server:relay2.example.com"};
    Subject serverFirstCounts = Owner();
    // The second entry would match the header's host. The refusal shows that the search stops at
    // the first "Server:" entry and does not try the rest.
    serverFirstCounts.nameEntries = {"Server:other.example.com", "Server:relay.example.com"};
    const Case cases[] = {
        {"host differs only in case", cGatherURL, Owner(), true},
        {"host without port or path", "https://RELAY.example.com", Owner(), true},
        {"no server entry", cGatherURL, noServer, false},
        {"empty server entry", cGatherURL, emptyServer, false},
        {"other host", cGatherURL, otherHost, false},
        {"the first server entry counts", cGatherURL, serverFirstCounts, false},
        {"gather URL without a host", "/cgi-bin/vavoravozovu/ZELGatherMirror.exe", Owner(), false},
        {"empty gather URL", "", Owner(), false},
        {"no organisation", cGatherURL, noOrganization, false},
        {"serial number 0", cGatherURL, serialZero, false},
    };
    for (const Case& c : cases) {
        MastheadHeaderSet headers = Headers();
        headers.gatherURL = c.gatherURL;
        const AutoX509 owner = Certificate(c.owner);
        ActionMastheadSignaturePolicy policy;
        // Binds the policy to this case's headers; the owner check below reads them.
        policy(headers);
        EXPECT_EQ(policy.SiteOwnerIsAuthorized(owner.Get()), c.accepted) << c.what;
    }
    // Unbound, nothing is accepted.
    const AutoX509 owner = Certificate(Owner());
    EXPECT_FALSE(ActionMastheadSignaturePolicy().SiteOwnerIsAuthorized(owner.Get()));
}

TEST(MastheadChainPoliciesTest, EnterpriseAndConsumerOwnerRules) {
    struct Case {
        const char* what;
        MastheadHeaderSet headers;
        Subject owner;
        bool enterprise;
        bool consumer;
    };
    MastheadHeaderSet otherName = Headers();
    otherName.siteName = "other";
    MastheadHeaderSet otherOrganization = Headers();
    // Differs from the owner's organisation in the case of one letter, enough to refuse because
    // the comparison is exact.
    otherOrganization.organization = "Dravin test";
    MastheadHeaderSet otherURL = Headers();
    // The same URL with the host in lower case. The action policy would accept this host, but here
    // the whole URL is compared byte for byte.
    otherURL.gatherURL =
        "http://relay.example.com:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";
    MastheadHeaderSet empty;
    // The serial number is 5, so the enterprise policy's refusal in this case comes from the empty
    // values and not from a serial number of 0.
    const Subject emptyOwner{"Site Owner", "", {}, 5};
    Subject serialZero = Owner();
    serialZero.serial = 0;
    // The two policies part in the last two cases. The consumer policy lets a missing entry equal
    // an empty header and accepts serial number 0, while the enterprise policy refuses both.
    const Case cases[] = {
        {"all equal", Headers(), Owner(), true, true},
        {"other site name", otherName, Owner(), false, false},
        {"organisation differs in case", otherOrganization, Owner(), false, false},
        {"gather URL differs in case", otherURL, Owner(), false, false},
        {"all empty on both sides", empty, emptyOwner, false, true},
        {"serial number 0", Headers(), serialZero, false, true},
    };
    for (const Case& c : cases) {
        const AutoX509 owner = Certificate(c.owner);
        EnterpriseMastheadSignaturePolicy enterprise;
        enterprise(c.headers);
        ConsumerMastheadSignaturePolicy consumer;
        consumer(c.headers);
        EXPECT_EQ(enterprise.SiteOwnerIsAuthorized(owner.Get()), c.enterprise) << c.what;
        EXPECT_EQ(consumer.SiteOwnerIsAuthorized(owner.Get()), c.consumer) << c.what;
    }
}

} // namespace
