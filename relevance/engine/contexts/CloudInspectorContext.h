// CloudInspectorContext: the instance metadata of the public-cloud virtual machine the host runs
// in. Given a provider, or "unknown" to have the providers probed, the host asks the provider's
// metadata service and answers with the provider that answered and its raw JSON document. The
// host keeps nothing between calls; its refresh flag tells callers that keep the data when to
// fetch it again.
#pragma once

#include <cstdint>
#include <string>

// A provider code. Any other value is a provider for which no request is made.
enum class CloudProviderName : std::uint32_t {
    AWS = 0,
    Azure = 1,
    Google = 2,
    // A further provider, never asked.
    Other = 3,
    // Probe the providers.
    Unknown = 4,
    // No provider answered (a result only).
    NoneFound = 5,
};

struct CloudData {
    CloudProviderName provider = CloudProviderName::Unknown;
    // UTF-8, a JSON object as the provider sent it; "{}" when there is none.
    std::string document = "{}";
};

class CloudInspectorContext {
public:
    virtual ~CloudInspectorContext() = default;

    // Whether cached cloud data is to be fetched again.
    virtual bool GetCloudDataRefresh() const = 0;
    // Asks `provider` (or, for Unknown, the providers in turn) for its document; never throws.
    // Clears the refresh flag.
    virtual CloudData GetCloudInspectorData(CloudProviderName provider) const = 0;
};
