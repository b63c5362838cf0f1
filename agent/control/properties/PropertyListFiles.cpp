// Writing and reading the property-list file, and comparing and replacing the results files.
#include "agent/control/properties/PropertyListFiles.h"

#include "files/analysis/MemoryFile.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::int64_t cMicrosecondsPerSecond = 1000000;

// Collects what is written and hands it on in blocks of 512 bytes.
class PropertyListBlockWriter : public DataWriter {
public:
    explicit PropertyListBlockWriter(DataWriter& out) : out_(out) {}
    DataWriter& operator<<(ConstData bytes) override {
        for (const std::uint8_t byte : bytes) {
            block_[used_++] = byte;
            if (used_ == block_.size()) Flush();
        }
        return *this;
    }
    void Flush() {
        if (used_ > 0) out_ << ConstData(block_.data(), static_cast<std::uint32_t>(used_));
        used_ = 0;
    }

private:
    DataWriter& out_;
    std::array<std::uint8_t, 512> block_{};
    std::size_t used_ = 0;
};

void WritePropertyListNumber(DataWriter& out, std::uint32_t value) {
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    out << ConstData(bytes.data(), bytes.size());
}

std::uint32_t ReadPropertyListNumber(DataReader& in) {
    std::array<std::uint8_t, 4> bytes{};
    in >> Data(bytes.data(), bytes.size());
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Whole seconds since 1970; times outside what 4 bytes hold are written as 0.
std::uint32_t PropertyListSeconds(Instant time) {
    const std::int64_t seconds = time.Microseconds() / cMicrosecondsPerSecond;
    if (seconds < 0 || seconds > std::int64_t{0xFFFFFFFF}) return 0;
    return static_cast<std::uint32_t>(seconds);
}

Instant PropertyListTime(std::uint32_t seconds) {
    return Instant(std::int64_t{seconds} * cMicrosecondsPerSecond);
}

std::string_view RecordText(const AutoUString<UTF8>& text) {
    return {reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()};
}

void WritePropertyListText(DataWriter& out, std::string_view text) {
    WriteUTF8File(StdToUTF8Ref(text), out);
}

// A key is one or more decimal digits that fit 64 bits.
std::uint64_t PropertyListKey(std::string_view text) {
    if (text.empty()) throw FormatError();
    std::uint64_t key = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') throw FormatError();
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (key > (UINT64_MAX - digit) / 10) throw FormatError();
        key = key * 10 + digit;
    }
    return key;
}

void WritePropertyList(DataWriter& out, bool action, const std::list<AnalysisProperty>& properties,
                       Instant firstReportTime) {
    WritePropertyListText(out, cPropertyListStart);
    WritePropertyListNumber(out, PropertyListSeconds(firstReportTime));
    for (const AnalysisProperty& property : properties) {
        const std::uint64_t key = action ? property.resultId : property.propertyId;
        WritePropertyListText(out, std::to_string(key));
        WritePropertyListNumber(out, PropertyListSeconds(property.lastReportTime));
        WritePropertyListNumber(out, PropertyListSeconds(property.sourceTime));
        WritePropertyListNumber(out, property.reportSequence);
    }
    WritePropertyListText(out, cPropertyListEnd);
}

bool PropertyFileExists(const FileLocation& location, std::uint64_t* size = nullptr) {
    UnixPlatform::UnixFileInfo info;
    if (info.Set(location) != 0 || !info.Exists()) return false;
    if (size) *size = info.Size();
    return true;
}

// Both files lie in the list's folder, so the rename replaces the final file in one step.
void RenameOverResults(const FileLocation& from, const FileLocation& to) {
    if (std::rename(from.LibPath().begin(), to.LibPath().begin()) != 0)
        throw FileMoveError(from, to, errno);
}

} // namespace

void SavePropertyList(const FileLocation& location, bool action,
                      const std::list<AnalysisProperty>& properties, Instant firstReportTime) {
    // Deleting the old file and writing the new one in its place would leave a reader, or the
    // disk after a crash, with no list or half of one: the new list goes to a file beside it that
    // is flushed and then renamed over it.
    UnixPlatform::FileReplacement replacement(location);
    UnixPlatform::FileWriter file(replacement.Path(), 0);
    PlatformFileDataWriter fileWriter(file);
    PropertyListBlockWriter blocks(fileWriter);
    WritePropertyList(blocks, action, properties, firstReportTime);
    blocks.Flush();
    replacement.Commit();
}

void MergeSavedPropertyList(AnalysisPropertyList& list, Instant& firstReportTime) {
    const FileLocation location = list.GetPropertyListFileLocation();
    if (!PropertyFileExists(location)) return;
    const FileReadingPath path(location, false);
    FileReader in(path, 0);
    try {
        const AutoUString<UTF8> start = ReadUTF8File(in);
        bool withSequence = true;
        if (RecordText(start) == cPropertyListStart1)
            withSequence = false;
        else if (RecordText(start) != cPropertyListStart)
            throw FormatError();
        firstReportTime = PropertyListTime(ReadPropertyListNumber(in));
        for (;;) {
            const AutoUString<UTF8> keyText = ReadUTF8File(in);
            if (RecordText(keyText) == cPropertyListEnd) break;
            const std::uint64_t key = PropertyListKey(RecordText(keyText));
            const Instant reported = PropertyListTime(ReadPropertyListNumber(in));
            const Instant stamp = PropertyListTime(ReadPropertyListNumber(in));
            const std::uint32_t sequence = withSequence ? ReadPropertyListNumber(in) : 0;
            if (key != 0) list.SetLastReported(key, reported, stamp, sequence);
        }
    } catch (const EndOfFileError&) {
        throw FormatError();
    }
}

bool DiffQuestionResults(MemoryFile& results, const FileLocation& finalFile) {
    std::uint64_t finalSize = 0;
    const bool finalExists = PropertyFileExists(finalFile, &finalSize);
    if (results.Length() == 0) return finalExists && finalSize != 0;
    if (!finalExists || finalSize != results.Length()) return true;
    const FileReadingPath path(finalFile, false);
    FileReader in(path, 0);
    results.Start();
    std::array<std::uint8_t, 4096> ours{};
    std::array<std::uint8_t, 4096> theirs{};
    std::uint64_t left = results.Length();
    while (left > 0) {
        const auto block = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, ours.size()));
        Buffer window(Data(ours.data(), block));
        results >> window;
        const std::uint32_t got = block - window.RoomSize();
        if (got == 0) return true;
        in >> Data(theirs.data(), got);
        if (std::memcmp(ours.data(), theirs.data(), got) != 0) return true;
        left -= got;
    }
    return false;
}

void ReplacePersistentQuestionResults(const AnalysisPropertyList& list) {
    const FileLocation temporary = list.GetTemporaryResultsFileLocation();
    if (!PropertyFileExists(temporary)) return;
    // One rename over the final file: deleting it first would leave a moment without results,
    // in which a reader (or a crash) finds none.
    RetryTwoFileFunc(RenameOverResults, U8("MoveFile"), temporary,
                     list.GetFinalResultsFileLocation(), ClientFileRetryLog::The());
}
