// SiteSchedule: a site's gather schedule (option, user repeat, publisher repeat) as the legacy
// site data file stores it (three 32-bit values, most significant byte first), and the fixed
// table of repeat intervals offered for a schedule, whose entry "Day" (86400 s) is the fallback
// of every lookup.
#pragma once

#include "agent/sites/SiteMap.h"

#include <cstdint>
#include <string_view>

class DataReader;
class DataWriter;

class SiteSchedule {
public:
    struct Repeat {
        std::string_view description;
        std::uint32_t seconds;
    };
    static const Repeat repeatTable[11];

    ScheduleOption option = 0;
    std::uint32_t userRepeat = 86400;
    std::uint32_t publisherRepeat = 86400;

    // A short read lets the reader's NoMoreData through.
    void Read(DataReader& in);
    void Write(DataWriter& out) const;

    static std::uint32_t GetRepeatSelectionCount() { return 11; }
    static std::uint32_t GetRepeatSecondsFromIndex(std::uint32_t index);
    static std::string_view GetRepeatDescriptionFromIndex(std::uint32_t index);
    // The first index whose seconds are at least `seconds`; 10 beyond the table.
    static std::uint32_t GetRepeatIndexFromSeconds(std::uint32_t seconds);
    // The seconds of the first entry whose description is a prefix of `description` (case
    // matters); 86400 when none is.
    static std::uint32_t GetRepeatSecondsFromDescription(std::string_view description);
};
