// What a "__LockState" value says: "true" alone is a lock without end, "false" no lock, and any
// other text the time at which a lock ends. A dated lock stays a dated lock whatever its date:
// one at the first instant of 1970 is a lock that ended long ago, not a lock without end. The
// agent's options, its action manager and the lock inspectors all read the value through this.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"

struct ActionLockValue {
    enum class Kind { indefinite, unlocked, dated };

    Kind kind = Kind::unlocked;
    // When a dated lock ends; the instant 0 otherwise.
    Instant end;

    // Whether the lock holds at `reference`: a dated one until `reference` reaches its end.
    bool HoldsAt(const Instant& reference) const {
        if (kind == Kind::dated) return reference < end;
        return kind == Kind::indefinite;
    }
    friend bool operator==(const ActionLockValue&, const ActionLockValue&) = default;
};

// Reads a value text: the two words compared without case, else a time text. The time text
// parser's failures propagate.
ActionLockValue ReadActionLockValue(const UStringRef<UTF8>& text);
