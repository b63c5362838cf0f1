// Measuring with the measure logger, and the process table.
#include "agent/client/AgentLoopServices.h"

#include "agent/main/ProcessTable.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"

namespace {

class AgentMeasuring final : public Measuring {
public:
    void RefreshConfigurationStatistics() override {
        ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
            StoragePath::GetGlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS));
    }
    bool ServerStatisticsEnabled() override {
        return ProcessTable::TheProcessTable().ServerStatisticsEnabled();
    }
    void SetMeasureLogger(ClientMeasureLogger* logger) override {
        ProcessTable::TheProcessTable().SetMeasureLogger(logger);
    }
    void StartMeasuring(ClientMeasureLogger& logger) override { logger.Startup(); }
    void StopMeasuring(ClientMeasureLogger& logger) override { logger.Shutdown(); }
    void ResetMeasureLogger(ClientMeasureLogger& logger) override { logger.Reset(); }
    void UpdateClientProcessTable() override { ::UpdateClientProcessTable(false); }
    void ProcessTableBeginLoop() override { ProcessTable::TheProcessTable().BeginLoop(); }
};

} // namespace

std::unique_ptr<Measuring> MakeAgentMeasuring() {
    return std::make_unique<AgentMeasuring>();
}
