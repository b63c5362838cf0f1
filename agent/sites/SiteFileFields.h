// The integer fields of the site files: unsigned integers of 1, 2, 4 and 8 bytes, most
// significant byte first, read from a DataReader (a short read throws the reader's error) and
// written to a DataWriter.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace SiteFileFields {

template <class T>
T Read(DataReader& in) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    in >> Data(bytes.data(), bytes.size());
    std::uint64_t value = 0;
    for (std::uint8_t byte : bytes)
        value = (value << 8) | byte;
    return static_cast<T>(value);
}

template <class T>
void Write(DataWriter& out, T value) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    const auto wide = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(wide >> (8 * (sizeof(T) - 1 - i)));
    out << ConstData(bytes.data(), bytes.size());
}

} // namespace SiteFileFields
