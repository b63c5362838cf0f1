// The failures of the operations on 8-bit binary strings (Binary8BitStrings.h) and of asking for
// an encoding's IANA name. BinaryManipulationNotSupported, shared with the location algebra,
// lives with the file locations.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/BinaryManipulationNotSupported.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/errors/ExceptionPL.h"

// Text that should spell bytes in hexadecimal does not. Text: "Input is not valid hexadecimal."
// unless another message is given.
class NotValidHEX : public ExceptionPL {
public:
    NotValidHEX() : ExceptionPL(U8("Input is not valid hexadecimal.")) {}
    explicit NotValidHEX(UStringRef<UTF8> message) : ExceptionPL(message), ownMessage_(true) {}

    // Whether the message was given instead of the default one.
    bool HasOwnMessage() const noexcept { return ownMessage_; }

private:
    bool ownMessage_ = false;
};

// The bytes are not valid UTF-16 in host byte order.
class UnrepresentableBinaryStringU16 : public UnrepresentableBinaryString {};
// The bytes cannot be expressed in the encoding asked for.
class UnrepresentableBinaryStringEncoding : public UnrepresentableBinaryString {};

// An encoding that has no IANA name was asked for one.
class NoIANANameForEncoding : public DebuggableException {};
