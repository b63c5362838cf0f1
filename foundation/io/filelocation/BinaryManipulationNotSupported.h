// BinaryManipulationNotSupported: an operation that raw-byte text cannot undergo. A binary
// location whose child offset lies outside its path cannot be split into parent and name; byte
// strings cannot be trimmed of white space or converted as text they are not.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

// Text: "Operation not supported for Binary data."
class BinaryManipulationNotSupported : public ExceptionPL {
public:
    BinaryManipulationNotSupported()
        : ExceptionPL(U8("Operation not supported for Binary data.")) {}
};
