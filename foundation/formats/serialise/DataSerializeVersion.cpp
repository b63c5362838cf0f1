// The binary encoding of multi-part versions: the count of parts up to the last non-zero one as
// one byte, then those parts as 32-bit little-endian integers.
#include "foundation/formats/serialise/DataSerialize.h"

#include <algorithm>

void DataSerialize(DataWriter& out, ConstManyVersionRef version) {
    const ConstManyVersionRef parts = WithoutTrailingZeroes(version);
    if (parts.size() > ManyVersion::partCount) throw RequiredValueWouldOverflow();
    DataSerialize(out, static_cast<std::uint8_t>(parts.size()));
    for (const std::uint32_t part : parts)
        DataSerialize(out, part);
}

void DataSerialize(DataReader& in, ManyVersionOfSize<128>& version) {
    std::uint8_t count = 0;
    DataSerialize(in, count);
    if (count > ManyVersionOfSize<128>::partCount) throw RequiredValueWouldOverflow();
    for (std::size_t i = 0; i < count; ++i)
        DataSerialize(in, version[i]);
    std::fill(version.begin() + count, version.end(), 0u);
}
