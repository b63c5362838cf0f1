// ReadWholeFile: every byte of a file open for reading, from the first to the end, in chunks read
// into a block that the caller provides (a reading loop to the path's length):
//
//     std::array<std::uint8_t, 2048> block;
//     ReadWholeFile(Data(block.data(), block.size()), path, [&](ConstData chunk) { Use(chunk); });
//
// This is the reader for a whole file that someone else names, so the file may be of any kind:
//
//   - a file whose length cannot be known (one of the kernel's generated file systems, whatever
//     size it states, or one that refuses a seek to its end: FileReadingPath::Length), and a
//     file that states 0 bytes, are read until a read finds nothing more, and that is the end;
//   - a file of known length that holds fewer bytes than its length at the start (it shrank while
//     it was read) throws FileReadingLoopEndOfFileError, as the reading loop does; the chunks
//     before have been delivered.
//
// The path's errors and those of `consume` pass through unchanged.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <functional>

using WholeFileChunkConsumer = std::function<void(ConstData chunk)>;

// The block must not be empty.
void ReadWholeFile(Data block, const UnixPlatform::FileReadingPath& path,
                   const WholeFileChunkConsumer& consume);
