// Reports through the report manager, and archives through the archive manager.
#include "agent/client/AgentLoopServices.h"

#include "agent/main/upload/UploadManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"

namespace {

class AgentLoopReports final : public LoopReports {
public:
    void SendChanges(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                     bool& busy) override {
        ReportManager::The().SendChanges(&logger, authentication, busy);
    }
    void SendAll(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                 bool& busy) override {
        ReportManager::The().SendAll(&logger, authentication, busy);
    }
    void ForceReport() override { ReportManager::The().ForceReport(); }
    void IgnorePropertySchedules() override { ReportManager::The().IgnorePropertySchedules(); }
    void ReportDoWork(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                      bool& busy) override {
        ReportManager::The().DoWork(&logger, authentication, busy);
    }
    void ArchiveDoWork(std::uint64_t computerId, UploadManager* uploadManager, bool uploadPaused,
                       bool& busy) override {
        ArchiveManager::The().DoWork(computerId, uploadManager, uploadPaused, busy);
    }
};

} // namespace

std::unique_ptr<LoopReports> MakeAgentLoopReports() {
    return std::make_unique<AgentLoopReports>();
}
