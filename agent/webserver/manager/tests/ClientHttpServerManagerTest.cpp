// The HTTPS server's worker: one instance at a time with its texts, the conditions of a start
// (local services, the credential files in their order), unreadable credentials, the chain file
// rewritten only when it differs, and a server that keeps serving after a step failed: the port
// held while a pause comes, then freed.
#include "agent/webserver/manager/ClientHttpServerManager.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class QuickServerSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
};

std::size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return std::size_t(std::count(lines.begin(), lines.end(), line));
}

void WriteAt(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A listening IPv6 wildcard socket (dual stack) on `port`, 0 for an ephemeral one.
int ListenOn(std::uint16_t port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1, off = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_any;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ClientHttpServerManagerTest : public ConfigFilesFixture {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        Settings({{"_ZELClient_Vornhive_Enabled", "1"}});
        ::mkdir(keys.c_str(), 0700);
        ::mkdir(cache.c_str(), 0755);
        root.WriteFile("cache/Content1.txt", "0123456789");
    }
    void Settings(const std::vector<std::pair<std::string, std::string>>& settings) {
        Replace(paths.client, ClientSettingsText(settings));
        SetConfigFileToReparse();
        ReparseConfigFile();
        OptionCache::The().MarkForReload();
    }
    void Credentials(const std::string& caText) {
        root.WriteFile("keys/__ClientCertificate.crt", Testing::ReadTestCAFile("peer.pem"));
        root.WriteFile("keys/__ClientKey.pvk", Testing::ReadTestCAFile("peer.key"));
        root.WriteFile("keys/__ClientCACertificate.crt", caText);
    }
    std::unique_ptr<ClientHttpServerManager> Make(bool localServices = false,
                                                  std::uint16_t port = 52311) {
        auto manager = ClientHttpServerManager::Init(localServices, true, sleep);
        manager->RefreshHttpServerConfiguration(port, Location(cache), Location(keys));
        return manager;
    }
    static FileLocation Location(const std::string& path) {
        return FileLocation(StdToUTF8Ref(path));
    }

    RecordingLogger logger;
    QuickServerSleep sleep;
    Testing::TemporaryFolder root;
    const std::string keys = root.Child("keys");
    const std::string cache = root.Child("cache");
};

TEST_F(ClientHttpServerManagerTest, OneInstanceAtATimeWithItsTexts) {
    try {
        ClientHttpServerManager::The();
        ADD_FAILURE() << "no manager yet";
    } catch (const ExceptionPL& e) {
        EXPECT_STREQ(e.what(), "ClientHttpServerManager not initialized yet");
    }
    auto manager = Make();
    EXPECT_EQ(&ClientHttpServerManager::The(), manager.get());
    try {
        ClientHttpServerManager::Init(false, true, sleep);
        ADD_FAILURE() << "a second manager";
    } catch (const ClientHttpServerManagerExists& e) {
        EXPECT_STREQ(e.what(), "ClientHttpServerManager already initialized");
    }
    manager.reset();
    EXPECT_FALSE(ClientHttpServerManager::IsInitialized());
}

TEST_F(ClientHttpServerManagerTest, LocalServicesForbidTheServerSilently) {
    Credentials(Testing::ReadTestCAFile("client-ca.pem"));
    auto manager = Make(true);
    logger.Clear();
    EXPECT_FALSE(manager->ShouldStartHttpServer());
    EXPECT_TRUE(logger.Debugs().empty());
}

TEST_F(ClientHttpServerManagerTest, MissingFilesAreNamedInTheirOrder) {
    auto manager = Make();
    const std::string certificate = keys + "/__ClientCertificate.crt";
    const std::string ca = keys + "/__ClientCACertificate.crt";
    const std::string key = keys + "/__ClientKey.pvk";
    struct Case {
        std::vector<std::string> files;
        bool certificateIsAFolder;
        const char* line;
    };
    const Case cases[] = {
        {{}, false, "ClientHttpServerManager: could not start because the certificate is missing"},
        {{}, true, "ClientHttpServerManager: could not start because the certificate is missing"},
        {{certificate, key},
         false,
         "ClientHttpServerManager: could not start because client CA is missing"},
        {{certificate, ca},
         false,
         "ClientHttpServerManager: could not start because the private key is missing"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(keys);
        std::filesystem::create_directory(keys);
        if (c.certificateIsAFolder) std::filesystem::create_directory(certificate);
        for (const std::string& file : c.files)
            WriteAt(file, "x");
        logger.Clear();
        EXPECT_FALSE(manager->ShouldStartHttpServer());
        EXPECT_EQ(logger.Debugs(), std::vector<std::string>{c.line});
    }
    Credentials("x");
    logger.Clear();
    EXPECT_TRUE(manager->ShouldStartHttpServer());
    EXPECT_TRUE(logger.Debugs().empty());
}

TEST_F(ClientHttpServerManagerTest, AnUnreadableClientCAIsReportedOnceWhileTheStepRepeats) {
    Credentials("not a certificate");
    auto manager = Make();
    ASSERT_TRUE(manager->Resume(30));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(manager->Pause(30));
    const auto criticals = logger.Criticals();
    ASSERT_EQ(criticals.size(), 1u);
    EXPECT_EQ(criticals[0].rfind("ClientHttpServer: Error reading client CA file: ", 0), 0u)
        << criticals[0];
    EXPECT_GT(Count(logger.Debugs(), "ClientHttpServerManager: could not read client credentials"),
              3u);
}

TEST_F(ClientHttpServerManagerTest, TheChainFileIsRewrittenOnlyWhenItDiffers) {
    Credentials(Testing::ReadTestCAFile("client-ca.pem"));
    auto manager = Make();
    AutoX509 certificate, clientCA;
    AutoEVP_PKEY key;
    ASSERT_TRUE(manager->TryReadClientCredentials(certificate, key, clientCA));
    const std::string chainFile = keys + "/__ClientCertificateChain.crt";
    const std::string expected =
        Testing::ReadTestCAFile("peer.pem") + Testing::ReadTestCAFile("client-ca.pem");

    manager->WriteCertificateChainIfNeeded(certificate, clientCA);
    EXPECT_EQ(Testing::ReadWholeFile(chainFile), expected);
    struct stat before {};
    ::stat(chainFile.c_str(), &before);
    EXPECT_FALSE(manager->ShouldOverrideCertificateChain(expected));
    manager->WriteCertificateChainIfNeeded(certificate, clientCA);
    struct stat after {};
    ::stat(chainFile.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an equal chain was rewritten";

    std::string changed = expected;
    changed[changed.size() / 2] ^= 1;
    WriteAt(chainFile, changed);
    EXPECT_TRUE(manager->ShouldOverrideCertificateChain(expected));
    manager->WriteCertificateChainIfNeeded(certificate, clientCA);
    EXPECT_EQ(Testing::ReadWholeFile(chainFile), expected);
}

// A TLS GET of /Content1.txt as the test CA's peer; its status line.
std::string FetchAsPeer(std::uint16_t port) {
    Testing::TlsTestClientOptions options;
    options.minimumVersion = options.maximumVersion = 0x0303;
    options.certificateFile = Testing::TestCAFile("peer-chain", ".pem");
    options.keyFile = Testing::TestCAFile("peer", ".key");
    const int fd = ConnectTo(port);
    Testing::TlsTestClient client(fd, options);
    const auto end = Clock::now() + std::chrono::seconds(10);
    auto wait = [fd] {
        pollfd entry{fd, POLLIN, 0};
        ::poll(&entry, 1, 10);
    };
    while (client.Handshake() == Testing::TlsTestClient::Step::Waiting && Clock::now() < end)
        wait();
    client.Write("GET /Content1.txt HTTP/1.1\r\nHost: peer\r\n\r\n");
    std::string received;
    while (received.find("\r\n") == std::string::npos && Clock::now() < end && !client.Ended()) {
        wait();
        client.Read(received);
    }
    return received.substr(0, received.find("\r\n"));
}

TEST_F(ClientHttpServerManagerTest, AFailedStepDoesNotStopServingForGood) {
    Credentials(Testing::ReadTestCAFile("client-ca.pem"));
    using namespace SignedMastheads;
    const std::string masthead = root.WriteFile(
        "actionsite.azqm", SignedByCLI(Entity(Part("Content-Type: text/plain\n", "x"))));
    int held = ListenOn(0);
    ASSERT_GE(held, 0);
    const std::uint16_t port = LocalPort(held);
    auto manager = Make(false, port);
    manager->SetMastheadLocation(Location(masthead));

    // The port is taken: the server keeps retrying its binding until the pause stops it.
    ASSERT_TRUE(manager->Resume(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(manager->Pause(30)) << "the worker ended with the failed step";
    EXPECT_EQ(
        Count(logger.Criticals(),
              "ClientHttpServerManager: the HTTPS server stopped: HTTPServerInitalizationError"),
        1u);
    ::close(held);

    ASSERT_TRUE(manager->Resume(30));
    std::string status;
    for (int attempt = 0; attempt < 100 && status.empty(); ++attempt) {
        try {
            status = FetchAsPeer(port);
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    EXPECT_TRUE(manager->Pause(30));
}

} // namespace
