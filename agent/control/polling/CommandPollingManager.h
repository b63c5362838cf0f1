// CommandPollingManager: asks the relay through which the agent last tried to register for the
// commands it holds for this agent, and keeps them until the service loop takes them one at a
// time. Register, force-refresh and resend-report commands are remembered by their last id, so
// that a command that already came by UDP, or that the relay repeats, is acted on once. Main
// thread only.
#pragma once

#include "agent/control/commands/ControlCommand.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/net/relaycontrol/CommandPollHeaderHandler.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class AuthenticationHandler;

// What the poll takes from the agent around it: the registration URL and computer id of the
// options, the subscribed sites, the agent log, the answer file, the control manager's stop request
// and the client-authentication credentials. The agent implements them over its managers
// (agent/client/commands); a poll reached while none is installed raises
// MissingCommandPollingServices.
class CommandPollingServices {
public:
    virtual ~CommandPollingServices() = default;

    // One subscribed site as the poll compares it.
    struct SiteView {
        std::string url;
        std::uint32_t version = 0;
        // The checksum of the site's many-part version without trailing zero parts.
        std::uint32_t manyVersionChecksum = 0;
    };

    virtual std::string LastAttemptedRegistrationUrl() = 0;
    virtual std::uint64_t ComputerId() = 0;
    virtual std::vector<SiteView> SubscribedSites() = 0;
    virtual void AgentLog(std::string_view text) = 0;
    // Where the answer is written.
    virtual FileLocation AnswerFile() = 0;
    virtual bool StopRequested() = 0;
    virtual ClientAuthenticationCredentials Credentials() = 0;
};

// The poll was reached while no services were installed.
class MissingCommandPollingServices : public DebuggableException {};

// Plugs in the services (null: none); the caller keeps them alive.
void SetCommandPollingServices(CommandPollingServices* services);
// Whether services are installed.
bool CommandPollingServicesInstalled();

class CommandPollingManager {
public:
    // Answers at or above this size (in bytes, counting one more) are not read.
    static constexpr std::uint64_t maxAnswerSize = 1048576;

    static CommandPollingManager& The();

    // The control manager's stop request; a poll's transfer gives up when it turns true. A
    // member, so that it does not meet the other subsystems' free stop checks at link time.
    static bool GetStop();

    // The poll request for `registrationUrl`: its query pairs follow a "?", or a "&" when the
    // URL already has a query.
    static std::string PollUrl(std::string_view registrationUrl, std::uint64_t computerId);

    // Sends one poll with `authentication` (its credentials are the agent's for the length of
    // the poll) and records the commands of the answer; throws only when no services are
    // installed.
    void PollForCommands(AuthenticationHandler& authentication, bool allowForceRefresh);

    // The next command: register, force refresh, resend report, then the oldest gather whose
    // site is still subscribed; an empty command when none is left. Hands out at most one.
    ControlCommand GetPendingCommand();

    // A command that arrived by UDP: the same command is not handed out again by the poll.
    void NewMessageArrived(ClientCommandID type, std::uint32_t id, std::uint32_t argument1,
                           std::uint32_t argument2 = 0);

    // Records the commands read by `handler`, taking the gather commands out of `gathers`;
    // returns how many are to be processed.
    std::uint32_t TakeCommands(const CommandPollHeaderHandler& handler,
                               std::list<GatherCommand>& gathers, bool allowForceRefresh);

    // Back to the state of a new manager (tests).
    void Reset() { *this = CommandPollingManager(); }

private:
    std::list<GatherCommand> gatherCommands;
    std::uint32_t lastRegisterId = 0;
    std::uint32_t lastForceRefreshId = 0;
    std::uint32_t forceRefreshArgument = 0;
    std::uint32_t lastResendId = 0;
    std::uint32_t resendArgument1 = 0;
    std::uint32_t resendArgument2 = 0;
    bool registerPending = false;
    bool forceRefreshPending = false;
    bool forceRefreshMultiVersion = false;
    bool resendPending = false;
};
