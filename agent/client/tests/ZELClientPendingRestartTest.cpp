// The pending restarts across an agent's start: a list left from before the computer's last boot
// is removed by the start-up, one under the mark of the current boot stays for the restart still
// to come; and the agent's first report read back from the relay into its fields and sections.
#include "agent/actions/restarts/UnixPendingRestarts.h"
#include "agent/client/tests/ProgramFixture.h"
#include "foundation/io/system/BootTime.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace ProgramTesting;
namespace fs = std::filesystem;

constexpr const char* cList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<PendingRestartList>\n\t<Name>restart-a</Name>\n"
                              "</PendingRestartList>";

class ZELClientPendingRestartTest : public ZELClientProgramTest {
protected:
    void LeaveList() {
        fs::create_directories(GlobalData(""));
        std::ofstream(GlobalData("__PendingRestartList"), std::ios::binary) << cList;
    }
    // Runs the agent until its first full report is posted, then stops it.
    void RunToTheFirstReport() {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
};

TEST_P(ZELClientPendingRestartTest, AListFromBeforeTheBootGoesAndTheReportReadsBack) {
    ApplySettings({}, {{"BootTime", "Thu Jan  1 00:00:00 1970"}});
    LeaveList();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(fs::exists(GlobalData("__PendingRestartList")));

    // The relay read the agent's report into its parts.
    const auto posted = [&] {
        for (const Testing::RelayReport& report : relay->Reports())
            if (report.Section("SiteName", "actionsite")) return report;
        return Testing::RelayReport{};
    }();
    ASSERT_FALSE(posted.sections.empty()) << "no report with the action site";
    EXPECT_FALSE(posted.encrypted);
    EXPECT_TRUE(posted.Field("ResultsMessageVersion").has_value());
    const Testing::RelayReportSection* site = posted.Section("SiteName", "actionsite");
    EXPECT_TRUE(site->Field("SiteVersion").has_value());
}

TEST_P(ZELClientPendingRestartTest, AListUnderTheCurrentBootsMarkStays) {
    const std::string mark = UnixPlatform::BootTimeMark(BootSecondsSince1970());
    if (mark.empty()) GTEST_SKIP() << "this machine's boot time is not known";
    ApplySettings({}, {{"BootTime", mark}});
    LeaveList();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(GlobalData("__PendingRestartList")), cList);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPendingRestartTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
