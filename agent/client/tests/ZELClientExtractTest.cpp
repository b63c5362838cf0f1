// "extract" of a downloaded archive whose entry name holds a zero byte ("nul", a zero byte,
// "tail.txt"): the file system would take the name cut at the zero byte, so the command fails and
// its failure names the entry, escaped; nothing is written under the cut name, what came before
// the entry stays, the command after it does not run (it would make the action's relevance
// false), and the action reports its failure.
#include "agent/client/tests/JsonText.h"
#include "agent/client/tests/PlainArchive.h"
#include "agent/client/tests/ProgramFixture.h"

#include "testing/PeerClient.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A plain archive container: Content1.txt, then the entry whose name holds the zero byte.
std::string NulBundle() {
    return Testing::PlainArchive(
        {{"Content1.txt", "before the entry\n"}, {"nul\0tail.txt"s, "after the zero byte\n"}});
}

std::string ExtractScript() {
    const std::string bundle = NulBundle();
    return "begin prefetch block\n"
           "add prefetch item name=bundle.bin sha256=" +
           Testing::Sha256Hex(bundle) + " size=" + std::to_string(bundle.size()) +
           " url=http://127.0.0.1/bundle.bin\n"
           "end prefetch block\n"
           "extract bundle.bin /var/opt/ZELTest/extracted\n"
           "folder create /var/opt/ZELTest/done\n";
}

class ZELClientExtractTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
            R"("messages": [{"id": 110, "subject": "Extract", )"
            R"("relevance": "not exists folder \"/var/opt/ZELTest/done\"", )"
            R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
            R"("action": {"script": ")" +
            Testing::JsonEscaped(ExtractScript()) + R"("}}]}]}]}])";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.makeArguments.insert(options.makeArguments.end(),
                                     {"--content", work.WriteFile("content.json", content),
                                      "--download",
                                      "110:1:" + work.WriteFile("bundle.bin", NulBundle())});
        return options;
    }
};

TEST_P(ZELClientExtractTest, AnEntryNameHoldingAZeroByteFailsTheCommandWithItsName) {
    const std::string extracted = varOpt.Child("ZELTest/extracted");
    fs::create_directories(extracted);
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("ActionLogMessage: (action:110) ending action", 240s)) << LogTail();
    const std::string result = ActionResult(110, ":s=Failed", 120s);
    EXPECT_NE(result.find(":s=Failed"), std::string::npos) << result << "\n" << ReportedLines();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    EXPECT_EQ(LogCount("Command failed (Unable to extract archive file.) extract bundle.bin "
                       "/var/opt/ZELTest/extracted (action:110)"),
              1u)
        << LogTail();
    // The command after it never ran.
    EXPECT_FALSE(fs::exists(varOpt.Child("ZELTest/done")));
    const std::string debug = DebugLog();
    EXPECT_NE(debug.find("ExtractCommand caught DebuggableException: Archive entry name holds a "
                         "zero byte: \"nul\\x00tail.txt\""),
              std::string::npos)
        << debug.substr(debug.size() > 6000 ? debug.size() - 6000 : 0);
    // Nothing under the cut name; the entry before stays.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(extracted))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Content1.txt"});
    EXPECT_EQ(ReadFile(extracted + "/Content1.txt"), "before the entry\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientExtractTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
