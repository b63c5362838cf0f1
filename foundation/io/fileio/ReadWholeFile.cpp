// The whole-file reader: a reading loop to the length a reader reads to. The loop ends a file of
// unknown length by throwing FileReadingLoopEndOfFileError once a read finds nothing more; here
// that is the end of the file. For a file of known length the same error means that it shrank, and
// it goes on to the caller. Only the loop's own steps are caught, never the consumer.
#include "foundation/io/fileio/ReadWholeFile.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/UnixFileReader.h"

#include <limits>

namespace {

constexpr std::uint64_t unknownLength = std::numeric_limits<std::uint64_t>::max();

// Runs one step of the loop; false when it found the end of a file of unknown length.
template <class Step>
bool Advanced(std::uint64_t length, Step step) {
    try {
        step();
        return true;
    } catch (const FileReadingLoopEndOfFileError&) {
        if (length != unknownLength) throw;
        return false;
    }
}

} // namespace

void ReadWholeFile(Data block, const UnixPlatform::FileReadingPath& path,
                   const WholeFileChunkConsumer& consume) {
    const std::uint64_t length = UnixPlatform::LengthToRead(path);
    FileReadingLoop loop(block);
    if (!Advanced(length, [&] { loop.Start(path, 0, length); })) return;
    while (loop.Unfinished()) {
        consume(*loop);
        if (!Advanced(length, [&] { ++loop; })) return;
    }
}
