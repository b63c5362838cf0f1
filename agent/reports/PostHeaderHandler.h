// PostHeaderHandler: the header handler of a report post. It asks for the relay's status header,
// and adds the report's own request headers after the base handler's.
#pragma once

#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"

#include <string>

class PostHeaderHandler : public RIDezeviHeaderHandler {
public:
    PostHeaderHandler();

    // The base handler's headers, then "x-tarnel-ridezevi: 1", "Pragma: no-cache",
    // "Cache-Control: no-cache" and, when there is a content type, "content-type:" directly
    // followed by it; each line ends with CR LF.
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;

    // The value of the answer's "x-tarnel-ridezevi-status" header (empty when there was none).
    std::string Status() const;

    std::string contentType = "application/x-tarnel-ridezevi-report";
};
