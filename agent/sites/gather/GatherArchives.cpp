// The Gather job's state and the unpacking of the full-site and differential archives into the
// site's stage folder.
//
// Archive entry, once decompressed: an optional mark "2" (the name is UTF-8), the type "_"
// (4-byte size) or "1" (8-byte size, full-site archive only), the name length (0 marks the end),
// the name, the date length (1 to 255), the date text, the size little-endian and the content.
//
// The name of an entry is joined to the stage folder, so only a plain file name that the list
// names may make a file: anything else is read past without touching the disk.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/Site.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/GatheredFiles.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/formats/reportseq/DataBufferer.h"
#include "foundation/formats/serialise/LittleEndian.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "relevance/engine/contexts/InspectorTranscodeContext.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ArchiveEntryHeader {
    bool utf8Name = false;
    std::string name;
    std::string date;
    std::uint64_t size = 0;
};

std::uint8_t ReadArchiveByte(DataReader& in) {
    std::uint8_t byte = 0;
    in >> Data(&byte, &byte + 1);
    return byte;
}

std::string ReadArchiveText(DataReader& in, std::uint8_t length) {
    std::string text(length, '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    in >> Data(bytes, bytes + length);
    return text;
}

// False at the end marker.
bool ReadArchiveEntryHeader(DataReader& in, bool wideSizes, ArchiveEntryHeader& header) {
    std::uint8_t type = ReadArchiveByte(in);
    header.utf8Name = type == '2';
    if (header.utf8Name) type = ReadArchiveByte(in);
    if (type != '_' && !(type == '1' && wideSizes)) throw FormatError();
    const std::uint8_t nameLength = ReadArchiveByte(in);
    if (nameLength == 0) return false;
    header.name = ReadArchiveText(in, nameLength);
    const std::uint8_t dateLength = ReadArchiveByte(in);
    if (dateLength == 0) throw FormatError();
    header.date = ReadArchiveText(in, dateLength);
    if (type == '_') {
        std::uint32_t size = 0;
        in >> LittleEndian<4>(size);
        header.size = size;
    } else {
        in >> LittleEndian<8>(header.size);
    }
    return true;
}

// Moves `size` content bytes from the archive to `out` and `hash` in pieces of the buffer's size.
void CopyArchiveContent(DataReader& in, std::uint64_t size, std::vector<std::uint8_t>& buffer,
                        DataReceiver& out, DataReceiver& hash) {
    while (size != 0) {
        const std::uint32_t piece = size < buffer.size()
                                        ? static_cast<std::uint32_t>(size)
                                        : static_cast<std::uint32_t>(buffer.size());
        in >> Data(buffer.data(), buffer.data() + piece);
        const ConstData bytes(buffer.data(), buffer.data() + piece);
        out.Receive(bytes);
        hash.Receive(bytes);
        size -= piece;
    }
}

void SkipArchiveContent(DataReader& in, std::uint64_t size, std::vector<std::uint8_t>& buffer) {
    CopyArchiveContent(in, size, buffer, DataReceiver::Ignore(), DataReceiver::Ignore());
}

// Reads what is left of the zlib stream, so that its own check runs over all of it.
void DrainArchive(DataReader& in, std::vector<std::uint8_t>& buffer) {
    while (!in.Finished()) {
        Buffer window(Data(buffer.data(), buffer.data() + buffer.size()));
        in >> window;
    }
}

// One name of the stage folder: not empty, not "." or "..", no separator and no NUL.
bool IsPlainStageName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

const UStringRef<UTF8> differencePrefix = U8("__dif_");

// Deletes a target that is not kept; a failure of the deletion is dropped.
void RemoveQuietly(const FileLocation& target, const FileRetryLog& retryLog) {
    try {
        ForceNonexistenceWithRetry(target, retryLog);
    } catch (...) {
    }
}

} // namespace

Gather::Gather(AdviceList& adviceList, Site& site, const HashAlgorithms& hashAlgorithms)
    : adviceList_(adviceList), site_(site), hashAlgorithms_(hashAlgorithms),
      currentListLocation_(StoragePath::SiteFileList(site.m_dataFolder)),
      newListLocation_(StoragePath::SiteFileListNew(site.m_dataFolder)),
      stageFolder_(site.m_gatherFolder) {}

void Gather::Balance() const {
    if (CpuBudget* budget = GetSiteGatherHooks().budget) budget->Balance();
}

const STDFileItem* Gather::STDFileListFindFileLocationOnStage(const STDFileList& list,
                                                              const Site& site,
                                                              const FileLocation& location) {
    if (!(location.Parent() == site.m_gatherFolder)) return nullptr;
    return STDFileListFindFileNameInList(list, location.Name());
}

const STDFileItem* Gather::STDFileListFindFileNameInList(const STDFileList& list,
                                                         const FileName& name) {
    return list.LookupByName(name);
}

void Gather::ExtractFiles(const FileLocation& archive, const STDFileList& list) const {
    ExtractArchive(archive, nullptr, list, ArchiveKind::full);
}

void Gather::ApplyDiffFile(const FileLocation& archive, const FileLocation& oldFolder,
                           const STDFileList& list) const {
    ExtractArchive(archive, &oldFolder, list, ArchiveKind::differential);
}

void Gather::ExtractArchive(const FileLocation& archive, const FileLocation* oldFolder,
                            const STDFileList& list, ArchiveKind kind) const {
    const bool full = kind == ArchiveKind::full;
    const char* kept =
        full ? "ExtractFiles: Successfully extracted" : "ApplyDiffFile: Successfully extracted";
    const char* failed =
        full ? "ExtractFiles: Failed to extract" : "ApplyDiffFile: Failed to extract";
    const FileReadingPath path(archive, false);
    CompressedFileReader in(path);
    const FileRetryLog& retryLog = ClientFileRetryLog::The();
    std::vector<std::uint8_t> buffer(full ? 1024 : 32768);
    // The full-site archive's files arrive in pieces of 1024 bytes; they are gathered into large
    // writes.
    const auto gathered = std::make_unique<DataBufferer<65536>>();
    // Balanced only while the full-site archive is unpacked.
    auto balance = [&] {
        if (full) Balance();
    };

    for (ArchiveEntryHeader header;;) {
        balance();
        if (!ReadArchiveEntryHeader(in, full, header)) break;
        (void)UnixPlatform::FileItem::RoundToFileSystem(
            Instant(TextToTime(StdToUTF8Ref(header.date))));

        UStringRef<UTF8> conditioned;
        bool safe = true;
        try {
            conditioned = StoragePath::ConditionNameComponent(StdToUTF8Ref(header.name));
        } catch (const UnsafeNameComponent&) {
            safe = false;
        }
        bool difference = false;
        if (safe && !full && conditioned.SizeInUnits() >= differencePrefix.SizeInUnits() &&
            EqualIgnoringCase(conditioned.Middle(0, differencePrefix.SizeInUnits()),
                              differencePrefix)) {
            difference = true;
            conditioned =
                conditioned.Middle(differencePrefix.SizeInUnits(), conditioned.SizeInUnits());
        }
        const std::string name = safe ? StageName(conditioned, header.utf8Name) : std::string();
        const STDFileItem* entry = safe && IsPlainStageName(name)
                                       ? STDFileListFindFileLocationOnStage(
                                             list, site_, stageFolder_.Child(StdToUTF8Ref(name)))
                                       : nullptr;
        // A whole file must have the size that the list gives (when it gives one); a difference
        // entry's size is that of its stream.
        if (!entry || (!difference && entry->Size() != 0 && entry->Size() != header.size)) {
            SkipArchiveContent(in, header.size, buffer);
            continue;
        }

        const FileLocation target = stageFolder_.Child(StdToUTF8Ref(name));
        try {
            balance();
            const OpenSSLHashValue* hash =
                AllowableHashAlgorithms::ChooseBestHash(hashAlgorithms_, entry->Hashes());
            OpenSSLHashReceiver digest;
            DataReceiver& hashSink = hash ? digest(hash->GetAlgorithm())
                                          : static_cast<DataReceiver&>(DataReceiver::Ignore());
            hashSink.Start();
            {
                FileWritingPath out(target, FileWritingPath::OpenNewFileOrAsNewFile());
                FileDataSink file(FileDataSink::FlushMode::noFlush);
                file(out, 0);
                DataBufferer<512> buffered(file);
                DataReceiver& sink =
                    full ? static_cast<DataReceiver&>((*gathered)(file)) : buffered;
                sink.Start();
                if (difference) {
                    const FileReadingPath oldPath(oldFolder->Child(StdToUTF8Ref(name)), false);
                    FileReader old(oldPath, 0);
                    UnDiffFile(header.size, old, in, sink, hashSink);
                } else {
                    CopyArchiveContent(in, header.size, buffer, sink, hashSink);
                }
                sink.ReceiveEnd();
            }
            hashSink.ReceiveEnd();
            const bool omitted = site_.m_siteType.IsActionSite() &&
                                 site_.m_omittedFiles.IsOmittedFile(entry->Name());
            const bool keep = !omitted && hash && digest.Value() == *hash;
            if (keep) {
                FileItem(target).SetModificationTimeWithRetry(
                    UnixPlatform::FileItem::RoundToFileSystem(entry->Modified()), retryLog);
                SettingsDebugMessage(std::string(kept) + " " + name);
            }
            balance();
            if (!keep) {
                ForceNonexistenceWithRetry(target, retryLog);
                if (!omitted) SettingsDebugMessage(std::string(failed) + " " + name);
            }
            balance();
        } catch (const InspectorInterruption&) {
            // A stop ends the extraction as it ends the rest of the synchronisation; only the
            // entry's own failures are dropped below.
            RemoveQuietly(target, retryLog);
            throw;
        } catch (...) {
            RemoveQuietly(target, retryLog);
        }
    }
    DrainArchive(in, buffer);
}

std::string Gather::StageName(const UStringRef<UTF8>& conditioned, bool utf8Name) const {
    const InspectorTranscodeContext* transcoder = GetSiteGatherHooks().transcodeContext;
    if (utf8Name || !transcoder || !transcoder->RequiredForLocalAndUTF8())
        return UTF8ToStd(conditioned);
    AutoUString<UTF8> converted;
    (void)transcoder->LocalToUTF8(
        UStringRef<Local8Bit>(reinterpret_cast<const char*>(conditioned.begin()),
                              reinterpret_cast<const char*>(conditioned.end())),
        converted);
    return UTF8ToStd(converted.Ref());
}
