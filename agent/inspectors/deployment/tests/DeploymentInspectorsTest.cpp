// The deployment inspectors over a deployment context of the test's own: the computer id with
// the "ComputerID" dependency that results using it keep, and the contexts without the interface.
#include "relevance/engine/contexts/InspectorDeploymentContext.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace corevocabulary;

class DeploymentContext : public InspectorContext, public InspectorDeploymentContext {
public:
    void GetDeploymentData(InspectorDeploymentData* out) const override {
        ++calls;
        *out = data;
    }
    InspectorDeploymentData data;
    mutable int calls = 0;
};

// The state of the named global dependency as the engine reads it when it checks a fingerprint.
std::uint32_t DependencyState(const std::string& name, const InspectorContext* context) {
    const InspectorContextMaintainer maintainer(context);
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        if (std::string(reinterpret_cast<const char*>(entry.name.begin()), entry.name.Size()) !=
            name)
            continue;
        Fingerprinter fingerprinter;
        entry.fingerprint(fingerprinter);
        return fingerprinter.Sum();
    }
    ADD_FAILURE() << "no " << name << " dependency";
    return 0;
}

class DeploymentAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    DeploymentContext context;
};

TEST_P(DeploymentAnswers, TheComputerIdIsZeroBeforeRegistrationAndKeepsAll64Bits) {
    EXPECT_EQ(Answer("computer id"), "0");
    context.data.computerId = 12345;
    EXPECT_EQ(Answer("computer id"), "12345");
    context.data.computerId = 1ull << 63;
    EXPECT_EQ(Answer("computer id"), "-9223372036854775808");
    context.data.computerId = ~0ull;
    EXPECT_EQ(Answer("computer id"), "-1");
}

TEST_P(DeploymentAnswers, ANewComputerIdMakesTheDependencyStale) {
    context.data.computerId = 12345;
    const std::uint32_t first = DependencyState("ComputerID", &context);
    EXPECT_EQ(DependencyState("ComputerID", &context), first);
    context.data.computerId = 12346;
    EXPECT_NE(DependencyState("ComputerID", &context), first);
}

TEST_P(DeploymentAnswers, NotInAContextWithoutTheInterface) {
    EXPECT_EQ(RelevanceAnswer("computer id", nullptr), "evaluate: NoInspectorContext");
    InspectorContext bare;
    EXPECT_EQ(RelevanceAnswer("computer id", &bare), "evaluate: NoInspectorContext");
}

// ---- The registration server, the current relay and the download server ----

TEST_P(DeploymentAnswers, TheServerObjectsExistWithoutAContext) {
    for (const char* object : {"registration server", "current relay", "download server"}) {
        EXPECT_EQ(RelevanceAnswer(std::string("exists ") + object, nullptr), "True") << object;
        const std::string property =
            std::string(object) == "current relay" ? "version of " : "name of ";
        EXPECT_EQ(RelevanceAnswer(property + object, nullptr), "evaluate: NoInspectorContext")
            << object;
    }
}

TEST_P(DeploymentAnswers, NothingIsKnownBeforeARegistration) {
    EXPECT_EQ(Answer("exists version of registration server"), "False");
    EXPECT_EQ(Answer("exists version of current relay"), "False");
    EXPECT_EQ(Answer("exists name of registration server"), "False");
    EXPECT_EQ(Answer("exists apparent registration server time"), "False");
    EXPECT_EQ(Answer("exists now of registration server"), "False");
    EXPECT_EQ(Answer("exists last relay select time"), "False");
    EXPECT_EQ(Answer("authenticating of current relay"), "False");
    // The agent never names a download server.
    EXPECT_EQ(Answer("exists name of download server"), "False");
}

TEST_P(DeploymentAnswers, WhatTheLastRegistrationLearnt) {
    context.data.apparentServerDate = 1700000000123456;
    context.data.lastRelaySelectTime = 1700000000000000;
    context.data.registrationServerVersion = "8.5.595.0";
    context.data.relayVersion = "8.5.594.0";
    context.data.registrationServerName = "relay-a.example:52311";
    context.data.relayUsingAuthentication = true;
    EXPECT_EQ(Answer("apparent registration server time"), "Tue, 14 Nov 2023 22:13:20 +0000");
    EXPECT_EQ(Answer("now of registration server = apparent registration server time"), "True");
    EXPECT_EQ(Answer("last relay select time"), "Tue, 14 Nov 2023 22:13:20 +0000");
    // Microseconds, not seconds.
    EXPECT_EQ(Answer("(apparent registration server time - last relay select time) as string"),
              "00:00:00.123456");
    EXPECT_EQ(Answer("version of registration server"), "8.5.595.0");
    EXPECT_EQ(Answer("version of current relay < version of registration server"), "True");
    EXPECT_EQ(Answer("name of registration server"), "relay-a.example:52311");
    EXPECT_EQ(Answer("authenticating of current relay"), "True");
}

// ---- The deployment's parameters ----

TEST_P(DeploymentAnswers, TheMastheadsParameters) {
    context.data.organization = "Org A";
    context.data.emailAddress = "ops&amp;admin@a.example";
    context.data.commonName = "site-a";
    context.data.gatherURLPath = "http://relay-a.example:52311/cgi-bin/gather";
    context.data.fipsRequired = true;
    EXPECT_EQ(Answer("organization of client license"), "Org A");
    EXPECT_EQ(Answer("email address of zel license"), "ops&admin@a.example");
    EXPECT_EQ(Answer("common name of client license"), "site-a");
    EXPECT_EQ(Answer("gather url of client license"), context.data.gatherURLPath);
    EXPECT_EQ(Answer("fips mode of client license"), "True");
    EXPECT_EQ(Answer("exists encryption certificate of client license"), "False");
    // An empty cipher list is a value; empty texts of the masthead are none.
    EXPECT_EQ(Answer("tls cipher list of client license = \"\""), "True");
    context.data.organization.clear();
    EXPECT_EQ(Answer("exists organization of client license"), "False");
}

TEST_P(DeploymentAnswers, TheSecurityFlagsLookForSha1AmongTheSignatureAlgorithms) {
    const struct {
        std::vector<std::string> signatures;
        std::vector<std::string> downloads;
        const char* flags;
    } cases[] = {
        {{"sha256", "sha1"}, {"sha256", "sha1"}, "False, False"},
        {{"sha256"}, {"sha256", "sha1"}, "True, True"},
        {{"sha256"}, {"sha1"}, "True, True"},
        {{"SHA1"}, {}, "True, True"},
        {{}, {"sha256"}, "True, True"},
    };
    for (const auto& c : cases) {
        context.data.signatureHashAlgorithms = c.signatures;
        context.data.downloadHashAlgorithms = c.downloads;
        EXPECT_EQ(Answer("(enhanced security of it, sha256 download of it) of client license"),
                  c.flags)
            << c.signatures.size();
    }
    context.data.signatureHashAlgorithms = {"sha256", "sha1"};
    context.data.downloadHashAlgorithms = {};
    context.data.effectiveSignatureHashAlgorithm = "sha256";
    EXPECT_EQ(Answer("signature hash algorithms of client license"), "sha256; sha1");
    EXPECT_EQ(Answer("number of download hash algorithms of client license"), "0");
    EXPECT_EQ(Answer("effective signature hash algorithm of client license"), "sha256");
    EXPECT_EQ(Answer("effective download hash algorithm of client license = \"\""), "True");
}

TEST_P(DeploymentAnswers, AValueKeepsWhatItHeldWhenItWasTaken) {
    context.data.organization = "Org A";
    const int before = context.calls;
    EXPECT_EQ(Answer("organization of client license"), "Org A");
    EXPECT_EQ(context.calls, before + 1);
    context.data.organization = "Org B";
    EXPECT_EQ(Answer("organization of client license"), "Org B");
    EXPECT_EQ(RelevanceAnswer("organization of client license", nullptr),
              "evaluate: NoInspectorContext");
}

INSTANTIATE_TEST_SUITE_P(Locales, DeploymentAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(DeploymentVocabulary, Phrases) {
    for (const char* type : {"registration server", "current relay", "download server", "license"})
        EXPECT_EQ(TypeNamed(type).Fingerprint(), nullptr) << type;
    ExpectProperties({
        {"", "computer id", "computer ids", "", "integer"},
        {"", "registration server", "registration servers", "", "registration server",
         UnknownDependency},
        {"", "apparent registration server time", "apparent registration server times", "", "time",
         UnknownDependency},
        {"", "last relay select time", "last relay select times", "", "time", UnknownDependency},
        {"registration server", "now", "nows", "", "time", UnknownDependency},
        {"registration server", "version", "versions", "", "version", UnknownDependency},
        {"registration server", "name", "names", "", "string", UnknownDependency},
        {"", "current relay", "current relays", "", "current relay", UnknownDependency},
        {"current relay", "version", "versions", "", "version", UnknownDependency},
        {"current relay", "authenticating", "authenticatings", "", "boolean", UnknownDependency},
        {"", "download server", "download servers", "", "download server", UnknownDependency},
        {"download server", "name", "names", "", "string", UnknownDependency},
        {"", "client license", "client licenses", "", "license", UnknownDependency},
        {"", "zel license", "zel licenses", "", "license", UnknownDependency},
        {"license", "organization", "organizations", "", "string", &DependsOnlyOnParameters},
        {"license", "email address", "email addresses", "", "string", &DependsOnlyOnParameters},
        {"license", "common name", "common names", "", "string", &DependsOnlyOnParameters},
        {"license", "gather url", "gather urls", "", "string", &DependsOnlyOnParameters},
        {"license", "fips mode", "fips modes", "", "boolean", &DependsOnlyOnParameters},
        {"license", "encryption certificate", "encryption certificates", "", "x509 certificate",
         &DependsOnlyOnParameters},
        {"license", "download hash algorithm", "download hash algorithms", "", "string",
         &DependsOnlyOnParameters},
        {"license", "signature hash algorithm", "signature hash algorithms", "", "string",
         &DependsOnlyOnParameters},
        {"license", "effective download hash algorithm", "effective download hash algorithms", "",
         "string", &DependsOnlyOnParameters},
        {"license", "effective signature hash algorithm", "effective signature hash algorithms", "",
         "string", &DependsOnlyOnParameters},
        {"license", "enhanced security", "enhanced securities", "", "boolean",
         &DependsOnlyOnParameters},
        {"license", "sha256 download", "sha256 downloads", "", "boolean", &DependsOnlyOnParameters},
        {"license", "tls cipher list", "tls cipher lists", "", "string", &DependsOnlyOnParameters},
    });
    EXPECT_NE(PropertyOf("", "computer id", "").fingerprint, nullptr);
    EXPECT_NE(PropertyOf("", "computer id", "").fingerprint, &DependsOnlyOnParameters);
}

} // namespace
