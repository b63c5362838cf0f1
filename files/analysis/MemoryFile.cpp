// The memory file's two modes: text in the buffer, or text in the file once it spilled.
#include "files/analysis/MemoryFile.h"

#include "files/storage/ClientFileRetryLog.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWriter.h"

#include <algorithm>
#include <cstring>

const ConstData MemoryFileCloser::cr("\r");
const ConstData MemoryFileCloser::lf("\n");
const ConstData MemoryFileCloser::crlf("\r\n");
const ConstData MemoryFileCloser::space(" ");
const ConstData MemoryFileCloser::nothing;

MemoryFile::MemoryFile(const FileLocation& location, std::uint32_t capacity)
    : location(location), buffer(new std::uint8_t[capacity == 0 ? 1 : capacity]),
      capacity(capacity == 0 ? 1 : capacity) {}

MemoryFile::~MemoryFile() {
    try {
        if (file.IsOpen()) {
            if (keep) file.FlushOnBrokenFilesystemsWithRetry(location, ClientFileRetryLog::The());
            file.Close();
        }
    } catch (...) {
        // A file that cannot be flushed or closed is removed below unless it was kept.
    }
    if (keep) return;
    try {
        ForceNonexistenceWithRetry(location, ClientFileRetryLog::The());
    } catch (...) {
        // Nothing more can be done about a file that cannot be removed.
    }
}

void MemoryFile::Discard() noexcept {
    // The text that was in the file is gone with it.
    if (spilled) position = length = 0;
    spilled = false;
    try {
        file.Close();
    } catch (...) {
    }
    try {
        ForceNonexistenceWithRetry(location, ClientFileRetryLog::The());
    } catch (...) {
    }
}

void MemoryFile::Spill(ConstData more) {
    file.OpenNewOrAsNew(location);
    try {
        FileWriter writer(file, 0);
        writer << ConstData(buffer.get(), position);
        writer << more;
        spilled = true;
    } catch (...) {
        Discard();
        throw;
    }
}

MemoryFile& MemoryFile::operator<<(ConstData bytes) {
    const std::uint32_t n = bytes.Size();
    if (std::uint64_t(position) + n > 0xFFFFFFFFu) throw RequiredValueWouldOverflow();
    if (!InFile() && n < capacity - position) {
        if (n != 0) std::memcpy(buffer.get() + position, bytes.Start(), n);
    } else if (!InFile()) {
        Spill(bytes);
    } else {
        try {
            FileWriter(file, position) << bytes;
        } catch (...) {
            Discard();
            throw;
        }
    }
    position += n;
    length = position;
    return *this;
}

void MemoryFile::WriteToFile() {
    keep = true;
    try {
        if (!InFile()) {
            file.OpenNewOrAsNew(location);
            FileWriter(file, 0) << ConstData(buffer.get(), length);
        }
        file.FlushOnBrokenFilesystemsWithRetry(location, ClientFileRetryLog::The());
        file.Close();
    } catch (...) {
        Discard();
        throw;
    }
}

const MemoryFile& MemoryFile::operator>>(Buffer& target) const {
    if (!InFile()) {
        if (position >= length) throw EndOfFileError(location, 0);
        const std::uint32_t count = std::min(target.RoomSize(), length - position);
        std::memcpy(target.Cursor(), buffer.get() + position, count);
        target.Advance(count);
        position += count;
        return *this;
    }
    FileReadingPath closedAfterKeeping;
    if (!file.IsOpen()) closedAfterKeeping.OpenExisting(location, false);
    FileReader reader(file.IsOpen() ? static_cast<const UnixPlatform::FileReadingPath&>(file)
                                    : closedAfterKeeping,
                      position);
    reader >> target;
    if (reader.Position() > 0xFFFFFFFFu) throw RequiredValueWouldOverflow();
    position = static_cast<std::uint32_t>(reader.Position());
    return *this;
}
