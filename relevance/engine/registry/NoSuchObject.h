// NoSuchObject: what a getter, cast or operator throws when its phrase has no value. The engine
// turns it into "no value"; it becomes an error only where a singular value is required.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class NoSuchObject : public DebuggableException {
public:
    NoSuchObject() = default;
    NoSuchObject(const NoSuchObject&) = default;
    ~NoSuchObject() override;
};
