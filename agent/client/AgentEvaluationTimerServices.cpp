// What the content evaluation timers take from the agent: the usage-profile and evaluation-log
// settings of the option cache, the storage folder, the system clocks, the content log and the
// settings layer's debug sink.
#include "agent/client/AgentServices.h"

#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/content/ContentLog.h"
#include "files/storage/StoragePath.h"

#include <string>

namespace {

class AgentEvaluationTimerServices final : public EvaluationTimerServices {
public:
    std::uint32_t TrackingCount() override { return UsageTrackingCountSetting(); }
    std::uint32_t TrackingCycleSeconds() override { return UsageTrackingCycleSecondsSetting(); }
    std::uint32_t TrackingMaxFiles() override { return UsageTrackingMaxFilesSetting(); }
    FileLocation TrackingFile() override { return UsageTrackingFileSetting(); }
    bool EvalLog() override { return EvalLogSetting(); }
    void StoreTrackingFile(const FileLocation& location) override {
        StoreUsageTrackingFileSetting(location);
    }
    FileLocation StorageFolder() override { return StoragePath::GetStorageLocation(); }
    Instant Now() override { return Instant::Now(); }
    TimeMark Mark() override { return TimeMark::Now(); }
    void AgentLog(std::string_view text) override { ContentLog::MakeEntry(text); }
    void DebugMessage(std::string_view label, std::string_view text) override {
        SettingsDebugMessage(std::string(label) + " " + std::string(text));
    }
};

} // namespace

void InstallEvaluationTimerServices() {
    static AgentEvaluationTimerServices services;
    EvaluationTimerServices::Install(&services);
}
