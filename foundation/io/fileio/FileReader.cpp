// The portable file reader forwards its reads to the platform reader; ReadFileRange streams a
// range of the file through it.
#include "foundation/io/fileio/FileReader.h"

#include "foundation/core/bytes/Buffer.h"

#include <array>

FileReader& FileReader::operator>>(Buffer& window) {
    reader_ >> window;
    return *this;
}

FileReader& FileReader::operator>>(Data range) {
    reader_ >> range;
    return *this;
}

void ReadFileRange(FileReader& reader, Range<std::uint64_t> range, DataReceiver& receiver) {
    reader.SetPosition(range.first);
    receiver.Start();
    std::array<std::uint8_t, 2048> block;
    while (reader.Position() < range.second && reader.Unfinished()) {
        Buffer window(Data(block.data(), block.size()));
        const std::uint64_t before = reader.Position();
        reader >> window;
        const std::uint64_t read = reader.Position() - before;
        // A read that finds nothing ends the range: the file is shorter than it said.
        if (read == 0) break;
        const std::uint64_t past =
            reader.Position() > range.second ? reader.Position() - range.second : 0;
        receiver.Receive(ConstData(block.data(), block.data() + (read - past)));
    }
    receiver.ReceiveEnd();
}
