// CommandPollHeaderHandler: reads a command-poll answer. Through its base it captures the
// register, force-refresh and resend-report commands; it turns every site-version header into a
// GatherCommand on the command poll's list. The poll hands it the answer's head (lower case) while
// the transfer runs and the body afterwards; both are scanned the same way.
#pragma once

#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"

#include <cstdint>
#include <list>

// One site that the relay says has new content.
struct GatherCommand {
    CopiedUString<UTF8> site;
    // Never 0.
    std::uint32_t version = 0;
    // The flag digit of an "x-zel-command-hasiteversion" header; false for a plain site version.
    bool multiVersion = false;
};

class CommandPollHeaderHandler : public RIDezeviHeaderHandler {
public:
    // Appends the gather commands it reads to `commands`, which must outlive the handler.
    explicit CommandPollHeaderHandler(std::list<GatherCommand>& commands);

    // The base's capture, then every "x-zel-command-siteversion" header and every
    // "x-zel-command-hasiteversion" header anywhere in `text` (exact case), in that order.
    // A site-version value is "<site><separator><version>" and a flagged one
    // "<site><blank><0 or 1><blanks><version>"; the version is the run of digits at the end of
    // the value, 1 to 4294967295, never including the value's first character. A header whose
    // version or flag cannot be read adds nothing.
    void ProcessResponseHeader(const UStringRef<UTF8>& text) override;

    const CopiedUString<UTF8>& RegisterCommand() const { return HeaderResult(1); }
    const CopiedUString<UTF8>& ForceRefreshCommand() const { return HeaderResult2(); }
    const CopiedUString<UTF8>& ResendCommand() const { return HeaderResult3(); }
    // Whether a command was recorded from an "x-zel-command-hasiteversion" header.
    bool HasSiteVersionSeen() const { return hasSiteVersionSeen; }

private:
    // Reads one header whose name ends at `afterName`; returns where the search goes on.
    const UTF8::Unit* ReadSiteVersion(const UStringRef<UTF8>& text, const UTF8::Unit* afterName,
                                      bool flagged);

    std::list<GatherCommand>& commands;
    bool hasSiteVersionSeen = false;
};
