// InsufficientPrivileges: an inspector needs rights that the evaluating process lacks (reading
// another process's memory or environment). Shown as "inspector has insufficient privileges".
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"

class InsufficientPrivileges : public InspectorDefinedError {
public:
    ConstData Message() const override;
};
