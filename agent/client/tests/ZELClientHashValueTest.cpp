// Hash values that name paths, in the running agent against the loopback relay: actions whose
// download commands give a hash value that is no digest ("../../../../../victim-N", a value taken
// from a parameter) are refused as malformed, whether the value stands in a "prefetch" command,
// an "add prefetch item" line with SHA-1 or SHA-256, a "continue if" line or comes from relevance
// in braces; the files such a value would name stay as they are.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// From the download cache's folders, five levels up is /var/opt.
constexpr const char* cUp = "../../../../../";

struct HashCase {
    int id;
    std::string script;
};

std::string Block(const std::string& item) {
    return "begin prefetch block\n" + item + "\nend prefetch block\n";
}

std::string Victim(int id) {
    return "victim-" + std::to_string(id);
}

std::vector<HashCase> Cases() {
    const std::string url = " url=http://127.0.0.1/a.bin";
    const std::string tail = "folder create /var/opt/ZELTest\n";
    return {
        {110, "prefetch a.bin sha1:" + std::string(cUp) + Victim(110) +
                  " 8 http://127.0.0.1/a.bin\n" + tail},
        {111, Block("add prefetch item name=a.bin sha1=" + std::string(cUp) + Victim(111) +
                    " size=8" + url) +
                  tail},
        {112, Block("add prefetch item name=a.bin sha256=" + std::string(cUp) + Victim(112) +
                    " size=8" + url) +
                  tail},
        {113, "download as a.bin http://127.0.0.1/a.bin\ncontinue if {sha1 of file \"a.bin\" = "
              "parameter/../" +
                  std::string(cUp) + Victim(113) + "}\n" + tail},
        {114, Block("add prefetch item name=a.bin sha1={\"" + std::string(cUp) + Victim(114) +
                    "\"} size={8} url={\"http://127.0.0.1/a.bin\"}") +
                  tail},
    };
}

std::string ActionMessage(const HashCase& c) {
    return R"({"id": )" + std::to_string(c.id) + R"(, "subject": "Hash )" + std::to_string(c.id) +
           R"(", "relevance": "true",)" +
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
           R"( "action": {"script": ")" + Testing::JsonEscaped(c.script) + R"("}})";
}

class ZELClientHashValueTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages;
        for (const HashCase& c : Cases())
            messages += (messages.empty() ? "" : ", ") + ActionMessage(c);
        Testing::LoopbackRelayOptions options = ActionSiteRelayOptions(messages);
        // The relay holds each action's file, so that nothing but the hash value holds it back.
        const std::string data = work.WriteFile("a.bin", "8 bytes\n");
        for (const HashCase& c : Cases()) {
            options.makeArguments.push_back("--download");
            options.makeArguments.push_back(std::to_string(c.id) + ":1:" + data);
        }
        return options;
    }
};

TEST_P(ZELClientHashValueTest, AHashValueThatIsNoDigestIsRefusedAndNamesNoFile) {
    for (const HashCase& c : Cases())
        std::ofstream(varOpt.Child(Victim(c.id))) << "victim " << c.id << "\n";
    ApplySettings({{"_ZELClient_Download_RetryMinutes", "0"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    for (const HashCase& c : Cases())
        EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:" + std::to_string(c.id) +
                                   ") Hash argument is invalid.",
                               240s))
            << c.script << LogTail();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    for (const HashCase& c : Cases())
        EXPECT_EQ(ReadFile(varOpt.Child(Victim(c.id))), "victim " + std::to_string(c.id) + "\n")
            << c.script;
    EXPECT_FALSE(fs::exists(varOpt.Child("ZELTest"))) << LogTail();
    // No file was fetched for them.
    for (const Testing::RelayRequest& request : relay->Requests())
        EXPECT_FALSE(request.path.find("/tnmirror/downloads/") != std::string::npos &&
                     request.path.back() != '0')
            << request.path;
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientHashValueTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
