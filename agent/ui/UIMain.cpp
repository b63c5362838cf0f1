// The process-wide queues of the user-interface channel and the main thread's functions on them.
#include "agent/ui/UIMain.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "foundation/text/timetext/TimeToText.h"

#include <atomic>
#include <string>

namespace {

// The four queues, built together on first use and destroyed together at exit.
struct UIQueues {
    UIDataQueue uiMainToIOMan;
    UIDataQueue ioManToUIMain;
    UIDataQueue ioManToCtrlMan;
    UIDataQueue ioManToFastQMan;
};

UIQueues& Queues() {
    static UIQueues queues;
    return queues;
}

// Built before main() runs, so that no producer thread builds the queues first.
[[maybe_unused]] const UIQueues& builtAtStart = Queues();

class ProcessLogSink : public UILogSink {
public:
    void AgentLogEntry(std::string_view text) override { Log::MakeEntry(text); }
    void DebugLogEntry(std::string_view text) override { DebugMessage(text); }
};

const TimeInterval cChildUIActiveTimeout = TimeInterval::Second() * 60;
std::atomic<long long> inactiveMicroseconds{0};

} // namespace

void WriteToIOMan(std::unique_ptr<UIData> item) {
    Queues().uiMainToIOMan.WriteMessage(item);
}

void ReadFromIOMan(UIDataList& items) {
    Queues().ioManToUIMain.ReadMessages(items);
}

bool ReadCommand(ControlCommand& command) {
    ProcessLogSink log;
    return ReadCommand(command, log);
}

bool ReadCommand(ControlCommand& command, UILogSink& log) {
    return ReadCommand(Queues().ioManToCtrlMan, command, log);
}

bool ReadCommand(UIDataQueue& queue, ControlCommand& command, UILogSink& log) {
    std::unique_ptr<UIData> item;
    while (queue.ReadMessage(item)) {
        if (item->Type() == UICommandData::messageType) {
            const auto& data = static_cast<const UICommandData&>(*item);
            command.type = data.command;
            command.argument1 = data.argument1;
            command.argument2 = data.argument2;
            command.argument3 = data.argument3;
            command.text = data.text;
            return true;
        }
        if (item->Type() == UILogData::messageType) {
            const auto& data = static_cast<const UILogData&>(*item);
            std::string line = "[ThreadTime:";
            const auto time = TimeOfDayToText(data.time.time);
            const ConstData timeBytes = time.Bytes();
            line.append(reinterpret_cast<const char*>(timeBytes.Start()), timeBytes.Size());
            line += "] ";
            line += data.text;
            if (data.debug)
                log.DebugLogEntry(line);
            else
                log.AgentLogEntry(line);
        }
    }
    return false;
}

bool PeekPendingFastQMessage() {
    return Queues().ioManToFastQMan.PeekPendingMessage();
}

bool PeekPendingUIMainCommand() {
    return Queues().ioManToUIMain.PeekPendingMessage();
}

bool PeekPendingCtrlCommand() {
    return Queues().ioManToCtrlMan.PeekPendingMessage();
}

bool HasWakeFromDeepSleepCommand() {
    return Queues().ioManToCtrlMan.HasWakeFromDeepSleepCommand();
}

void ClearWakeFromDeepSleepCommand() {
    Queues().ioManToCtrlMan.SetWakeFromDeepSleepCommand(false);
}

bool HasRestartCommand() {
    return Queues().ioManToCtrlMan.HasRestartCommand();
}

void ClearRestartCommand() {
    Queues().ioManToCtrlMan.SetRestartCommand(false);
}

bool HasChildUIActive() {
    return HasChildUIActive(Instant::Now());
}

bool HasChildUIActive(Instant now) {
    const Instant windowEnd = now + cChildUIActiveTimeout;
    if (Queues().ioManToCtrlMan.GetChildUIActiveOneShot())
        inactiveMicroseconds = windowEnd.Microseconds();
    if (inactiveMicroseconds.load() > windowEnd.Microseconds())
        inactiveMicroseconds = now.Microseconds();
    return inactiveMicroseconds.load() > now.Microseconds();
}

UIDataQueue& GetIOManToCtrlManQueue() {
    return Queues().ioManToCtrlMan;
}

UIDataQueue& GetIOManToFastQManQueue() {
    return Queues().ioManToFastQMan;
}

UIDataQueue& GetUIMainToIOManQueue() {
    return Queues().uiMainToIOMan;
}

UIDataQueue& GetIOManToUIMainQueue() {
    return Queues().ioManToUIMain;
}
