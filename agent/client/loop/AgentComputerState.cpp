// The computer around the agent: its name, the console user, the user-interface check and the
// caches refreshed once per pass.
#include "agent/client/AgentLoopServices.h"

#include "agent/client/AgentUICheck.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

namespace {

class AgentComputerState final : public ComputerState {
public:
    bool ComputerNameChanged(std::string& lastSeen) override {
        CopiedUString<UTF8> name(StdToUTF8Ref(lastSeen));
        if (!IfComputerNameChangedAndUpdate(name)) return false;
        lastSeen = UTF8ToStd(name.Ref());
        return true;
    }
    void UpdateLocalUserOnConsole(const std::string* user) override {
        // The setting is UTF-8; the session code matches it as bytes of the local encoding,
        // which for every name it can hold is the same.
        UpdateLocalUserOnConsoleFromMainThread(user != nullptr ? user->c_str() : nullptr);
    }
    void ClientUICheck() override { AgentClientUICheck(); }
    void MainLoopCacheRefresh() override { ::MainLoopCacheRefresh::The().CallFunctions(); }
};

} // namespace

std::unique_ptr<ComputerState> MakeAgentComputerState() {
    return std::make_unique<AgentComputerState>();
}
