// ZQVEncodingRestrictionError: text does not fit the content exchange character set. what() and
// uwhat() report the class name; the user-facing sentence travels in Message().
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

class ZQVEncodingRestrictionError : public DebuggableException {
public:
    explicit ZQVEncodingRestrictionError(const UStringRef<UTF8>& message) : message_(message) {}

    UStringRef<UTF8> Message() const { return message_.Ref(); }

private:
    CopiedUString<UTF8> message_;
};
