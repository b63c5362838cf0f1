// What the client authentication asks of the agent around it: the system host name, one HTTP
// transfer to the relay, the control manager's stop, the agent log, the options that decide the
// relay's authentication, the masthead and key storage locations, and the move of a file into
// its place. The agent plugs in its own (agent/client); a use while none is plugged in raises
// MissingClientAuthenticationServices. The machine's operations behind the host name, the
// transfer and the move stand below as functions, for the agent's services and for tests.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/status/TransportStatus.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <string_view>

class HeaderHandler;

class ClientAuthenticationServices {
public:
    virtual ~ClientAuthenticationServices() = default;

    // The host name (at most 1023 bytes); empty when it cannot be read.
    virtual std::string HostName() = 0;
    // POSTs `upload` to `url` (a GET without one) and writes the answer's body to `response`
    // (dropped when the location is empty); stops early when the agent is asked to stop.
    virtual TransportStatus Transfer(const URL& url, const FileLocation& upload,
                                     const FileLocation& response, HeaderHandler& headers,
                                     AuthenticationHandler& handler) = 0;
    // The control manager's stop request, and a stop of the agent with the fatal communication
    // error (reason 31).
    virtual bool StopRequested() = 0;
    virtual void StopForFatalCommunicationError() = 0;
    virtual void LogEntry(std::string_view text) = 0;

    // The relay requires client authentication (as its last registration said); HTTPS is forced
    // on relay communication ("_ZELClient_Comm_ForceHttpsOnRelay"); the agent is controlled
    // through a local relay.
    virtual bool AuthenticationRequired() = 0;
    virtual bool ForceHttpsOnRelay() = 0;
    virtual bool ControlledThroughLocalRelay() = 0;
    virtual FileLocation ActionMasthead() = 0;
    virtual FileLocation ActionMastheadBackup() = 0;
    virtual FileLocation KeyStorage() = 0;

    // Moves `from` over `to`, replacing a file there; retried. Throws the file layer's errors.
    virtual void MoveFile(const FileLocation& from, const FileLocation& to) = 0;
};

// The client authentication was reached while no services were plugged in.
class MissingClientAuthenticationServices : public DebuggableException {};

// The services plugged in; throws MissingClientAuthenticationServices when there are none.
ClientAuthenticationServices& ClientAuthenticationServicesInUse();
// Plugs in the services (null: none); the caller keeps them alive.
void SetClientAuthenticationServices(ClientAuthenticationServices* services);
// Whether services are plugged in.
bool ClientAuthenticationServicesInstalled();

namespace ClientAuthenticationOperations {
// The system's host name (at most 1023 bytes); empty when it cannot be read.
std::string HostName();
// The transfer of ClientAuthenticationServices::Transfer, ending early when `stop` says so.
TransportStatus Transfer(const URL& url, const FileLocation& upload, const FileLocation& response,
                         HeaderHandler& headers, AuthenticationHandler& handler, bool (*stop)());
// Moves `from` over `to` with the agent's file retries; throws the file layer's errors.
void MoveFile(const FileLocation& from, const FileLocation& to);
} // namespace ClientAuthenticationOperations
