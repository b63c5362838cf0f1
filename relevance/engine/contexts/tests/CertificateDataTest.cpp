// Certificate data for inspectors: the fields of a PEM fixture whose values were taken with the
// openssl command; certificates made here with each field chosen (version field absent, serial
// numbers, names with several or no common names, escaped and non-ASCII values, algorithms the
// library does not know, both time forms); odd and malformed input; the reading of certificate
// times on its own.
#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/formats/hashing/tests/CertificateBuilder.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace {

using namespace HashingTest;
using namespace CertificateTest;

// Parses the encoding and reads its fields. A refused encoding is recorded with EXPECT_NE because
// an ASSERT macro cannot be used in a function that returns a value. The null then goes on to the
// constructor, which throws CertificateDataError, so the test still stops.
InspectorCertificateData DataOf(const Certificate& certificate) {
    const AutoX509 parsed = Parsed(certificate.Encoded());
    EXPECT_NE(parsed.Get(), nullptr) << "the library refused the certificate";
    return InspectorCertificateData(parsed.Get());
}

// Integer division drops any part of a second, so 1577934245000000 microseconds give 1577934245.
std::int64_t Seconds(const Instant& at) {
    return at.Microseconds() / 1000000;
}

TEST(CertificateDataTest, FieldsOfTheFixture) {
    const OpenSSLCryptoInspectorContext context;
    const InspectorCertificateData data =
        context.CertificateData(At(ZEL_FIXTURE_PATH("certificate.pem")));
    EXPECT_EQ(data.version, 3);
    EXPECT_EQ(data.sha1, "121e6bf9ada08b21888cf6a738c5f2c5f294e702");
    // 0A1B2C in the certificate: lower case, without the leading zero.
    EXPECT_EQ(data.serialNumber, "a1b2c");
    EXPECT_EQ(data.subject, "C=US, O=Zel Test, CN=hash.test");
    EXPECT_EQ(data.issuer, "C=US, O=Zel Test, CN=hash.test");
    EXPECT_EQ(data.signatureAlgorithm, "ecdsa-with-SHA256");
    EXPECT_EQ(data.publicKeyAlgorithm, "id-ecPublicKey");
    EXPECT_TRUE(data.hasCommonName);
    EXPECT_EQ(data.commonName, "hash.test");
    // Only the order of the two times is checked here; FieldsOfAMadeCertificate checks exact
    // instants.
    EXPECT_LT(data.notBefore, data.notAfter);
}

TEST(CertificateDataTest, FieldsOfAMadeCertificate) {
    // Nothing is set on the builder, so the values expected below are its defaults. Tests that
    // change one field rely on the others keeping these values.
    const Certificate certificate;
    const InspectorCertificateData data = DataOf(certificate);
    EXPECT_EQ(data.version, 3);
    // The digest of the encoding, as any SHA-1 of the same bytes.
    const std::string der = certificate.Encoded();
    EXPECT_EQ(data.sha1, OpenSSLCryptoInspectorContext().HashConstData(
                             ConstData(der.data(), der.size()), HashAlgorithm::sha1));
    // Twenty digest bytes at two digits each. The next check rules out upper-case digits and
    // separators.
    EXPECT_EQ(data.sha1.size(), 40u);
    EXPECT_EQ(data.sha1.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(data.serialNumber, "ff");
    EXPECT_EQ(data.subject, "CN=subject");
    EXPECT_EQ(data.issuer, "CN=issuer");
    EXPECT_EQ(data.signatureAlgorithm, "ecdsa-with-SHA256");
    EXPECT_EQ(data.publicKeyAlgorithm, "ED25519");
    EXPECT_TRUE(data.hasCommonName);
    EXPECT_EQ(data.commonName, "subject");
    // 2020-01-02 03:04:05 and 2051-06-07 08:09:10 UTC.
    EXPECT_EQ(Seconds(data.notBefore), 1577934245);
    // A year past 2049 does not fit the two-digit form, where 50 to 99 mean 1950 to 1999, so this
    // also covers the four-digit form. The second count is beyond a signed 32-bit integer as well.
    EXPECT_EQ(Seconds(data.notAfter), 2569738150);
}

TEST(CertificateDataTest, AVersionOneCertificateHasNoVersionField) {
    Certificate certificate;
    // The encoded number is one less than the version reported: an absent field counts as 0 and
    // gives 1, a written 0 gives 1 too, and a written 1 gives 2.
    certificate.version.reset();
    EXPECT_EQ(DataOf(certificate).version, 1);
    certificate.version = 0;
    EXPECT_EQ(DataOf(certificate).version, 1);
    certificate.version = 1;
    EXPECT_EQ(DataOf(certificate).version, 2);
}

// The serial is a complete encoded INTEGER, so a case can choose its exact content bytes. The
// printed text also labels failures.
struct SerialCase {
    Der serial;
    const char* printed;
};

TEST(CertificateDataTest, SerialNumbersAreLowerCaseHexWithoutLeadingZeros) {
    // A negative number has its sign before the digits. In the bytes 00 80 the first byte is what
    // keeps the number positive: it is 128 and prints as "80". The twenty-byte number shows that
    // serials wider than a machine integer are printed whole.
    const SerialCase cases[] = {
        {Integer(255), "ff"},
        {Integer(0), "0"},
        {Integer(15), "f"},
        {Integer(256), "100"},
        {Integer(-255), "-ff"},
        {Integer(-1), "-1"},
        // Whole bytes in the library's hexadecimal ("0ABC", "0080"): the leading zeros go.
        {IntegerBytes(Der("\x0a\xbc", 2)), "abc"},
        {IntegerBytes(Der("\x00\x80", 2)), "80"},
        {IntegerBytes(Der(20, '\x7f')), "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f"},
    };
    for (const SerialCase& c : cases) {
        Certificate certificate;
        certificate.serial = c.serial;
        // Parsed here rather than through DataOf, so that a refused encoding ends the test with
        // the case's label.
        const AutoX509 parsed = Parsed(certificate.Encoded());
        ASSERT_NE(parsed.Get(), nullptr) << c.printed;
        EXPECT_EQ(InspectorCertificateData(parsed.Get()).serialNumber, c.printed) << c.printed;
    }
}

struct NameCase {
    const char* what;
    Der name;
    const char* printed;
    // Kept apart from the text, which is empty when the subject has no common name.
    bool hasCommonName;
    const char* commonName;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.what;
}

class CertificateNames : public testing::TestWithParam<NameCase> {};

TEST_P(CertificateNames, PrintOnOneLineWithTheFirstCommonName) {
    Certificate certificate;
    certificate.subject = GetParam().name;
    const InspectorCertificateData data = DataOf(certificate);
    EXPECT_EQ(data.subject, GetParam().printed);
    EXPECT_EQ(data.hasCommonName, GetParam().hasCommonName);
    EXPECT_EQ(data.commonName, GetParam().commonName);
}

// The common name is printed under the same quoting as the subject: a,b is quoted in both. They
// differ for a control character, which the subject shows as \01 while the common name keeps the
// raw byte. A value of unknown type appears as "#" and the hexadecimal of its whole encoding: a
// SEQUENCE holding INTEGER 1 is 30 03 02 01 01.
const NameCase names[] = {
    {"entries in order",
     SimpleName({{commonName, Utf8String("a")}, {organization, Utf8String("b")}}), "CN=a, O=b",
     true, "a"},
    {"two common names",
     SimpleName({{commonName, Utf8String("first")},
                 {organization, Utf8String("o")},
                 {commonName, Utf8String("second")}}),
     "CN=first, O=o, CN=second", true, "first"},
    {"no common name",
     SimpleName({{country, PrintableString("US")}, {organization, Utf8String("o")}}), "C=US, O=o",
     false, ""},
    {"no subject", SimpleName({}), "", false, ""},
    {"a multi-valued entry",
     Name({{{organization, Utf8String("o")}, {commonName, Utf8String("c")}}}), "O=o + CN=c", true,
     "c"},
    // With the quoting flag (0x8) the printers put a value with special characters in quotes,
    // escaping only the quotes inside, rather than escaping each character.
    {"a comma", SimpleName({{commonName, Utf8String("a,b")}}), "CN=\"a,b\"", true, "\"a,b\""},
    {"quotes and a plus", SimpleName({{commonName, Utf8String("\"q\"+")}}), "CN=\"\\\"q\\\"+\"",
     true, "\"\\\"q\\\"+\""},
    {"a control character", SimpleName({{commonName, Utf8String("a\x01z")}}), "CN=a\\01z", true,
     "a\x01z"},
    {"non-ASCII text", SimpleName({{commonName, Utf8String("caf\xc3\xa9 \xe2\x82\xac")}}),
     "CN=caf\xc3\xa9 \xe2\x82\xac", true, "caf\xc3\xa9 \xe2\x82\xac"},
    {"a value of unknown type", SimpleName({{organization, Sequence({Integer(1)})}}),
     "O=#3003020101", false, ""},
};
// Tests are named by their position in the array, so a case inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Subjects, CertificateNames, testing::ValuesIn(names));

TEST(CertificateDataTest, UnknownAlgorithmsLeaveTheirTextEmpty) {
    Certificate certificate;
    certificate.signatureAlgorithm = unknownAlgorithm;
    InspectorCertificateData data = DataOf(certificate);
    EXPECT_EQ(data.signatureAlgorithm, "");
    EXPECT_EQ(data.publicKeyAlgorithm, "ED25519");
    EXPECT_EQ(data.serialNumber, "ff");

    // Back to the defaults, so that the key algorithm is the only unknown one in the second half.
    certificate = Certificate();
    certificate.keyAlgorithm = unknownAlgorithm;
    data = DataOf(certificate);
    EXPECT_EQ(data.publicKeyAlgorithm, "");
    EXPECT_EQ(data.signatureAlgorithm, "ecdsa-with-SHA256");
}

TEST(CertificateDataTest, ATimeThatIsNotAWholeSecondInUTCIsRefused) {
    // In order: no seconds, an offset from UTC, a fraction of a second, and month 13.
    for (const Der& time : {UtcTime("2001020304Z"), UtcTime("200102030405+0100"),
                            GeneralizedTime("20200102030405.5Z"), UtcTime("201302030405Z")}) {
        Certificate certificate;
        certificate.notAfter = time;
        const AutoX509 parsed = Parsed(certificate.Encoded());
        // The library accepts these certificates, so the refusal comes from reading the time and
        // not from parsing.
        ASSERT_NE(parsed.Get(), nullptr);
        EXPECT_THROW(InspectorCertificateData{parsed.Get()}, InvalidASN1_TIME);
    }
}

TEST(CertificateDataTest, UnreadableFilesAreTheBindingsErrors) {
    const OpenSSLCryptoInspectorContext context;
    EXPECT_THROW(context.CertificateData(At(ZEL_FIXTURE_PATH("missing.pem"))),
                 BIO_read_filenameFailed);
    try {
        context.CertificateData(At(ZEL_FIXTURE_PATH("not-a-certificate.pem")));
        // Reached only if nothing was thrown; without it the test would pass in that case.
        FAIL();
    } catch (const PEMReadX509Failed& error) {
        // Only the end of the message is compared, so the text before the class name may vary.
        EXPECT_TRUE(std::string(error.what()).ends_with("(PEMReadX509Failed)")) << error.what();
    }
}

TEST(CertificateDataTest, NullCertificateIsRefusedAsACryptoFailure) {
    EXPECT_THROW(InspectorCertificateData(nullptr), CertificateDataError);
    try {
        // The check above establishes that this throws. This block adds that the error can be
        // caught as an OpenSSLError and what its text is.
        InspectorCertificateData data(nullptr);
    } catch (const OpenSSLError& error) {
        EXPECT_STREQ(error.what(), "CertificateDataError");
    }
}

// --- Certificate times --------------------------------------------------------------------------

struct TimeCase {
    const char* text;
    const char* read; // "YYYY-MM-DD hh:mm:ss", or null when refused
};

void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << c.text;
}

class CertificateTimes : public testing::TestWithParam<TimeCase> {};

std::string Written(const TimeObject& time) {
    char text[32];
    // The form takes 19 characters and a terminator for a four-digit year, which fits the 32
    // bytes; snprintf would cut a longer text rather than overrun.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.date.year,
                  static_cast<unsigned>(time.date.month), time.date.day, time.time.hour,
                  time.time.minute, time.time.second);
    return text;
}

TEST_P(CertificateTimes, ReadTheWholeSecondFormsInUTC) {
    const std::string text = GetParam().text;
    // A view of the local string, which therefore has to outlive both uses below.
    const ConstData bytes(text.data(), text.size());
    if (GetParam().read == nullptr) {
        EXPECT_THROW(ReadASN1_TIME(bytes), InvalidASN1_TIME);
        return;
    }
    const TimeObject time = ReadASN1_TIME(bytes);
    EXPECT_EQ(Written(time), GetParam().read);
    EXPECT_EQ(time.zone.Seconds(), 0);
}

// The accepted forms are 12 or 14 digits followed by a capital Z. With two-digit years, 49 reads
// as 2049 and 50 as 1950. Thirteen digits fit neither form. The calendar is checked as well: 29
// February 2000 is read, while 30 February, month 13, hour 24, minute 60 and second 60 are
// refused.
const TimeCase times[] = {
    {"491231235959Z", "2049-12-31 23:59:59"},
    {"500101000000Z", "1950-01-01 00:00:00"},
    {"000229120000Z", "2000-02-29 12:00:00"},
    {"20491231235959Z", "2049-12-31 23:59:59"},
    {"19991231235959Z", "1999-12-31 23:59:59"},
    {"99991231235959Z", "9999-12-31 23:59:59"},
    {"4912312359Z", nullptr},
    {"491231235959+0100", nullptr},
    {"4912312359590Z", nullptr},
    {"20491231235959.5Z", nullptr},
    {"Z491231235959", nullptr},
    {"4912312359 9Z", nullptr},
    {"491231235959z", nullptr},
    {"491331235959Z", nullptr},
    {"490230235959Z", nullptr},
    {"491231245959Z", nullptr},
    {"491231236059Z", nullptr},
    {"491231235960Z", nullptr},
    {"", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Texts, CertificateTimes, testing::ValuesIn(times));

TEST(CertificateTimesTest, AMissingTimeIsRefused) {
    // The cast selects the overload for the library's time object instead of the one that takes
    // bytes.
    EXPECT_THROW(ReadASN1_TIME(static_cast<const ASN1_TIME*>(nullptr)), InvalidASN1_TIME);
}

} // namespace
