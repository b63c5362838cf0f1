// "-setSettings", "-register", "-update-certificate" and "-encrypt" through ProcessClientCommands,
// each run as the first process of a private process list (so that only the tests' own agent
// processes are seen) with the settings files of a temporary folder and standard output in a
// file. The password operand is looked for in the process list of a real process.
#include "agent/commands/ClientCommands.h"

#include "agent/commands/tests/CommandTestOptions.h"
#include "agent/commands/tests/RunClientCommands.h"

#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/main/commands/MastheadDerivedKeysEncryptor.h"
#include "agent/main/service/tests/ServiceControlDouble.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"
#include "testing/Fixtures.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateProcessList.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ServiceControlTesting;

constexpr char kProbeVariable[] = "ZEL_REGISTER_ARGUMENT_PROBE";

// Run in a copy of this program started with `kProbeVariable` set: the register command on the
// process's own arguments, then the process list's view of them on standard output. Not root,
// the command ends before any key exchange.
__attribute__((constructor)) void RegisterArgumentProbe(int argc, char** argv, char**) {
    if (std::getenv(kProbeVariable) == nullptr) return;
    if (::setuid(65534) != 0) std::_Exit(3);
    int exitCode = 0;
    ProcessClientCommands(argc, argv, exitCode);
    std::fflush(stdout);
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arguments((std::istreambuf_iterator<char>(cmdline)),
                          std::istreambuf_iterator<char>());
    for (char& byte : arguments)
        if (byte == '\0') byte = ' ';
    std::printf("cmdline: %s\n", arguments.c_str());
    std::fflush(stdout);
    std::_Exit(exitCode & 0xff);
}

struct EncryptorDouble : MastheadDerivedKeysEncryptor {
    bool IsUStringEncrypted(const FileLocation&, std::string_view) override { return false; }
    std::string DecryptUString(const FileLocation&, std::string_view text) override {
        return std::string(text);
    }
    std::string EncryptUString(const FileLocation&, std::string_view text) override {
        return "{enc}" + std::string(text);
    }
};

struct Outcome {
    int status = -1;
    std::string out;
};

class SettingsAndKeyCommandsTest : public ConfigFilesFixture {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateProcessList(why)) GTEST_SKIP() << why;
        Replace(paths.client, "");
        CommandTestValues();
    }

    // Runs ProcessClientCommands on the program name and `arguments`, with `input` on standard
    // input; `before` runs first inside the isolated process.
    Outcome Run(std::vector<std::string> arguments, bool agentRuns = false,
                const std::string& input = "", const std::function<void()>& before = {}) {
        Outcome outcome;
        const std::string out = scratch.Child("out");
        const std::string in = scratch.Child("in");
        std::ofstream(in) << input;
        outcome.status = Testing::RunWithPrivateProcessList([&] {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            const int inFd = ::open(in.c_str(), O_RDONLY);
            ::dup2(inFd, 0);
            if (agentRuns) StartNamedChild("ZELClient");
            ServiceControlDouble service;
            ServiceControlRecord record;
            ScopedClientServiceHooks installed(RecordingHooks(service, record, false));
            if (before) before();
            const int status = RunClientCommands(arguments);
            std::fflush(stdout);
            return status;
        });
        outcome.out = Testing::ReadWholeFile(out);
        return outcome;
    }
    std::string Json(const std::string& name, const std::string& content) {
        const std::string path = scratch.Child(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string ClientValue(const std::string& name) {
        SetConfigFileToReparse();
        return Get("Software\\Tarnel\\Morvane\\Settings\\Client\\" + name, "value");
    }
    std::string GlobalValue(const std::string& name) {
        SetConfigFileToReparse();
        return Get("Software\\Tarnel\\Morvane\\GlobalOptions", name);
    }

    Testing::TemporaryFolder scratch;
    FakeTextObfuscator obfuscator;
};

TEST_F(SettingsAndKeyCommandsTest, SetSettingsRefusalsAndTheirCodes) {
    const std::string noGlobal = Json("noglobal.json", R"({"client_settings": []})");
    const std::string missing = scratch.Child("missing.json");
    struct Case {
        std::vector<std::string> arguments;
        bool agentRuns;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"-setSettings", noGlobal},
         true,
         255,
         "Aborting because the process is already running. Please stop it and try again.\n"},
        {{"-setSettings"}, false, 254, "Aborting because JSON file was not supplied.\n"},
        {{"-setSettings", ""}, false, 0, ""},
        {{"-setSettings", missing},
         false,
         252,
         "Cannot find the specified JSON file \"" + missing + "\" \n"},
        {{"-setSettings", noGlobal},
         false,
         253,
         "Cannot parse the specified JSON file \"" + noGlobal + "\" \n"},
    };
    const std::string before = Testing::ReadWholeFile(paths.client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "no operand");
        const Outcome outcome = Run(c.arguments, c.agentRuns);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(Testing::ReadWholeFile(paths.client), before);
    }
}

// Malformed documents are refused before anything is written, whatever the locale.
TEST_F(SettingsAndKeyCommandsTest, SetSettingsRefusesMalformedDocumentsUnwritten) {
    const std::string entry = R"({"key": "_Custom_A", "value": "1"})";
    std::string nul = R"({"global_settings": [], "client_settings": [)" + entry + "]}";
    nul.insert(nul.find("_Custom_A") + 3, 1, '\0');
    std::string big = R"({"global_settings": [], "client_settings": [)";
    for (int i = 0; i < 100000; ++i)
        big += (i ? "," : "") + std::string(R"({"key": "_Custom_)") + std::to_string(i) +
               R"(", "value": "x"})";
    big += "]}";
    const std::pair<const char*, std::string> documents[] = {
        {"nul", nul},
        {"number", R"({"global_settings": [], "client_settings": [)" + entry +
                       R"(, {"key": "_Custom_B", "value": 5}]})"},
        {"object", R"({"global_settings": [], "client_settings": [)" + entry +
                       R"(, {"key": "_Custom_B", "value": {"a": "b"}}]})"},
        {"escaped nul",
         R"({"global_settings": [{"key": "_Custom_G", "value": "a\u0000b"}], "client_settings": [)" +
             entry + "]}"},
        {"missing value", R"({"global_settings": [{"key": "x"}], "client_settings": []})"},
        {"not json", "{\"global_settings\": [,"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const auto& [name, content] : documents) {
            SCOPED_TRACE(std::string(locale) + " " + name);
            const std::string path = Json("bad.json", content);
            const std::string before = Testing::ReadWholeFile(paths.client);
            const Outcome outcome =
                Run({"-setSettings", path}, false, "", [locale] { ::setenv("LC_ALL", locale, 1); });
            EXPECT_EQ(outcome.status, 253);
            EXPECT_EQ(outcome.out, "Cannot parse the specified JSON file \"" + path + "\" \n");
            EXPECT_EQ(Testing::ReadWholeFile(paths.client), before);
        }
    }
    // A document larger than any settings file is refused unread, and says so.
    const std::string path = Json("big.json", big);
    const std::string before = Testing::ReadWholeFile(paths.client);
    const Outcome outcome = Run({"-setSettings", path});
    EXPECT_EQ(outcome.status, 253);
    EXPECT_EQ(outcome.out, "Cannot read the specified JSON file \"" + path +
                               "\": it is larger than 1048576 bytes \n");
    EXPECT_EQ(Testing::ReadWholeFile(paths.client), before);
}

TEST_F(SettingsAndKeyCommandsTest, SetSettingsWritesClearsAndWritesNothingForAnInvalidEntry) {
    Set("Software\\Tarnel\\Morvane\\Settings\\Client\\_Custom_Gone", "value", "old");
    const std::string path = Json("set.json", R"({
        "global_settings": [{"key": "_Custom_Global", "value": null},
                            {"key": "_Custom_Global2", "value": "g"}],
        "client_settings": [{"key": "_Custom_Gone", "value": null},
                            {"key": "_Custom_Kept", "value": "caf\u00e9"}]})");
    Outcome outcome = Run({"-setSettings", path});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ClientValue("_Custom_Kept"), "caf\xC3\xA9");
    EXPECT_EQ(ClientValue("_Custom_Gone"), "<none>");
    EXPECT_EQ(GlobalValue("_Custom_Global"), "");
    EXPECT_EQ(GlobalValue("_Custom_Global2"), "g");

    // Every entry is checked before any is written; a failing one leaves the file as it was.
    const std::string longKey = "_Custom_" + std::string(100000, 'k');
    const std::string shownKey = longKey.substr(0, 64) + "...";
    const struct {
        const char* what;
        std::string clientEntry, globalEntry;
        int status;
        std::string out;
    } refused[] = {
        {"an invalid value",
         R"({"key": "_ZELClient_Resource_FlushWorkingSetSeconds", "value": "x"})", "", 249,
         "Failed to update the Client Setting \"_ZELClient_Resource_FlushWorkingSetSeconds\". "
         "Invalid setting value.\n"},
        {"an invalid global value", "",
         R"({"key": "_ZELClient_Resource_FlushWorkingSetSeconds", "value": "x"})", 249,
         "Failed to update the Global Setting \"_ZELClient_Resource_FlushWorkingSetSeconds\". "
         "Invalid setting value.\n"},
        {"an empty key", R"({"key": "", "value": "1"})", "", 249,
         "Failed to update the Client Setting \"\". Invalid setting name.\n"},
        {"an empty global key", "", R"({"key": "", "value": "1"})", 249,
         "Failed to update the Global Setting \"\". Invalid setting name.\n"},
        {"a key too long for the file", R"({"key": ")" + longKey + R"(", "value": "1"})", "", 251,
         "Failed to update the Client Setting \"" + shownKey + "\".\n"},
        {"a global key too long for the file", "", R"({"key": ")" + longKey + R"(", "value": "1"})",
         250, "Failed to update the Global Setting \"" + shownKey + "\".\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const std::string document =
            R"({"global_settings": [{"key": "_Custom_GlobalBefore", "value": "1"})" +
            (c.globalEntry.empty() ? "" : ", " + c.globalEntry) +
            R"(], "client_settings": [{"key": "_Custom_Before", "value": "1"},
                                      {"key": "_Custom_Kept", "value": null})" +
            (c.clientEntry.empty() ? "" : ", " + c.clientEntry) +
            R"(, {"key": "_Custom_After", "value": "1"}]})";
        const std::string before = Testing::ReadWholeFile(paths.client);
        outcome = Run({"-setSettings", Json("invalid.json", document)});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(Testing::ReadWholeFile(paths.client), before);
        EXPECT_EQ(ClientValue("_Custom_Kept"), "caf\xC3\xA9");
    }
}

// The settings of a document reach the file in one rewrite: a second process that reads the file
// all the while sees none of them or all of them.
TEST_F(SettingsAndKeyCommandsTest, SetSettingsWritesEverySettingInOneRewrite) {
    constexpr int settings = 40;
    std::string document = R"({"global_settings": [], "client_settings": [)";
    for (int i = 0; i < settings; ++i)
        document += (i ? "," : "") + std::string(R"({"key": "_Custom_Batch)") + std::to_string(i) +
                    R"(", "value": "v"})";
    document += "]}";
    const std::string path = Json("batch.json", document);
    const std::string seen = scratch.Child("seen");
    const pid_t reader = ::fork();
    if (reader == 0) {
        // Counts the settings in every whole read until all of them are there.
        std::ofstream out(seen);
        for (int pass = 0; pass < 200000; ++pass) {
            const std::string text = Testing::ReadWholeFile(paths.client);
            int count = 0;
            for (std::size_t at = text.find("_Custom_Batch"); at != std::string::npos;
                 at = text.find("_Custom_Batch", at + 1))
                ++count;
            out << count << "\n";
            if (count == settings) break;
        }
        out.flush();
        ::_exit(0);
    }
    const Outcome outcome = Run({"-setSettings", path});
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    std::ifstream in(seen);
    std::set<int> counts;
    for (int count = 0; in >> count;)
        counts.insert(count);
    EXPECT_EQ(counts, (std::set<int>{0, settings}));
}

TEST_F(SettingsAndKeyCommandsTest, SetSettingsAppliesTheDeploymentSettings) {
    Testing::LoopbackRelay relay;
    const Outcome outcome = Run({"-setSettings", relay.SettingsPath()});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(Testing::ReadWholeFile(paths.client).find("Settings\\Client\\"), std::string::npos);
}

TEST_F(SettingsAndKeyCommandsTest, KeyExchangeCommandsWithoutOperandsRefuse) {
    Outcome outcome = Run({"-register"});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, "Aborting key exchange because password was not supplied.\n");
    outcome = Run({"-update-certificate"});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, "Aborting certificate update because password was not supplied.\n");
}

// The password given as an operand is gone from the process list as soon as the command took it.
TEST_F(SettingsAndKeyCommandsTest, PasswordOperandLeavesTheProcessList) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], 1);
        ::close(output[0]);
        ::setenv(kProbeVariable, "1", 1);
        const char* arguments[] = {"ZELClient", "-register", "hunter2secret", "relay.example",
                                   nullptr};
        ::execv("/proc/self/exe", const_cast<char**>(arguments));
        std::_Exit(127);
    }
    ::close(output[1]);
    std::string out;
    char buffer[512];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << out;
    EXPECT_NE(out.find("Aborting key exchange because you are not root."), std::string::npos)
        << out;
    EXPECT_NE(out.find("cmdline: ZELClient -register "), std::string::npos) << out;
    EXPECT_NE(out.find("relay.example"), std::string::npos) << out;
    EXPECT_EQ(out.find("hunter2secret"), std::string::npos) << out;
}

// What the terminal shows until `until` appears, the input ends or five quiet seconds pass.
std::string ReadTerminal(int master, const std::string& until) {
    std::string shown;
    while (shown.find(until) == std::string::npos) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0) break;
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    return shown;
}

// One operand: the command asks for the password on the terminal without showing what is typed.
// Not root, it then refuses the exchange.
TEST_F(SettingsAndKeyCommandsTest, RegisterAsksForThePasswordWithoutEcho) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const std::string out = scratch.Child("out");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        ::close(master);
        ::setsid();
        ::dup2(terminal, 0);
        ::dup2(terminal, 2);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        if (::setuid(65534) != 0) std::_Exit(3);
        std::string program = "ZELClient", command = "-register", relay = "relay.example";
        char* argv[] = {program.data(), command.data(), relay.data(), nullptr};
        int exitCode = 0;
        ProcessClientCommands(3, argv, exitCode);
        std::fflush(stdout);
        std::_Exit(exitCode & 0xff);
    }
    ::close(terminal);
    const std::string prompt = ReadTerminal(master, "Enter the password: ");
    EXPECT_NE(prompt.find("Enter the password: "), std::string::npos) << prompt;
    const std::string typed = "hunter2\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string shown = ReadTerminal(master, "\n");
    ::close(master);
    EXPECT_EQ(shown.find("hunter2"), std::string::npos) << "the password was echoed: " << shown;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
    EXPECT_EQ(Testing::ReadWholeFile(out), "Aborting key exchange because you are not root.\n");
}

TEST_F(SettingsAndKeyCommandsTest, EncryptPrintsOrWritesOrReportsAndExitsZero) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    Outcome outcome = Run({"-encrypt", "plain"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Error during encryption: no masthead-derived key encryption is "
                               "available\n"),
              std::string::npos)
        << outcome.out;

    const auto installEncryptor = [] {
        static EncryptorDouble encryptor;
        MastheadDerivedKeysEncryptor::Install(&encryptor);
    };
    outcome = Run({"-encrypt", "plain"}, false, "", installEncryptor);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("{enc}plain\n"), std::string::npos) << outcome.out;

    const std::string file = scratch.Child("encrypted");
    std::ofstream(file) << "earlier and longer content";
    outcome = Run({"-encrypt", "", file}, false, "", installEncryptor);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Encrypted string in file " + file + "\n"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(Testing::ReadWholeFile(file), "{enc}");

    outcome = Run({"-encrypt"}, false, "\n", installEncryptor);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("Aborting encryption because the text to encrypt was not "
                               "supplied.\n"),
              std::string::npos)
        << outcome.out;
}

} // namespace
