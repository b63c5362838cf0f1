// The loop's agent-log entries and debug-log lines.
#include "agent/client/AgentLoopServices.h"

#include "agent/client/LoopDebugLog.h"
#include "agent/control/log/AgentLog.h"

namespace {

class AgentLoopLog final : public LoopLog {
public:
    explicit AgentLoopLog(OptionValues* values) : values(values) {}

    void AgentLog(std::string_view text) override { Log::MakeEntry(text); }
    void DebugMessage(std::string_view text) override { LoopDebugMessage(text); }
    void LogUnexpectedError() override { LoopUnexpectedError(); }
    void ActionDebugMessage(std::uint64_t actionId, std::string_view text) override {
        LoopActionDebugMessage(actionId, text);
    }
    void FailedToLoadActionSite() override { LoopFailedToLoadActionSite(); }
    void SetLogDetail() override {
        if (values != nullptr) LoopSetLogDetail(*values);
    }

private:
    OptionValues* values;
};

} // namespace

std::unique_ptr<LoopLog> MakeAgentLoopLog(OptionValues* values) {
    return std::make_unique<AgentLoopLog>(values);
}
