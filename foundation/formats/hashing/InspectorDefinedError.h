// InspectorDefinedError: base class for errors that an inspector raises with a fixed, readable
// explanation (for example "Invalid hash algorithm"). When an evaluation fails with one, the
// engine shows the bytes of Message() to the user; what() is still just the class name.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

class InspectorDefinedError : public DebuggableException {
public:
    // The user-visible text, as UTF-8 bytes that live as long as the process.
    virtual ConstData Message() const = 0;
};
