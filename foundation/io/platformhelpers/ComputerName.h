// ComputerName: the computer's host name as UTF-8 text, read once when the object is made.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>

class ComputerName {
public:
    // How the name is read: gethostname's contract (0 on success).
    using HostNameReader = int (*)(char* buffer, std::size_t size);

    // The system's host name, converted from the local character set; empty when it cannot be
    // read or converted.
    ComputerName();
    // The name as `reader` gives it, for tests.
    explicit ComputerName(HostNameReader reader);

    UStringRef<UTF8> Ref() const noexcept { return name_.Ref(); }

private:
    CopiedUString<UTF8> name_;
};
