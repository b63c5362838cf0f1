// The download request exchange: the request body posted to the relay and its answer read back,
// with the engine's stop check over the agent's interruptor.
#pragma once

#include "agent/actions/relaydownloads/DownloadBodies.h"
#include "agent/eval/evaluator/Interruptor.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <cstdint>
#include <vector>

// The stop check of the engine over an interruptor: it never throws on the engine's threads; a
// stop is reported as true and raised by the caller once the engine has returned.
class InterruptorStopFunctor : public GetStopFunctor {
public:
    explicit InterruptorStopFunctor(const Interruptor& interruptor) : interruptor_(interruptor) {}
    bool GetStop() override;
    // optional: the engine's caller waits on a thread that asks its interruptor between sleeps, as
    // a thread with messages to process does
    bool GetProcessMessages() override { return true; }

private:
    const Interruptor& interruptor_;
};

// Writes the request body to `requestFile`, posts it to `url` (the answer into `responseFile`,
// at most `timeout`) and reads the answer. A failed post or a status other than 200 gives an
// empty list. A stop raises StopRequest; file errors and bad answers propagate.
std::vector<DownloadResponse> UpstreamDownloadRequest(
    const std::vector<DownloadRequestTarget>& targets, const FileLocation& requestFile,
    const FileLocation& responseFile, const Interruptor& interruptor, const URL& url,
    TimeInterval timeout, const UStringRef<UTF8>& proxyUser, const UStringRef<UTF8>& proxyPassword,
    const UStringRef<UTF8>& proxyDomain, const UStringRef<UTF8>& proxyServer,
    std::uint16_t proxyPort, bool encryptedProxyCredentialsInUse, bool requireTLS12,
    ResolveHostAddressesOrderingMode ordering, const ClientAuthenticationCredentials& credentials);
