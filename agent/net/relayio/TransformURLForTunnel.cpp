// The tunnel rewrite splices the new scheme and port into the URL's text, leaving every other
// byte as it was.
#include "agent/net/relayio/TransformURLForTunnel.h"

#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLInfoErrors.h"
#include "foundation/text/format/ObjectFormatter.h"
#include "foundation/text/textops/TextOps.h"

URL TransformURLForTunnel(const URL& url, unsigned long fromPort, unsigned long toPort) {
    const URLInfo info(url);
    if (!info.HasScheme() || !info.HasAuthority() || !info.HasPort()) return url;
    if (!EqualIgnoringCase<UTF8>(info.Scheme(), U8("http"))) return url;
    try {
        if (info.Port() != fromPort) return url;
    } catch (const DebuggableException&) {
        return url;
    }
    const URLEncodedData authority = info.Authority();
    const std::uint8_t* portEnd = info.EndOfAuthority();
    const std::uint8_t* portStart = portEnd;
    while (portStart > authority.begin() && portStart[-1] != ':')
        --portStart;
    const UStringRef<UTF8> text = url.UText();
    const AutoUString<UTF8> port = Formatted(toPort);
    AutoUString<UTF8> result = U8("https") + UStringRef<UTF8>(info.Scheme().end(), portStart);
    result += port.Ref();
    result += UStringRef<UTF8>(portEnd, text.end());
    return URL(result.Ref());
}
