// How much of the agent's fixed cipher lists its contexts can negotiate under a machine's TLS
// policy, for both kinds: the outgoing connections' context and the peer server's. Each policy
// runs in a child of this program, since the TLS library reads its configuration once. The
// expectations are drawn from the suites the context lists, so they hold for whichever suites the
// library has.
#include "agent/net/http/tls/TlsCipherCoverage.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/webserver/net/AutoSSL_CTX.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "testing/TlsPolicyRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

std::string Joined(const Names& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ":") + name;
    return text;
}

Names Split(const std::string& text) {
    Names names;
    std::istringstream in(text);
    for (std::string name; std::getline(in, name, ':');)
        names.push_back(name);
    return names;
}

// The child's answer: the listed suites on one line, those left out on the next.
void Answer(const TlsCipherCoverage& coverage) {
    Testing::AnswerTlsPolicyRun(Joined(coverage.listed) + "\n" + Joined(coverage.leftOut) + "\n");
}

TlsCipherCoverage Read(const std::string& answer) {
    std::istringstream in(answer);
    std::string listed, leftOut;
    std::getline(in, listed);
    std::getline(in, leftOut);
    return {Split(listed), Split(leftOut)};
}

// The listed suites that `pick` selects: what a policy should leave out.
Names Those(const Names& listed, const std::function<bool(const std::string&)>& pick) {
    Names picked;
    for (const std::string& name : listed)
        if (pick(name)) picked.push_back(name);
    return picked;
}

bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

const char* const cNoPolicy = "";
// The agent's lists replace the policy's cipher string: no DHE and one ECDHE suite less change
// nothing.
const char* const cCipherString = "CipherString = DEFAULT:!kDHE:!ECDHE-RSA-AES256-GCM-SHA384";
// Level 3 allows forward-secret suites only.
const char* const cLevel3 = "CipherString = DEFAULT@SECLEVEL=3";
const char* const cECDSAOnly = "SignatureAlgorithms = ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512";
const char* const cTls13Only = "MinProtocol = TLSv1.3";

struct Case {
    const char* policy;
    // What the policy leaves out of the listed suites.
    std::function<bool(const std::string&)> leftOut;
};

bool None(const std::string&) {
    return false;
}
bool Every(const std::string&) {
    return true;
}
bool WithoutForwardSecrecy(const std::string& name) {
    return name.rfind("ECDHE-", 0) != 0 && name.rfind("DHE-", 0) != 0;
}
bool NotSignedWithECDSA(const std::string& name) {
    return !Has(name, "ECDSA");
}

// Runs the child test under each case's policy and compares what it found.
void ExpectCoverage(const char* child, const std::vector<Case>& cases) {
    const TlsCipherCoverage plain = Read(Testing::RunUnderTlsPolicy(cNoPolicy, child));
    ASSERT_FALSE(plain.listed.empty());
    EXPECT_TRUE(plain.leftOut.empty()) << Joined(plain.leftOut);
    for (const Case& c : cases) {
        const TlsCipherCoverage coverage = Read(Testing::RunUnderTlsPolicy(c.policy, child));
        EXPECT_EQ(Joined(coverage.listed), Joined(plain.listed)) << c.policy;
        EXPECT_EQ(Joined(coverage.leftOut), Joined(Those(plain.listed, c.leftOut))) << c.policy;
    }
}

TEST(CipherCoverageTest, OutgoingConnectionsUnderPolicies) {
    ExpectCoverage("CipherCoverageTest.OutgoingChild", {{cCipherString, None},
                                                        {cLevel3, WithoutForwardSecrecy},
                                                        {cECDSAOnly, NotSignedWithECDSA},
                                                        {cTls13Only, Every}});
}

// The peer server sets its own protocol versions (TLS 1.2 alone, as the agent runs it) and lists
// forward-secret suites only.
TEST(CipherCoverageTest, ThePeerServerUnderPolicies) {
    ExpectCoverage("CipherCoverageTest.PeerServerChild", {{cCipherString, None},
                                                          {cLevel3, None},
                                                          {cECDSAOnly, NotSignedWithECDSA},
                                                          {cTls13Only, None}});
}

TEST(CipherCoverageTest, OutgoingChild) {
    if (!Testing::InTlsPolicyRun()) GTEST_SKIP() << Testing::cTlsPolicyChildOnly;
    MarkCryptoInitialised();
    const AutoSSL_CTX context(NewOutgoingContext(false, false));
    ASSERT_TRUE(context);
    Answer(CipherCoverageOf(context.Get()));
}

TEST(CipherCoverageTest, PeerServerChild) {
    if (!Testing::InTlsPolicyRun()) GTEST_SKIP() << Testing::cTlsPolicyChildOnly;
    MarkCryptoInitialised();
    const AutoSSL_CTX context = CreateSSLContext(true);
    Answer(CipherCoverageOf(context.Get()));
}

} // namespace
