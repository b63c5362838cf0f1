// The main thread's side of the user-interface channel: the four process-wide queues between the
// main thread, the user-interface manager thread and the fast-query worker, the one manager, and
// the functions through which the main thread and the workers post items, take commands and log
// lines back, ask about the logged-on users and read the flags beside the queues. None of them
// touches a user-interface process.
#pragma once

#include "agent/control/ClientBusyTracker.h"
#include "agent/control/commands/ControlCommand.h"
#include "agent/ui/UIDataQueue.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <memory>
#include <string>
#include <string_view>

class IOMan;
struct IOManEnvironment;
struct IOManSettings;
struct InitialUISettings;

// Where ReadCommand writes the log lines it meets.
class UILogSink {
public:
    virtual ~UILogSink() = default;
    virtual void AgentLogEntry(std::string_view text) = 0;
    virtual void DebugLogEntry(std::string_view text) = 0;
};

// Posts `item` to the user-interface manager; a duplicate command is dropped.
void WriteToIOMan(std::unique_ptr<UIData> item);
// Takes every item that the user-interface manager sent to the main thread.
void ReadFromIOMan(UIDataList& items);

// Takes items from the queue toward the control manager: writes each log line met on the way
// ("[ThreadTime:{time of day}] {text}", to the debug log when the line says so, else to the
// agent log), drops items of other kinds, and stops at the first command, which it copies into
// `command`. It takes only the items that waited when it began, so that threads that keep
// queuing lines cannot hold the caller. False when those ran out before a command.
bool ReadCommand(ControlCommand& command);
bool ReadCommand(ControlCommand& command, UILogSink& log);
// The same from a given queue.
bool ReadCommand(UIDataQueue& queue, ControlCommand& command, UILogSink& log);

// Whether the fast-query worker is configured to take the relay's notices (the agent is
// registered and its relay answers fast queries). While it is not, the user-interface manager
// drops the notices; when it stops, the notices that wait are dropped too.
void SetFastQueryNoticesTaken(bool taken);

// Hints that an item waits, read without the queue's lock.
bool PeekPendingFastQMessage();
bool PeekPendingUIMainCommand();
bool PeekPendingCtrlCommand();

bool HasWakeFromDeepSleepCommand();
void ClearWakeFromDeepSleepCommand();
bool HasRestartCommand();
void ClearRestartCommand();

// Whether a user-interface process reported activity in the last 60 seconds; a clock set back
// by more than that ends the window at once.
bool HasChildUIActive();
bool HasChildUIActive(Instant now);

UIDataQueue& GetIOManToCtrlManQueue();
UIDataQueue& GetIOManToFastQManQueue();
// The queues toward the user-interface manager and toward the main thread, for the manager.
UIDataQueue& GetUIMainToIOManQueue();
UIDataQueue& GetIOManToUIMainQueue();

// Creates the one user-interface manager over the four queues with its settings and its
// environment (tests give their own), which starts its thread, unless it exists already (a
// second call keeps the first). An exception of the construction passes on and nothing is kept.
// The manager is the log that GetIOManPtr() answers from then on.
void UIMainInitialize(const IOManSettings& settings, ClientBusyTracker& busy,
                      const IOManEnvironment& environment);
// The manager, or null.
IOMan* GetIOMan();

// False without a manager; else whether it counted local (remote) logins at its last refresh.
bool ExistsUILocalLogin();
bool ExistsUIRemoteLogin();
// False without a manager; else whether a user-interface window is visible.
bool ExistsMDVisible();
// False without a manager; else whether its power-save level is not zero.
bool UIPowerSaveActive();
// Waits at most 6 seconds, in pauses of 100 ms, for the manager's thread to finish, then destroys
// the manager. Returns at once without one.
void TerminateUI();

// The event that ends a power-save wait when the wake-from-deep-sleep flag is set.
const UnixPlatform::Event& GetDeepSleepEvent();
