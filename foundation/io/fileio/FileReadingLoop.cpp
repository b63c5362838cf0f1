// The reading loop: one read per chunk into the caller's block, counted against the range.
//
// A read that returns nothing while bytes of the range remain means the file ended early (it
// shrank after its length was taken): the loop reports the end of the file instead of asking
// again forever.
#include "foundation/io/fileio/FileReadingLoop.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/fileio/FileLayerErrors.h"

#include <algorithm>
#include <limits>

FileReadingLoop::FileReadingLoop(Data block, const UnixPlatform::FileReadingPath& path,
                                 std::uint64_t offset)
    : block_(block) {
    Start(path, offset);
}

FileReadingLoop::FileReadingLoop(Data block, const UnixPlatform::FileReadingPath& path,
                                 std::uint64_t offset, std::uint64_t end)
    : block_(block) {
    Start(path, offset, end);
}

FileReadingLoop::FileReadingLoop(Data block, const UnixPlatform::FileReadingPath& path,
                                 Range<std::uint64_t> range)
    : block_(block) {
    Start(path, range);
}

void FileReadingLoop::Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset) {
    Start(path, offset, path.Length());
}

void FileReadingLoop::Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                            std::uint64_t end) {
    chunk_ = ConstData();
    remaining_ = 0;
    reader_.Start(path, offset);
    // An inverted range would otherwise count as almost 2^64 bytes and deliver the rest of the
    // file before failing.
    if (end < offset) throw FileReadingLoopEndOfFileError();
    remaining_ = end - offset;
    if (remaining_ != 0) ReadChunk();
}

FileReadingLoop& FileReadingLoop::operator++() {
    remaining_ -= std::min<std::uint64_t>(chunk_.Size(), remaining_);
    chunk_ = ConstData();
    if (remaining_ != 0) ReadChunk();
    return *this;
}

void FileReadingLoop::ReadChunk() {
    if (block_.IsEmpty()) throw DataOverflow();
    if (!reader_.Unfinished()) throw FileReadingLoopEndOfFileError();
    const std::uint64_t wanted = std::min<std::uint64_t>(
        {remaining_, std::numeric_limits<std::uint32_t>::max(), block_.Size()});
    Buffer window(Data(block_.Start(), block_.Start() + wanted));
    reader_ >> window;
    chunk_ = ConstData(block_.Start(), window.Cursor());
    if (chunk_.IsEmpty()) throw FileReadingLoopEndOfFileError();
}
