// The relevance "hardware": whether the computer is a virtual machine, its serial number, its
// uuid and whether it is reached through a proxy agent, each computed when asked.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"

#include <string>

class hardware {
public:
    static constexpr const char* inspectorTypeName = "hardware";
};

// A failed call of the virtualization library; the message is the system's text for its errno.
class SparcVirtualizationError : public InspectorDefinedError {
public:
    explicit SparcVirtualizationError(int error) : error(error) {}
    ConstData Message() const override;

    int error;

private:
    mutable std::string message;
};
