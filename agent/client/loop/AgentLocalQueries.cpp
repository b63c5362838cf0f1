// The local compliance interface and the server-pushed queries of the fast-query worker.
#include "agent/client/AgentLoopServices.h"

#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/ui/compliance/ClientAPIManager.h"
#include "foundation/core/time/TimeInterval.h"

namespace {

class AgentLocalQueries final : public LocalQueries {
public:
    std::uint64_t GetPendingActionID() override {
        return ClientAPIManager::The().GetPendingActionID();
    }
    void SetEvaluationComplete() override { ClientAPIManager::The().SetEvaluationComplete(); }
    bool IsProcessingRequestFast() override {
        return ClientAPIManager::The().IsProcessingRequestFast();
    }
    void ClientAPIDoWork(std::uint32_t milliseconds) override {
        ClientAPIManager::The().DoWork(TimeInterval::Millisecond() * milliseconds);
    }
    void FastQueryDoWork(std::uint32_t milliseconds) override {
        if (FastEvaluationManager::IsInitialized())
            FastEvaluationManager::The().DoClientQueryWork(TimeInterval::Millisecond() *
                                                           milliseconds);
    }
    void ClientAPIPause() override { ClientAPIManager::The().Pause(); }
    void ClientAPIResume() override { ClientAPIManager::The().Resume(); }
};

} // namespace

std::unique_ptr<LocalQueries> MakeAgentLocalQueries() {
    return std::make_unique<AgentLocalQueries>();
}
