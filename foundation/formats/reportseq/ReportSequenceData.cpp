// Loading, updating and saving the report sequence table.
#include "foundation/formats/reportseq/ReportSequenceData.h"

#include "foundation/formats/reportseq/DataBufferer.h"
#include "foundation/formats/reportseq/EMsg.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/text/textops/TextComparison.h"

#include <array>
#include <limits>

namespace {

const UStringRef<UTF8> headerText = U8("ReportSequenceList");

template <class T>
void WriteBigEndian(DataWriter& out, T value) {
    std::array<std::uint8_t, sizeof(T)> bytes;
    // The most significant byte goes first: a 4-byte value is shifted by 24, 16, 8 and 0 bits.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * (sizeof(T) - 1 - i)));
    out << ConstData(bytes.data(), bytes.size());
}

template <class T>
T ReadBigEndian(DataReader& in) {
    std::array<std::uint8_t, sizeof(T)> bytes;
    in >> Data(bytes.data(), bytes.size());
    T value = 0;
    for (const std::uint8_t byte : bytes)
        value = static_cast<T>(value << 8) | byte;
    return value;
}

} // namespace

ReportSequenceData::ReportSequenceData(const FileLocation& location) : location_(location) {
    Load();
}

std::uint64_t ReportSequenceData::KeyFromRawName(ConstData name) {
    if (!name.StartsWith(ConstData("__"))) return 0;
    std::uint64_t key = 0;
    for (const std::uint8_t byte : ConstData(name.begin() + 2, name.end())) {
        if (byte < '0' || byte > '9') break;
        const std::uint64_t digit = byte - '0';
        // Tests whether key * 10 + digit would exceed 64 bits without computing it. With the key
        // at 1844674407370955161 a digit 5 still fits, reaching the maximum, while a 6 returns 0.
        if (key > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
        key = key * 10 + digit;
    }
    return key;
}

void ReportSequenceData::UpdateLastReportNumber(ConstData name, std::uint32_t number) {
    // Names with equal keys share one entry: "__7" and "__007" do, and so do all names that give
    // key 0.
    SequenceData& entry = entries_[KeyFromRawName(name)];
    entry.lastReportNumber = number;
    entry.used = true;
}

bool ReportSequenceData::SequenceShouldBeReported(ConstData name, std::uint32_t number) {
    const auto found = entries_.find(KeyFromRawName(name));
    if (found == entries_.end()) return true;
    found->second.used = true;
    return found->second.lastReportNumber >= number;
}

void ReportSequenceData::MarkAsUnused() {
    for (auto& [key, entry] : entries_)
        entry.used = false;
}

void ReportSequenceData::PurgeUnusedEntries() {
    // Loaded entries start out unused, so a purge straight after loading removes them all.
    std::erase_if(entries_, [](const auto& item) { return !item.second.used; });
}

void ReportSequenceData::Load() {
    try {
        const FileReadingPath path(location_, false);
        FileReader reader(path, 0);
        if (!(ReadUTF8File(reader).Ref() == headerText)) throw FormatError();
        const std::uint32_t count = ReadBigEndian<std::uint32_t>(reader);
        // The count is not trusted for more than the loop's bound: if it is too large, reading
        // past the end of the file throws, and the entries already inserted stay.
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t key = ReadBigEndian<std::uint64_t>(reader);
            const std::uint32_t number = ReadBigEndian<std::uint32_t>(reader);
            // Of two entries with the same key the first one wins. Key 0 is dropped here although
            // Save writes it.
            if (key != 0) entries_.try_emplace(key, SequenceData{number, false});
        }
    } catch (...) {
        EMsg::DebugMessage(U8("ReportSequenceData load error"));
    }
}

void ReportSequenceData::Save() const {
    UnixPlatform::FileReplacement replacement(location_);
    FileDataSink sink(replacement.Path(), 0);
    DataBufferer<512> out(sink);
    out.Start();
    WriteUTF8File(headerText, out);
    WriteBigEndian(out, static_cast<std::uint32_t>(entries_.size()));
    for (const auto& [key, entry] : entries_) {
        WriteBigEndian(out, key);
        WriteBigEndian(out, entry.lastReportNumber);
    }
    // Must come before Commit: up to 512 bytes still wait in the buffer and would be missing from
    // the new file. If anything above throws, Commit is not reached and the old table stays.
    out.ReceiveEnd();
    replacement.Commit();
}
