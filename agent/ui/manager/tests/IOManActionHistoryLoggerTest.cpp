// The user-interface manager's history logger: a corrupted history reset while the manager opens
// it reaches the manager's log queue as an agent log line.
#include "agent/ui/manager/IOManActionHistoryLogger.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RecordingIOMan : IOManLog {
    void ITListenerLog(const UStringRef<UTF8>& text, bool flag) override {
        lines.emplace_back(UTF8ToStd(text), flag);
    }
    std::vector<std::pair<std::string, bool>> lines;
};

TEST(IOManActionHistoryLoggerTest, AResetIsQueuedAsAnAgentLogLine) {
    *ActionHistoryIO::s_initialConsistencyCheck.Acquire() = false;
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("ActionHistory.db", std::string(2048, '#'));
    RecordingIOMan ioMan;
    IOManActionHistoryLogger logger(ioMan);
    ActionHistoryIO history(FileLocation(StdToUTF8Ref(path)), logger);
    ASSERT_EQ(ioMan.lines.size(), 1u);
    EXPECT_EQ(ioMan.lines[0].first, "Action history is corrupted, backing up and resetting action "
                                    "history: file is not a database (SQLite error 0-26)");
    EXPECT_FALSE(ioMan.lines[0].second);
    EXPECT_TRUE(std::ifstream(path + ".bak").good());
    *ActionHistoryIO::s_initialConsistencyCheck.Acquire() = false;
}

} // namespace
