// "extract" of a downloaded archive whose entry name holds a zero byte ("nul", a zero byte,
// "tail.txt"): the file system would take the name cut at the zero byte, so the command fails and
// its failure names the entry, escaped; nothing is written under the cut name, what came before
// the entry stays, the command after it does not run (it would make the action's relevance
// false), and the action reports its failure.
//
// And "extract" over entries that someone else put in the destination: a hard link to another
// file and a FIFO are replaced by the archive's files, so the other file keeps its content and
// no FIFO is written into.
#include "testing/JsonText.h"
#include "agent/client/tests/PlainArchive.h"
#include "agent/client/tests/ProgramFixture.h"

#include "testing/PeerClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A plain archive container: Content1.txt, then the entry whose name holds the zero byte.
std::string NulBundle() {
    return Testing::PlainArchive(
        {{"Content1.txt", "before the entry\n"}, {"nul\0tail.txt"s, "after the zero byte\n"}});
}

// The action's script: the archive downloaded as bundle.bin and extracted into the test's folder,
// then the folder that makes the action's relevance false.
std::string ExtractScript(const std::string& bundle) {
    return "begin prefetch block\n"
           "add prefetch item name=bundle.bin sha256=" +
           Testing::Sha256Hex(bundle) + " size=" + std::to_string(bundle.size()) +
           " url=http://127.0.0.1/bundle.bin\n"
           "end prefetch block\n"
           "extract bundle.bin /var/opt/ZELTest/extracted\n"
           "folder create /var/opt/ZELTest/done\n";
}

// Serves the action that extracts the archive `Bundle()` gives.
class ExtractFixture : public ZELClientProgramTest {
protected:
    virtual std::string Bundle() const = 0;

    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
            R"("messages": [{"id": 110, "subject": "Extract", )"
            R"("relevance": "not exists folder \"/var/opt/ZELTest/done\"", )"
            R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
            R"("action": {"script": ")" +
            Testing::JsonEscaped(ExtractScript(Bundle())) + R"("}}]}]}]}])";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.makeArguments.insert(options.makeArguments.end(),
                                     {"--content", work.WriteFile("content.json", content),
                                      "--download",
                                      "110:1:" + work.WriteFile("bundle.bin", Bundle())});
        return options;
    }

    // Runs the agent until the action has ended and been reported with `state`, then stops it.
    void RunTheAction(const std::string& state) {
        ApplySettings();
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForLog("ActionLogMessage: (action:110) ending action", 240s)) << LogTail();
        const std::string result = ActionResult(110, state, 120s);
        EXPECT_NE(result.find(state), std::string::npos) << result << "\n" << ReportedLines();
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
};

class ZELClientExtractTest : public ExtractFixture {
protected:
    std::string Bundle() const override { return NulBundle(); }
};

TEST_P(ZELClientExtractTest, AnEntryNameHoldingAZeroByteFailsTheCommandWithItsName) {
    const std::string extracted = varOpt.Child("ZELTest/extracted");
    fs::create_directories(extracted);
    RunTheAction(":s=Failed");
    if (HasFatalFailure()) return;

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

// Content1.txt goes where a hard link to root's file stands, Content2.txt where a FIFO stands.
class ZELClientExtractOverOtherFilesTest : public ExtractFixture {
protected:
    std::string Bundle() const override {
        return Testing::PlainArchive(
            {{"Content1.txt", "archive text one\n"}, {"Content2.txt", "archive text two\n"}});
    }
};

// The link stands for one that a local user makes where the kernel lets anyone link to another's
// file (fs.protected_hardlinks=0): who made it does not matter to what extract does with it, so
// the test makes it itself and leaves the machine's setting alone.
TEST_P(ZELClientExtractOverOtherFilesTest, AHardLinkAndAFifoAreReplacedNotWrittenThrough) {
    const std::string extracted = varOpt.Child("ZELTest/extracted");
    const std::string shadow = varOpt.Child("ZELVictim/shadow");
    fs::create_directories(extracted);
    fs::create_directories(varOpt.Child("ZELVictim"));
    std::ofstream(shadow) << "root's own text\n";
    ASSERT_EQ(::chmod(shadow.c_str(), 0640), 0);
    ASSERT_EQ(::link(shadow.c_str(), (extracted + "/Content1.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((extracted + "/Content2.txt").c_str(), 0666), 0);
    RunTheAction(":s=Executed");
    if (HasFatalFailure()) return;

    EXPECT_TRUE(fs::exists(varOpt.Child("ZELTest/done"))) << LogTail();
    EXPECT_EQ(ReadFile(shadow), "root's own text\n");
    struct stat status {};
    ASSERT_EQ(::stat(shadow.c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    for (const auto& [name, text] : {std::pair{"Content1.txt", "archive text one\n"},
                                     std::pair{"Content2.txt", "archive text two\n"}}) {
        const std::string path = extracted + "/" + name;
        ASSERT_EQ(::lstat(path.c_str(), &status), 0) << name;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
        EXPECT_EQ(status.st_nlink, 1u) << name;
        EXPECT_EQ(ReadFile(path), text) << name;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(extracted))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Content1.txt", "Content2.txt"}));
}

const auto localeName = [](const ::testing::TestParamInfo<const char*>& info) {
    return std::string(info.param) == "C" ? "C" : "CUTF8";
};
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientExtractTest, ::testing::Values("C.UTF-8", "C"),
                         localeName);
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientExtractOverOtherFilesTest,
                         ::testing::Values("C.UTF-8", "C"), localeName);

} // namespace
