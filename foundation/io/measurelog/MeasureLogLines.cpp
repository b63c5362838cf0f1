// Cutting the log into lines while reading it in chunks.
#include "foundation/io/measurelog/MeasureLogLines.h"

#include "foundation/io/fileio/FileReadingLoop.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::size_t longestLineKept = 8192;

// The line's text without its CR LF or LF.
ConstData TextOf(const std::string& line) {
    std::size_t size = line.size();
    if (size > 0 && line[size - 1] == '\n') --size;
    if (size > 0 && line[size - 1] == '\r') --size;
    return ConstData(line.data(), size);
}

} // namespace

bool WalkMeasureLogLines(const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                         const MeasureLogLineVisitor& visit) {
    std::array<std::uint8_t, 4096> block;
    std::string line;
    std::uint64_t length = 0;
    for (FileReadingLoop loop(Data(block.data(), block.size()), path, offset); loop.Unfinished();
         ++loop) {
        const ConstData chunk = *loop;
        const std::uint8_t* p = chunk.begin();
        while (p != chunk.end()) {
            const std::uint8_t* lineFeed = std::find(p, chunk.end(), '\n');
            const std::uint8_t* end = lineFeed == chunk.end() ? lineFeed : lineFeed + 1;
            const std::size_t room = longestLineKept - std::min(longestLineKept, line.size());
            const std::size_t kept = std::min(static_cast<std::size_t>(end - p), room);
            line.append(reinterpret_cast<const char*>(p), kept);
            length += static_cast<std::uint64_t>(end - p);
            p = end;
            if (lineFeed == chunk.end()) break;
            if (!visit(TextOf(line), length)) return false;
            line.clear();
            length = 0;
        }
    }
    if (length > 0 && !visit(TextOf(line), length)) return false;
    return true;
}
