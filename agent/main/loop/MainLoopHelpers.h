// The small pieces that the service loop and a few managers share: the registration throttle,
// the evaluation-speed check against the user interface, the computer-name watch, the hook list
// the loop calls once a pass, the blacklist and upload-worker log sinks and the two scoped guards.
#pragma once

#include "agent/main/loop/UploadManagerLog.h"
#include "agent/ui/UIDataQueue.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/platformhelpers/ComputerName.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/engine/registry/InspectorBlacklistLog.h"

#include <cstdint>
#include <vector>

// What the registration throttle asks of the control manager.
class RegistrationThrottleControl {
public:
    virtual ~RegistrationThrottleControl() = default;
    virtual bool GetAccelerateForUI() const = 0;
    virtual bool IsUnregistered() const = 0;
    virtual void DelayReRegistration(TimeInterval delay) = 0;
};

// True: leave registration for now (child-UI acceleration, within the "registration" throttle's
// limits); registration is then delayed by a minute. Every other answer clears the delay; an
// unregistered agent never has registration skipped.
bool SkipRegistrationForChildUI(RegistrationThrottleControl& control);

// What the evaluation-speed check reads and switches.
class ClientUICheckServices {
public:
    virtual ~ClientUICheckServices() = default;
    // 0 idle, 1 normal, 2 user interface.
    virtual std::uint32_t GetEvaluationSpeed() = 0;
    virtual bool ExistsMDVisible() = 0;
    virtual bool GetAccelerateForUI() = 0;
    virtual void GoUI() = 0;
    virtual void GoIdle() = 0;
};

// Switches evaluation to user-interface speed while a main dialog is visible or a user interface
// asks to hurry, and back to idle when neither holds; other speeds are left alone.
void ClientUICheck(ClientUICheckServices& services);

// True when the computer name differs, byte for byte, from `lastSeen`, which then takes it.
bool IfComputerNameChangedAndUpdate(CopiedUString<UTF8>& lastSeen);
void GetComputerName(CopiedUString<UTF8>& out);
// Test seam: how the computer name is read (null: the system's host name).
void SetComputerNameReader(ComputerName::HostNameReader reader);
// Nothing to refresh on this platform.
void UpdateBootTimeAndUptime();

// The functions the loop calls once a pass, in the order they were added.
class MainLoopCacheRefresh {
public:
    using Function = void (*)();
    // The process's list, made empty at the first call.
    static MainLoopCacheRefresh& The();
    void Add(Function function) { functions.push_back(function); }
    void CallFunctions() const;

private:
    std::vector<Function> functions;
};

// Writes "Inspector blacklisted: " and the inspector's name to the agent log.
class ClientBlacklistLog : public InspectorBlacklistLog {
public:
    void LogBlacklistedInspector(ConstData name) override;
};

// Posts the upload worker's messages as log lines to `queue` (the queue toward the control
// manager), stamped with the local time; the main thread writes them. Safe on any thread.
class ClientUploadManagerLog : public UploadManagerLog {
public:
    explicit ClientUploadManagerLog(UIDataQueue& queue) : queue(queue) {}
    void LogMessage(const UStringRef<UTF8>& text) override;
    // Prefixes "UploadManager: " and marks the line for the debug log.
    void LogDebugMessage(const UStringRef<UTF8>& text) override;

private:
    void Post(std::string text, bool debug);

    UIDataQueue& queue;
};

// The advice pool's idle evaluation as the idle interruptor holds it off.
class IdleEvaluationControl {
public:
    virtual ~IdleEvaluationControl() = default;
    virtual void StopIdle() = 0;
    virtual void StartIdle() = 0;
};

// Holds idle evaluation off for its scope.
class IdleInterruptor {
public:
    IdleInterruptor();
    ~IdleInterruptor();
    IdleInterruptor(const IdleInterruptor&) = delete;
    IdleInterruptor& operator=(const IdleInterruptor&) = delete;

    // Plugs in the advice pool (null: none, the guard does nothing); the caller keeps it alive.
    static void SetIdleEvaluation(IdleEvaluationControl* control);
    static bool HasIdleEvaluation();
};

// Sets a busy flag for its scope; nested guards over one flag leave it set until the outermost
// one ends.
class BusySetter {
public:
    explicit BusySetter(bool& busy) : busy(busy), wasBusy(busy) { busy = true; }
    ~BusySetter() {
        if (!wasBusy) busy = false;
    }
    BusySetter(const BusySetter&) = delete;
    BusySetter& operator=(const BusySetter&) = delete;

private:
    bool& busy;
    bool wasBusy;
};
