// CloudHeaderHandler: the header hooks of a request to a cloud provider's instance metadata
// service. Its request lines are only the provider's metadata header, in place of the agent's
// common lines (no User-Agent, no throttling lines): "Metadata:true" for Azure,
// "Metadata-Flavor: Google" for Google, nothing for another provider. The answer's head is read
// as the base handler reads it.
//
// AWSHeaderHandler adds the lines of the AWS token protocol: the validity asked for when it
// requests a token, the token when it uses one.
#pragma once

#include "agent/net/relayio/HeaderHandler.h"
#include "relevance/engine/contexts/CloudInspectorContext.h"

#include <cstdint>
#include <string>

class CloudHeaderHandler : public HeaderHandler {
public:
    explicit CloudHeaderHandler(CloudProviderName provider);

    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;

    CloudProviderName Provider() const { return provider_; }

private:
    CloudProviderName provider_;
};

class AWSHeaderHandler : public CloudHeaderHandler {
public:
    // `validity`: the seconds a requested token is to stay valid, 0 when no token is asked for.
    // `token`: the token to send, empty for none; it goes into its header line as it stands, so
    // it must be one line of printable text (IsUsableAWSToken).
    AWSHeaderHandler(std::uint16_t validity, std::string token);

    // "X-aws-ec2-metadata-token-ttl-seconds: {validity}" when a validity is given, then
    // "X-aws-ec2-metadata-token: {token}" when a token is, each ended by CR LF.
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;

private:
    std::uint16_t validity_;
    std::string token_;
};

// Whether `token` may go into a header line: not empty, and no byte below 0x20 nor 0x7F. A
// metadata answer holding CR or LF would otherwise add header lines of its choosing to the
// requests that carry it.
bool IsUsableAWSToken(const std::string& token);
