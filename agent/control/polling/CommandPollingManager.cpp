#include "agent/control/polling/CommandPollingManager.h"

#include "agent/control/ControlManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/sites/Site.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/text/numerals/PointersToUint32.h"

#include <exception>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

CommandPollingServices* pollingServices = nullptr;

CommandPollingServices& PollingServices() {
    if (pollingServices == nullptr) throw MissingCommandPollingServices();
    return *pollingServices;
}

std::string PollText(const CopiedUString<UTF8>& text) {
    return UTF8ToStd(text.Ref());
}

// A non-empty run of decimal digits of at most 4294967295.
bool PollNumber(std::string_view text, std::uint32_t& out) {
    if (text.empty()) return false;
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
    return PointersToUint32(first, first + text.size(), out);
}

bool SameSiteText(std::string_view a, std::string_view b) {
    return Ascii::EqualIgnoringCase(ConstData(a), ConstData(b));
}

std::string ReadAnswer(const std::filesystem::path& path) {
    CloseOnExecInputFile in(path);
    if (!in) throw std::runtime_error("the answer file cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool CommandPollingServicesInstalled() {
    return pollingServices != nullptr;
}

void SetCommandPollingServices(CommandPollingServices* services) {
    pollingServices = services;
}

bool CommandPollingManager::GetStop() {
    return PollingServices().StopRequested();
}

CommandPollingManager& CommandPollingManager::The() {
    static CommandPollingManager manager;
    return manager;
}

std::string CommandPollingManager::PollUrl(std::string_view registrationUrl,
                                           std::uint64_t computerId) {
    std::string url(registrationUrl);
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "RequestType=FetchCommands&ComputerID=" + std::to_string(computerId) +
           "&CanHandleMVPings=1";
    return url;
}

void CommandPollingManager::PollForCommands(AuthenticationHandler& authentication,
                                            bool allowForceRefresh) {
    CommandPollingServices& services = PollingServices();
    try {
        const std::string url =
            PollUrl(services.LastAttemptedRegistrationUrl(), services.ComputerId());
        const FileLocation answer = services.AnswerFile();
        // The agent's credentials for the length of the poll; the handler's own come back on
        // every way out.
        struct CredentialsLent {
            AuthenticationHandler& handler;
            ClientAuthenticationCredentials kept;
            ~CredentialsLent() { handler.ClientCredentials() = std::move(kept); }
        } lent{authentication,
               std::exchange(authentication.ClientCredentials(), services.Credentials())};
        services.AgentLog("PollForCommands: Requesting commands");
        // The handler reads the answer's head while the transfer runs and its body afterwards.
        std::list<GatherCommand> gathers;
        CommandPollHeaderHandler handler(gathers);
        unsigned long long bytes = 0;
        const TransportStatus status = Transport::GetURL(URL(StdToUTF8Ref(url)), answer, bytes,
                                                         handler, authentication, nullptr, GetStop);
        if (!status.GetSuccess()) {
            services.AgentLog("PollForCommands: GetURL failed");
            return;
        }
        std::uint32_t count = 0;
        try {
            const std::filesystem::path path(UTF8ToStd(answer.PathRef()));
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(path, error);
            if (error) throw std::runtime_error("the answer file does not exist");
            if (size + 1 < maxAnswerSize) {
                const std::string body = ReadAnswer(path);
                handler.ProcessResponseHeader(StdToUTF8Ref(body));
                count = TakeCommands(handler, gathers, allowForceRefresh);
            }
        } catch (const std::exception&) {
            services.AgentLog("PollForCommands: Error parsing response");
            return;
        }
        services.AgentLog("PollForCommands: commands to process: " + std::to_string(count));
    } catch (const std::exception&) {
        services.AgentLog("PollForCommands: GetURL failed");
    }
}

std::uint32_t CommandPollingManager::TakeCommands(const CommandPollHeaderHandler& handler,
                                                  std::list<GatherCommand>& gathers,
                                                  bool allowForceRefresh) {
    std::uint32_t count = 0;
    std::uint32_t id = 0;
    if (PollNumber(PollText(handler.RegisterCommand()), id) && id != lastRegisterId) {
        lastRegisterId = id;
        registerPending = true;
    }

    const std::string forceRefresh = PollText(handler.ForceRefreshCommand());
    if (!forceRefresh.empty()) {
        const std::size_t space = forceRefresh.find(' ');
        std::uint32_t argument = 0;
        if (space != std::string::npos &&
            !PollNumber(std::string_view(forceRefresh).substr(space + 1), argument))
            argument = 0;
        if (PollNumber(std::string_view(forceRefresh).substr(0, space), id)) {
            count = 1;
            if (id != lastForceRefreshId && allowForceRefresh) {
                lastForceRefreshId = id;
                forceRefreshArgument = argument;
                forceRefreshPending = true;
                forceRefreshMultiVersion = handler.HasSiteVersionSeen();
            }
        }
    }

    const std::string resend = PollText(handler.ResendCommand());
    const std::size_t firstSpace = resend.find(' ');
    const std::size_t secondSpace =
        firstSpace == std::string::npos ? firstSpace : resend.find(' ', firstSpace + 1);
    if (secondSpace != std::string::npos) {
        const std::string_view text(resend);
        const std::size_t thirdEnd = resend.find(' ', secondSpace + 1);
        std::uint32_t first = 0, second = 0, third = 0;
        if (PollNumber(text.substr(0, firstSpace), first) && first != 0 && first != lastResendId &&
            PollNumber(text.substr(firstSpace + 1, secondSpace - firstSpace - 1), second) &&
            PollNumber(text.substr(secondSpace + 1, thirdEnd == std::string::npos
                                                        ? std::string_view::npos
                                                        : thirdEnd - secondSpace - 1),
                       third)) {
            ++count;
            lastResendId = first;
            resendArgument1 = second;
            resendArgument2 = third;
            resendPending = true;
        }
    }

    const std::vector<CommandPollingServices::SiteView> sites = PollingServices().SubscribedSites();
    while (!gathers.empty()) {
        GatherCommand command = std::move(gathers.front());
        gathers.pop_front();
        const std::string site = PollText(command.site);
        // A site sent in both the head (lower case) and the body is one command.
        bool queued = false;
        for (GatherCommand& held : gatherCommands) {
            if (!SameSiteText(PollText(held.site), site)) continue;
            held.version = command.version;
            held.multiVersion = command.multiVersion;
            queued = true;
            break;
        }
        if (queued) continue;
        for (const CommandPollingServices::SiteView& subscribed : sites) {
            if (!SameSiteText(subscribed.url, site)) continue;
            const std::uint32_t held =
                command.multiVersion ? subscribed.manyVersionChecksum : subscribed.version;
            if (held != command.version) {
                ++count;
                gatherCommands.push_back(std::move(command));
            }
            break;
        }
    }
    return count;
}

ControlCommand CommandPollingManager::GetPendingCommand() {
    ControlCommand command;
    if (registerPending) {
        registerPending = false;
        command.type = ClientCommandID::Register;
        return command;
    }
    if (forceRefreshPending) {
        forceRefreshPending = false;
        command.type = forceRefreshMultiVersion ? ClientCommandID::ForceRefreshMV
                                                : ClientCommandID::ForceRefresh;
        command.argument1 = forceRefreshArgument;
        return command;
    }
    if (resendPending) {
        resendPending = false;
        command.type = ClientCommandID::ResendReport;
        command.argument1 = resendArgument1;
        command.argument2 = resendArgument2;
        return command;
    }
    if (!gatherCommands.empty()) {
        const GatherCommand gather = std::move(gatherCommands.front());
        gatherCommands.pop_front();
        const std::string site = PollText(gather.site);
        for (const CommandPollingServices::SiteView& subscribed :
             PollingServices().SubscribedSites()) {
            if (!SameSiteText(subscribed.url, site)) continue;
            command.type =
                gather.multiVersion ? ClientCommandID::GatherHashMV : ClientCommandID::GatherHash;
            command.argument1 = gather.version;
            command.argument2 = SiteUrlChecksum(subscribed.url);
            return command;
        }
    }
    return command;
}

void CommandPollingManager::NewMessageArrived(ClientCommandID type, std::uint32_t id,
                                              std::uint32_t argument1, std::uint32_t argument2) {
    switch (type) {
    case ClientCommandID::Register:
        lastRegisterId = id;
        registerPending = false;
        break;
    case ClientCommandID::ForceRefresh:
    case ClientCommandID::ForceRefreshMV:
        lastForceRefreshId = id;
        forceRefreshArgument = argument1;
        forceRefreshMultiVersion = type == ClientCommandID::ForceRefreshMV;
        forceRefreshPending = false;
        break;
    case ClientCommandID::ResendReport:
        lastResendId = id;
        resendArgument1 = argument1;
        resendArgument2 = argument2;
        resendPending = false;
        break;
    default:
        break;
    }
}
