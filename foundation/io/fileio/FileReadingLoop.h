// FileReadingLoop: walks a byte range of a file in chunks read into a block that the caller
// provides, with no allocation per chunk:
//
//     std::array<std::uint8_t, 2048> block;
//     for (FileReadingLoop loop(Data(block.data(), block.size()), path, 0); loop.Unfinished();
//          ++loop)
//         Use(*loop);
//
// Each chunk is at most as large as the block; a short read gives a shorter chunk and the next
// one continues behind it. When the file holds fewer bytes than the range asks for (it was
// shorter from the start, or it shrank while being read), the start or the ++ that needs the
// missing bytes throws FileReadingLoopEndOfFileError; the chunk delivered before stays valid.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/text/streams/Range.h"

#include <cstdint>

class FileReadingLoop {
public:
    // An idle loop over `block`, with nothing remaining. The block must not be empty.
    explicit FileReadingLoop(Data block) noexcept : block_(block) {}
    // Reads from `offset` to the end of the file (its length when the loop starts).
    FileReadingLoop(Data block, const UnixPlatform::FileReadingPath& path, std::uint64_t offset);
    // Reads the bytes from `offset` up to, not including, `end`.
    FileReadingLoop(Data block, const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                    std::uint64_t end);
    FileReadingLoop(Data block, const UnixPlatform::FileReadingPath& path,
                    Range<std::uint64_t> range);
    FileReadingLoop(const FileReadingLoop&) = delete;
    FileReadingLoop& operator=(const FileReadingLoop&) = delete;

    // Restart on a path, as the constructors do. The first chunk is read at once when the range
    // is not empty. An offset beyond the end (or beyond the end of the file, for the first form)
    // throws FileReadingLoopEndOfFileError.
    void Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset);
    void Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset, std::uint64_t end);
    void Start(const UnixPlatform::FileReadingPath& path, Range<std::uint64_t> range) {
        Start(path, range.first, range.second);
    }

    // Consumes the current chunk and reads the next one while bytes remain.
    FileReadingLoop& operator++();

    // Bytes of the range remain, the current chunk included.
    bool Unfinished() const noexcept { return remaining_ != 0; }
    // The current chunk, a part of the block.
    ConstData operator*() const noexcept { return chunk_; }
    // The count of range bytes not consumed yet, the current chunk included.
    std::uint64_t Remaining() const noexcept { return remaining_; }

private:
    void ReadChunk();

    Data block_;
    FileReader reader_;
    ConstData chunk_;
    std::uint64_t remaining_ = 0;
};
