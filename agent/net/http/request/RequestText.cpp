// Building request heads. Both forms share the port text and the request-line rules; the
// receiver form hands its fields over one by one instead of writing them.
#include "agent/net/http/request/RequestText.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/ObjectFormatter.h"
#include "foundation/text/messages/MessageFields.h"
#include "foundation/text/textops/TextOps.h"

#include <algorithm>

namespace {

// Empty for the scheme's default port, else ":" and the port.
AutoUString<UTF8> PortText(std::uint16_t port, bool useTLS) {
    if (port == (useTLS ? 443 : 80)) return {};
    const AutoUString<UTF8> digits = Formatted(port);
    return MakeUString(UFixedFormat(":{p}") + digits.Ref());
}

UStringRef<UTF8> SchemePrefix(bool useTLS) {
    return useTLS ? U8("https://") : U8("http://");
}

} // namespace

AutoUString<UTF8> prepareRequestCommand(enumHttpMethod method, const UStringRef<UTF8>& host,
                                        std::uint16_t port, const URLPath& path, bool useTLS,
                                        bool throughProxy, bool connect,
                                        const UStringRef<UTF8>& authorization,
                                        const UStringRef<UTF8>& proxyAuthorization,
                                        std::uint64_t contentLength) {
    const AutoUString<UTF8> portText = PortText(port, useTLS);
    AutoUString<UTF8> text;
    const UStringRef<UTF8> word = getHttpMethod(false, method);
    if (!word.IsEmpty()) text = word + U8(" ");
    if (throughProxy) {
        if (connect && method == GET) {
            const AutoUString<UTF8> digits = Formatted(port);
            text =
                MakeUString(UFixedFormat("CONNECT {n}:{p} HTTP/1.0{_crlf}") + host + digits.Ref());
        } else {
            text += MakeUString(UFixedFormat("{ht}{n}{p}{path} HTTP/1.0{_crlf}") +
                                SchemePrefix(useTLS) + host + portText.Ref() + path.UText())
                        .Ref();
        }
        text += U8("Proxy-Connection: Keep-Alive\r\n");
    } else {
        text += MakeUString(UFixedFormat("{path} HTTP/1.0{_crlf}Connection: Keep-Alive{_crlf}") +
                            path.UText())
                    .Ref();
    }
    if (method == POST || method == PUT) {
        const AutoUString<UTF8> length = Formatted(contentLength);
        text += MakeUString(UFixedFormat("Content-Length: {l}{_crlf}") + length.Ref()).Ref();
    }
    text +=
        MakeUString(UFixedFormat("Host: {n}{p}{_crlf}Accept: */*{_crlf}") + host + portText.Ref())
            .Ref();
    if (!authorization.IsEmpty())
        text += MakeUString(UFixedFormat("Authorization: {b}{_crlf}") + authorization).Ref();
    if (!proxyAuthorization.IsEmpty())
        text +=
            MakeUString(UFixedFormat("Proxy-Authorization: {b}{_crlf}") + proxyAuthorization).Ref();
    return text;
}

AutoUString<UTF8> prepareRequestCommandWithReceiver(bool post, const UStringRef<UTF8>& host,
                                                    std::uint16_t port, const URLPath& path,
                                                    bool useTLS, bool throughProxy, bool connect,
                                                    const UStringRef<UTF8>& authorization,
                                                    const UStringRef<UTF8>& proxyAuthorization,
                                                    std::uint64_t contentLength,
                                                    MessageReceiver& receiver) {
    const UStringRef<UTF8> word = post ? U8("POST ") : U8("GET ");
    AutoUString<UTF8> line;
    if (throughProxy) {
        const AutoUString<UTF8> digits = Formatted(port);
        if (connect && !post) {
            line =
                MakeUString(UFixedFormat("CONNECT {n}:{p} HTTP/1.0{_crlf}") + host + digits.Ref());
        } else {
            const AutoUString<UTF8> portText = PortText(port, useTLS);
            line = MakeUString(UFixedFormat("{m}{ht}{n}{p}{path} HTTP/1.0{_crlf}") + word +
                               SchemePrefix(useTLS) + host + portText.Ref() + path.UText());
        }
        PutEntireField(receiver, U8("Proxy-Connection"), U8("Keep-Alive"));
    } else {
        PutEntireField(receiver, U8("Connection"), U8("Keep-Alive"));
        line = MakeUString(UFixedFormat("{m}{path} HTTP/1.0{_crlf}") + word + path.UText());
    }
    if (post) {
        const AutoUString<UTF8> length = Formatted(contentLength);
        PutEntireField(receiver, U8("Content-Length"), length.Ref());
    }
    PutEntireField(receiver, U8("Host"), host);
    PutEntireField(receiver, U8("Accept"), U8("*/*"));
    if (!authorization.IsEmpty()) PutEntireField(receiver, U8("Authorization"), authorization);
    if (!proxyAuthorization.IsEmpty())
        PutEntireField(receiver, U8("Proxy-Authorization"), proxyAuthorization);
    // The line is assembled in a fixed buffer of this size; longer lines lose their tail.
    constexpr std::size_t lineLimit = 8192;
    if (line.SizeInUnits() > lineLimit) line.erase(lineLimit);
    return line;
}
