// The head of every HTTP/1.0 request the agent sends: the request line in origin form (direct),
// absolute form (through a proxy) or CONNECT form (opening a tunnel), the persistence field, the
// body's length, the host, the accepted media types and the two authorization fields. Neither
// form adds the empty line that ends the head: the engines let their header hooks append fields
// first. Inputs are written as they are given.
#pragma once

#include "agent/net/http/request/HttpMethod.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class MessageReceiver;

// The whole head, each line ended by CR LF. Empty authorization values add no field. The Host
// field carries the port unless it is the scheme's default (443 with TLS, else 80).
AutoUString<UTF8> prepareRequestCommand(enumHttpMethod method, const UStringRef<UTF8>& host,
                                        std::uint16_t port, const URLPath& path, bool useTLS,
                                        bool throughProxy, bool connect,
                                        const UStringRef<UTF8>& authorization,
                                        const UStringRef<UTF8>& proxyAuthorization,
                                        std::uint64_t contentLength);

// The request line with its CR LF (cut at 8192 bytes); every header field goes to `receiver`
// through PutEntireField. The method is GET or, with `post`, POST; the Host field is the host
// alone.
AutoUString<UTF8> prepareRequestCommandWithReceiver(bool post, const UStringRef<UTF8>& host,
                                                    std::uint16_t port, const URLPath& path,
                                                    bool useTLS, bool throughProxy, bool connect,
                                                    const UStringRef<UTF8>& authorization,
                                                    const UStringRef<UTF8>& proxyAuthorization,
                                                    std::uint64_t contentLength,
                                                    MessageReceiver& receiver);
