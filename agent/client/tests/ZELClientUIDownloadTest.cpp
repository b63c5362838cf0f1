// The download progress a user interface sees while a relevant action's file is fetched: the
// action becomes relevant once the scripted user interface is up, the agent paces the fetch at
// its download limit, and the user interface asks every quarter second how far the action's
// download has come. While the action is listed as
// relevant its answers carry the file's size as the total and a count that grows towards it.
#include "testing/JsonText.h"
#include "testing/PatternBytes.h"
#include "agent/client/tests/ZELClientUIFixture.h"
#include "testing/LoopbackRelay.h"
#include "testing/PeerClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ProgramTesting;

// A named namespace: the unity build puts this file beside the other client tests.
namespace UIDownloadTesting {

using namespace std::chrono_literals;

constexpr std::uint64_t cActionId = 100;
constexpr std::size_t cFileSize = 300000;
// The fetch takes about fifteen seconds at this rate.
constexpr const char* cBytesPerSecond = "20000";

std::string FileBytes() {
    return PatternBytes(cFileSize, 88675123u);
}

// One answer of the agent to a download progress request.
struct ProgressAnswer {
    bool totalIsValid = false;
    std::uint64_t totalBytes = 0;
    std::uint64_t collectedBytes = 0;
};

std::string ElementText(const std::string& document, const std::string& name, std::size_t from) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const std::size_t start = document.find(open, from);
    if (start == std::string::npos) return "";
    const std::size_t end = document.find(close, start);
    if (end == std::string::npos) return "";
    return document.substr(start + open.size(), end - start - open.size());
}

// The agent's answers about action `id` in the transcript, in the order they came.
std::vector<ProgressAnswer> ProgressAnswers(const std::string& transcript, std::uint64_t id) {
    std::vector<ProgressAnswer> answers;
    const std::string idText = "<ID>" + std::to_string(id) + "</ID>";
    for (std::size_t at = transcript.find("<DownloadProgress>"); at != std::string::npos;
         at = transcript.find("<DownloadProgress>", at + 1)) {
        const std::size_t end = transcript.find("</DownloadProgress>", at);
        if (end == std::string::npos) break;
        const std::string answer = transcript.substr(at, end - at);
        if (answer.find(idText) == std::string::npos) continue;
        ProgressAnswer parsed;
        parsed.totalIsValid = ElementText(answer, "TotalIsValid", 0) == "true";
        parsed.totalBytes = std::stoull("0" + ElementText(answer, "TotalBytes", 0));
        parsed.collectedBytes = std::stoull("0" + ElementText(answer, "CollectedBytes", 0));
        answers.push_back(parsed);
    }
    return answers;
}

// Whether the answers show the download under way with its total: two answers whose counts lie
// strictly between nothing and the whole file and grow from the first to the second, and every
// answer from the first that counts anything to the last that counts less than the whole file
// knows the file's size as the total.
bool ShowsAGrowingCountOfAKnownTotal(const std::vector<ProgressAnswer>& answers) {
    const auto under = [](const ProgressAnswer& a) {
        return a.collectedBytes > 0 && a.collectedBytes < cFileSize;
    };
    std::size_t first = answers.size(), last = 0;
    for (std::size_t at = 0; at < answers.size(); ++at) {
        if (!under(answers[at])) continue;
        if (first == answers.size()) first = at;
        last = at;
    }
    if (first == answers.size() || answers[last].collectedBytes <= answers[first].collectedBytes)
        return false;
    for (std::size_t at = first; at <= last; ++at)
        if (!answers[at].totalIsValid || answers[at].totalBytes != cFileSize) return false;
    return true;
}

std::string Describe(const std::vector<ProgressAnswer>& answers) {
    std::string text;
    for (const ProgressAnswer& answer : answers)
        text += std::string(answer.totalIsValid ? "valid " : "unknown ") +
                std::to_string(answer.totalBytes) + " " + std::to_string(answer.collectedBytes) +
                "\n";
    return text;
}

class ZELClientUIDownloadTest : public ZELClientUITest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string data = work.WriteFile("paced.bin", FileBytes());
        const std::string script = "begin prefetch block\n"
                                   "add prefetch item name=paced.bin sha256=" +
                                   Testing::Sha256Hex(FileBytes()) +
                                   " size=" + std::to_string(cFileSize) +
                                   " url=http://127.0.0.1/paced.bin\n"
                                   "end prefetch block\n"
                                   "folder create /var/opt/ZELTest\n"
                                   "copy __Download/paced.bin /var/opt/ZELTest/paced.bin\n";
        const std::string message =
            R"({"id": )" + std::to_string(cActionId) + R"(, "subject": "Paced",)" +
            R"( "relevance": "exists file \"/var/opt/ZELTest/go\" and not exists file )"
            R"(\"/var/opt/ZELTest/paced.bin\"",)" +
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
            R"( "action": {"script": ")" + Testing::JsonEscaped(script) + R"("}})";
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
            R"("messages": [)" +
            message + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content), "--download",
                                 std::to_string(cActionId) + ":1:" + data};
        return options;
    }
};

TEST_P(ZELClientUIDownloadTest, TheUserInterfaceSeesTheTotalAndAGrowingCountOfAPacedDownload) {
    ApplySettings({{"_ZELClient_ActionManager_UIArg",
                    "progress:" + std::to_string(cActionId) + ":/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   {"_ZELClient_Download_RetryMinutes", "0"},
                   {"_ZELClient_Download_LimitBytesPerSecond", cBytesPerSecond}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    // The action becomes relevant once the user interface is there to ask.
    ASSERT_TRUE(WaitForLog("Scripted user interface initialised", 240s)) << LogTail();
    fs::create_directories(varOpt.Child("ZELTest"));
    std::ofstream(varOpt.Child("ZELTest/go"));
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) ending action", 300s)) << LogTail();
    EXPECT_EQ(ReadFile(varOpt.Child("ZELTest/paced.bin")).size(), cFileSize);
    // What the user interface was told while the file came in.
    const std::vector<ProgressAnswer> answers =
        ProgressAnswers(ReadFile(varOpt.Child("ZELClient/ui.txt")), cActionId);
    EXPECT_TRUE(ShowsAGrowingCountOfAKnownTotal(answers)) << Describe(answers);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIDownloadTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace UIDownloadTesting
