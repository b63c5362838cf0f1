// The two revocation list files of a site: the ordinary PEM list file and the computers-revoked
// DER list, with their malformed forms.
#include "agent/crypto/crls/CRLFiles.h"

#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CRLTesting::CRLBuilder;
using CRLTesting::Serials;

std::string DerOf(X509_CRL* crl) {
    std::string der(X509_CRLWrittenSizeBound(crl), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(der.data()),
                    reinterpret_cast<std::uint8_t*>(der.data()) + der.size()));
    WriteX509_CRL(out, crl);
    // The cursor's distance from the start is the number of bytes written, so the string ends
    // where the DER does.
    der.resize(out.Cursor() - reinterpret_cast<std::uint8_t*>(der.data()));
    return der;
}

// No revoked entry at all (an empty CRL has nothing to encode).
bool RevokesNothing(X509_CRL* crl) {
    OPENSSL_STACK* revoked = Crypto().X509_CRL_get_REVOKED(crl);
    return !revoked || Crypto().sk_num(revoked) == 0;
}

class CRLFiles : public testing::Test {
protected:
    FileLocation At(const std::string& name) const {
        return FileLocation(StdToUTF8Ref(folder.Child(name)));
    }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(folder.Child(name), std::ios::binary) << bytes;
    }
    // Makes the PEM text by way of the file "pem" in the test's folder, which each call writes
    // anew; a test must not use that name for its own data.
    std::string PemOf(X509_CRL* crl) const {
        {
            // The inner scope ends the writer's life before the file is opened for reading.
            FileWriteBIO bio(At("pem"));
            Crypto().PEM_write_bio_X509_CRL(bio.Get(), crl);
            bio.Commit();
        }
        std::ifstream file(folder.Child("pem"), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The reader takes a plain function pointer, which cannot carry a test object. So this
    // function and `lines` are static, and tests must clear `lines` before they count on it.
    static void Record(const UStringRef<UTF8>& line) { lines.push_back(UTF8ToStd(line)); }

    Testing::TemporaryFolder folder;
    static inline std::vector<std::string> lines;
};

TEST_F(CRLFiles, AListFileYieldsItsFirstPemCRL) {
    AutoX509_CRL first = CRLBuilder("root").Revoke(7).Build();
    AutoX509_CRL second = CRLBuilder("root").Revoke(9).Build();
    // Text comes before the first list and a second list follows it, so the result {7} shows both
    // that the text is skipped and that serial 9 is not read.
    Write("two_crl.dat", "leading text\n" + PemOf(first.Get()) + PemOf(second.Get()));
    AutoX509_CRL read = ReadCRLFile(At("two_crl.dat"));
    EXPECT_EQ(Serials(GetX509_CRL_INFO(read.Get()).Get()), std::vector<long>{7});

    // Valid DER has no PEM header line, so it fails in the same way as an empty file.
    Write("der_crl.dat", DerOf(first.Get()));
    EXPECT_THROW(ReadCRLFile(At("der_crl.dat")), ReadCRLFile_Failed);
    Write("empty_crl.dat", "");
    EXPECT_THROW(ReadCRLFile(At("empty_crl.dat")), ReadCRLFile_Failed);
    // The expectation names the base class, so any error derived from it passes.
    EXPECT_THROW(ReadCRLFile(At("missing_crl.dat")), OpenSSLError);
}

TEST_F(CRLFiles, TheComputersRevokedListNeverThrows) {
    AutoX509_CRL crl = CRLBuilder("root").Revoke(11).Revoke(12).Build();
    // The decoder stops at the end of the CRL's outer sequence, so the extra bytes must neither
    // fail the read nor cause a log line.
    Write("ComputersRevoked.crl", DerOf(crl.Get()) + "trailing bytes");
    lines.clear();
    AutoX509_CRL read = ReadComputersRevokedCRLFile(At("ComputersRevoked.crl"), Record);
    EXPECT_EQ(Serials(GetX509_CRL_INFO(read.Get()).Get()), (std::vector<long>{11, 12}));
    EXPECT_TRUE(lines.empty());

    // Absent: an empty list, silently.
    read = ReadComputersRevokedCRLFile(At("absent.crl"), Record);
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_TRUE(RevokesNothing(read.Get()));
    EXPECT_TRUE(lines.empty());

    // PEM instead of DER, no bytes, cut short: an empty list and the log line.
    const std::string der = DerOf(crl.Get());
    // The cut form keeps an outer header that promises more than the 20 bytes present.
    for (const std::string& bytes : {PemOf(crl.Get()), std::string(), der.substr(0, 20)}) {
        Write("bad.crl", bytes);
        lines.clear();
        read = ReadComputersRevokedCRLFile(At("bad.crl"), Record);
        ASSERT_NE(read.Get(), nullptr);
        EXPECT_TRUE(RevokesNothing(read.Get()));
        // Comparing the whole vector also proves that the line was logged once and not repeated.
        EXPECT_EQ(lines, std::vector<std::string>{"Failed to read the ComputersRevoked.crl."});
    }
    // Without a log function nothing is called.
    EXPECT_NE(ReadComputersRevokedCRLFile(At("bad.crl"), nullptr).Get(), nullptr);
}

} // namespace
