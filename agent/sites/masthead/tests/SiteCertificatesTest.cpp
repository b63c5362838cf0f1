// The certificates of site authority: the built-in certificates as the build compiled them, the
// build step that compiles them, the subject entries, the positions in a chain and the rule that
// decides who may publish for a site.
#include "agent/sites/masthead/SiteCertificates.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using StoreTesting::CAcertificate;

namespace {

std::string Der(X509* certificate) {
    if (!certificate) return "";
    unsigned char* bytes = nullptr;
    const int length = Crypto().i2d_X509(certificate, &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), length > 0 ? length : 0);
    Crypto().CRYPTO_free(bytes, __FILE__, __LINE__);
    return der;
}

std::string Text(ConstData bytes) {
    return MakeString(bytes);
}

// Runs a command; its exit status and what it wrote to both outputs.
std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A self-signed certificate with the subject, made with the owner's key; one per subject.
AutoX509 WithSubject(const std::string& subject) {
    static Testing::TemporaryFolder folder;
    static std::map<std::string, std::string> made;
    auto found = made.find(subject);
    if (found == made.end()) {
        const std::string path = folder.Child(std::to_string(made.size()) + ".pem");
        const auto [status, output] = RunCommand(
            std::string(ZEL_OPENSSL) + " req -new -x509 -days 1 -key '" +
            Testing::TestCAFile("owner", ".key") + "' -subj '" + subject + "' -out '" + path + "'");
        EXPECT_EQ(status, 0) << output;
        found = made.emplace(subject, path).first;
    }
    return ReadX509File(StoreTesting::At(found->second));
}

AutoX509Stack Chain(std::initializer_list<const char*> roles) {
    AutoX509Stack chain = CreateX509Stack();
    for (const char* role : roles)
        PushX509(chain, CAcertificate(role).Get());
    return chain;
}

class SiteCertificatesTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }
};

TEST_F(SiteCertificatesTest, AnchorsAreTheTestCAsByDefault) {
    EXPECT_EQ(Der(Tarnel4096Certificate().Get()), Der(CAcertificate("root").Get()));
    EXPECT_EQ(Der(ActionSiteRegistrar4096Certificate().Get()),
              Der(CAcertificate("registrar").Get()));
    EXPECT_EQ(Der(TarnelCertificate().Get()), Der(CAcertificate("legacy-root").Get()));
    EXPECT_EQ(Der(ActionSiteRegistrarCertificate().Get()),
              Der(CAcertificate("legacy-registrar").Get()));
    // No companion registrar: unset, an empty certificate.
    EXPECT_EQ(TarnelSentrelRegistarCertificate().Get(), nullptr);
    // Each call makes a certificate of its own.
    EXPECT_NE(Tarnel4096Certificate().Get(), nullptr);
    AutoX509 first = Tarnel4096Certificate();
    AutoX509 second = Tarnel4096Certificate();
    EXPECT_NE(first.Get(), second.Get());
}

TEST_F(SiteCertificatesTest, TestAnchorsAreDisabled) {
    EXPECT_FALSE(TestCertificatesEnabled());
    for (auto accessor : {TestRootSha1Certificate, TestRegistrarSha1Certificate,
                          TestRootSha256Certificate, TestRegistrarSha256Certificate,
                          TestRootSha384Certificate, TestRegistrarSha384Certificate})
        EXPECT_EQ(accessor().Get(), nullptr);
}

TEST_F(SiteCertificatesTest, AnchorsStayWithTheCAFolderGoneAndForeignPathsInTheEnvironment) {
    const std::string root = Der(CAcertificate("root").Get());
    const std::string registrar = Der(CAcertificate("registrar").Get());
    Testing::TemporaryFolder empty;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 2: no private mount namespace here; 1: an anchor changed.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(empty.Path().c_str(), Testing::TestCAFolder().c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            ::_exit(2);
        const std::string foreign = empty.Path() + "/none.pem";
        for (const char* name : {"ZEL_ANCHOR_ROOT_4096", "ZEL_ANCHOR_ACTIONSITE_REGISTRAR_4096",
                                 "ZEL_TEST_CA_DIR", "SSL_CERT_FILE", "SSL_CERT_DIR"})
            ::setenv(name, foreign.c_str(), 1);
        std::ifstream gone(Testing::TestCAFile("root", ".pem"));
        const bool same = !gone && Der(Tarnel4096Certificate().Get()) == root &&
                          Der(ActionSiteRegistrar4096Certificate().Get()) == registrar;
        ::_exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private mount namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SiteCertificatesTest, TheBuildStepTakesExactlyOneCertificateAFile) {
    Testing::TemporaryFolder folder;
    const std::string header = folder.Child("anchors.h");
    const std::string script = std::string(ZEL_PYTHON3) + " '" +
                               Testing::SourcePath(ZEL_EMBED_ANCHORS) + "' '" + header + "' ";
    const auto [good, printed] =
        RunCommand(script + "one='" + Testing::TestCAFile("root", ".pem") + "' none=");
    EXPECT_EQ(good, 0) << printed;
    EXPECT_NE(printed.find("built-in certificate one: O=ZEL Test Organization,CN=ZEL Test Root, "
                           "SHA-256 "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("built-in certificate none: not set"), std::string::npos) << printed;
    const std::string both = folder.WriteFile("both.pem", Testing::ReadTestCAFile("root.pem") +
                                                              Testing::ReadTestCAFile("owner.pem"));
    const std::string keyOnly = Testing::TestCAFile("root", ".key");
    const std::string broken = folder.WriteFile(
        "broken.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    for (const std::string& bad : {both, keyOnly, broken, folder.Child("absent.pem")}) {
        const auto [status, message] = RunCommand(script + "x='" + bad + "'");
        EXPECT_EQ(status, 1) << bad;
        EXPECT_NE(message.find(bad), std::string::npos) << message;
    }
}

TEST_F(SiteCertificatesTest, SubjectEntries) {
    struct Case {
        std::string subject;
        bool administrator;
        bool customActions;
        std::string gatherURL;
    };
    const std::vector<Case> cases = {
        {"/CN=a/name=Type:Administrator", true, true, ""},
        {"/CN=a", true, true, ""},
        {"/CN=a/name=Type:administrator", false, true, ""},
        {"/CN=a/name=Type:Operator", false, true, ""},
        {"/CN=a/name=CustomActions:Enable", true, true, ""},
        {"/CN=a/name=CustomActions:enable", true, false, ""},
        {"/CN=a/name=CustomActions:Disable", true, false, ""},
        {"/CN=a/name=GatherURL:http:\\/\\/one\\/a/name=GatherURL:http:\\/\\/two", true, true,
         "http://one/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        AutoX509 certificate = WithSubject(c.subject);
        EXPECT_EQ(IsAdministrator(certificate.Get()), c.administrator);
        EXPECT_EQ(CustomActions(certificate.Get()), c.customActions);
        EXPECT_EQ(Text(GatherURL(certificate.Get())), c.gatherURL);
    }
    AutoX509 full = WithSubject(
        "/CN=full/name=Server:relay.example/name=Hash:sha256, SHA1/name=Sitename:site one"
        "/name=Type:Operator/name=CustomRetrievedProperties:no");
    EXPECT_EQ(Text(Server(full.Get())), "relay.example");
    EXPECT_EQ(Text(HashName(full.Get())), "sha256, SHA1");
    EXPECT_EQ(Hash(full.Get()), HashAlgorithmSet(nidSHA256, nidSHA1));
    EXPECT_EQ(Text(SiteName(full.Get())), "site one");
    EXPECT_EQ(Text(AdministratorType(full.Get())), "Operator");
    EXPECT_FALSE(CustomRetrievedProperties(full.Get()));
    EXPECT_EQ(Text(CommonName(full.Get())), "full");
    EXPECT_TRUE(Hash(WithSubject("/CN=h/name=Hash:" + std::string(30, 'x')).Get()).Empty());
    // The test CA's signers.
    EXPECT_TRUE(IsAdministrator(CAcertificate("operator").Get()));
    EXPECT_FALSE(IsAdministrator(CAcertificate("operator-typed").Get()));
    EXPECT_TRUE(IsAdministrator(CAcertificate("operator-untyped").Get()));
    EXPECT_EQ(Text(Server(CAcertificate("owner").Get())), "127.0.0.1");
    EXPECT_TRUE(IsServerSigningCertificate(CAcertificate("relay-tls").Get()));
    EXPECT_FALSE(IsServerSigningCertificate(CAcertificate("owner").Get()));
    // Null reads as nothing.
    EXPECT_TRUE(GatherURL(nullptr).IsEmpty());
    EXPECT_TRUE(CommonName(nullptr).IsEmpty());
    EXPECT_TRUE(IsAdministrator(nullptr));
}

TEST_F(SiteCertificatesTest, AReissuedOwnerIsSimilar) {
    AutoX509 owner = CAcertificate("owner");
    EXPECT_TRUE(SiteOwnersAreSimilar(owner.Get(), owner.Get()));
    EXPECT_TRUE(SiteOwnersAreSimilar(owner.Get(), CAcertificate("reissued-owner").Get()));
    // Another serial number; the same serial with another key.
    EXPECT_FALSE(SiteOwnersAreSimilar(owner.Get(), CAcertificate("test-owner").Get()));
    EXPECT_FALSE(SiteOwnersAreSimilar(owner.Get(), CAcertificate("foreign-owner").Get()));
    EXPECT_FALSE(SiteOwnersAreSimilar(owner.Get(), nullptr));
}

TEST_F(SiteCertificatesTest, ChainPositionsCountFromTheEnd) {
    AutoX509Stack chain = Chain({"operator", "owner", "registrar", "root"});
    EXPECT_EQ(Der(RootCertificate(chain.Get())), Der(CAcertificate("root").Get()));
    EXPECT_EQ(Der(RegistrarCertificate(chain.Get())), Der(CAcertificate("registrar").Get()));
    EXPECT_EQ(Der(OwnerCertificate(chain.Get())), Der(CAcertificate("owner").Get()));
    AutoX509Stack two = Chain({"registrar", "root"});
    EXPECT_EQ(OwnerCertificate(two.Get()), nullptr);
    EXPECT_EQ(RootCertificate(nullptr), nullptr);
}

// A set holding the owner's authorised signature, its chain as the policy built it.
class AuthorizedOwner : public PKCS7SignaturePolicy {
public:
    AuthorizedOwner() { AddTrustedCertificate(CAcertificate("root").Get()); }

protected:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter&) const override {}
};

TEST_F(SiteCertificatesTest, OnlyChainsOfTheSignersOwnerMayPublish) {
    Testing::TemporaryFolder folder;
    const std::string content = folder.WriteFile("content", "content");
    const std::string signature = folder.Child("signature.der");
    const auto [status, output] =
        RunCommand(std::string(ZEL_OPENSSL) + " smime -sign -binary -outform DER -md sha256 -in '" +
                   content + "' -signer '" + Testing::TestCAFile("owner", ".pem") + "' -inkey '" +
                   Testing::TestCAFile("owner", ".key") + "' -certfile '" +
                   Testing::TestCAFile("registrar", ".pem") + "' -out '" + signature + "'");
    ASSERT_EQ(status, 0) << output;
    std::ifstream in(signature, std::ios::binary);
    const std::string der{std::istreambuf_iterator<char>(in), {}};
    SignatureSet set;
    EXPECT_FALSE(
        IsCertificateAuthorizedToPublish(set, Chain({"owner", "registrar", "root"}).Get()));
    EXPECT_EQ(OwnerCertificate(set), nullptr);
    AutoBIO bio = NewBIO(ConstData(der.data(), der.size()));
    set.Add(ReadPKCS7(bio.Get()));
    HashSet hashes;
    StartReceiveAndEnd(hashes(HashAlgorithmSet(nidSHA256)), ConstData("content"));
    set.VerifySigners(hashes);
    set.AuthorizeSigners(AuthorizedOwner());
    ASSERT_EQ(set.AuthorizedSignerCount(), 1u);
    EXPECT_EQ(Der(OwnerCertificate(set)), Der(CAcertificate("owner").Get()));
    struct Case {
        std::vector<const char*> roles;
        bool authorized;
    };
    const std::vector<Case> cases = {
        {{"owner", "registrar", "root"}, true},
        {{"operator", "owner", "registrar", "root"}, true},
        {{"operator-typed", "reissued-owner", "registrar", "root"}, true},
        {{"registrar", "root"}, false},
        {{"operator", "operator", "owner", "registrar", "root"}, false},
        {{"foreign-owner", "foreign-registrar", "foreign-root"}, false},
        {{"test-owner", "test-registrar", "root"}, false},
    };
    for (const Case& c : cases) {
        AutoX509Stack chain = CreateX509Stack();
        for (const char* role : c.roles)
            PushX509(chain, CAcertificate(role).Get());
        EXPECT_EQ(IsCertificateAuthorizedToPublish(set, chain.Get()), c.authorized)
            << c.roles.front() << " of " << c.roles.size();
        if (c.authorized) {
            EXPECT_NO_THROW(CheckCertificateAuthorizedToPublish(set, chain.Get()));
        } else {
            try {
                CheckCertificateAuthorizedToPublish(set, chain.Get());
                ADD_FAILURE() << "no error";
            } catch (const CertificateNotAuthorizedToPublish& failure) {
                EXPECT_STREQ(failure.what(), "CertificateNotAuthorizedToPublish");
            }
        }
    }
}

} // namespace
