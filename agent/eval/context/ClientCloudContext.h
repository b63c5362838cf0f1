// ClientCloudContext: the agent's answer to the cloud inspectors. Asked for a provider, it
// queries that provider's instance metadata service; asked for "unknown", or when the provider
// asked for does not answer, it probes AWS, Azure and Google in that order. The answer is the
// provider that answered with its raw JSON document, or "none found" with "{}". Nothing is kept
// between calls; the control manager's refresh flag, which every call clears, tells callers that
// keep the data when to fetch it again.
//
// AWS is asked as its access mode setting says ("_ZELClient_CloudContext_IMDSConfig"): 0 with a
// session token, falling back to plain access; 1 plain access only; 2 (and any other value) with
// a token only. Azure is asked at the URL of "_ZELClient_CloudContext_AzureIMDSVersion".
//
// Every request writes its answer to "request.cloud" in the agent's global folder, which is gone
// again when the request returns, and polls the agent's stop request: a stop ends a transfer as
// a failed one. Because of that fixed name two requests must never run at the same time: the
// context is used on the thread that evaluates. A failing, stopped, cut or refused transfer, an
// answer over 1 MiB or one that is not UTF-8 counts as no answer from that provider; no failure
// leaves the context.
#pragma once

#include "relevance/engine/contexts/CloudInspectorContext.h"

#include <cstddef>
#include <string>

class ClientCloudContext : public CloudInspectorContext {
public:
    // The metadata services: AWS's (also Azure's) link-local address and Google's server name.
    static constexpr const char* awsMetadataEndpoint = "http://169.254.169.254";
    static constexpr const char* googleMetadataEndpoint = "http://metadata.google.internal";
    // The largest answer taken, in bytes.
    static constexpr std::size_t largestAnswer = 1024 * 1024;

    // The endpoints are a scheme and an authority ("http://host:port") to which the providers'
    // paths are appended; tests give their own.
    explicit ClientCloudContext(std::string awsEndpoint = awsMetadataEndpoint,
                                std::string googleEndpoint = googleMetadataEndpoint);

    bool GetCloudDataRefresh() const override;
    CloudData GetCloudInspectorData(CloudProviderName provider) const override;

private:
    // Whether `provider` answered; its document in `document`, else "{}".
    bool GetMetadata(CloudProviderName provider, std::string& document) const;
    bool GetAWSMetadata(std::string& document) const;
    bool GetAzureMetadata(std::string& document) const;
    bool GetGoogleMetadata(std::string& document) const;
    // A token for the AWS document requests, empty when none was given or it is not usable.
    std::string GetAWSToken() const;

    std::string awsEndpoint_;
    std::string googleEndpoint_;
};
