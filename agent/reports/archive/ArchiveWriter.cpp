// Writing and reading the archive container (see ArchiveWriter.h for the layout).
#include "agent/reports/archive/ArchiveWriter.h"

#include "agent/control/log/LogLine.h"
#include "agent/settings/utilities/SafeSubLocation.h"
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/PushBackDataReader.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixFolderBeneath.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr std::uint8_t utf8Marker = 0x32;
constexpr std::uint8_t size32Marker = 0x5F;
constexpr std::uint8_t size64Marker = 0x31;
constexpr std::uint64_t largest32 = 0xFFFFFFFFu;

std::function<void(const FileLocation&)>& MeasuredHook() {
    static std::function<void(const FileLocation&)> hook;
    return hook;
}

bool IsUSAscii(ConstData bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte < 0x80; });
}

void WriteLittleEndian(DataReceiver& output, std::uint64_t value, std::uint32_t width) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::uint32_t i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    output.Receive(ConstData(bytes.data(), width));
}

std::uint8_t ReadEntryByte(DataReader& input) {
    std::uint8_t byte = 0;
    input >> Data(&byte, 1);
    return byte;
}

std::string ReadEntryText(DataReader& input, std::uint32_t length) {
    std::string text(length, '\0');
    input >> Data(text.data(), length);
    return text;
}

std::uint64_t ReadEntryNumber(DataReader& input, std::uint32_t width) {
    std::array<std::uint8_t, 8> bytes{};
    input >> Data(bytes.data(), width);
    std::uint64_t value = 0;
    for (std::uint32_t i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// The entry name as UTF-8 with "\" taken as "/": marked names are UTF-8 already, others are in
// the local 8-bit code page. A name the locale cannot decode keeps its bytes, as the file system
// would take them.
std::string EntryName(std::string bytes, bool utf8) {
    if (!utf8 && !IsUSAscii(ConstData(std::string_view(bytes)))) {
        try {
            const auto* begin = reinterpret_cast<const Local8Bit::Unit*>(bytes.data());
            const auto converted =
                Transcode<UTF8, Local8Bit>(UStringRef<Local8Bit>(begin, begin + bytes.size()));
            bytes.assign(reinterpret_cast<const char*>(converted.begin()), converted.SizeInUnits());
        } catch (const UnixPlatform::MultiByteToWideConvertError&) {
        }
    }
    std::replace(bytes.begin(), bytes.end(), '\\', '/');
    return bytes;
}

// Copies up to `size` bytes of `from` into `to` and returns how many there were; a read that
// delivers nothing ends the source.
std::uint64_t CopyBytes(DataReader& from, DataReceiver& to, std::uint64_t size) {
    std::array<std::uint8_t, 8192> room{};
    std::uint64_t copied = 0;
    while (copied < size) {
        const auto step =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(size - copied, room.size()));
        Buffer window{Data(room.data(), step)};
        from >> window;
        const auto got = static_cast<std::uint32_t>(window.Cursor() - room.data());
        if (got == 0) break;
        to.Receive(ConstData(room.data(), got));
        copied += got;
    }
    return copied;
}

// Sets the open file's modification time from the entry's time text, in whole seconds as the
// file system keeps it; a text that is no time, or a time that cannot be set, leaves the time
// of its writing.
void SetEntryTime(const UnixPlatform::FileWritingPath& path, const std::string& timeText) {
    try {
        const Instant time(TextToTime(StdToUTF8Ref(timeText)));
        std::int64_t seconds = time.Microseconds() / 1000000;
        if (time.Microseconds() % 1000000 < 0) --seconds;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
        ::futimens(path.Descriptor(), times);
    } catch (const std::exception&) {
    }
}

// Copies exactly `size` bytes of `input` into the new or emptied file `path` below `target`
// and gives it the entry's time.
void ExtractFile(DataReader& input, const UnixPlatform::FolderBeneath& target,
                 const UnixPlatform::PathBelow& path, std::uint64_t size,
                 const std::string& timeText) {
    UnixPlatform::FileWritingPath file;
    target.OpenNewOrAsNew(path, file);
    FileDataSink sink(FileDataSink::FlushMode::noFlush);
    sink(file, 0).Start();
    if (CopyBytes(input, sink, size) != size) throw NoMoreData();
    sink.ReceiveEnd();
    SetEntryTime(file, timeText);
    file.Close();
}

// The names below the target folder that an entry name stands for: never above the folder.
UnixPlatform::PathBelow SafePathBelow(const std::string& name) {
    UnixPlatform::PathBelow path = BreakPath(StdToUTF8Ref(name));
    ResolvePath(path);
    return path;
}

// Entries are written below the target without following links: a link planted inside the
// target, at a file or a folder, fails the extraction with its name instead of leading outside.
void ReadEntries(DataReader& input, const FileLocation& targetFolder) {
    // Opened at the first entry: an archive without entries needs no folder.
    std::optional<UnixPlatform::FolderBeneath> opened;
    const auto target = [&]() -> const UnixPlatform::FolderBeneath& {
        if (!opened) opened.emplace(targetFolder);
        return *opened;
    };
    for (;;) {
        std::uint8_t marker = ReadEntryByte(input);
        const bool utf8 = marker == utf8Marker;
        if (utf8) marker = ReadEntryByte(input);
        if (marker != size32Marker && marker != size64Marker) throw FormatError();
        const std::uint8_t nameLength = ReadEntryByte(input);
        if (nameLength == 0) return;
        std::string name = ReadEntryText(input, nameLength);
        if (name.back() == '\0') name.pop_back();
        const std::uint8_t timeLength = ReadEntryByte(input);
        if (timeLength == 0) throw FormatError();
        const std::string timeText = ReadEntryText(input, timeLength);
        const std::uint64_t size = ReadEntryNumber(input, marker == size64Marker ? 8 : 4);
        name = EntryName(std::move(name), utf8);
        if (name.find('\0') != std::string::npos) throw ArchiveEntryNameError(name);
        const UnixPlatform::PathBelow path = SafePathBelow(name);
        if (!name.empty() && name.back() == '/') {
            if (size != 0) throw FormatError();
            if (nameLength > 1) target().CreateFolders(path);
            continue;
        }
        ExtractFile(input, target(), path, size, timeText);
    }
}

} // namespace

ArchiveEntryNameError::ArchiveEntryNameError(const std::string& name)
    : text_("Archive entry name holds a zero byte: \"" + OneLogLine(name) + "\"") {}

UStringRef<UTF8> ArchiveEntryNameError::uwhat() const noexcept {
    return StdToUTF8Ref(text_);
}

ArchiveWriter::ArchiveWriter(UnixPlatform::FileWritingPath& path, Format format,
                             MaxFileSize maxFileSize, FilenameEncoding encoding)
    : limit_(maxFileSize == MaxFileSize64 ? ~std::uint64_t{0} : largest32), encoding_(encoding) {
    output_ = format == FormatCompressed ? &compressor_(path, 0)
                                         : static_cast<DataReceiver*>(&sink_(path, 0));
    appender_.output_ = output_;
    output_->Start();
}

ArchiveWriter::ArchiveWriter(DataReceiver& output, Format format, MaxFileSize maxFileSize,
                             FilenameEncoding encoding)
    : limit_(maxFileSize == MaxFileSize64 ? ~std::uint64_t{0} : largest32), encoding_(encoding) {
    output_ = format == FormatCompressed ? &compressor_(output) : &output;
    appender_.output_ = output_;
    output_->Start();
}

void ArchiveWriter::SetMeasuredHookForTesting(std::function<void(const FileLocation&)> hook) {
    MeasuredHook() = std::move(hook);
}

void ArchiveWriter::WriteHeader(const UStringRef<UTF8>& name, bool folder, Instant time,
                                std::uint64_t size) {
    const std::size_t nameLength = name.SizeInUnits() + (folder ? 1 : 0);
    if (name.SizeInUnits() == 0 || nameLength + 1 > 255) throw ArchiveWriterError();
    const auto timeText = TimeToText(time, TimeZone());
    const ConstData nameBytes(name.begin(), name.SizeInUnits());
    DataReceiver& out = *output_;
    if (!IsUSAscii(nameBytes)) WriteLittleEndian(out, utf8Marker, 1);
    const bool wide = size > largest32;
    WriteLittleEndian(out, wide ? size64Marker : size32Marker, 1);
    WriteLittleEndian(out, nameLength + 1, 1);
    out.Receive(nameBytes);
    if (folder) out.Receive(ConstData("/"));
    WriteLittleEndian(out, 0, 1);
    const ConstData timeBytes = timeText.Bytes();
    WriteLittleEndian(out, timeBytes.Size(), 1);
    out.Receive(timeBytes);
    WriteLittleEndian(out, size, wide ? 8 : 4);
}

void ArchiveWriter::StartDirectory(const UStringRef<UTF8>& name, Instant time) {
    WriteHeader(name, true, time, 0);
}

DataReceiver& ArchiveWriter::StartFile(const UStringRef<UTF8>& name, Instant time,
                                       std::uint64_t size) {
    if (size >= limit_) throw ArchiveWriterFileTooBigError();
    WriteHeader(name, false, time, size);
    return appender_;
}

void ArchiveWriter::AddFile(const FileLocation& location, const UStringRef<UTF8>& name,
                            Instant time) {
    UnixPlatform::FileItem item;
    item.HandleGetError(item.Lookup(location), false);
    if (item.IsDirectory()) return StartDirectory(name, time);
    // Measured and copied through one open file, so the size field always matches the data.
    UnixPlatform::FileReadingPath path(location, false);
    const std::uint64_t size = path.Length();
    if (MeasuredHook()) MeasuredHook()(location);
    DataReceiver& receiver = StartFile(name, time, size);
    FileReader reader(path, 0);
    if (CopyBytes(reader, receiver, size) != size) throw ArchiveWriterError();
}

void ArchiveWriter::End() {
    WriteLittleEndian(*output_, size32Marker, 1);
    WriteLittleEndian(*output_, 0, 1);
    output_->ReceiveEnd();
}

void ReadArchive(const FileLocation& archive, const FileLocation& target, std::uint64_t limit) {
    UnixPlatform::FileReadingPath path(archive, false);
    FileReader reader(path, 0);
    ReadArchive(reader, target, limit);
}

void ReadArchive(DataReader& input, const FileLocation& target, std::uint64_t limit) {
    PushBackDataReader pushBack(input);
    std::array<std::uint8_t, 8> head{};
    pushBack >> Data(head.data(), 8);
    pushBack.PushBack(ConstData(head.data(), 8));
    const ConstData signature = CompressedFileSignature();
    if (!std::equal(head.begin(), head.end(), signature.begin(), signature.end())) {
        return ReadEntries(pushBack, target);
    }
    CompressedFileReader decompressor;
    decompressor.SetUntrustedByteLimit(limit);
    decompressor.Start(pushBack);
    ReadEntries(decompressor, target);
}
