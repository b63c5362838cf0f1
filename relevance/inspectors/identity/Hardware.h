// The relevance "hardware": whether the computer is a virtual machine, its serial number, its
// uuid and whether it is reached through a proxy agent, each computed when asked.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/inspectors/identity/Uuid.h"

#include <string>

class hardware {
public:
    static constexpr const char* inspectorTypeName = "hardware";
};

hardware hardware_of_world();
// The chassis serial number, or the host id in hexadecimal where the library has none;
// SparcVirtualizationError when the library fails otherwise.
inspector_string hardware_serial(Of, const hardware&);
// The domain's uuid: NoSuchObject where the library has none, SparcVirtualizationError when it
// fails otherwise.
uuid hardware_uuid(Of, const hardware&);

// A failed call of the virtualization library; the message is the system's text for its errno.
class SparcVirtualizationError : public InspectorDefinedError {
public:
    explicit SparcVirtualizationError(int error) : error(error) {}
    ConstData Message() const override;

    int error;

private:
    mutable std::string message;
};
