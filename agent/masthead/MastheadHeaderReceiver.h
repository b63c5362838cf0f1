// MastheadHeaderReceiver: what takes the header fields of a masthead's signed entity. The reader
// resets it at the start of every signed entity, so the fields of the innermost one are the ones
// that count.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class MastheadHeaderReceiver {
public:
    virtual ~MastheadHeaderReceiver() = default;

    virtual void Reset() = 0;
    // A field named `name` (lower case) begins at `position`; the returned receiver, which this
    // receiver keeps owning, takes its value.
    virtual DataReceiver& StartField(std::uint64_t position, ConstData name) = 0;
};
