// Download plug-ins: the words of a command line, the argument file, the result files of a real
// plug-in program (a small script of the test's own), a program that cannot run, the notices of
// a pause and a cancel with the kill of a plug-in that ignores them, and the descriptors with
// the choice of a plug-in for a URL.
#include "agent/actions/downloads/ClientDownloadPluginManager.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "foundation/formats/jsonserial/NoSuchJSONValue.h"
#include "foundation/formats/url/URL.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace DownloadTests;
using Argv = std::vector<std::string>;

TEST(ComputeArgv, TheParameterTextIsCutIntoWords) {
    struct Case {
        std::string text;
        Argv words;
    };
    const Case cases[] = {
        {"", {"/p"}},
        {" \t ", {"/p"}},
        {"a b\tc", {"/p", "a", "b", "c"}},
        {"--download=\"/a folder/x\"", {"/p", "--download=/a folder/x"}},
        {"\"one word\" two", {"/p", "one word", "two"}},
        {"say\\\"hi\\\" \"a \\\" b\"", {"/p", "say\"hi\"", "a \" b"}},
        {"back\\slash", {"/p", "back\\slash"}},
        {"\"unclosed part", {"/p", "unclosed part"}},
        {"a\"\"b", {"/p", "ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DownloadPluginBaseProcess::ComputeArgv("/p", c.text), c.words);
    }
}

// A plug-in program: a Python script that logs how it was called and then acts as `mode` says.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(jobFolder.c_str(), 0700);
        DownloadPluginBaseProcess::SetSleep(
            [](std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
    void TearDown() override { DownloadPluginBaseProcess::SetSleep({}); }

    std::string Plugin(const std::string& mode, const std::string& name = "plugin.py") {
        const std::string path = folder.Child(name);
        WriteFile(path, "#!/usr/bin/python3\n"
                        "import json, sys, time\n"
                        "argv = sys.argv\n"
                        "argument = argv[-1][len('--download='):]\n"
                        "with open(argument, 'rb') as f: raw = f.read()\n"
                        "doc = json.loads(raw)\n"
                        "with open('" +
                            folder.Child("calls") +
                            "', 'w') as f:\n"
                            "    json.dump({'argv': argv, 'keys': list(doc), 'doc': doc}, f)\n"
                            "mode = '" +
                            mode +
                            "'\n"
                            "def result(value):\n"
                            "    with open(doc['result_path'], 'w') as f: f.write(value)\n"
                            "if mode == 'success':\n"
                            "    open(doc['target_path'], 'w').write('payload')\n"
                            "    result('{\"success\": true}')\n"
                            "elif mode == 'retryable':\n"
                            "    result('{\"success\": false, \"retryable_failure\": \"later\"}')\n"
                            "elif mode == 'final':\n"
                            "    result('{\"success\": false, \"retryable_failure\": null, "
                            "\"failure\": \"never\"}')\n"
                            "elif mode == 'both-null':\n"
                            "    result('{\"success\": false, \"retryable_failure\": null, "
                            "\"failure\": null}')\n"
                            "elif mode == 'no-failure-member':\n"
                            "    result('{\"success\": false, \"retryable_failure\": null}')\n"
                            "elif mode == 'listen':\n"
                            "    line = sys.stdin.readline()\n"
                            "    open('" +
                            folder.Child("notice") +
                            "', 'w').write(line)\n"
                            "elif mode == 'ignore':\n"
                            "    time.sleep(60)\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }

    std::string Descriptor(const std::string& file, const std::string& scheme,
                           const std::string& program, const std::string& parameters = "null",
                           const std::string& checkType = "none") {
        const std::string path = pluginFolder + "/" + file;
        WriteFile(path, "{\"managed_scheme\": \"" + scheme + "\", \"check_type\": \"" + checkType +
                            "\", \"download_cmd\": \"" + program +
                            "\", \"download_cmd_pars\": " + parameters + "}");
        return path;
    }

    ClientDownloadPluginManager Manager() {
        ClientDownloadPluginManager manager;
        manager.Initialize(Location(pluginFolder));
        return manager;
    }

    // Runs the manager's download of the item; the lines of its story are kept.
    void Download(const ClientDownloadPluginManager& manager,
                  const DownloadPluginBaseProcess::Status& status) {
        manager.Download(
            item, URL(U8("fetch://mirror/sha256/ab12")), Location(jobFolder), "1", status,
            [this](std::string_view line) { lines.emplace_back(line); }, 0, "", false, 0, 0, 0,
            false, 0, 0, false);
    }

    // The job folder holds nothing but `names`.
    void ExpectJobFolderHolds(std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(jobFolder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, names);
    }

    Testing::TemporaryFolder folder;
    const std::string jobFolder = folder.Child("job folder");
    const std::string pluginFolder = folder.Path();
    DownloadFileInfo item{
        "fetch://origin/Content1.txt", "7", "sha256:ab12", "", true, true, 1, false};
    std::vector<std::string> lines;
    DownloadPluginBaseProcess::Status running{DownloadPluginBaseProcess::Run};
};

TEST_F(PluginTest, AnEmptyParameterTextGivesOnlyTheArgumentFileAndItsSevenMembers) {
    Descriptor("plugin_a", "fetch", Plugin("success"));
    Download(Manager(), running);
    const auto calls = ReadFile(folder.Child("calls"));
    ASSERT_TRUE(calls);
    const std::string text = *calls;
    // argv: the program and one word, the argument file in the job folder ("tarnel" and six).
    const std::size_t argvAt = text.find("\"argv\": [\"" + folder.Child("plugin.py") +
                                         "\", \"--download=" + jobFolder + "/tarnel");
    EXPECT_NE(argvAt, std::string::npos) << text;
    EXPECT_NE(text.find("\"keys\": [\"name\", \"url\", \"hash\", \"size\", \"relay_url\", "
                        "\"target_path\", \"result_path\"]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"name\": \"Content1.txt\", \"url\": \"fetch://origin/Content1.txt\", "
                        "\"hash\": \"ab12\", \"size\": \"7\", \"relay_url\": "
                        "\"fetch://mirror/sha256/ab12\", \"target_path\": \"" +
                        jobFolder + "/1\""),
              std::string::npos)
        << text;
    EXPECT_EQ(ReadFile(jobFolder + "/1"), "payload");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("DownloadPluginProcess: About to download file \"Content1.txt\" "
                                  "running plugin " +
                                      folder.Child("plugin.py") + " with argument  --download=\"" +
                                      jobFolder + "/tarnel",
                                  0),
              0u)
        << lines.front();
    EXPECT_EQ(lines.back(), "The plugin successfully completed the file download");
    ExpectJobFolderHolds({"1"});
}

TEST_F(PluginTest, ParametersComeBeforeTheArgumentFileWord) {
    Descriptor("plugin_a", "fetch", Plugin("success"), R"("\"--mode \\\"fast\\\" now\" -v")");
    Download(Manager(), running);
    const std::string text = *ReadFile(folder.Child("calls"));
    EXPECT_NE(text.find("\"--mode \\\"fast\\\" now\", \"-v\", \"--download="), std::string::npos)
        << text;
}

TEST_F(PluginTest, TheResultFileDecidesTheOutcomeAndBothFilesGoEveryTime) {
    struct Case {
        std::string mode;
        std::function<void(const std::function<void()>&)> outcome;
    };
    const auto Message = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const ExceptionPL& error) {
            return std::string(typeid(error).name()) + "|" + UTF8ToStd(error.uwhat());
        }
        return "none";
    };
    const Case cases[] = {
        {"retryable",
         [&](const auto& run) {
             EXPECT_EQ(Message(run),
                       typeid(DownloadPluginRetryableFailure).name() + std::string("|later"));
         }},
        {"final",
         [&](const auto& run) {
             EXPECT_EQ(Message(run), typeid(DownloadPluginFailure).name() + std::string("|never"));
         }},
        {"both-null",
         [&](const auto& run) {
             EXPECT_EQ(Message(run), typeid(DownloadPluginFailure).name() +
                                         std::string("|Insconsistent result file content"));
         }},
        {"untouched",
         [&](const auto& run) {
             EXPECT_EQ(Message(run),
                       typeid(DownloadPluginRetryableFailure).name() +
                           std::string("|The plugin failed to write the response file or wrote "
                                       "an invalid one: InvalidJSON"));
         }},
        {"no-failure-member", [](const auto& run) { EXPECT_THROW(run(), NoSuchJSONValue); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Descriptor("plugin_a", "fetch", Plugin(c.mode));
        const ClientDownloadPluginManager manager = Manager();
        c.outcome([&] { Download(manager, running); });
        ExpectJobFolderHolds({});
    }
}

TEST_F(PluginTest, AProgramThatCannotRunGivesTheLaunchFailure) {
    const std::string program = Plugin("success");
    ::chmod(program.c_str(), 0644);
    Descriptor("plugin_a", "fetch", program);
    try {
        Download(Manager(), running);
        ADD_FAILURE() << "no failure";
    } catch (const DownloadPluginFailure& failure) {
        EXPECT_EQ(UTF8ToStd(failure.uwhat()),
                  "Failed to launch download plugin: Permission denied (13)");
    }
    ExpectJobFolderHolds({});
}

// The program checked in its folder is the one started, never another found on PATH.
TEST_F(PluginTest, TheCheckedProgramIsStartedByItsPathNotThroughPath) {
    Testing::TemporaryFolder other;
    WriteFile(other.Child("plugin.py"), "#!/bin/sh\nexit 0\n");
    ::chmod(other.Child("plugin.py").c_str(), 0755);
    Plugin("success");
    const char* before = ::getenv("PATH");
    const std::string saved = before ? before : "";
    ::setenv("PATH", other.Path().c_str(), 1);
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.Path());
    Descriptor("plugin_a", "fetch", "plugin.py");
    EXPECT_NO_THROW(Download(Manager(), running));
    std::filesystem::current_path(cwd);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(ReadFile(jobFolder + "/1"), "payload");
}

TEST_F(PluginTest, ACancelOrPauseIsNoticedAndTheRequestReachesThePlugin) {
    for (const auto& [request, expectedNotice] :
         {std::pair{DownloadPluginBaseProcess::Cancel, "CancelAndExit\n"},
          std::pair{DownloadPluginBaseProcess::Pause, "PauseAndExit\n"}}) {
        // Named copies: the requester's lambda captures them.
        const auto state = request;
        const std::string notice = expectedNotice;
        SCOPED_TRACE(notice);
        Descriptor("plugin_a", "fetch", Plugin("listen"));
        const ClientDownloadPluginManager manager = Manager();
        DownloadPluginBaseProcess::Status status{DownloadPluginBaseProcess::Run};
        std::thread requester([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            status.store(state);
        });
        EXPECT_THROW(Download(manager, status), DownloadPluginCanceled);
        requester.join();
        const auto start = std::chrono::steady_clock::now();
        while (!Exists(folder.Child("notice")) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadFile(folder.Child("notice")), notice);
        EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                              "The plugin didn't exit as requested. Killing it") == lines.end());
        std::remove(folder.Child("notice").c_str());
        ExpectJobFolderHolds({});
    }
}

TEST_F(PluginTest, APluginThatIgnoresTheNoticeIsEndedAfterElevenChecks) {
    std::atomic<int> sleeps{0};
    DownloadPluginBaseProcess::SetSleep([&](std::uint32_t milliseconds) {
        EXPECT_EQ(milliseconds, 1000u);
        ++sleeps;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    Descriptor("plugin_a", "fetch", Plugin("ignore"));
    const ClientDownloadPluginManager manager = Manager();
    DownloadPluginBaseProcess::Status status{DownloadPluginBaseProcess::Cancel};
    EXPECT_THROW(Download(manager, status), DownloadPluginCanceled);
    // One sleep of the first wait, which sees the cancel; eleven of the grace period.
    EXPECT_EQ(sleeps.load(), 12);
    EXPECT_EQ(lines.back(), "The plugin didn't exit as requested. Killing it");
}

TEST_F(PluginTest, TheLaterDescriptorOfASchemeWinsAndAStarServesTheRest) {
    const std::string first = Plugin("success", "first.py");
    const std::string second = Plugin("success", "second.py");
    Descriptor("plugin_a", "fetch", first);
    Descriptor("plugin_b", "fetch", second);
    ClientDownloadPluginManager manager = Manager();
    const auto chosen = manager.PluginFor(URL(U8("fetch://x/y")));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(UTF8ToStd(chosen->downloadCommand.PathRef()), second);
    EXPECT_FALSE(manager.HasPluginFor(URL(U8("other://x/y"))));
    EXPECT_FALSE(manager.HasPluginFor(URL(U8("no scheme"))));
    Descriptor("plugin_c", "*", first);
    manager = Manager();
    EXPECT_TRUE(manager.HasPluginFor(URL(U8("other://x/y"))));
    EXPECT_TRUE(manager.HasPluginFor(URL(U8("no scheme"))));
    EXPECT_EQ(UTF8ToStd(manager.PluginFor(URL(U8("fetch://x")))->downloadCommand.PathRef()),
              second);
}

TEST_F(PluginTest, InvalidDescriptorsAreSkipped) {
    const std::string program = Plugin("success");
    EXPECT_THROW(ClientDownloadPluginDescriptor::AsCheckType("Relay"),
                 ClientDownloadPluginDescriptorException);
    try {
        ClientDownloadPluginDescriptor::AsCheckType("Relay");
    } catch (const ExceptionPL& error) {
        EXPECT_EQ(UTF8ToStd(error.uwhat()), "Invalid download check type: Relay");
    }
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"{\"managed_scheme\": \"a\", \"check_type\": \"Relay\", \"download_cmd\": \"" + program +
             "\", \"download_cmd_pars\": null}",
         false},
        {"{\"managed_scheme\": \"b\", \"check_type\": \"none\", \"download_cmd\": \"" + program +
             "\"}",
         false},
        {"{\"managed_scheme\": \"c\", \"check_type\": \"none\", \"download_cmd\": \"" +
             folder.Child("missing") + "\", \"download_cmd_pars\": null}",
         false},
        {"{\"managed_scheme\": \"d\", \"check_type\": \"command\", \"check_cmd\": \"" + program +
             "\", \"download_cmd\": \"" + program + "\", \"download_cmd_pars\": \"-x\"}",
         false},
        {"{\"managed_scheme\": \"e\", \"check_type\": \"command\", \"check_cmd\": \"" + program +
             "\", \"check_cmd_pars\": null, \"download_cmd\": \"" + program +
             "\", \"download_cmd_pars\": \"-x\"}",
         true},
        {"[1]", false},
        {"{\"managed_scheme\": 5}", false},
        {"{not json", false},
        {"{\"managed_scheme\": \"f\", \"check_type\": \"relay\", \"download_cmd\": \"" + program +
             "\", \"download_cmd_pars\": null}",
         true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        WriteFile(pluginFolder + "/plugin_" + std::to_string(i), cases[i].text);
    ::mkdir((pluginFolder + "/plugin_folder").c_str(), 0700);
    const ClientDownloadPluginManager manager = Manager();
    for (const std::string scheme : {"a", "b", "c", "d", "e", "f"}) {
        SCOPED_TRACE(scheme);
        const bool valid = scheme == "e" || scheme == "f";
        EXPECT_EQ(manager.HasPluginFor(URL(StdToUTF8Ref(scheme + "://x"))), valid);
    }
    const auto e = manager.PluginFor(URL(U8("e://x")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->checkType, ClientDownloadPluginDescriptor::Command);
    EXPECT_EQ(e->checkCommandParameters, "");
    EXPECT_EQ(e->downloadCommandParameters, "-x");
}

TEST_F(PluginTest, NoPluginForTheSourceUrlIsAFailure) {
    const ClientDownloadPluginManager manager = Manager();
    try {
        Download(manager, running);
        ADD_FAILURE() << "no failure";
    } catch (const DownloadPluginException& error) {
        EXPECT_EQ(UTF8ToStd(error.uwhat()), "No suitable plugin found");
    }
}

} // namespace
