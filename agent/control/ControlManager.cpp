// The control manager's stop requests, stop reasons and sliced sleeping.
#include "agent/control/ControlManager.h"

#include "agent/control/ControlAction.h"
#include "agent/control/StandAloneControlServices.h"
#include "agent/control/ThreadKiller.h"
#include "foundation/threads/WakeSignal.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

ControlServices& DefaultServices() {
    static StandAloneControlServices defaults;
    return defaults;
}

// Bytes on the wake pipe.
constexpr char cWakeStop = 'S';
constexpr char cWakeQuit = 'Q';

constexpr int cSleepTimeKind = 1;

} // namespace

// The agent's handlers do not restart interrupted calls: a signal must not shorten the sleep.
void ControlMilliSecondSleep(std::uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

ControlManager& ControlManager::The() {
    static ControlManager instance;
    return instance;
}

ControlManager::ControlManager(ControlServices* services)
    : services(services ? services : &DefaultServices()) {}

ControlManager::~ControlManager() {
    StopSignalWatcher();
}

void ControlManager::SetServices(ControlServices* newServices) {
    services = newServices ? newServices : &DefaultServices();
}

bool ControlManager::HasServices() const {
    return services != &DefaultServices();
}

void ControlManager::SetStopRequestFromSignal(StopReason reason) {
    stopRequested.store(true);
    std::int32_t none = NoStopReason;
    stopReason.compare_exchange_strong(none, reason);
    const int descriptor = wakeWriteDescriptor.load();
    if (descriptor < 0) return;
    const int savedErrno = errno;
    ssize_t written;
    do {
        written = ::write(descriptor, &cWakeStop, 1);
    } while (written < 0 && errno == EINTR);
    errno = savedErrno;
}

void ControlManager::SetStopRequest(StopReason reason) {
    stopRequested.store(true);
    std::int32_t none = NoStopReason;
    stopReason.compare_exchange_strong(none, reason);
    FinishStopRequest();
    ThreadKiller::Kill();
}

void ControlManager::FinishStopRequest() {
    if (!stopRequested.load() || statesSaved.exchange(true)) return;
    services->SaveEvaluationStates();
}

void ControlManager::StartSignalWatcher() {
    if (watcher.joinable()) return;
    int descriptors[2];
    if (::pipe2(descriptors, O_CLOEXEC) != 0) return;
    wakeReadDescriptor = descriptors[0];
    wakeWriteDescriptor.store(descriptors[1]);
    watcher = std::thread([this] { WatchSignals(); });
}

void ControlManager::StopSignalWatcher() {
    if (!watcher.joinable()) return;
    const int descriptor = wakeWriteDescriptor.exchange(-1);
    ssize_t written;
    do {
        written = ::write(descriptor, &cWakeQuit, 1);
    } while (written < 0 && errno == EINTR);
    watcher.join();
    ::close(descriptor);
    ::close(wakeReadDescriptor);
    wakeReadDescriptor = -1;
}

void ControlManager::WatchSignals() {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(wakeReadDescriptor, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == cWakeQuit) return;
        ThreadKiller::Kill();
    }
}

bool ControlManager::ServiceMessageLoop() {
    if (!stopRequested.load()) return true;
    FinishStopRequest();
    return false;
}

StopReason ControlManager::GetStopReason() const {
    const std::int32_t reason = stopReason.load();
    if (reason == ServiceStop || reason == ServiceShutdown) return NoStopReason;
    return static_cast<StopReason>(reason);
}

std::string_view ControlManager::GetStopReasonDescription() const {
    return StopReasonDescription(stopReason.load());
}

std::uint32_t ControlManager::Sleep(std::uint32_t total, std::uint32_t slice, bool wakeOnMessage) {
    if (m_bypassSleep) return total;
    SetAccelerateForUI(services->HasChildUIActive());
    const int saved = services->StartEvaluationTimeInterval(cSleepTimeKind);
    while (total != 0) {
        if (stopRequested.load()) {
            FinishStopRequest();
            break;
        }
        if (wakeOnMessage && m_accelerateForPendingMessage &&
            (IsPendingCommand() || services->PeekPendingUIMainCommand() ||
             services->PeekPendingFastQMessage() || services->IsFastQueryBusy()) &&
            earlyEnds.Take(CommandsNow()))
            break;
        // Work finished on another thread for the loop to take up (a running action's wait, a
        // download job) ends the sleep whatever the accelerate setting says, once per raising:
        // a sleep in a loop that waits for something else must not end at once again and again
        // while the wake stays raised until the loop's step clears it.
        if (wakeOnMessage && MainLoopWake().TakeRaising()) {
            services->DebugMessage("Sleep ended by the service loop's wake");
            break;
        }
        const std::uint32_t chunk = slice < total ? slice : total;
        total -= chunk;
        if (wakeOnMessage)
            services->MilliSecondSleepOrWake(chunk, MainLoopWake());
        else
            services->MilliSecondSleep(chunk);
    }
    services->StartEvaluationTimeInterval(saved);
    return total;
}

std::uint32_t ControlManager::DoSleep(std::uint32_t milliseconds) {
    return Sleep(milliseconds, 250, true);
}

void ControlManager::UpdateAccelerateForPendingMessage() {
    m_accelerateForPendingMessage = services->ReadAccelerateForPendingMessage();
}

void ControlManager::SetAccelerateForUI(bool value) {
    if (!accelerateForUI && value) {
        accelerateForUI = true;
        services->ClientUICheck();
        services->DebugMessage("Starting childUI acceleration.");
    } else if (accelerateForUI && !value) {
        services->DebugMessage("Ending childUI acceleration.");
        services->ResetAllSkipForChildUI();
        accelerateForUI = false;
    }
}

void ControlManager::ThrowIfMessage() {
    if (stopRequested.load() || IsPendingCommand() || accelerateForUI) throw ControlAction();
}

void ControlManager::ThrowControlAction() {
    throw ControlAction();
}

void ControlManager::SaveChangedSites() {
    const std::uint32_t id = services->ComputerId();
    services->BalanceCpuBudget();
    for (ChangedSiteView* site : services->Sites()) {
        if (site->IsChanged()) {
            services->DebugMessage("SaveChangedSites: saving site", site->Name());
            try {
                site->Save(id);
            } catch (const std::exception&) {
                services->DebugMessage("Failed saving site, setup for full report.");
                services->SetFullReportNeeded(true);
            }
        }
        services->BalanceCpuBudget();
    }
}
