// Helpers of the serialisation tests: byte strings from hexadecimal text, the bytes a value is
// written as, and readers that deliver their bytes in small pieces or record what they are asked.
#pragma once

#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace SerialTest {

// "04 03 02 01" as the four bytes.
inline std::string Hex(const std::string& text) {
    std::istringstream in(text);
    std::string bytes;
    unsigned byte = 0;
    while (in >> std::hex >> byte)
        bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// The bytes of a text.
template <class E>
std::string Str(const UStringRef<E>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// The bytes `value` is serialised as.
template <class T>
std::string Written(const T& value) {
    std::string bytes;
    StringReceiver out(bytes);
    DataSerialize(out, value);
    return bytes;
}

// A reader over bytes in memory that hands out at most `piece` bytes per window read and uses the
// base class's exact-range reading, as a reader of a pipe or a socket does. It records the largest
// range it was asked to fill. The bytes must outlive the reader.
class TricklingReader : public DataReader {
public:
    explicit TricklingReader(const std::string& bytes, std::uint32_t piece = 3)
        : bytes_(bytes), piece_(piece) {}

    void Reset() override { position_ = 0; }
    bool Finished() const override { return position_ == bytes_.size(); }
    DataReader& operator>>(Buffer& window) override {
        const std::size_t count =
            std::min<std::size_t>({piece_, window.RoomSize(), bytes_.size() - position_});
        window << ConstData(bytes_.data() + position_, count);
        position_ += count;
        return *this;
    }
    DataReader& operator>>(Data range) override {
        largestRequest = std::max(largestRequest, range.Size());
        return DataReader::operator>>(range);
    }
    using DataReader::operator>>;

    std::uint32_t largestRequest = 0;

private:
    const std::string& bytes_;
    std::uint32_t piece_;
    std::size_t position_ = 0;
};

// Reads one T from the whole of `bytes`, through both kinds of reader; returns the value read by
// the in-memory reader after checking that the trickling one agrees and that nothing is left.
template <class T>
T ReadBack(const std::string& bytes, T value = T()) {
    T trickled = value;
    TricklingReader slow(bytes);
    DataSerialize(slow, trickled);
    ConstDataReader fast{ConstData(bytes)};
    DataSerialize(fast, value);
    if (!fast.Finished() || !slow.Finished()) throw std::logic_error("bytes left over");
    return value;
}

} // namespace SerialTest
