// HttpRequestInfoWorker: what the worker thread of one request-engine exchange reads and writes:
// the request, the places the answer goes to, the answer-head parser's state, and the result. The
// caller creates it; once the worker thread runs, the worker owns and deletes it.
#pragma once

#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/net/http/request/HttpMethod.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class FileLocation;
class GetStopFunctor;
class HeaderHandler;

struct HttpRequestInfoWorker {
    HttpRequestInfoWorker();

    enumHttpMethod method = GET;
    // Without brackets.
    CopiedUString<UTF8> host;
    std::uint16_t port = 0;
    // With the query.
    CopiedURLPath path;
    // The body of a POST or PUT; the empty location means none.
    const FileLocation* uploadFile = nullptr;
    // Where the answer's body goes; the empty location means it is read and dropped.
    const FileLocation* downloadFile = nullptr;
    HeaderHandler* headerHandler = nullptr;
    bool useTLS = false;
    bool httpsForced = false;
    bool requireTLS12 = false;
    bool connectRequest = false;
    // Told each stage; false stops the exchange. May be null.
    bool (*progress)(const UStringRef<UTF8>& stage) = nullptr;
    GetStopFunctor* stopCheck = nullptr;
    CopiedUString<UTF8>* authorization = nullptr;
    CopiedUString<UTF8>* proxyAuthorization = nullptr;
    CopiedUString<UTF8>* serverChallenge = nullptr;
    CopiedUString<UTF8>* proxyChallenge = nullptr;
    CopiedUString<UTF8>* location = nullptr;
    // Empty for no proxy.
    CopiedUString<UTF8> proxyHost;
    std::uint16_t proxyPort = 0;
    ResolveHostAddressesOrderingMode addressOrdering =
        ResolveHostAddressesOrderingMode::IPV4ThenIPV6;
    ClientAuthenticationCredentials clientCredentials;
    // The answer-head parser's state.
    int headerLineStart = 0;
    CopiedUString<UTF8> headerBuffer;
    int headerLineCount = 0;
    int result = 0;
    // 0 until a status line was read.
    int status = 0;
};

// The empty location, passed where no upload or download file is wanted.
const FileLocation& EmptyFileLocation();
