// ArchiveWriter and ReadArchive: the archive container, a flat run of named files and folders,
// each with its modification time and byte length, closed by an end marker. A writer produces
// the stream, plain or wrapped in the compressed-file form; ReadArchive unpacks either form into
// a folder and never places anything outside it.
//
// One entry: [0x32 when the name is not US-ASCII] 0x5F (4-byte size) or 0x31 (8-byte size),
// name length with its terminating zero, name, 0x00, time-text length, time text
// ("Thu, 01 Jan 1970 00:00:00 +0000"), size little-endian, data. End marker: 0x5F 0x00.
#pragma once

#include "agent/sites/gather/CompressedFileWriter.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <functional>
#include <string>

// A name that is empty or too long, or a file that lost bytes while it was being archived.
class ArchiveWriterError : public DebuggableException {};
// An entry name that holds a zero byte before its end, which the file system would take cut
// short. Its text names the entry, control characters escaped as the logs write them:
// "Archive entry name holds a zero byte: \"{name}\"".
class ArchiveEntryNameError : public DebuggableException {
public:
    explicit ArchiveEntryNameError(const std::string& name);
    const char* what() const noexcept override { return text_.c_str(); }
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string text_;
};
// A file size at or above the writer's limit.
class ArchiveWriterFileTooBigError : public DebuggableException {};

class ArchiveWriter {
public:
    enum Format : std::uint32_t { FormatCompressed = 0, FormatPlain = 1 };
    enum MaxFileSize : std::uint32_t { MaxFileSize32 = 0, MaxFileSize64 = 1 };
    // Kept as given; non-ASCII names are always written as UTF-8 behind the 0x32 marker.
    enum FilenameEncoding : std::uint32_t { FilenameLocal = 0, FilenameUTF8 = 1 };

    // Writes into the open file from its first byte on.
    ArchiveWriter(UnixPlatform::FileWritingPath& path, Format format, MaxFileSize maxFileSize,
                  FilenameEncoding encoding);
    // Writes into `output`, which must outlive the writer; the writer starts it now.
    ArchiveWriter(DataReceiver& output, Format format, MaxFileSize maxFileSize,
                  FilenameEncoding encoding);
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // A folder entry for `name` + "/". ArchiveWriterError for an empty name or one above 253
    // bytes.
    void StartDirectory(const UStringRef<UTF8>& name, Instant time);
    // Writes the entry header and returns the receiver into which the caller writes exactly
    // `size` bytes. ArchiveWriterFileTooBigError for a size at or above the limit,
    // ArchiveWriterError for an empty name or one above 254 bytes; nothing is written then.
    DataReceiver& StartFile(const UStringRef<UTF8>& name, Instant time, std::uint64_t size);
    // A folder at `location` becomes a folder entry; anything else is opened once, measured and
    // exactly that many bytes copied from the open file under `name`. A file that grows meanwhile
    // is cut at the measured size; one that shrinks throws ArchiveWriterError and the container
    // is unusable (its caller abandons it).
    void AddFile(const FileLocation& location, const UStringRef<UTF8>& name, Instant time);
    // Writes the end marker and ends the output.
    void End();

    FilenameEncoding Encoding() const noexcept { return encoding_; }

    // For tests: called with the location after AddFile measured a file and before it copies it.
    static void SetMeasuredHookForTesting(std::function<void(const FileLocation&)> hook);

private:
    // Forwards a file's bytes to the output without starting or ending it.
    class EntryReceiver : public DataReceiver {
    public:
        void Start() override {}
        void Receive(ConstData bytes) override { output_->Receive(bytes); }
        void ReceiveEnd() override {}
        using DataReceiver::Receive;
        DataReceiver* output_ = nullptr;
    };

    void WriteHeader(const UStringRef<UTF8>& name, bool folder, Instant time, std::uint64_t size);

    CompressedFileWriter compressor_;
    FileDataSink sink_;
    std::uint64_t limit_;
    FilenameEncoding encoding_;
    EntryReceiver appender_;
    DataReceiver* output_ = nullptr;
};

// Unpacks the container in the file `archive` into `target`. `limit` 0: no limit; otherwise the
// most bytes a compressed container may produce (its 12 header bytes counted). Failures:
// FormatError (unknown marker, empty time text, folder with data), ArchiveEntryNameError (a name
// holding a zero byte; nothing is written for that entry), the reader's end-of-data
// error, UntrustedByteLimitExceeded and the file errors. Below `target` (which may itself be a
// link) no symbolic link is followed: a link at an entry's file or on its way fails with
// SymbolicLinkInTheWay naming it. Entries extracted before a failure stay.
void ReadArchive(const FileLocation& archive, const FileLocation& target, std::uint64_t limit);
void ReadArchive(DataReader& input, const FileLocation& target, std::uint64_t limit);
