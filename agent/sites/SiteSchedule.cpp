// SiteSchedule: the stored form and the repeat table.
#include "agent/sites/SiteSchedule.h"

#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>

namespace {

constexpr std::uint32_t cFallbackIndex = 5;

std::uint32_t ReadBigEndian32(DataReader& in) {
    std::array<std::uint8_t, 4> bytes{};
    in >> Data(bytes.data(), bytes.data() + bytes.size());
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void WriteBigEndian32(DataWriter& out, std::uint32_t value) {
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    out << ConstData(bytes.data(), bytes.data() + bytes.size());
}

} // namespace

const SiteSchedule::Repeat SiteSchedule::repeatTable[11] = {
    {"Fifteen Minutes", 900}, {"Half Hour", 1800}, {"Hour", 3600},          {"Eight Hours", 28800},
    {"Half Day", 43200},      {"Day", 86400},      {"Two Days", 172800},    {"Week", 604800},
    {"Two Weeks", 1209600},   {"Month", 2419200},  {"Two Months", 4838400},
};

void SiteSchedule::Read(DataReader& in) {
    option = ReadBigEndian32(in);
    userRepeat = ReadBigEndian32(in);
    publisherRepeat = ReadBigEndian32(in);
}

void SiteSchedule::Write(DataWriter& out) const {
    WriteBigEndian32(out, option);
    WriteBigEndian32(out, userRepeat);
    WriteBigEndian32(out, publisherRepeat);
}

std::uint32_t SiteSchedule::GetRepeatSecondsFromIndex(std::uint32_t index) {
    return repeatTable[index < GetRepeatSelectionCount() ? index : cFallbackIndex].seconds;
}

std::string_view SiteSchedule::GetRepeatDescriptionFromIndex(std::uint32_t index) {
    return repeatTable[index < GetRepeatSelectionCount() ? index : cFallbackIndex].description;
}

std::uint32_t SiteSchedule::GetRepeatIndexFromSeconds(std::uint32_t seconds) {
    for (std::uint32_t index = 0; index < GetRepeatSelectionCount(); ++index)
        if (repeatTable[index].seconds >= seconds) return index;
    return GetRepeatSelectionCount() - 1;
}

std::uint32_t SiteSchedule::GetRepeatSecondsFromDescription(std::string_view description) {
    for (const Repeat& repeat : repeatTable)
        if (description.starts_with(repeat.description)) return repeat.seconds;
    return repeatTable[cFallbackIndex].seconds;
}
