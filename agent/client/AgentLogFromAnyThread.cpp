// The agent log from any thread, and the log writers' notes that write through it.
#include "agent/client/AgentLogFromAnyThread.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogRotation.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <memory>
#include <string>

namespace {

class AgentLogFileNotes final : public LogFileNotes {
public:
    void AgentLogLine(std::string_view line) override { AgentLogFromAnyThread(line); }
};

} // namespace

void AgentLogFromAnyThread(std::string_view text) {
    if (IsMainThread()) {
        Log::MakeEntry(text);
        return;
    }
    std::unique_ptr<UIData> item =
        std::make_unique<UILogData>(TimeObject::NowLocalTime(), std::string(text), false);
    GetIOManToCtrlManQueue().WriteMessage(item);
}

void InstallLogFileNotes() {
    static AgentLogFileNotes notes;
    LogFileNotes::Install(&notes);
}
