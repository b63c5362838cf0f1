// The peer's version from its "User-Agent" value, "({name} {version})".
#include "agent/webserver/protocol/HTTPRequestParameters.h"

namespace {

bool Names(const UStringRef<UTF8>& text, const char* word) {
    return ConstData(text.begin(), text.end()).Contains(ConstData(ConstCString(word)));
}

} // namespace

const WinVersion& HTTPRequestParameters::RequestTarnelVersion() const {
    if (peerVersion) return *peerVersion;
    peerVersion = WinVersion();
    const UStringRef<UTF8> agent = headers.ValueOrEmpty(U8("User-Agent"));
    if (agent.IsEmpty() || !(Names(agent, "Tarnel") || Names(agent, "ZELRelay")))
        return *peerVersion;
    const UTF8::Unit* end = agent.end();
    if (end[-1] == ')') --end;
    const UTF8::Unit* start = end;
    while (start > agent.begin() && start[-1] != ' ')
        --start;
    peerVersion = WinVersionFromString(UStringRef<UTF8>(start, end));
    return *peerVersion;
}
