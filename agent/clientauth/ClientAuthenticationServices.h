// What the client authentication asks of the agent around it: the system host name, one HTTP
// transfer to the relay, the control manager's stop, the agent log, the options that decide the
// relay's authentication, the masthead and key storage locations, and the move of a file into
// its place. The defaults are the agent's; tests replace single operations.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/status/TransportStatus.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <string_view>

class HeaderHandler;

class ClientAuthenticationServices {
public:
    virtual ~ClientAuthenticationServices() = default;

    // The host name (at most 1023 bytes); empty when it cannot be read.
    virtual std::string HostName();
    // POSTs `upload` to `url` (a GET without one) and writes the answer's body to `response`
    // (dropped when the location is empty); stops early when the agent is asked to stop.
    virtual TransportStatus Transfer(const URL& url, const FileLocation& upload,
                                     const FileLocation& response, HeaderHandler& headers,
                                     AuthenticationHandler& handler);
    // The control manager's stop request, and a stop of the agent with the fatal communication
    // error (reason 31).
    virtual bool StopRequested();
    virtual void StopForFatalCommunicationError();
    virtual void LogEntry(std::string_view text);

    // The relay requires client authentication (as its last registration said); HTTPS is forced
    // on relay communication ("_ZELClient_Comm_ForceHttpsOnRelay"); the agent is controlled
    // through a local relay.
    virtual bool AuthenticationRequired();
    virtual bool ForceHttpsOnRelay();
    virtual bool ControlledThroughLocalRelay();
    virtual FileLocation ActionMasthead();
    virtual FileLocation ActionMastheadBackup();
    virtual FileLocation KeyStorage();

    // Moves `from` over `to`, replacing a file there; retried. Throws the file layer's errors.
    virtual void MoveFile(const FileLocation& from, const FileLocation& to);
};

// The services in use: the ones plugged in, or the defaults.
ClientAuthenticationServices& ClientAuthenticationServicesInUse();
// Plugs in the services (null: the defaults); the caller keeps them alive.
void SetClientAuthenticationServices(ClientAuthenticationServices* services);
