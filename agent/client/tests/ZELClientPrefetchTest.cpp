// Prefetch downloads in the running agent, against the loopback relay: an action's prefetch
// block names a file the relay holds for the action; the agent asks whether the action's files
// are there, fetches the file from the relay into the action's download folder, checks its
// hash, keeps it in its download cache, and the script then uses it.
#include "agent/client/tests/ProgramFixture.h"

#include "testing/PeerClient.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t cFileSize = 100000;

// 100,000 bytes that do not repeat at any short period, so that a resumed transfer that starts
// at the wrong offset shows.
std::string FileBytes() {
    std::string bytes(cFileSize, '\0');
    std::uint32_t state = 2463534242u;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
    }
    return bytes;
}

// `text` as a JSON string's content.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

// The script of an action that prefetches "got.bin" and copies it to `target`.
std::string CopyingScript(const std::string& hex, const std::string& target) {
    return "begin prefetch block\n"
           "add prefetch item name=got.bin sha256=" +
           hex + " size=" + std::to_string(cFileSize) +
           " url=http://127.0.0.1/got.bin\n"
           "end prefetch block\n"
           "folder create /var/opt/ZELTest\n"
           "copy __Download/got.bin " +
           target + "\n";
}

// One action message of the action site that runs until `target` is there.
std::string ActionMessage(int id, const std::string& hex, const std::string& target) {
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Prefetch )" + std::to_string(id) +
           R"(", "relevance": "not exists file \")" + target + R"(\"",)" +
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
           R"( "action": {"script": ")" + Escaped(CopyingScript(hex, target)) + R"("}})";
}

class ZELClientPrefetchTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string data = work.WriteFile("got.bin", FileBytes());
        std::string messages = ActionMessage(100, Hex(), "/var/opt/ZELTest/got.bin");
        for (const std::string& more : MoreMessages())
            messages += ", " + more;
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
            R"("messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log",
                                 "--content",   work.WriteFile("content.json", content),
                                 "--download",  "100:1:" + data};
        for (const std::string& argument : MoreDownloads()) {
            options.makeArguments.push_back("--download");
            options.makeArguments.push_back(argument + ":" + data);
        }
        return options;
    }
    virtual std::vector<std::string> MoreMessages() { return {}; }
    virtual std::vector<std::string> MoreDownloads() { return {}; }

    static std::string Hex() { return Testing::Sha256Hex(FileBytes()); }

    std::string TestFile(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }
    std::string CachedFile() const { return GlobalData("__Cache/Downloads/sha256_" + Hex()); }

    // The settings of these runs: a resumed job is due at once.
    void ApplyDownloadSettings(const std::vector<std::pair<std::string, std::string>>& more = {}) {
        std::vector<std::pair<std::string, std::string>> settings = {
            {"_ZELClient_Download_RetryMinutes", "0"}};
        settings.insert(settings.end(), more.begin(), more.end());
        ApplySettings(settings);
    }

    // The requests the relay logged for a path ending in `suffix`.
    std::vector<Testing::RelayRequest> RequestsEndingIn(const std::string& suffix) const {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.event == "request" && request.path.size() >= suffix.size() &&
                request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) ==
                    0)
                found.push_back(request);
        return found;
    }

    std::string Failure() const {
        std::string requests;
        for (const Testing::RelayRequest& request : relay->Requests())
            requests += request.event + " " + request.method + " " + request.path + " " +
                        std::to_string(request.status) + " " + request.fault + "\n";
        const std::string debug = DebugLog();
        return "relay:\n" + requests + "agent log:\n" + LogTail() + "debug log:\n" +
               (debug.size() > 6000 ? debug.substr(debug.size() - 6000) : debug);
    }
};

TEST_P(ZELClientPrefetchTest, APrefetchBlockDownloadsChecksAndCachesItsFile) {
    ApplyDownloadSettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(WaitUntil([&] { return fs::exists(TestFile("got.bin")); }, 90s)) << Failure();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) ending action", 60s)) << Failure();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    EXPECT_TRUE(ReadFile(TestFile("got.bin")) == FileBytes()) << Failure();
    EXPECT_TRUE(ReadFile(CachedFile()) == FileBytes()) << Failure();
    const std::vector<Testing::RelayRequest> available =
        RequestsEndingIn("/tnmirror/downloads/100/0");
    const std::vector<Testing::RelayRequest> fetched =
        RequestsEndingIn("/tnmirror/downloads/100/1");
    ASSERT_FALSE(available.empty()) << Failure();
    ASSERT_EQ(fetched.size(), 1u) << Failure();
    EXPECT_LT(available.front().number, fetched.front().number);
    EXPECT_EQ(fetched.front().method, "GET");
    EXPECT_EQ(fetched.front().Header("User-Agent").value_or(""), "Tarnel ZELClient 10.0.16.61");
    EXPECT_EQ(fetched.front().Header("Range").value_or(""), "bytes=0-");
    EXPECT_EQ(fetched.front().status, 200) << Failure();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPrefetchTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
