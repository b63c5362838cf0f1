// CipherListNotes: the start-up's note of what the system's TLS settings take from the agent's
// fixed cipher lists. The agent's lists replace the policy's cipher string, but its protocol
// versions, security level and signature algorithms still apply and can leave listed suites
// unusable; the debug log then names them, so that a narrowed list never goes unnoticed.
#pragma once

#include "agent/net/http/tls/TlsCipherCoverage.h"

#include <string>
#include <string_view>

// The debug line for one kind of context ("outgoing HTTPS connections"); empty when the context
// can use every suite of its list.
std::string CipherListNote(std::string_view kind, const TlsCipherCoverage& coverage);

// One debug line for each kind of context whose list is narrowed: the outgoing connections of
// both HTTP engines (under the masthead's TLS 1.2 requirement, so after the initialisation) and
// the peer server. A context that cannot be made is noted with the reason.
void NoteCipherSuitesLeftOut();
