// The registration throttle, the evaluation-speed check, the computer-name watch and the guards.
#include "agent/main/loop/MainLoopHelpers.h"

#include "agent/control/log/AgentLog.h"
#include "agent/main/loop/SkipForChildUI.h"

#include <algorithm>
#include <string>

namespace {

ComputerName::HostNameReader computerNameReader = nullptr;
IdleEvaluationControl* idleEvaluation = nullptr;

} // namespace

bool SkipRegistrationForChildUI(RegistrationThrottleControl& control) {
    static SkipForChildUI throttle("registration", 5, 5);
    if (!control.GetAccelerateForUI()) {
        throttle.Reset();
        control.DelayReRegistration(TimeInterval(0));
        return false;
    }
    if (!control.IsUnregistered() && throttle.Skip()) {
        control.DelayReRegistration(TimeInterval::Minute());
        return true;
    }
    control.DelayReRegistration(TimeInterval(0));
    return false;
}

void ClientUICheck(ClientUICheckServices& services) {
    switch (services.GetEvaluationSpeed()) {
    case 0:
        if (services.ExistsMDVisible() || services.GetAccelerateForUI()) services.GoUI();
        break;
    case 2:
        if (!services.ExistsMDVisible() && !services.GetAccelerateForUI()) services.GoIdle();
        break;
    default:
        break;
    }
}

void SetComputerNameReader(ComputerName::HostNameReader reader) {
    computerNameReader = reader;
}

void GetComputerName(CopiedUString<UTF8>& out) {
    const ComputerName name =
        computerNameReader != nullptr ? ComputerName(computerNameReader) : ComputerName();
    out = name.Ref();
}

bool IfComputerNameChangedAndUpdate(CopiedUString<UTF8>& lastSeen) {
    CopiedUString<UTF8> current;
    GetComputerName(current);
    const UStringRef<UTF8> now = current.Ref();
    const UStringRef<UTF8> before = lastSeen.Ref();
    if (now.SizeInUnits() == before.SizeInUnits() &&
        std::equal(now.begin(), now.end(), before.begin()))
        return false;
    lastSeen = now;
    return true;
}

void UpdateBootTimeAndUptime() {}

MainLoopCacheRefresh& MainLoopCacheRefresh::The() {
    static MainLoopCacheRefresh refresh;
    return refresh;
}

void MainLoopCacheRefresh::CallFunctions() const {
    for (Function function : functions)
        function();
}

void ClientBlacklistLog::LogBlacklistedInspector(ConstData name) {
    std::string text = "Inspector blacklisted: ";
    text.append(reinterpret_cast<const char*>(name.begin()), name.Size());
    Log::MakeEntry(text);
}

void ClientUploadManagerLog::LogMessage(const UStringRef<UTF8>& text) {
    Post(std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()), false);
}

void ClientUploadManagerLog::LogDebugMessage(const UStringRef<UTF8>& text) {
    std::string line = "UploadManager: ";
    line.append(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    Post(std::move(line), true);
}

void ClientUploadManagerLog::Post(std::string text, bool debug) {
    std::unique_ptr<UIData> item =
        std::make_unique<UILogData>(TimeObject::NowLocalTime(), std::move(text), debug);
    queue.WriteMessage(item);
}

IdleInterruptor::IdleInterruptor() {
    if (idleEvaluation != nullptr) idleEvaluation->StopIdle();
}

IdleInterruptor::~IdleInterruptor() {
    if (idleEvaluation != nullptr) idleEvaluation->StartIdle();
}

void IdleInterruptor::SetIdleEvaluation(IdleEvaluationControl* control) {
    idleEvaluation = control;
}

bool IdleInterruptor::HasIdleEvaluation() {
    return idleEvaluation != nullptr;
}
