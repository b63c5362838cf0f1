// The relay-control questions that relay selection asks: is a host a relay serving the agent's
// gather URL, what is a relay's computer id, and is a computer id registered below the relay on
// this machine. Each is one GET answered in response header fields, tried over TLS first and in
// clear text when the relay does not speak TLS. Main thread only, one request at a time.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/status/TransportStatus.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"

#include <cstdint>
#include <string_view>

class RIDezeviHeaderHandler;

// The handler every question uses; its proxy settings are set from the options before each
// request, its client credentials lent for the request only.
extern AuthenticationHandler gAuthHandler;

// Sets gAuthHandler from the options' proxy settings, before each question to a relay.
void SetRelayQuestionProxySettings();

// The agent is asked to stop.
bool GetStop();
// The request of the questions: HTTPS wanted, client authentication not required; a relay that
// does not speak TLS is asked again in clear text. A hung socket stops the agent.
TransportStatus GetURLTrySslFirst(const URL& url, RIDezeviHeaderHandler& handler,
                                  std::string_view callerName);
// `host` (host and port) is a relay that serves `gatherUrl` (letter case ignored).
bool GetRelayInfo(std::string_view host, const URLInfo& gatherUrl);
// The relay's computer id; 0 when it gives none.
std::uint64_t GetIdOfRelay(std::string_view host, const URLInfo& gatherUrl);
// True exactly when the relay on this machine answers "false" (any case) for `computerId`: the
// relay's wire meaning, which relay selection reads as "a descendant".
bool IsDescendant(std::uint64_t computerId, const URLInfo& gatherUrl);

// Answers relay selection's relay queries with the questions above.
void InstallRelaySelectionQueries();
