// InspectorNetworkContext: network facts of the host. A record of one optional operation.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class InspectorNetworkContext {
public:
    virtual ~InspectorNetworkContext() = default;

    // Stores in *result a NUL-terminated copy of the host's DNS name, in memory from `allocate`
    // (the caller frees it by that allocator's rules), and answers true; false leaves *result.
    bool (*GetDnsName)(char** result, char* (*allocate)(unsigned long), bool) = nullptr;
};

// The network context offers no DNS-name operation.
class InspectorNetworkContextError : public DebuggableException {
public:
    InspectorNetworkContextError() = default;
    InspectorNetworkContextError(const InspectorNetworkContextError&) = default;
    ~InspectorNetworkContextError() override = default;
};
