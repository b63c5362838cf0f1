// Fuzz target: arbitrary bytes through the section reader and the white-space splitter. The
// first eight bytes give a section's start and size, the rest is the source.
//
// A section delivers exactly the bytes of the source that it covers (fewer when the source ends
// first), also after Reset, whatever the sizes of the reads. The splitter's tokens are the
// non-empty runs between separators, in order: joined with single blanks they are the text with
// its white space runs collapsed, and splitting that again gives the same tokens.
#include "foundation/io/readers/SectionReader.h"
#include "foundation/io/readers/WSSplit.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Reads the whole section in windows of `window` bytes.
std::string ReadSection(DataReader& section, std::size_t window) {
    std::string bytes;
    std::vector<std::uint8_t> room(window);
    for (int reads = 0; !section.Finished(); ++reads) {
        Fuzz::Require(reads < 1 << 20);
        Buffer buffer(Data(room.data(), room.size()));
        section >> buffer;
        const auto count = static_cast<std::size_t>(buffer.Cursor() - room.data());
        if (count == 0) break;
        bytes.append(reinterpret_cast<const char*>(room.data()), count);
    }
    return bytes;
}

void CheckSection(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return;
    const std::uint32_t start = data[0] | data[1] << 8 | data[2] << 16;
    const std::uint32_t length = data[4] | data[5] << 8 | data[6] << 16;
    const std::size_t window = 1 + data[3] % 16;
    const std::string source(reinterpret_cast<const char*>(data) + 8, size - 8);
    const std::size_t first = std::min<std::size_t>(start, source.size());
    const std::string expected = source.substr(first, length);

    ConstDataReader reader{ConstData(source)};
    SectionReader section;
    section(reader, length, start);
    // Reset puts the source at the section's start.
    try {
        section.Reset();
    } catch (const DebuggableException&) {
        Fuzz::Require(start > source.size());
        return;
    }
    Fuzz::Require(ReadSection(section, window) == expected);
    section.Reset();
    Fuzz::Require(ReadSection(section, 1 + window % 7) == expected);

    // A section taken from where the source stands cannot be read again.
    ConstDataReader ahead{ConstData(source)};
    SectionReader unplaced;
    Fuzz::Require(ReadSection(unplaced(ahead, length), window) == source.substr(0, length));
    try {
        unplaced.Reset();
        Fuzz::Require(false);
    } catch (const SectionCannotBeReset&) {
    }
}

void CheckSplit(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> tokens = WSSplit::predicateSplit(text, WSSplit::isspaceWrapper);
    std::string joined;
    for (const std::string& token : tokens) {
        Fuzz::Require(!token.empty());
        for (char c : token)
            Fuzz::Require(!WSSplit::isspaceWrapper(c));
        if (!joined.empty()) joined += ' ';
        joined += token;
    }
    Fuzz::Require(WSSplit::predicateSplit(joined, WSSplit::isspaceWrapper) == tokens);

    WSSplit::CharPtrSplitter cursor(text.data(), text.data() + text.size(),
                                    WSSplit::isspaceWrapper);
    for (const std::string& token : tokens)
        Fuzz::Require(cursor.nextToken() == token);
    Fuzz::Require(cursor.nextToken().empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckSection(data, size);
    CheckSplit(data, size);
    return 0;
}
