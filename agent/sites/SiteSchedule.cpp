// SiteSchedule: the stored form and the repeat table.
#include "agent/sites/SiteSchedule.h"

#include "agent/sites/SiteFileFields.h"

namespace {

// Reads and writes the three schedule values in a fixed order and translates between table
// indexes, seconds and descriptions. This index is the row used when an index or description is
// not found, so it must move along with the "Day" row.
constexpr std::uint32_t cFallbackIndex = 5;

} // namespace

// Rows must stay in ascending order of seconds, since the search by seconds takes the first that
// is large enough. GetRepeatSelectionCount must match the number of rows.
const SiteSchedule::Repeat SiteSchedule::repeatTable[11] = {
    {"Fifteen Minutes", 900}, {"Half Hour", 1800}, {"Hour", 3600},          {"Eight Hours", 28800},
    {"Half Day", 43200},      {"Day", 86400},      {"Two Days", 172800},    {"Week", 604800},
    {"Two Weeks", 1209600},   {"Month", 2419200},  {"Two Months", 4838400},
};

void SiteSchedule::Read(DataReader& in) {
    using SiteFileFields::Read;
    option = Read<std::uint32_t>(in);
    userRepeat = Read<std::uint32_t>(in);
    publisherRepeat = Read<std::uint32_t>(in);
}

void SiteSchedule::Write(DataWriter& out) const {
    // Must keep the order in which Read takes the values.
    for (std::uint32_t value : {option, userRepeat, publisherRepeat})
        SiteFileFields::Write(out, value);
}

std::uint32_t SiteSchedule::GetRepeatSecondsFromIndex(std::uint32_t index) {
    return repeatTable[index < GetRepeatSelectionCount() ? index : cFallbackIndex].seconds;
}

std::string_view SiteSchedule::GetRepeatDescriptionFromIndex(std::uint32_t index) {
    return repeatTable[index < GetRepeatSelectionCount() ? index : cFallbackIndex].description;
}

std::uint32_t SiteSchedule::GetRepeatIndexFromSeconds(std::uint32_t seconds) {
    // 1000 seconds round up to index 1 (1800).
    for (std::uint32_t index = 0; index < GetRepeatSelectionCount(); ++index)
        if (repeatTable[index].seconds >= seconds) return index;
    return GetRepeatSelectionCount() - 1;
}

std::uint32_t SiteSchedule::GetRepeatSecondsFromDescription(std::string_view description) {
    // No description is a prefix of another, so row order does not affect the match.
    for (const Repeat& repeat : repeatTable)
        if (description.starts_with(repeat.description)) return repeat.seconds;
    return repeatTable[cFallbackIndex].seconds;
}
