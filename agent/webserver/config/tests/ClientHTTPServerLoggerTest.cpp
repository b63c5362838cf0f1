// The agent's server logger: each message one queued item, written by the main thread's reader
// as "[ThreadTime:hh:mm:ss] text" to the agent log (critical, audit) or the debug log (debug);
// messages from two threads at once; the process's logger installed by linking the library; a
// flood of lines that the main thread does not take in time holds a bounded number of them in the
// queue, counts the rest and logs their count as one line, and leaves every other item alone.
#include "agent/webserver/config/ClientHTTPServerLogger.h"

#include "agent/control/commands/ControlCommand.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"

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

// The items in the queue, by kind: the logger's lines and the commands.
struct QueuedItems {
    std::size_t lines = 0;
    std::size_t commands = 0;
};

QueuedItems Count(UIDataQueue& queue) {
    UIDataList items;
    queue.ReadMessages(items);
    QueuedItems counted;
    for (const auto& item : items) {
        counted.lines += item->Type() == UILogData::messageType;
        counted.commands += item->Type() == UICommandData::messageType;
    }
    for (auto& item : items)
        queue.WriteMessage(item);
    return counted;
}

std::unique_ptr<UIData> Command(std::uint32_t argument) {
    auto command = std::make_unique<UICommandData>();
    command->command = ClientCommandID::ForceRefresh;
    command->argument1 = argument;
    return command;
}

TEST(ClientHTTPServerLoggerTest, AFloodOfLinesIsBoundedInTheQueueAndCountedInOneLine) {
    const std::size_t bound = ClientHTTPServerLogger::cMaxQueuedLines;
    struct Case {
        const char* name;
        // How the flood is logged, and where its count is written.
        void (HTTPServerLogger::*log)(const UStringRef<UTF8>&);
        bool countInTheDebugLog;
    };
    for (const Case& c : {Case{"debug lines", &HTTPServerLogger::Debug, true},
                          Case{"critical lines", &HTTPServerLogger::Critical, false},
                          Case{"audit lines", &HTTPServerLogger::AuditSSL, false}}) {
        SCOPED_TRACE(c.name);
        UIDataQueue queue;
        ClientHTTPServerLogger logger(queue);
        std::unique_ptr<UIData> before = Command(1);
        ASSERT_TRUE(queue.WriteMessage(before));
        for (std::size_t i = 0; i < bound + 500; ++i) {
            (logger.*c.log)(StdToUTF8Ref("line " + std::to_string(i)));
            // Commands still join the queue whatever the logger holds there.
            if (i % 1000 == 999) {
                std::unique_ptr<UIData> command = Command(static_cast<std::uint32_t>(i));
                ASSERT_TRUE(queue.WriteMessage(command)) << i;
            }
        }
        const QueuedItems full = Count(queue);
        EXPECT_EQ(full.lines, bound);
        EXPECT_EQ(full.commands, 1 + (bound + 500) / 1000);

        // The main thread takes everything; the next line comes after one line with the count.
        UIDataList taken;
        queue.ReadMessages(taken);
        std::vector<std::string> texts;
        for (const auto& item : taken)
            if (item->Type() == UILogData::messageType)
                texts.push_back(static_cast<const UILogData&>(*item).text);
        ASSERT_EQ(texts.size(), bound);
        EXPECT_EQ(texts.front(), "line 0");
        EXPECT_EQ(texts.back(), "line " + std::to_string(bound - 1));
        taken.clear();
        (logger.*c.log)(U8("after the flood"));
        const LogLines lines = Drain(queue);
        const std::vector<std::string>& counted = c.countInTheDebugLog ? lines.debug : lines.agent;
        ASSERT_FALSE(counted.empty());
        EXPECT_TRUE(IsLine(counted.front(),
                           "500 server log lines were dropped: the main thread had not yet "
                           "written the lines before them"));
        const std::vector<std::string>& own =
            c.log == &HTTPServerLogger::Debug ? lines.debug : lines.agent;
        ASSERT_FALSE(own.empty());
        EXPECT_TRUE(IsLine(own.back(), "after the flood"));
        EXPECT_EQ(lines.agent.size() + lines.debug.size(), 2u);
        // Nothing more was dropped.
        logger.Debug(U8("later"));
        EXPECT_EQ(Drain(queue).debug.size(), 1u);
    }
}

// A line carries what a peer sent (its URL, up to the head's bound): long lines are bounded by
// their bytes in the queue as well as by their number. Lines beyond the bytes are counted like
// lines beyond the number, and a short line still fits while long ones wait.
TEST(ClientHTTPServerLoggerTest, LongLinesAreBoundedByTheirBytesInTheQueue) {
    const std::size_t bytes = ClientHTTPServerLogger::cMaxQueuedBytes;
    ASSERT_LT(bytes, ClientHTTPServerLogger::cMaxQueuedLines * 64 * 1024);
    UIDataQueue queue;
    ClientHTTPServerLogger logger(queue);
    const std::string line(64 * 1024, 'u');
    const std::size_t fit = bytes / line.size();
    for (std::size_t i = 0; i < fit + 100; ++i)
        logger.Debug(StdToUTF8Ref(line));
    UIDataList taken;
    queue.ReadMessages(taken);
    std::size_t queuedBytes = 0;
    for (const auto& item : taken)
        queuedBytes += static_cast<const UILogData&>(*item).text.size();
    EXPECT_EQ(taken.size(), fit);
    EXPECT_LE(queuedBytes, bytes);
    taken.clear();
    logger.Debug(U8("after the long lines"));
    const LogLines lines = Drain(queue);
    ASSERT_EQ(lines.debug.size(), 2u);
    EXPECT_TRUE(IsLine(lines.debug[0], "100 server log lines were dropped: the main thread had not "
                                       "yet written the lines before them"));
    EXPECT_TRUE(IsLine(lines.debug[1], "after the long lines"));
}

// Lines that stay in the queue after their logger is gone still count themselves out safely.
TEST(ClientHTTPServerLoggerTest, QueuedLinesOutliveTheirLogger) {
    UIDataQueue queue;
    {
        ClientHTTPServerLogger logger(queue);
        logger.Critical(U8("left behind"));
    }
    const LogLines lines = Drain(queue);
    ASSERT_EQ(lines.agent.size(), 1u);
    EXPECT_TRUE(IsLine(lines.agent[0], "left behind"));
}

} // namespace
