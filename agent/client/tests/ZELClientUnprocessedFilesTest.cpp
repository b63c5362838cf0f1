// A site's files that background evaluation has not read yet count against the site: while the
// agent first reads the action site's one content file, "evaluated of site" is false for it, so
// a message that asks for the opposite is relevant in that first pass.
#include "agent/client/tests/ProgramFixture.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

class ZELClientUnprocessedFilesTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Site.zqv", "messages": [)"
            R"({"id": 300, "subject": "Read while unprocessed",)"
            R"( "relevance": "not evaluated of site \"actionsite\""}]}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
};

TEST_P(ZELClientUnprocessedFilesTest, ASiteWithAnUnreadFileIsNotEvaluated) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    EXPECT_TRUE(WaitForLog("Relevant - Read while unprocessed (dravin:300)", 300s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUnprocessedFilesTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
