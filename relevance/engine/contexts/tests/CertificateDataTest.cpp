// Certificate data for inspectors, read from a PEM fixture whose values were taken with the
// openssl command; a missing file and a file without a certificate are the binding's errors.
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace HashingTest;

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
}

TEST(CertificateDataTest, UnreadableFilesAreTheBindingsErrors) {
    const OpenSSLCryptoInspectorContext context;
    EXPECT_THROW(context.CertificateData(At(ZEL_FIXTURE_PATH("missing.pem"))),
                 BIO_read_filenameFailed);
    try {
        context.CertificateData(At(ZEL_FIXTURE_PATH("not-a-certificate.pem")));
        FAIL();
    } catch (const PEMReadX509Failed& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with("(PEMReadX509Failed)")) << error.what();
    }
}

TEST(CertificateDataTest, NullCertificateIsRefused) {
    EXPECT_THROW(InspectorCertificateData(nullptr), CertificateDataError);
}

} // namespace
