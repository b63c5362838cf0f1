// The process-wide queues of the user-interface channel and the main thread's functions on them.
#include "agent/ui/UIMain.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/eval/evaluator/InterrupterClock.h"
#include "agent/settings/encodings/IOManLog.h"
#include "agent/ui/manager/IOMan.h"
#include "foundation/text/timetext/TimeToText.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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

// The one manager; written on the main thread only, read by the workers. Made after the queues,
// so destroyed before them at exit.
std::unique_ptr<IOMan>& Manager() {
    static std::unique_ptr<IOMan> manager;
    return manager;
}
std::atomic<IOMan*> managerPointer{nullptr};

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
    // The lines are the work of the threads that queued them: writing them is not charged to the
    // main thread's CPU budget.
    const UnchargedWork uncharged;
    ProcessLogSink log;
    return ReadCommand(command, log);
}

bool ReadCommand(ControlCommand& command, UILogSink& log) {
    return ReadCommand(Queues().ioManToCtrlMan, command, log);
}

bool ReadCommand(UIDataQueue& queue, ControlCommand& command, UILogSink& log) {
    std::unique_ptr<UIData> item;
    // Only the items that wait now: the server's threads may queue lines as fast as they are
    // written here (a connect flood), and the main thread must get back to its loop; what comes
    // meanwhile is the next call's.
    for (std::size_t waiting = queue.Size(); waiting != 0 && queue.ReadMessage(item); --waiting) {
        if (item->Type() == UICommandData::messageType) {
            const auto& data = static_cast<const UICommandData&>(*item);
            command.type = data.command;
            command.argument1 = data.argument1;
            command.argument2 = data.argument2;
            command.argument3 = data.argument3;
            command.text = data.text;
            command.fromPersistentConnection = data.fromPersistentConnection;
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

void SetFastQueryNoticesTaken(bool taken) {
    UIDataQueue& queue = Queues().ioManToFastQMan;
    queue.SetReaderConfigured(taken);
    if (taken) return;
    UIDataList dropped;
    queue.ReadMessages(dropped);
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

void UIMainInitialize(const IOManSettings& settings, ClientBusyTracker& busy,
                      const IOManEnvironment& environment) {
    if (Manager()) return;
    UIQueues& queues = Queues();
    Manager() =
        std::make_unique<IOMan>(queues.uiMainToIOMan, queues.ioManToUIMain, queues.ioManToCtrlMan,
                                queues.ioManToFastQMan, settings, busy, environment);
    managerPointer = Manager().get();
    SetIOManPtr(Manager().get());
}

IOMan* GetIOMan() {
    return managerPointer.load();
}

bool ExistsUILocalLogin() {
    const IOMan* manager = GetIOMan();
    return manager != nullptr && manager->GetLocalLoginCount() != 0;
}

bool ExistsUIRemoteLogin() {
    const IOMan* manager = GetIOMan();
    return manager != nullptr && manager->GetRemoteLoginCount() != 0;
}

bool ExistsMDVisible() {
    const IOMan* manager = GetIOMan();
    return manager != nullptr && manager->ExistsMDVisible();
}

bool UIPowerSaveActive() {
    const IOMan* manager = GetIOMan();
    return manager != nullptr && manager->GetPowerSaveState() != 0;
}

void TerminateUI() {
    for (std::uint32_t wait = 0; wait < IOMan::cUITerminateWaitMsec / IOMan::cUITerminateSleepMsec;
         ++wait) {
        const IOMan* manager = GetIOMan();
        if (manager == nullptr || manager->ThreadFinished()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(IOMan::cUITerminateSleepMsec));
    }
    if (!Manager()) return;
    if (GetIOManPtr() == Manager().get()) SetIOManPtr(nullptr);
    managerPointer = nullptr;
    Manager().reset();
}

const UnixPlatform::Event& GetDeepSleepEvent() {
    return Queues().ioManToCtrlMan.GetDeepSleepEvent();
}
