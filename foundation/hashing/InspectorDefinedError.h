// InspectorDefinedError: the base of inspector errors whose text for the user is fixed per class.
// The relevance engine reports exactly the bytes of Message() as the evaluation's error; what()
// stays the class name.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/exceptions/DebuggableException.h"

class InspectorDefinedError : public DebuggableException {
public:
    // The user-visible text, as UTF-8 bytes that live as long as the process.
    virtual ConstData Message() const = 0;
};
