// The foundation's debug lines in the agent's debug log.
#include "agent/client/FoundationDebugLog.h"

#include "agent/client/ClientDebugMessages.h"
#include "foundation/formats/reportseq/EMsg.h"

#include <string_view>

namespace {

class AgentDebugLogSink final : public DebugLogSink {
public:
    // Asked afresh at each call, so the foundation follows a change of the agent's detail level
    // without a new install.
    std::uint32_t DetailLevel() const override { return ClientDebug::LogDetail(); }
    void Write(const UStringRef<UTF8>& message) override {
        ClientDebug::DebugMessage(std::string_view(reinterpret_cast<const char*>(message.begin()),
                                                   message.SizeInUnits()));
    }
};

} // namespace

void InstallFoundationDebugLog() {
    // Static because EMsg is handed only a pointer: the sink must outlive this call. Installing
    // again passes the same object.
    static AgentDebugLogSink sink;
    EMsg::SetDebugLogSink(&sink);
}

bool FoundationDebugLogInstalled() {
    return EMsg::HasDebugLogSink();
}
