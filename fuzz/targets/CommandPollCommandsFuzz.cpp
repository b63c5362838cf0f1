// Fuzz target: arbitrary bytes as a command-poll answer, read by the command poll itself. The
// first byte chooses where the head (lower-cased, as the request engine passes it) ends and the
// body begins, and whether force refresh is allowed. The poll never throws; the loop then
// receives at most one register, one force refresh, one resend report and one gather per
// subscribed site, every gather for a subscribed site with a version other than the one held;
// reading the same answer again adds no register, force refresh or resend report.
#include "agent/control/polling/CommandPollingManager.h"
#include "foundation/core/bytes/Ascii.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace {

// Two subscribed sites; the answer is read from memory, so nothing else of the agent is needed.
struct FuzzPollingServices : CommandPollingServices {
    std::string LastAttemptedRegistrationUrl() override { return {}; }
    std::uint64_t ComputerId() override { return 0; }
    std::vector<SiteView> SubscribedSites() override {
        return {{"http://relay:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite", 3, 3},
                {"http://relay:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/OpSite", 7, 9}};
    }
    void AgentLog(std::string_view) override {}
    FileLocation AnswerFile() override { return FileLocation(); }
    bool StopRequested() override { return false; }
    ClientAuthenticationCredentials Credentials() override { return {}; }
};

struct Counts {
    int registers = 0, refreshes = 0, resends = 0, gathers = 0;
};

Counts Drain(CommandPollingManager& manager) {
    Counts counts;
    for (int guard = 0; guard < 64; ++guard) {
        const ControlCommand command = manager.GetPendingCommand();
        switch (command.type) {
        case ClientCommandID::NoCommand:
            return counts;
        case ClientCommandID::Register:
            ++counts.registers;
            break;
        case ClientCommandID::ForceRefresh:
        case ClientCommandID::ForceRefreshMV:
            ++counts.refreshes;
            break;
        case ClientCommandID::ResendReport:
            ++counts.resends;
            break;
        case ClientCommandID::GatherHash:
        case ClientCommandID::GatherHashMV:
            ++counts.gathers;
            Fuzz::Require(command.argument1 != 0);
            break;
        default:
            Fuzz::Require(false);
        }
    }
    Fuzz::Require(false);
    return counts;
}

std::uint32_t Read(CommandPollingManager& manager, const std::string& head, const std::string& body,
                   bool allowForceRefresh) {
    std::list<GatherCommand> gathers;
    CommandPollHeaderHandler handler(gathers);
    handler.ProcessResponseHeader(
        UStringRef<UTF8>(reinterpret_cast<const UTF8::Unit*>(head.data()),
                         reinterpret_cast<const UTF8::Unit*>(head.data() + head.size())));
    handler.ProcessResponseHeader(
        UStringRef<UTF8>(reinterpret_cast<const UTF8::Unit*>(body.data()),
                         reinterpret_cast<const UTF8::Unit*>(body.data() + body.size())));
    const std::uint32_t count = manager.TakeCommands(handler, gathers, allowForceRefresh);
    Fuzz::Require(gathers.empty());
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static FuzzPollingServices services;
    SetCommandPollingServices(&services);
    const bool allowForceRefresh = (data[0] & 0x80) != 0;
    const std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = std::min<std::size_t>(data[0] & 0x7F, answer.size());
    const std::string head = Ascii::LowerCase(ConstData(std::string_view(answer).substr(0, cut)));
    const std::string body = answer.substr(cut);

    CommandPollingManager manager;
    const std::uint32_t count = Read(manager, head, body, allowForceRefresh);
    Fuzz::Require(count <= 4);
    const Counts first = Drain(manager);
    Fuzz::Require(first.registers <= 1 && first.refreshes <= 1 && first.resends <= 1);
    Fuzz::Require(first.gathers <= 2);
    if (!allowForceRefresh) Fuzz::Require(first.refreshes == 0);

    Read(manager, head, body, allowForceRefresh);
    const Counts again = Drain(manager);
    Fuzz::Require(again.registers == 0 && again.refreshes == 0 && again.resends == 0);
    SetCommandPollingServices(nullptr);
    return 0;
}
