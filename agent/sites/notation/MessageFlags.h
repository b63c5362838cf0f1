// MessageFlags: the flag word of a content message, kept in its notation and in its message
// location. Bits above beenAccepted have no meaning; they are stored and restored unchanged.
#pragma once

#include <cstdint>

using MessageFlags = std::uint32_t;

struct MessageFlag {
    static constexpr MessageFlags userRead = 0x1;
    static constexpr MessageFlags inTrash = 0x2;
    static constexpr MessageFlags analysis = 0x4;
    static constexpr MessageFlags relevant = 0x8;
    static constexpr MessageFlags leaf = 0x10;
    // The message was read to its end.
    static constexpr MessageFlags complete = 0x20;
    static constexpr MessageFlags userNotify = 0x40;
    static constexpr MessageFlags urgent = 0x80;
    // Set whenever relevance is set true; never cleared by setting it false.
    static constexpr MessageFlags beenRelevant = 0x100;
    static constexpr MessageFlags multiActionGroup = 0x200;
    static constexpr MessageFlags expired = 0x400;
    static constexpr MessageFlags failed = 0x800;
    static constexpr MessageFlags beenTargeted = 0x1000;
    static constexpr MessageFlags offer = 0x2000;
    static constexpr MessageFlags actionContent70 = 0x4000;
    static constexpr MessageFlags suppressReporting = 0x8000;
    static constexpr MessageFlags applicable = 0x10000;
    static constexpr MessageFlags becameApplicable = 0x20000;
    static constexpr MessageFlags failedValid = 0x40000;
    static constexpr MessageFlags includeApplicability = 0x80000;
    static constexpr MessageFlags beenReceived = 0x100000;
    static constexpr MessageFlags beenAccepted = 0x200000;
};
