// Registration, certificate refresh and over-the-air enrolment against a client-authentication
// double: the relay URLs, the credentials check, the enrolment's candidates, attempts and stop,
// and the commands run where they see only their own processes and agent folders, with a service
// manager double whose start command leaves a mark.
#include "agent/commands/ClientRegistration.h"

#include "agent/registration/tests/ClientAuthenticationBase.h"

#include "agent/commands/ClientCommands.h"
#include "agent/commands/tests/CommandTestOptions.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/main/commands/CommandMessages.h"
#include "agent/main/service/ClientService.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"
#include "foundation/formats/url/URL.h"
#include "testing/Fixtures.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateOptFolders.h"
#include "testing/PrivateProcessList.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Testing::TemporaryFolder;

Testing::TemporaryFolder& MastheadFolder() {
    static Testing::TemporaryFolder folder;
    return folder;
}
std::string MastheadFile() {
    return MastheadFolder().Child("actionsite.azqm");
}
const bool cMastheadNamed = [] {
    return ::setenv("ZELClientActionMastheadPath", MastheadFile().c_str(), 1) == 0;
}();

FakeOptionValues& Values() {
    return CommandTestValues();
}

struct Exchange {
    std::string url, user, password;
    bool update = false;
};

struct AuthenticationDouble : ClientAuthenticationBase {
    bool succeeds = false;
    std::uint64_t producedId = 77;
    std::string serverMessage;
    // What loading the stored credentials does: 0 loads, 10 an expired certificate, else fails.
    int credentials = 0;
    // How often the stored credentials were loaded for use.
    int setups = 0;
    std::vector<Exchange> exchanges;
    // Set once the first exchange was recorded (for a thread that waits for it).
    std::atomic<bool> exchanged{false};

    bool Answer(std::uint64_t& computerId, std::string_view url, std::string_view user,
                std::string_view password, std::string& message, bool update) {
        exchanges.push_back({std::string(url), std::string(user), std::string(password), update});
        exchanged = true;
        if (!succeeds) {
            message = serverMessage;
            return false;
        }
        computerId = producedId;
        return true;
    }
    bool GetAuthenticationCertificate(std::uint64_t& computerId, const FileLocation&,
                                      const FileLocation&, std::string_view url,
                                      std::string_view user, std::string_view password,
                                      std::string& message) override {
        return Answer(computerId, url, user, password, message, false);
    }
    bool UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation&,
                                         const FileLocation&, std::string_view url,
                                         std::string_view user, std::string_view password,
                                         std::string& message) override {
        return Answer(computerId, url, user, password, message, true);
    }
    void SetupForClientAuthentication(std::uint64_t, const FileLocation&,
                                      const FileLocation&) override {
        ++setups;
        if (credentials == 10) throw X509VerifyError<10>();
        if (credentials != 0) throw X509VerifyError<7>();
    }
};

class ServiceDouble : public ServiceControl {
public:
    std::vector<std::string> start;
    bool IsOnline() override { return false; }
    bool Disable() override { return false; }
    bool IsDisabled() override { return false; }
    std::vector<std::string> StartCommand() const override { return start; }
};

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string ReadIfThere(const std::string& path) {
    return Exists(path) ? Testing::ReadWholeFile(path) : std::string();
}

// The deployment of a loopback relay, made once: its masthead is the action-site masthead.
Testing::LoopbackRelay& Relay() {
    static Testing::LoopbackRelay relay;
    return relay;
}

class ClientRegistrationTest : public ConfigFilesFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(cMastheadNamed);
        Values();
        ClientAuthentication::Set(&authentication);
        OptionsManager::The().SetComputerId(0);
        Values().global.values.erase("ComputerId");
        std::filesystem::remove_all(
            std::string(OptionsManager::The().KeyStorageLocation().LibPath().begin()));
        for (const StringOptionId id : {13, 15, 17, 19, 21})
            Values().strings[id].clear();
        Values().numeric[35] = 3600;
        Values().numeric[36] = 3600;
        Values().numeric[37] = 1;
    }
    void TearDown() override { ClientAuthentication::Set(nullptr); }

    // The loopback relay's masthead in place.
    static void UseRelayMasthead() {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        std::filesystem::copy_file(Relay().MastheadPath(), MastheadFile(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    AuthenticationDouble authentication;
    FakeTextObfuscator obfuscator;
};

TEST_F(ClientRegistrationTest, RelayTextsBecomeSchemeAndAuthority) {
    struct Case {
        const char* text;
        const char* defaultPort;
        const char* expected;
    };
    const Case cases[] = {
        {"relay.example", "8080", "http://relay.example:8080"},
        {"relay.example:52311", "8080", "http://relay.example:52311"},
        {"https://relay.example:443/tnmirror/downloads/", "8080", "https://relay.example:443"},
        {"http://relay.example/tnmirror/downloads/", "52311", "http://relay.example:52311"},
        {"http://[::1]/x", "52311", "http://[::1]:52311"},
        {"http://[::1]:99/x", "52311", "http://[::1]:99"},
        {"http://relay.example:/x", "7", "http://relay.example:7"},
        {"https://relay.example/x?y#z", "", "https://relay.example"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchemeAndAuthority(c.text, c.defaultPort), c.expected) << c.text;
}

TEST_F(ClientRegistrationTest, EnrolmentPortComesFromTheGatherUrl) {
    struct Case {
        const char* gather;
        const char* port;
    };
    const Case cases[] = {
        {"http://gather.example:8080/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite", "8080"},
        {"http://gather.example/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite", "52311"},
        {"http://[::1]:0099/x", "99"},
        {"http://[::1]/x", "52311"},
        {"", "52311"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelayPortOfGatherUrl(URL(StdToUTF8Ref(c.gather))), c.port) << c.gather;
}

TEST_F(ClientRegistrationTest, OneEnrolmentAttemptAsksTheRelayWithTheDefaultPort) {
    EXPECT_FALSE(UEMClientRegister("secret", "", "8080"));
    EXPECT_TRUE(authentication.exchanges.empty());

    authentication.serverMessage = "wrong password";
    EXPECT_FALSE(UEMClientRegister("secret", "http://relay.example/tnmirror/downloads/", "8080"));
    ASSERT_EQ(authentication.exchanges.size(), 1u);
    EXPECT_EQ(authentication.exchanges[0].url, "http://relay.example:8080/");
    EXPECT_EQ(authentication.exchanges[0].user, "agent");
    EXPECT_EQ(authentication.exchanges[0].password, "secret");
    EXPECT_EQ(OptionsManager::The().ComputerId(), 0u);

    authentication.succeeds = true;
    EXPECT_TRUE(UEMClientRegister("secret", "relay.example:1234", "8080"));
    EXPECT_EQ(authentication.exchanges.back().url, "http://relay.example:1234/");
    EXPECT_EQ(Values().global["ComputerId"], "77");
}

TEST_F(ClientRegistrationTest, CredentialsNeedAnIdACertificateFileAndAGoodLoad) {
    OptionsManager& options = OptionsManager::The();
    const std::string keys = std::string(options.KeyStorageLocation().LibPath().begin());
    EXPECT_FALSE(ExistsValidCredentials(5, true)) << "no certificate file";
    std::filesystem::create_directories(keys);
    std::ofstream(keys + "/__ClientCertificate.crt") << "certificate";
    EXPECT_FALSE(ExistsValidCredentials(0, true)) << "no computer id";
    EXPECT_TRUE(ExistsValidCredentials(5, false));
    EXPECT_EQ(authentication.setups, 1) << "the credentials are loaded for use";
    authentication.credentials = 10;
    EXPECT_TRUE(ExistsValidCredentials(5, true)) << "an expired certificate when refreshing";
    EXPECT_FALSE(ExistsValidCredentials(5, false)) << "an expired certificate when registering";
    authentication.credentials = 7;
    EXPECT_FALSE(ExistsValidCredentials(5, true));
}

TEST_F(ClientRegistrationTest, EmptyRelayTakesTheGatherUrlOfTheMasthead) {
    UseRelayMasthead();
    std::string url;
    ASSERT_TRUE(BuildRelayUrl("", url));
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(Relay().Port()) + "/");
    ASSERT_TRUE(BuildRelayUrl("https://relay.example:52311", url));
    EXPECT_EQ(url, "https://relay.example:52311/");
}

// The deployment's action-site masthead is accepted (without an evaluation context its relevance
// holds); one altered after signing does not load.
TEST_F(ClientRegistrationTest, ActionSiteMastheadIsAcceptedOrRefused) {
    UseRelayMasthead();
    Masthead masthead;
    EXPECT_TRUE(LoadActionSiteMasthead(masthead, LocationOf(MastheadFile())));
    EXPECT_EQ(RelayPortOfGatherUrl(masthead.gatherURL), std::to_string(Relay().Port()));

    Testing::LoopbackRelayOptions options;
    options.makeArguments = {"--fault", "altered-masthead"};
    const Testing::LoopbackRelay altered(options);
    Masthead refused;
    EXPECT_ANY_THROW(LoadActionSiteMasthead(refused, LocationOf(altered.MastheadPath())));
    EXPECT_FALSE(refused.IsAuthorized());
}

TEST_F(ClientRegistrationTest, EnrolmentWithoutRelaysFailsAtOnce) {
    std::filesystem::remove(MastheadFile());
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(UEMOtaEnrollment(OptionsManager::The(), "secret"));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_TRUE(authentication.exchanges.empty());
}

TEST_F(ClientRegistrationTest, EnrolmentWithNoAttemptsAsksNoRelay) {
    UseRelayMasthead();
    Values().strings[13] = "http://primary.example:52311/tnmirror/downloads/";
    Values().numeric[37] = 0;
    EXPECT_FALSE(UEMOtaEnrollment(OptionsManager::The(), "secret"));
    EXPECT_TRUE(authentication.exchanges.empty());
}

// A manual relay without a port gets the port of the masthead's gather URL; each candidate is
// asked as often as the attempt count says, in list order.
TEST_F(ClientRegistrationTest, EnrolmentAsksTheCandidatesInOrder) {
    UseRelayMasthead();
    const std::string port = std::to_string(Relay().Port());
    Values().strings[13] = "http://primary.example:1/tnmirror/downloads/";
    Values().strings[17] = "  manual.example;;other.example  ";
    Values().strings[19] = "http://failover.example:2/";
    Values().numeric[35] = 0;
    Values().numeric[36] = 0;
    Values().numeric[37] = 1;
    EXPECT_FALSE(UEMOtaEnrollment(OptionsManager::The(), "secret"));
    std::vector<std::string> urls;
    for (const Exchange& exchange : authentication.exchanges)
        urls.push_back(exchange.url);
    const std::vector<std::string> expected{
        "http://primary.example:1/", "http://manual.example:" + port + "/",
        "http://other.example:" + port + "/", "http://failover.example:2/"};
    EXPECT_EQ(urls, expected);

    authentication.exchanges.clear();
    authentication.succeeds = true;
    EXPECT_TRUE(UEMOtaEnrollment(OptionsManager::The(), "secret"));
    EXPECT_EQ(authentication.exchanges.size(), 1u);
}

// A stop during the wait after the first attempt (a minute at least) ends it at once: the sleep
// looks at the stop every 250 ms. The bound is far below the wait and far above a busy machine's
// delays. In a child: a stop cannot be taken back.
TEST_F(ClientRegistrationTest, StopEndsTheEnrolmentWait) {
    UseRelayMasthead();
    Values().strings[13] = "http://primary.example:1/";
    Values().numeric[37] = 5;
    Values().numeric[36] = 60;
    Values().numeric[35] = 60;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ControlManager& control = ControlManager::The();
        std::thread stopper([this, &control] {
            while (!authentication.exchanged)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            control.SetStopRequestFromSignal(StopReason::ServiceStop);
        });
        const auto begin = std::chrono::steady_clock::now();
        const bool result = UEMOtaEnrollment(OptionsManager::The(), "secret");
        const auto took = std::chrono::steady_clock::now() - begin;
        stopper.join();
        std::_Exit(
            !result && authentication.exchanges.size() == 1 && took < std::chrono::seconds(30) ? 0
                                                                                               : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The commands, run as the first process of a private process list with private agent folders
// and standard output in a file.
class RegistrationCommandTest : public ClientRegistrationTest {
protected:
    void SetUp() override {
        ClientRegistrationTest::SetUp();
        std::string why;
        if (!Testing::CanUsePrivateProcessList(why)) GTEST_SKIP() << why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        std::filesystem::create_directories(varOpt.Child("ZELClient"));
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        service.start = {"/bin/sh", "-c", "echo started >> '" + folder.Child("started") + "'"};
    }

    // Runs `body` isolated; its output lands in Output().
    int Run(const std::function<int()>& body) {
        return Testing::RunWithPrivateProcessList([&] {
            if (!Testing::EnterPrivateOptFolders(varOpt.Path(), etcOpt.Path()).empty()) return 100;
            const int out =
                ::open(folder.Child("out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(out, 1);
            ::close(out);
            ClientServiceHooks hooks;
            hooks.service = &service;
            hooks.sleep = [](unsigned) {};
            hooks.sendSignal = [](pid_t pid, int signal) {
                if (::kill(pid, signal) != 0) return errno;
                ::waitpid(pid, nullptr, 0);
                return 0;
            };
            hooks.initScript = "/nonexistent/init";
            ScopedClientServiceHooks scoped(hooks);
            int result = 0;
            try {
                result = body();
            } catch (const std::exception& error) {
                std::printf("Error: %s\n", error.what());
                result = 103;
            }
            std::fflush(stdout);
            return result;
        });
    }
    std::string Output() const { return ReadIfThere(folder.Child("out")); }
    std::string Started() const { return ReadIfThere(folder.Child("started")); }

    // An agent process in the private process list, which ends at SIGTERM.
    static pid_t StartAgent() {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_NAME, "ZELClient");
            for (;;)
                ::pause();
        }
        for (int wait = 0; wait < 100; ++wait) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "ZELClient") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pid;
    }
    // Waits up to five seconds for the start command's mark.
    bool WaitForStart() const {
        for (int wait = 0; wait < 500; ++wait) {
            if (Started().find("started") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TemporaryFolder folder, varOpt, etcOpt;
    ServiceDouble service;
};

TEST_F(RegistrationCommandTest, NotRootIsRefused) {
    const int status = Run([] {
        if (::setuid(65534) != 0) return 101;
        int code = -1;
        return ClientRegister("secret", "relay.example", code) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(Output().find("Aborting key exchange because you are not root.\n"), std::string::npos)
        << Output();
}

// Credentials in place: nothing is asked and the agent is started (the start command replaces
// the process).
TEST_F(RegistrationCommandTest, ValidCredentialsStartTheAgent) {
    Values().global["ComputerId"] = "5";
    std::filesystem::create_directories(varOpt.Child("ZELClient/__KeyStorage"));
    const int status = Run([] {
        const std::string keys =
            std::string(OptionsManager::The().KeyStorageLocation().LibPath().begin());
        std::filesystem::create_directories(keys);
        std::ofstream(keys + "/__ClientCertificate.crt") << "certificate";
        int code = -1;
        ClientRegister("secret", "relay.example", code);
        std::printf("keys %s\n", keys.c_str());
        return 42;
    });
    EXPECT_NE(Output().find("Aborting key exchange because valid credentials already exist."),
              std::string::npos)
        << Output() << status;
    EXPECT_TRUE(WaitForStart());
    EXPECT_EQ(Output().find("Sending key exchange request"), std::string::npos);
}

// A key exchange that fails after the command stopped the agent starts the agent again from a
// child process; the command itself goes on to end with its failure.
TEST_F(RegistrationCommandTest, FailedExchangeStartsTheStoppedAgentAgain) {
    authentication.serverMessage = "bad password";
    // The body waits for the start: the end of the private process list's first process would
    // end every process in it.
    const int status = Run([this] {
        StartAgent();
        bool running = false;
        if (!ClientIsRunning(running) || !running) return 102;
        int code = -1;
        const bool result = ClientRegister("secret", "http://relay.example:52311", code);
        WaitForStart();
        return !result && code == -1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << Output();
    const std::string out = Output();
    EXPECT_NE(out.find("Sending key exchange request to http://relay.example:52311/"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Error collecting client certificate with server message: bad password"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("secret"), std::string::npos) << "the password was printed";
    EXPECT_TRUE(WaitForStart()) << "the stopped agent was not started again";
}

// A key exchange that fails while no agent ran starts nothing.
TEST_F(RegistrationCommandTest, FailedExchangeWithoutAgentStartsNothing) {
    const int status = Run([] {
        int code = -1;
        return ClientRegister("secret", "relay.example", code) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(Output().find("Error collecting client certificate"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Started(), "");
}

TEST_F(RegistrationCommandTest, RefreshWithoutCredentialsRestartsOnlyAStoppedAgent) {
    for (const bool agentRuns : {false, true}) {
        SCOPED_TRACE(agentRuns ? "agent running" : "no agent");
        std::filesystem::remove(folder.Child("started"));
        std::filesystem::remove(folder.Child("out"));
        const int status = Run([this, agentRuns] {
            if (agentRuns) StartAgent();
            int code = -1;
            const bool result = RefreshClientCertificate("secret", "relay.example", code);
            if (agentRuns) WaitForStart();
            return result ? 1 : 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_NE(Output().find("Aborting client certificate refresh because credentials are not "
                                "in place."),
                  std::string::npos)
            << Output();
        if (agentRuns) {
            EXPECT_TRUE(WaitForStart());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(Started(), "");
        }
        EXPECT_EQ(Output().find("Sending certificate update request"), std::string::npos);
    }
}

// One operand is the relay and the password is read from standard input (not a terminal here);
// with two or more, the first is the password and the second the relay. The exchange sees both;
// the output never shows the password.
TEST_F(RegistrationCommandTest, RegisterOperandsArePasswordAndRelay) {
    authentication.serverMessage = "refused";
    std::ofstream(folder.Child("in")) << "typed pw\n";
    const auto run = [this](std::vector<std::string> arguments, const char* url,
                            const char* password) {
        return Run([&] {
            const int in = ::open(folder.Child("in").c_str(), O_RDONLY);
            ::dup2(in, 0);
            arguments.insert(arguments.begin(), "ZELClient");
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            int code = 0;
            if (!ProcessClientCommands(static_cast<int>(arguments.size()), argv.data(), code))
                return 104;
            if (authentication.exchanges.size() != 1) return 105;
            if (authentication.exchanges[0].url != url) return 106;
            if (authentication.exchanges[0].password != password) return 107;
            return code & 0xff;
        });
    };
    EXPECT_EQ(run({"-register", "relay.example:52311"}, "relay.example:52311/", "typed pw"), 255)
        << Output();
    EXPECT_NE(Output().find("Sending key exchange request to relay.example:52311/"),
              std::string::npos)
        << Output();
    EXPECT_EQ(run({"-register", "given pw", "http://relay.example:1/", "ignored"},
                  "http://relay.example:1/", "given pw"),
              255)
        << Output();
    EXPECT_EQ(Output().find("pw"), std::string::npos) << "a password was printed";
}

} // namespace
