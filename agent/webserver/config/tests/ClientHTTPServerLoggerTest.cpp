// The agent's server logger: each message one queued item, written by the main thread's reader
// as "[ThreadTime:hh:mm:ss] text" to the agent log (critical, audit) or the debug log (debug);
// messages from two threads at once; the process's logger installed by linking the library.
#include "agent/webserver/config/ClientHTTPServerLogger.h"

#include "agent/control/commands/ControlCommand.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LogLines : UILogSink {
    std::vector<std::string> agent;
    std::vector<std::string> debug;
    void AgentLogEntry(std::string_view text) override { agent.emplace_back(text); }
    void DebugLogEntry(std::string_view text) override { debug.emplace_back(text); }
};

LogLines Drain(UIDataQueue& queue) {
    LogLines lines;
    ControlCommand command;
    EXPECT_FALSE(ReadCommand(queue, command, lines));
    return lines;
}

::testing::AssertionResult IsLine(const std::string& line, const std::string& text) {
    static const std::regex stamp(R"(\[ThreadTime:[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\] )");
    std::smatch match;
    if (std::regex_search(line, match, stamp, std::regex_constants::match_continuous) &&
        match.suffix().str() == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "line \"" << line << "\" is not the one of " << text;
}

TEST(ClientHTTPServerLoggerTest, EachKindReachesItsLog) {
    UIDataQueue queue;
    ClientHTTPServerLogger logger(queue);
    logger.Critical(U8("critical line"));
    logger.Debug(U8("debug line"));
    logger.AuditSSL(U8("audit line"));
    logger.Debug(U8(""));
    const LogLines lines = Drain(queue);
    ASSERT_EQ(lines.agent.size(), 2u);
    EXPECT_TRUE(IsLine(lines.agent[0], "critical line"));
    EXPECT_TRUE(IsLine(lines.agent[1], "audit line"));
    ASSERT_EQ(lines.debug.size(), 2u);
    EXPECT_TRUE(IsLine(lines.debug[0], "debug line"));
    EXPECT_TRUE(IsLine(lines.debug[1], ""));
}

TEST(ClientHTTPServerLoggerTest, TwoThreadsTwoLines) {
    UIDataQueue queue;
    ClientHTTPServerLogger logger(queue);
    std::thread first([&] { logger.Critical(U8("from the first thread")); });
    std::thread second([&] { logger.Critical(U8("from the second thread")); });
    first.join();
    second.join();
    LogLines lines = Drain(queue);
    ASSERT_EQ(lines.agent.size(), 2u);
    std::sort(
        lines.agent.begin(), lines.agent.end(),
        [](const std::string& a, const std::string& b) { return a.substr(22) < b.substr(22); });
    EXPECT_TRUE(IsLine(lines.agent[0], "from the first thread"));
    EXPECT_TRUE(IsLine(lines.agent[1], "from the second thread"));
}

TEST(ClientHTTPServerLoggerTest, TheProcessLoggerQueuesToTheMainThread) {
    ASSERT_EQ(HTTPServerLogger::s_logger, &InstalledClientHTTPServerLogger());
    EXPECT_EQ(&HTTPServerLogger::The(), HTTPServerLogger::s_logger);
    HTTPServerLogger::The().Critical(U8("Unable to start http server"));
    const LogLines lines = Drain(GetIOManToCtrlManQueue());
    ASSERT_EQ(lines.agent.size(), 1u);
    EXPECT_TRUE(IsLine(lines.agent[0], "Unable to start http server"));
}

} // namespace
