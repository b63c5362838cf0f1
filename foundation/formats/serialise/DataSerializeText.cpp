// The binary encoding of texts, byte strings and URLs: a 32-bit little-endian length, then the
// bytes.
//
// A length read from the input is only a claim. The bytes are read in steps, each asking for no
// more than has already arrived (and at least a first chunk), and the storage grows with every
// step; so a corrupt length of 4 GiB in front of a few bytes costs one chunk of memory, and a
// genuine long text costs at most about twice its length while it is read.
#include "foundation/formats/serialise/DataSerialize.h"

#include "foundation/formats/url/URL.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/UStringBody.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// The most that one step reads before any data has arrived.
constexpr std::size_t firstStep = 64 * 1024;

// The largest length the length field can carry; a text of that length is refused when read.
constexpr std::size_t largestLength = std::numeric_limits<std::uint32_t>::max();

void WriteLength(DataWriter& out, std::size_t length, std::size_t limit) {
    if (length > limit) throw RequiredValueWouldOverflow();
    DataSerialize(out, static_cast<std::uint32_t>(length));
}

std::uint32_t ReadLength(DataReader& in) {
    std::uint32_t length = 0;
    DataSerialize(in, length);
    return length;
}

// Reads `length` bytes into storage that `grow(held, size)` enlarges to `size` bytes, keeping the
// `held` bytes already read, and that returns the room from `held` to `size`.
template <class Grow>
void ReadInSteps(DataReader& in, std::size_t length, Grow grow) {
    std::size_t held = 0;
    while (held < length) {
        const std::size_t size = held + std::min(length - held, std::max(held, firstStep));
        in >> grow(held, size);
        held = size;
    }
}

void WriteBytes(DataWriter& out, const void* start, std::size_t length, std::size_t limit) {
    WriteLength(out, length, limit);
    if (length != 0) out << ConstData(start, length);
}

} // namespace

void DataSerializeBytes(DataWriter& out, const void* start, std::size_t length) {
    WriteBytes(out, start, length, largestLength - 1);
}

template <SerialTextEncoding E>
void DataSerialize(DataReader& in, AutoUString<E>& text) {
    const std::uint32_t length = ReadLength(in);
    if (length == largestLength) throw RequiredValueWouldOverflow();
    const E tag = text.Encoding();
    UStringBody<E> body(tag, 0, 0);
    ReadInSteps(in, length, [&](std::size_t held, std::size_t size) {
        if (size > body.CapacityInUnits()) {
            UStringBody<E> larger(tag, held, size);
            UStringBody<E>::CopyUnits(larger.Get(), body.begin(), held);
            body = std::move(larger);
        }
        body.SetEnd(body.Get() + size);
        return Data(body.Get() + held, size - held);
    });
    text = AutoUString<E>(std::move(body));
}

template void DataSerialize<UTF8>(DataReader&, AutoUString<UTF8>&);
template void DataSerialize<Local8Bit>(DataReader&, AutoUString<Local8Bit>&);
template void DataSerialize<IANANamedTextEncoding>(DataReader&,
                                                   AutoUString<IANANamedTextEncoding>&);
template void DataSerialize<USAscii>(DataReader&, AutoUString<USAscii>&);
template void DataSerialize<Latin1>(DataReader&, AutoUString<Latin1>&);
template void DataSerialize<Binary8Bit>(DataReader&, AutoUString<Binary8Bit>&);

void DataSerialize(DataWriter& out, const std::string& bytes) {
    WriteBytes(out, bytes.data(), bytes.size(), largestLength);
}

void DataSerialize(DataReader& in, std::string& bytes) {
    const std::uint32_t length = ReadLength(in);
    std::string read;
    ReadInSteps(in, length, [&](std::size_t held, std::size_t size) {
        read.resize(size);
        return Data(read.data() + held, size - held);
    });
    bytes = std::move(read);
}

void DataSerialize(DataWriter& out, const URL& url) {
    DataSerialize(out, url.UText());
}

void DataSerialize(DataReader& in, URL& url) {
    AutoUString<UTF8> text;
    DataSerialize(in, text);
    url = text.Ref();
}
