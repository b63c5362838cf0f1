// x509 certificates end to end, over certificates made here: the ten properties, the properties
// that have no value (unknown algorithms, no common name), names with escapes, several common
// names and non-ASCII text under the C and a UTF-8 locale, and the vocabulary. No inspector of
// this family makes a certificate, so the test registers "test certificate" of a fixture number.
#include "relevance/types/certificate/X509Certificate.h"
#include "foundation/formats/hashing/tests/CertificateBuilder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/tests/AnswerTables.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace CertificateTest;

std::vector<Certificate> Fixtures() {
    std::vector<Certificate> fixtures(8);
    // 0: the default: version 3, serial 255, CN=subject, issued by CN=issuer.
    // 1: version 1, without the version field; serial 0.
    fixtures[1].version.reset();
    fixtures[1].serial = Integer(0);
    // 2: CN=a then O=b; serial 15.
    fixtures[2].subject =
        SimpleName({{commonName, Utf8String("a")}, {organization, Utf8String("b")}});
    fixtures[2].serial = Integer(15);
    // 3: two common names; serial 256.
    fixtures[3].subject =
        SimpleName({{commonName, Utf8String("first")}, {commonName, Utf8String("second")}});
    fixtures[3].serial = Integer(256);
    // 4: no common name, no known algorithm, a negative serial.
    fixtures[4].subject = SimpleName({{organization, Utf8String("o")}});
    fixtures[4].signatureAlgorithm = unknownAlgorithm;
    fixtures[4].keyAlgorithm = unknownAlgorithm;
    fixtures[4].serial = Integer(-255);
    // 5: a non-ASCII subject and issuer.
    fixtures[5].subject = SimpleName(
        {{commonName, Utf8String("caf\xc3\xa9")}, {organization, Utf8String("\xe2\x82\xac")}});
    fixtures[5].issuer = SimpleName({{commonName, Utf8String("\xc3\xa5")}});
    // 6: no subject at all; a comma and a control character in the issuer.
    fixtures[6].subject = SimpleName({});
    fixtures[6].issuer =
        SimpleName({{commonName, Utf8String("a,b")}, {organization, Utf8String("c\x01")}});
    // 7: validity in the two forms, on both sides of 2000.
    fixtures[7].notBefore = UtcTime("991231235959Z");
    fixtures[7].notAfter = GeneralizedTime("21000101000000Z");
    return fixtures;
}

x509_certificate TestCertificate(std::uint64_t number) {
    static const std::vector<Certificate> fixtures = Fixtures();
    if (number >= fixtures.size()) throw NoSuchObject();
    const AutoX509 parsed = Parsed(fixtures[number].Encoded());
    return x509_certificate(InspectorCertificateData(parsed.Get()));
}

const NumberedGlobalProperty<x509_certificate>
    testCertificate("test certificate", "test certificates", &TestCertificate);

#define C(n) "test certificate " #n

const AnswerCase cases[] = {
    {"version of " C(0), "3"},
    {"version of " C(1), "1"},
    {"serial number of " C(0), "ff"},
    {"serial number of " C(1), "0"},
    {"serial number of " C(2), "f"},
    {"serial number of " C(3), "100"},
    {"serial number of " C(4), "-ff"},
    {"length of sha1 of " C(0), "40"},
    {"sha1 of " C(0) " as lowercase = sha1 of " C(0), "True"},
    {"sha1 of " C(0) " = sha1 of " C(1), "False"},
    {"subject of " C(2), "CN=a, O=b"},
    {"subject common name of " C(2), "a"},
    {"subject of " C(3), "CN=first, CN=second"},
    {"subject common name of " C(3), "first"},
    {"subject common name of " C(4), "evaluate: ArgumentDoesNotExist"},
    {"exists subject common name of " C(4), "False"},
    {"subject of " C(0), "CN=subject"},
    {"issuer of " C(0), "CN=issuer"},
    {"signature algorithm of " C(0), "ecdsa-with-SHA256"},
    {"public key algorithm of " C(0), "ED25519"},
    {"signature algorithm of " C(4), "evaluate: ArgumentDoesNotExist"},
    {"public key algorithm of " C(4), "evaluate: ArgumentDoesNotExist"},
    {"subject of " C(5), "CN=caf\xc3\xa9, O=\xe2\x82\xac"},
    {"subject common name of " C(5), "caf\xc3\xa9"},
    {"issuer of " C(5), "CN=\xc3\xa5"},
    {"subject of " C(6) " = \"\"", "True"},
    {"exists subject common name of " C(6), "False"},
    {"issuer of " C(6), "CN=\"a,b\", O=c\\01"},
    {"invalid before of " C(0) " as universal string", "Thu, 02 Jan 2020 03:04:05 +0000"},
    {"invalid after of " C(0) " as universal string", "Wed, 07 Jun 2051 08:09:10 +0000"},
    {"invalid before of " C(7) " as universal string", "Fri, 31 Dec 1999 23:59:59 +0000"},
    {"invalid after of " C(7) " as universal string", "Fri, 01 Jan 2100 00:00:00 +0000"},
    {"invalid after of " C(7) " - invalid before of " C(7), "36525 days, 00:00:01"},
};

// Every case under the C locale (a service started without LANG) and a UTF-8 one.
class X509CertificateAnswers : public testing::TestWithParam<std::tuple<AnswerCase, const char*>> {
protected:
    // Puts the process's encoding labels back as they were, after TearDown.
    const SavedEncodingLabels savedLabels;
    void SetUp() override {
        if (!locale.Use(std::get<1>(GetParam()))) GTEST_SKIP() << "no locale";
        InitializeEncoding("", false);
    }
    void TearDown() override {
        locale.Use(previous.c_str());
        InitializeEncoding("", false);
    }

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    Testing::ScopedLocale locale;
};

TEST_P(X509CertificateAnswers, GiveTheExactAnswer) {
    const AnswerCase& c = std::get<0>(GetParam());
    EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Certificates, X509CertificateAnswers,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values("C", "C.UTF-8")));

using namespace corevocabulary;

constexpr FingerprintFunction pure = &DependsOnlyOnParameters;

TEST(X509CertificateVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    ExpectProperties({
        {"x509 certificate", "sha1", "sha1s", "", "string", pure},
        {"x509 certificate", "invalid before", "invalid befores", "", "time", pure},
        {"x509 certificate", "invalid after", "invalid afters", "", "time", pure},
        {"x509 certificate", "serial number", "serial numbers", "", "string", pure},
        {"x509 certificate", "version", "versions", "", "integer", pure},
        {"x509 certificate", "public key algorithm", "public key algorithms", "", "string", pure},
        {"x509 certificate", "signature algorithm", "signature algorithms", "", "string", pure},
        {"x509 certificate", "subject", "subjects", "", "string", pure},
        {"x509 certificate", "issuer", "issuers", "", "string", pure},
        {"x509 certificate", "subject common name", "subject common names", "", "string", pure},
    });
}

} // namespace
