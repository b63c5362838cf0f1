// MemoryFile: text held in a fixed memory buffer that moves into its file only when the buffer is
// too small or when its owner decides to keep it; a memory file that is not kept leaves no file
// behind. MemoryFileCloser is the line receiver that writes lines into a memory file, ending each
// with a chosen line-break sequence. Main thread only; no lock.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>
#include <memory>

class MemoryFile {
public:
    // `location` must outlive the memory file. A capacity of 0 is taken as 1.
    MemoryFile(const FileLocation& location, std::uint32_t capacity);
    // Removes the file at the location unless the text was kept (WriteToFile), whether or not
    // this memory file made it.
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Appends at the position. A text that no longer fits the buffer (its free room equal to
    // the bytes counts as not fitting) moves into the file, which is created or emptied; a
    // failed write removes the file and passes the error on.
    MemoryFile& operator<<(ConstData bytes);
    // Keeps the text in the file (an empty text writes an empty file) and closes it.
    void WriteToFile();
    // Rewinds, to read the text back from its beginning.
    void Start() { position = 0; }
    bool Unfinished() const { return position < length; }
    bool Finished() const { return !Unfinished(); }
    std::uint32_t Length() const { return length; }
    // Reads the next bytes into the free room of `target` and advances. In memory, reading at
    // the end throws EndOfFileError; in the file the read is bounded by the file, and offsets
    // beyond 32 bits throw RequiredValueWouldOverflow. A kept text that had moved into its file
    // is read back from the file.
    const MemoryFile& operator>>(Buffer& target) const;

private:
    // The text moved into the file (it stays there once kept and closed).
    bool InFile() const { return spilled; }
    // Writes the buffered text into the newly emptied file, then `more` behind it.
    void Spill(ConstData more);
    // Closes and removes the half-written file; never throws.
    void Discard() noexcept;

    const FileLocation& location;
    mutable std::uint32_t position = 0;
    std::uint32_t length = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t capacity;
    FileWritingPath file;
    bool spilled = false;
    bool keep = false;
};

class MemoryFileCloser : public LineReceiver {
public:
    static const ConstData cr;
    static const ConstData lf;
    static const ConstData crlf;
    static const ConstData space;
    static const ConstData nothing;

    // `file` must outlive the closer.
    explicit MemoryFileCloser(MemoryFile& file, ConstData lineBreak = crlf)
        : lineBreak(lineBreak), memoryFile(&file) {}

    // Rewinds the memory file.
    void Start(std::uint64_t) override { memoryFile->Start(); }
    void Receive(ConstData bytes) override { *memoryFile << bytes; }
    using LineReceiver::Receive;
    // Writes the closer's line break, whatever break the line had.
    void ReceiveLineBreak(Range<std::uint64_t>) override { *memoryFile << lineBreak; }
    // optional: each line was written to the memory file with its break as it came, so the end
    // writes nothing
    void ReceiveEnd(std::uint64_t) override {}

private:
    ConstData lineBreak;
    MemoryFile* memoryFile;
};
