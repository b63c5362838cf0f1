// The to-be-signed part of revocation lists: decoded from and encoded to exactly the bytes that
// the command-line tool's lists carry, its extensions read and added, and the extension removal
// and key identifiers of whole lists.
#include "agent/crypto/crls/RevocationListInfo.h"

#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace CRLTesting;
using StoreTesting::CAcertificate;

namespace {

std::string Run(const std::string& command) {
    // Closing the pipe waits for the command to end, so files it writes are complete when Run
    // returns. A pipe that did not open gives an empty string; the exit status is not looked at.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

std::string ReadBytes(const std::string& path) {
    // A missing file reads as an empty string, which is how a failed tool run shows up in the
    // test.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A list issued by the tool's own CA command with the root's key: version 2, an authority key
// identifier and a CRL number, and three revoked serials with reason codes. Its DER.
std::string ToolCRL(const Testing::TemporaryFolder& folder) {
    // The columns are status, expiry, revocation time with an optional reason, serial in hex, file
    // and subject. The serials stand as 0A, 1F2E, 7B, out of numeric order, so the order in the
    // finished list shows whether it was sorted.
    folder.WriteFile("index.txt",
                     "R\t300101000000Z\t240101000000Z,keyCompromise\t0A\tunknown\t/CN=a\n"
                     "R\t300101000000Z\t240102000000Z\t1F2E\tunknown\t/CN=b\n"
                     "R\t300101000000Z\t240103000000Z,superseded\t7B\tunknown\t/CN=c\n");
    folder.WriteFile("crlnumber", "1000\n");
    // The crl_extensions entry is what brings extensions into the list, and with them version 2.
    // The paths are those of the temporary folder, so the run does not depend on the working
    // directory.
    folder.WriteFile("ca.cnf",
                     "[ca]\ndefault_ca = test\n[test]\ndatabase = " + folder.Child("index.txt") +
                         "\ncrlnumber = " + folder.Child("crlnumber") +
                         "\ndefault_md = sha256\ndefault_crl_days = 30\n"
                         "crl_extensions = extensions\n"
                         "[extensions]\nauthorityKeyIdentifier = keyid:always\n");
    const std::string pem = folder.Child("list.pem");
    const std::string der = folder.Child("list.der");
    // Error output is joined to the captured output, which is dropped here, so that the tool's
    // messages stay out of the test's own.
    Run(std::string(ZEL_OPENSSL) + " ca -batch -gencrl -config '" + folder.Child("ca.cnf") +
        "' -keyfile '" + Testing::TestCAFile("root", ".key") + "' -cert '" +
        Testing::TestCAFile("root", ".pem") + "' -out '" + pem + "' 2>&1");
    // The first command writes PEM, so a second one turns it into the DER that the tests compare
    // byte for byte.
    Run(std::string(ZEL_OPENSSL) + " crl -in '" + pem + "' -outform DER -out '" + der + "' 2>&1");
    return ReadBytes(der);
}

// The serials the tool lists for the file, as numbers.
std::vector<long> ToolSerials(const std::string& path) {
    const std::string text =
        Run(std::string(ZEL_OPENSSL) + " crl -inform DER -noout -text -in '" + path + "'");
    std::vector<long> serials;
    // The tool prints serials in hex, hence base 16 below: "1F2E" becomes 7982.
    const std::regex serial("Serial Number: ([0-9A-F]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), serial);
         it != std::sregex_iterator(); ++it)
        serials.push_back(std::stol((*it)[1].str(), nullptr, 16));
    return serials;
}

// The content of the DER element at the start of the bytes and its whole length.
std::string FirstElement(const std::string& der) {
    // Works out the length apart from the code under test. For 30 82 01 0A the header is 4 and the
    // content 266, so 270 bytes are returned. The input must hold at least the two octets read
    // first.
    std::size_t header = 2;
    // Without the cast a char of 0x82 could be negative and turn into a huge length.
    std::size_t length = static_cast<unsigned char>(der[1]);
    if (length & 0x80) {
        const std::size_t octets = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i)
            length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
        header += octets;
    }
    return der.substr(0, header + length);
}

std::string Content(const std::string& der) {
    // Skips two octets in the short form and two plus the count in the long form: 30 82 01 0A
    // loses 4 bytes, 30 05 loses 2.
    return FirstElement(der).substr(der[1] & 0x80 ? 2 + (der[1] & 0x7F) : 2);
}

AutoX509Extension ExtensionOf(const char* identifier, bool critical, const std::string& value) {
    AutoASN1OctetString data = NewASN1OctetString(ConstData(value.data(), value.size()));
    // The 1 makes the library accept dotted numbers only, not names.
    ASN1_OBJECT* object = Crypto().OBJ_txt2obj(identifier, 1);
    // The null first argument asks for a new extension. It gets copies of the object and the data,
    // so both can be freed here without harm to the result.
    AutoX509Extension extension(
        Crypto().X509_EXTENSION_create_by_OBJ(nullptr, object, critical ? 1 : 0, data.Get()));
    Crypto().ASN1_OBJECT_free(object);
    return extension;
}

} // namespace

TEST(RevocationListInfoTest, TheToolsListsDecodeAndEncodeToTheirOwnBytes) {
    Testing::TemporaryFolder folder;
    const std::string der = ToolCRL(folder);
    // This stops the test when the tool did not run or wrote no list; FirstElement would otherwise
    // read beyond an empty string.
    ASSERT_FALSE(der.empty());
    // The first element of CertificateList is the TBSCertList.
    const std::string tbs = FirstElement(Content(der));
    AutoX509_CRL_INFO info = DecodeX509_CRL_INFO(ConstData(tbs.data(), tbs.size()));
    ASSERT_NE(info.Get(), nullptr);
    // The signature covers these exact bytes, so an encoding that differed in a single byte would
    // no longer match it.
    EXPECT_EQ(EncodeX509_CRL_INFO(info.Get()), tbs);

    AutoX509 root = CAcertificate("root");
    EXPECT_EQ(
        Crypto().X509_NAME_cmp(info.Get()->issuer, Crypto().X509_get_subject_name(root.Get())), 0);
    // Version numbers are encoded one lower than they are called, so 1 is version 2.
    EXPECT_EQ(AsLong(info.Get()->version), 1);
    EXPECT_NE(info.Get()->nextUpdate, nullptr);
    EXPECT_EQ(Serials(info.Get()), ToolSerials(folder.Child("list.der")));
    // The tool sorts the entries by serial.
    EXPECT_EQ(Serials(info.Get()), (std::vector<long>{0x0A, 0x7B, 0x1F2E}));
    // The list was issued with the root's key, so its authority key identifier has to equal the
    // root certificate's subject key identifier.
    AutoAuthorityKeyID keyID = KeyIDExtension(info.Get());
    ASSERT_NE(keyID.Get(), nullptr);
    EXPECT_EQ(Crypto().ASN1_OCTET_STRING_cmp(keyID.Get()->keyid,
                                             Crypto().X509_get0_subject_key_id(root.Get())),
              0);
    // Non-critical reason codes do not stop an entry from revoking.
    EXPECT_FALSE(CRLHasUnhandledCriticalExtension(info.Get()));
    // Serials from the end and the start of the sorted list are looked up, then 0x0B, which is not
    // in it.
    EXPECT_TRUE(RevokesSerialNumber(info.Get(), NewASN1Integer(0x1F2E).Get()));
    EXPECT_TRUE(RevokesSerialNumber(info.Get(), NewASN1Integer(0x0A).Get()));
    EXPECT_FALSE(RevokesSerialNumber(info.Get(), NewASN1Integer(0x0B).Get()));

    // The whole list's TBSCertList is the same one.
    AutoX509_CRL crl = ReadX509_CRL(ConstBuffer(ConstData(der.data(), der.size())));
    // Here the TBSCertList is cut out by GetX509_CRL_INFO instead of this test's helpers; both
    // ways must give the same bytes.
    EXPECT_EQ(EncodeX509_CRL_INFO(GetX509_CRL_INFO(crl.Get()).Get()), tbs);
    // The overload for whole lists must find the same extension.
    EXPECT_NE(KeyIDExtension(crl.Get()).Get(), nullptr);
}

TEST(RevocationListInfoTest, MalformedBytesDecodeToNothing) {
    AutoX509_CRL crl = CRLBuilder("registrar").Revoke(3).WithKeyID().Build();
    const std::string tbs = EncodeX509_CRL_INFO(GetX509_CRL_INFO(crl.Get()).Get());
    // Makes sure that the shortened forms below really are cut from a longer encoding.
    ASSERT_GT(tbs.size(), 10u);
    // In order: no bytes, the last byte missing, a header without content, a SET tag in place of
    // SEQUENCE, an empty SEQUENCE, and one that holds only the version INTEGER 1. The last two are
    // well-formed DER but lack the mandatory fields. The explicit length 2 is needed because a
    // plain literal would end at its zero byte.
    const std::string malformed[] = {
        "",
        tbs.substr(0, tbs.size() - 1),
        tbs.substr(0, 2),
        std::string("\x31") + tbs.substr(1),
        std::string("\x30\x00", 2),
        std::string("\x30\x03\x02\x01\x01", 5),
    };
    // The size is printed on a failure to tell which of the forms was accepted.
    for (const std::string& bytes : malformed)
        EXPECT_EQ(DecodeX509_CRL_INFO(ConstData(bytes.data(), bytes.size())).Get(), nullptr)
            << bytes.size();
    // A null CRL is never encoded, so it ends in the exception for a failed extraction; encoding a
    // null structure gives no bytes instead.
    EXPECT_THROW(GetX509_CRL_INFO(nullptr), GetX509_CRL_INFO_Failed);
    EXPECT_EQ(EncodeX509_CRL_INFO(nullptr), "");
}

TEST(RevocationListInfoTest, ACriticalExtensionAddedToTheInfoStopsItRevoking) {
    AutoX509_CRL crl = CRLBuilder("registrar").Revoke(3).Build();
    AutoX509_CRL_INFO info = GetX509_CRL_INFO(crl.Get());
    // The builder adds no key identifier unless asked, so the structure starts without extensions
    // and the first AddExtension has to create the stack.
    EXPECT_EQ(KeyIDExtension(info.Get()).Get(), nullptr);
    EXPECT_TRUE(RevokesSerialNumber(info.Get(), NewASN1Integer(3).Get()));
    // The value is the DER of the INTEGER 7. Being non-critical, the extension must leave the
    // revocation in force.
    AddExtension(info.Get(), ExtensionOf("2.5.29.20", false, "\x02\x01\x07").Get());
    EXPECT_TRUE(RevokesSerialNumber(info.Get(), NewASN1Integer(3).Get()));
    // Same identifier, now critical. The earlier copy stays in the list, so one critical extension
    // among others is enough to stop the revoking.
    AddExtension(info.Get(), ExtensionOf("2.5.29.20", true, "\x02\x01\x08").Get());
    EXPECT_TRUE(CRLHasUnhandledCriticalExtension(info.Get()));
    EXPECT_FALSE(RevokesSerialNumber(info.Get(), NewASN1Integer(3).Get()));
    // The added extensions survive the encoding.
    const std::string der = EncodeX509_CRL_INFO(info.Get());
    // Decoding again proves that the critical flag is in the bytes and not only in the structure
    // in memory.
    AutoX509_CRL_INFO read = DecodeX509_CRL_INFO(ConstData(der.data(), der.size()));
    EXPECT_TRUE(CRLHasUnhandledCriticalExtension(read.Get()));
    // The cast picks the overload, since a bare nullptr would fit both the CRL and the TBSCertList
    // version.
    EXPECT_THROW(AddExtension(static_cast<X509_CRL_INFO*>(nullptr),
                              ExtensionOf("2.5.29.20", false, "\x02\x01\x07").Get()),
                 AddCRL_INFOExtension_Failed);
    EXPECT_FALSE(
        RevokesSerialNumber(static_cast<X509_CRL_INFO*>(nullptr), NewASN1Integer(3).Get()));
}

TEST(RevocationListInfoTest, ExtensionsAreDeletedByNIDAndKeyIdentifiersReadOnce) {
    AutoX509_CRL crl = CRLBuilder("registrar").Build();
    // Two extensions of one kind surround another, so the removal has to go on after its first hit
    // and leave the one between them.
    AddExtension(crl.Get(), ExtensionOf("2.5.29.20", false, "\x02\x01\x01").Get());
    AddExtension(crl.Get(), ExtensionOf("2.5.29.28", false, std::string("\x30\x00", 2)).Get());
    AddExtension(crl.Get(), ExtensionOf("2.5.29.20", false, "\x02\x01\x02").Get());
    constexpr int crlNumberNID = 88;
    constexpr int issuingDistributionPointNID = 770;
    DeleteExtensionsByNID(crl.Get(), crlNumberNID);
    // One extension left means that both copies are gone. The check after it makes sure that the
    // survivor is the one from the middle.
    ASSERT_EQ(Crypto().X509_CRL_get_ext_count(crl.Get()), 1);
    EXPECT_EQ(Crypto().OBJ_obj2nid(
                  Crypto().X509_EXTENSION_get_object(Crypto().X509_CRL_get_ext(crl.Get(), 0))),
              issuingDistributionPointNID);
    // The library has no object for this number, so the function throws before it touches the
    // list.
    EXPECT_THROW(DeleteExtensionsByNID(crl.Get(), 0x7FFFFFF0), DeleteCRLExtensionsByNID_Failed);

    AutoX509_CRL keyed = CRLBuilder("registrar").WithKeyID().Build();
    EXPECT_NE(KeyIDExtension(keyed.Get()).Get(), nullptr);
    AutoX509 registrar = CAcertificate("registrar");
    // This adds a second authority key identifier beside the one from the builder. The lookup
    // accepts only a sole occurrence, so the result changes from an object to null.
    AddExtension(keyed.Get(), MakeX509Extension(MakeAuthorityKeyID(registrar.Get()).Get()).Get());
    EXPECT_EQ(KeyIDExtension(keyed.Get()).Get(), nullptr);
    EXPECT_EQ(KeyIDExtension(static_cast<X509_CRL*>(nullptr)).Get(), nullptr);
    // There is no result to compare: the test passes when the call returns.
    CacheExtensions(nullptr);
}
