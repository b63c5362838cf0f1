// The agent's certificate request: its subject for the smallest and largest computer ids, a PEM
// the command-line tool verifies, the key file's mode and form, what replacing the key does to
// the request, the request file, private files and folders under each locale, the version
// extension read back, and a failing library call per step.
#include "agent/crypto/requests/CertificateRequests.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/requests/ClientCertificateVersion.h"
#include "agent/crypto/requests/tests/ClientCertificates.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using ClientCertificateTesting::ClientCertificateFields;
using ClientCertificateTesting::IssueClientCertificate;

FileLocation Location(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Mode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The text of the first subject entry of type name (2.5.4.41).
std::string NameEntry(X509_REQ* request) {
    X509_NAME* subject = Crypto().X509_REQ_get_subject_name(request);
    const int index = Crypto().X509_NAME_get_index_by_NID(subject, 173, -1);
    if (index < 0) return "(none)";
    ASN1_STRING* data =
        Crypto().X509_NAME_ENTRY_get_data(Crypto().X509_NAME_get_entry(subject, index));
    return std::string(reinterpret_cast<const char*>(Crypto().ASN1_STRING_data(data)),
                       static_cast<std::size_t>(Crypto().ASN1_STRING_length(data)));
}

std::string PublicPEM(EVP_PKEY* key) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    PEMWritePublicKey(memory.Get(), key);
    std::string text;
    char chunk[1024];
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

class CertificateRequestsTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    int OpensslVerifies(const std::string& pem) {
        const std::string path = folder.WriteFile("request.pem", pem);
        const std::string command =
            std::string(ZEL_OPENSSL) + " req -verify -noout -in '" + path + "' >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    Testing::TemporaryFolder folder;
};

TEST_F(CertificateRequestsTest, TheSubjectNamesTheComputerIdInDecimal) {
    ClientCertificateRequest request;
    request.CreateKey();
    for (const auto& [id, text] : {std::pair<std::uint64_t, std::string>{0, "ComputerID:0"},
                                   {42, "ComputerID:42"},
                                   {18446744073709551615ull, "ComputerID:18446744073709551615"}}) {
        SCOPED_TRACE(text);
        request.CreateRequest(id);
        EXPECT_EQ(NameEntry(request.Request()), text);
        EXPECT_EQ(
            Crypto().X509_NAME_entry_count(Crypto().X509_REQ_get_subject_name(request.Request())),
            1);
        std::string pem;
        request.WriteRequest(pem);
        EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE REQUEST-----\n"));
        EXPECT_TRUE(pem.ends_with("-----END CERTIFICATE REQUEST-----\n"));
        EXPECT_EQ(OpensslVerifies(pem), 0);
        const AutoX509_REQ read = PEMReadX509_REQString(pem);
        EXPECT_EQ(NameEntry(read.Get()), text);
    }
}

TEST_F(CertificateRequestsTest, TheKeyFileIsOneUnencryptedBlockOnlyItsOwnerReads) {
    ClientCertificateRequest request;
    request.CreateKey();
    request.CreateRequest(7);
    const std::string path = folder.Child("__ClientKey.pvk");
    folder.WriteFile("__ClientKey.pvk", "an older, readable file");
    ::chmod(path.c_str(), 0644);
    request.WriteKey(Location(path));
    EXPECT_EQ(Mode(path), 0600u);
    const std::string text = ReadAll(path);
    EXPECT_TRUE(text.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_EQ(Count(text, "-----BEGIN"), 1u);
    EXPECT_EQ(Count(text, "ENCRYPTED"), 0u);
    const std::string command =
        std::string(ZEL_OPENSSL) + " pkey -noout -passin pass: -in '" + path + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    AutoBIO bio = NewBIO(ConstData(std::string_view(text)));
    const AutoEVP_PKEY read = ReadPrivateKey(bio.Get(), ConstData());
    EXPECT_EQ(PublicPEM(read.Get()), PublicPEM(request.Key()));
    AutoEVP_PKEY inRequest(Crypto().X509_REQ_get_pubkey(request.Request()));
    EXPECT_EQ(PublicPEM(inRequest.Get()), PublicPEM(request.Key()));
}

TEST_F(CertificateRequestsTest, ANewKeyLeavesTheEarlierRequestWithTheOldOne) {
    ClientCertificateRequest request;
    request.CreateKey();
    request.CreateRequest(1);
    AutoEVP_PKEY firstKey(DuplicatePrivateKey(request.Key()));
    std::string first;
    request.WriteRequest(first);
    request.CreateKey();
    EXPECT_NE(PublicPEM(request.Key()), PublicPEM(firstKey.Get()));
    EXPECT_EQ(Crypto().X509_REQ_verify(request.Request(), request.Key()), 0);
    EXPECT_EQ(Crypto().X509_REQ_verify(request.Request(), firstKey.Get()), 1);
    request.CreateRequest(2);
    std::string second;
    request.WriteRequest(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(NameEntry(request.Request()), "ComputerID:2");
    EXPECT_EQ(Crypto().X509_REQ_verify(request.Request(), request.Key()), 1);
}

TEST_F(CertificateRequestsTest, TheRequestFileAndPrivatePathsUnderEachLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Testing::ScopedLocale scoped(locale);
        ClientCertificateRequest request;
        request.CreateKey();
        request.CreateRequest(99);
        const std::string storage = folder.Child(std::string("KeyStorage-") + locale);
        ::umask(0);
        CreatePrivateDirectory(Location(storage));
        ::umask(022);
        EXPECT_EQ(Mode(storage), 0700u);
        CreatePrivateDirectory(Location(storage));
        EXPECT_EQ(Mode(storage), 0700u);
        const std::string file = storage + "/__ClientCertRequest.req";
        request.WriteRequest(Location(file));
        std::string pem;
        request.WriteRequest(pem);
        EXPECT_EQ(ReadAll(file), pem);
        const std::string key = storage + "/__ClientKey.pvk.tmp";
        request.WriteKey(Location(key));
        EXPECT_EQ(Mode(key), 0600u);
        const std::string blank = storage + "/__ClientCertificate.crt.tmp";
        folder.WriteFile(blank.substr(folder.Path().size() + 1), "old content");
        CreatePrivateFile(Location(blank));
        EXPECT_EQ(Mode(blank), 0600u);
        EXPECT_EQ(ReadAll(blank), "");
    }
    ClientCertificateRequest request;
    request.CreateKey();
    request.CreateRequest(1);
    try {
        request.WriteRequest(Location(folder.Child("missing/__ClientCertRequest.req")));
        ADD_FAILURE() << "a missing folder was written";
    } catch (const WriteX509_REQFileFailed& failed) {
        EXPECT_STREQ(failed.what(), "WriteX509_REQFile failed");
    }
}

TEST_F(CertificateRequestsTest, TheVersionExtensionReadsBackAsItsNonNegativeValue) {
    const AutoEVP_PKEY key = CreatePrivateKey(2048);
    EXPECT_EQ(GetZELClientCertificateVersion(nullptr), 0u);
    EXPECT_EQ(GetZELClientCertificateVersion(IssueClientCertificate(key.Get(), {}).Get()), 0u);
    for (const auto& [value, read] :
         {std::pair<long, unsigned long>{-5, 0}, {0, 0}, {1, 1}, {7, 7}}) {
        SCOPED_TRACE(value);
        ClientCertificateFields fields;
        fields.version = value;
        EXPECT_EQ(GetZELClientCertificateVersion(IssueClientCertificate(key.Get(), fields).Get()),
                  read);
    }
    const AutoX509Extension made = MakeZELClientCertificateVersionExtension();
    EXPECT_EQ(Crypto().X509_EXTENSION_get_critical(made.Get()), 0);
    AutoX509 certificate = IssueClientCertificate(key.Get(), {});
    AddZELClientCertificateVersionExtension(certificate.Get());
    EXPECT_EQ(GetZELClientCertificateVersion(certificate.Get()), 1u);
    EXPECT_EQ(ZELClientCertificateVersionExtension(), ZELClientCertificateVersionExtension());
}

TEST_F(CertificateRequestsTest, AFailingLibraryCallThrowsTheClassOfItsStep) {
    ClientCertificateRequest request;
    request.CreateKey();
    const struct {
        const char* name;
        std::function<void(CryptoFunctions&)> fail;
        std::function<void()> expect;
    } cases[] = {
        {"new", [](CryptoFunctions& f) { f.X509_REQ_new = []() -> X509_REQ* { return nullptr; }; },
         [&] { EXPECT_THROW(request.CreateRequest(1), CreateX509_REQFailed); }},
        {"version",
         [](CryptoFunctions& f) { f.X509_REQ_set_version = [](X509_REQ*, long) { return 0; }; },
         [&] { EXPECT_THROW(request.CreateRequest(1), SetX509_REQVersion_Failed); }},
        {"subject",
         [](CryptoFunctions& f) {
             f.X509_REQ_set_subject_name = [](X509_REQ*, const X509_NAME*) { return 0; };
         },
         [&] { EXPECT_THROW(request.CreateRequest(1), SetX509_REQSubjectName_Failed); }},
        {"key",
         [](CryptoFunctions& f) { f.X509_REQ_set_pubkey = [](X509_REQ*, EVP_PKEY*) { return 0; }; },
         [&] { EXPECT_THROW(request.CreateRequest(1), SetX509_REQPublicKey_Failed); }},
        {"sign",
         [](CryptoFunctions& f) {
             f.X509_REQ_sign = [](X509_REQ*, EVP_PKEY*, const EVP_MD*) { return 0; };
         },
         [&] { EXPECT_THROW(request.CreateRequest(1), SignX509_REQ_Failed); }},
        {"write",
         [](CryptoFunctions& f) {
             f.PEM_write_bio_X509_REQ = [](BIO*, const X509_REQ*) { return 0; };
         },
         [&] {
             std::string out;
             EXPECT_THROW(request.WriteRequest(out), PEMWriteX509_REQ_Failed);
         }},
        {"read", [](CryptoFunctions&) {},
         [&] { EXPECT_THROW(PEMReadX509_REQString("no request"), PEMReadX509_REQ_Failed); }},
    };
    request.CreateRequest(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CryptoFunctions failing = Crypto();
        c.fail(failing);
        ScopedCryptoBinding binding(failing);
        c.expect();
    }
}

} // namespace
