// TlsCipherCoverage: how much of a TLS context's cipher list the context can really negotiate.
// The agent sets its own fixed lists, which replace the system policy's cipher string, but the
// policy's protocol versions, security level and signature algorithms stay on the context and
// can leave suites of the list unusable; the agent notes those at start-up.
#pragma once

#include <string>
#include <vector>

struct ssl_ctx_st;

struct TlsCipherCoverage {
    // The names of the suites up to TLS 1.2 in the context's list, in its order (TLS 1.3 suites
    // are not the list's), and of those among them the context cannot negotiate.
    std::vector<std::string> listed;
    std::vector<std::string> leftOut;
};

// Looks through a connection of `context`; an empty coverage when the library makes none.
TlsCipherCoverage CipherCoverageOf(ssl_ctx_st* context);
