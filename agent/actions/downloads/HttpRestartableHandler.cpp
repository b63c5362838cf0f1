// The resumable transfer of one file: request fields, the checks of the answer's head, the
// partial file with its block digests, the disk budget and the content-length log.
#include "agent/actions/downloads/HttpRestartableHandler.h"

#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadFolderEntries.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/WorkFileWriter.h"
#include "agent/control/ThreadKiller.h"
#include "files/operations/UnixFilePermissions.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/text/messages/MessageFields.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Reads up to `size` bytes at `offset`; answers how many arrived.
std::size_t ReadAt(const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                   std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(path.Descriptor(), bytes + done, size - done,
                                      static_cast<off_t>(offset + done));
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

// A decimal number of 64 bits, nothing else.
bool ParseDecimal(std::string_view text, unsigned long long& value) {
    if (text.empty()) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (~0ull - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// Reads a run of digits at `at`; false when there is none or it overflows.
bool ReadDigits(std::string_view text, std::size_t& at, unsigned long long& value) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return ParseDecimal(text.substr(start, at - start), value);
}

std::string Hex(const OpenSSLHashValue& value) {
    return value.AsHexString();
}

} // namespace

HttpRestartableHandler::HttpRestartableHandler(std::list<std::uint64_t> precacheActionIds)
    : actionIds_(std::move(precacheActionIds)) {}

HttpRestartableHandler::~HttpRestartableHandler() {
    CloseWriters();
}

void HttpRestartableHandler::Set(const DownloadFileInfo& info, const URL& url,
                                 const FileLocation& folder, const FileName& name,
                                 unsigned long contentLengthSlot, unsigned long bytesPerSecond,
                                 const UStringRef<UTF8>& throttleGroup, bool dynamicEnabled,
                                 unsigned long dynamicMax, unsigned long dynamicMin,
                                 unsigned long dynamicPercentage, bool diskChecks,
                                 unsigned long long diskLimit, unsigned long long minimumFree) {
    HttpHandler::Set(url, U8("Tarnel ZELClient 10.0.16.61"));
    info_ = &info;
    // Asked at every piece of the body: read once.
    hasExpected_ = ParseDecimal(info.sizeText, expected_);
    folder_ = folder;
    slot_ = contentLengthSlot;
    bytesPerSecond_ = bytesPerSecond;
    throttleGroup_ = UTF8ToStd(throttleGroup);
    dynamicEnabled_ = dynamicEnabled;
    dynamicMax_ = dynamicMax;
    dynamicMin_ = dynamicMin;
    dynamicPercentage_ = dynamicPercentage;
    diskChecks_ = diskChecks;
    diskLimit_ = diskLimit;
    minimumFree_ = minimumFree;
    bytesReceived_ = 0;
    endReceived_ = false;
    lengthLogged_ = false;
    bytesFreed_ = 0;
    const std::string file = UTF8ToStd(name.NameURef());
    final_ = folder.Child(name.NameURef());
    hash_ = folder.Child(StdToUTF8Ref(file + "_hash"));
    temporary_ = folder.Child(StdToUTF8Ref(file + "_tmp"));
    finalName_ = DownloadFolderEntries::NameOf(final_);
    hashName_ = DownloadFolderEntries::NameOf(hash_);
    temporaryName_ = DownloadFolderEntries::NameOf(temporary_);
    CloseWriters();
}

// What was received is kept for a resume: the bytes are written, then their records.
void HttpRestartableHandler::CloseWriters() noexcept {
    if (writer_) {
        try {
            writer_->Flush();
        } catch (...) {
        }
        writer_.reset();
    }
    for (std::unique_ptr<FileWritingPath>* path : {&hashPath_, &temporaryPath_, &created_}) {
        try {
            if (*path && (*path)->IsOpen()) (*path)->Close();
        } catch (...) {
        }
        path->reset();
    }
}

void HttpRestartableHandler::Reset() {
    CloseWriters();
}

void HttpRestartableHandler::ProcessRequestHeader(MessageReceiver& request) {
    HttpHandler::ProcessRequestHeader(request);
    const std::string range = "bytes=" + std::to_string(bytesReceived_.load()) + "-";
    PutEntireField(request, "Range", StdToUTF8Ref(range));
    if (bytesPerSecond_ != 0) {
        PutEntireField(request, "x-zel-download-bytespersecond",
                       StdToUTF8Ref(std::to_string(bytesPerSecond_)));
        if (!throttleGroup_.empty())
            PutEntireField(request, "x-zel-download-throttlegroup", StdToUTF8Ref(throttleGroup_));
    }
    if (dynamicEnabled_) {
        PutEntireField(request, "x-zel-dynamic-enabled", U8("1"));
        PutEntireField(request, "x-zel-dynamic-maxbytespersecond",
                       StdToUTF8Ref(std::to_string(dynamicMax_)));
        PutEntireField(request, "x-zel-dynamic-minbytespersecond",
                       StdToUTF8Ref(std::to_string(dynamicMin_)));
        PutEntireField(request, "x-zel-dynamic-percentage",
                       StdToUTF8Ref(std::to_string(dynamicPercentage_)));
    }
}

void HttpRestartableHandler::CheckExpectedSize(unsigned long long size) const {
    if (!info_ || info_->sizeText.empty()) return;
    unsigned long long expected = 0;
    if (!ParseDecimal(info_->sizeText, expected)) throw HttpRestartableBadContent();
    if (expected != size) throw HttpRestartableSizeMismatch();
}

bool HttpRestartableHandler::ExpectedSize(unsigned long long& size) const {
    size = expected_;
    return hasExpected_;
}

std::uint64_t HttpRestartableHandler::RoomBeforeExpectedSize() const {
    unsigned long long expected = 0;
    if (!ExpectedSize(expected)) return ~0ull;
    const std::uint64_t received = bytesReceived_.load();
    return expected > received ? expected - received : 0;
}

void HttpRestartableHandler::ProcessResponseHeader(const UStringRef<UTF8>& head) {
    const std::string range = UTF8ToStd(FindHeaderValue(head, U8("content-range:")));
    const unsigned long status = HttpStatus();
    if (status < 200 || status > 299) {
        if (status == 503) throw HttpRestartableServerBusy();
        throw HttpRestartableBadHttpStatus();
    }
    if (!range.empty()) {
        if (range.compare(0, 5, "bytes") != 0) throw HttpRestartableBadRangeSpecifier();
        std::size_t at = 5;
        while (at < range.size() && (range[at] == ' ' || range[at] == '\t'))
            ++at;
        unsigned long long first = 0, last = 0, total = 0;
        if (!ReadDigits(range, at, first) || at >= range.size() || range[at++] != '-' ||
            !ReadDigits(range, at, last) || at >= range.size() || range[at++] != '/' ||
            !ReadDigits(range, at, total))
            throw HttpRestartableBadRangeSpecifier();
        if (total != last + 1) throw HttpRestartableBadRangeSpecifier();
        CheckExpectedSize(total);
        if (first != bytesReceived_.load()) throw HttpRestartableBadRangeSpecifier();
        SetContentLengthLog(total);
    } else {
        bytesReceived_ = 0;
        if (ContentLengthKnown()) CheckExpectedSize(ContentLength());
        SetContentLengthLog(ContentLengthKnown() ? ContentLength() : 0);
    }
    SetSendBackChannelFlag(!FindHeaderValue(head, U8("x-zel-sendbackchannel:")).IsEmpty());
}

std::unique_ptr<FileWritingPath> HttpRestartableHandler::OpenInFolder(const std::string& name,
                                                                      const FileLocation& location,
                                                                      bool emptied) const {
    auto path = std::make_unique<FileWritingPath>();
    entries_.Open(*path, name, location, emptied);
    // A file that is empty already is not truncated again: truncating makes the file system
    // write the new content back at close.
    if (emptied && path->OpenedStatus().st_size != 0) path->SetLength(0);
    return path;
}

void HttpRestartableHandler::ReceiveStart() {
    std::unique_ptr<FileWritingPath> created = std::move(created_);
    CloseWriters();
    // A file made in a folder since removed is none of the folder walked to now.
    if (!entries_.Use(folder_)) created.reset();
    const std::uint64_t received = bytesReceived_.load();
    // Resuming, both files are written on where the records end; else from their starts, emptied.
    const bool fresh = received == 0;
    hashPath_ = OpenInFolder(hashName_, hash_, fresh);
    if (fresh) FileWriter(*hashPath_, 0) << ConstData(std::string_view(cHashVersion));
    // The partial file made empty for this transfer is the one written: in the program's own
    // folder nobody else put anything at its name since.
    temporaryPath_ =
        fresh && created ? std::move(created) : OpenInFolder(temporaryName_, temporary_, fresh);
    writer_ = std::make_unique<WorkFileWriter>(*temporaryPath_, *hashPath_, received);
}

void HttpRestartableHandler::CheckDisk(std::uint64_t size) {
    const std::uint64_t received = bytesReceived_.load();
    if (received + size > diskLimit_ && RemovePrecachedFiles(received + size - diskLimit_) != 0)
        throw HttpRestartableDiskLimitExceeded();
    // Bytes taken but not written yet take their space all the same.
    const std::uint64_t pending = writer_->Pending();
    const std::uint64_t disk = freeSpace_ ? freeSpace_(folder_) : entries_.FreeSpace();
    const std::uint64_t free = disk > pending ? disk - pending : 0;
    if ((free < size || free - size < minimumFree_) &&
        RemovePrecachedFiles(size - free + minimumFree_) != 0)
        throw HttpRestartableDiskFreeExceeded();
}

void HttpRestartableHandler::Receive(ConstData bytes) {
    if (!writer_) throw HttpRestartableBadContent();
    // Bytes past the expected size are none of the file's: the transfer ends at the size,
    // before they take disk space or count against the limit.
    const std::uint64_t room = RoomBeforeExpectedSize();
    const bool overlong = bytes.Size() > room;
    const std::uint64_t size = overlong ? room : bytes.Size();
    if (size > 0) {
        if (diskChecks_) CheckDisk(size);
        writer_->Append(ConstData(bytes.Start(), static_cast<std::size_t>(size)));
        bytesReceived_ += size;
    }
    if (overlong) throw HttpRestartableSizeMismatch();
}

void HttpRestartableHandler::ReceiveEnd() {
    endReceived_ = true;
    if (!temporaryPath_ || !hashPath_ || !writer_) {
        CloseWriters();
        throw HttpRestartableBadContent();
    }
    writer_->Flush();
    writer_.reset();
    temporaryPath_->Close();
    temporaryPath_.reset();
    entries_.Use(folder_);
    bool seenFile = false;
    if (!info_->sizeText.empty()) {
        unsigned long long expected = 0;
        if (!ParseDecimal(info_->sizeText, expected)) throw HttpRestartableBadContent();
        // A plain file at the name tells its size and its kind to the move in one look; anything
        // else is looked at through a link, as before.
        struct stat entry {};
        if (entries_.LookAtEntry(temporaryName_, entry) == 0 && S_ISREG(entry.st_mode)) {
            if (static_cast<unsigned long long>(entry.st_size) != expected)
                throw HttpRestartableSizeMismatch();
            seenFile = true;
        } else {
            UnixPlatform::UnixFileInfo file;
            entries_.Look(temporaryName_, file);
            if (file.Exists() && file.Size() != expected) throw HttpRestartableSizeMismatch();
        }
    }
    entries_.MoveOver(temporaryName_, temporary_, finalName_, final_, seenFile);
    CloseWriters();
    entries_.Remove(hashName_, hash_);
}

const DownloadFolderEntries& HttpRestartableHandler::FolderEntries(const FileLocation& folder) {
    entries_.Use(folder);
    return entries_;
}

void HttpRestartableHandler::GetStop() {
    if (cancel_.load()) throw HttpHandlerCANCEL();
    if (pause_.exchange(false)) throw HttpHandlerPAUSE();
    if (ThreadKiller::IsKilled()) throw HttpHandlerKilled();
}

bool HttpRestartableHandler::VerifiedBlocks(std::uint64_t& blocks) {
    blocks = 0;
    UnixPlatform::FileReadingPath records(hash_, false);
    std::uint8_t header[recordSize] = {};
    const std::size_t tagLength = std::strlen(cHashVersion);
    if (ReadAt(records, 0, header, recordSize) < tagLength ||
        std::memcmp(header, cHashVersion, tagLength) != 0)
        return false;
    UnixPlatform::FileReadingPath content(temporary_, false);
    std::vector<std::uint8_t> block(blockSize);
    OpenSSLHashReceiver digest;
    digest(GetEVP_MD(nidSHA256));
    for (std::uint64_t k = 0;; ++k) {
        char record[recordSize];
        if (ReadAt(records, recordSize + k * recordSize, reinterpret_cast<std::uint8_t*>(record),
                   recordSize) != recordSize)
            break;
        if (ReadAt(content, k * blockSize, block.data(), blockSize) != blockSize) break;
        digest.Start();
        digest.Receive(ConstData(block.data(), block.size()));
        digest.ReceiveEnd();
        if (Hex(digest.Value()) != std::string_view(record, recordSize)) break;
        blocks = k + 1;
    }
    return true;
}

bool HttpRestartableHandler::NeedToReceive() {
    bytesReceived_ = 0;
    entries_.Use(folder_);
    UnixPlatform::UnixFileInfo file;
    if (entries_.Look(finalName_, file) == 0) {
        entries_.Remove(hashName_, hash_);
        entries_.Remove(temporaryName_, temporary_);
        SetContentLengthLog(file.Size());
        return false;
    }
    UnixPlatform::UnixFileInfo records;
    const bool partial = entries_.Look(temporaryName_, file) == 0;
    if (partial && entries_.Look(hashName_, records) == 0) {
        entries_.Touch(temporaryName_);
        CutToExpectedSize();
        std::uint64_t blocks = 0;
        // A record of another version tells nothing of the partial file, and a partial file
        // without a good block is worth nothing: it starts again, empty, at 0 (a record of
        // another version must not fail every later attempt alike).
        const bool recorded = VerifiedBlocks(blocks);
        const std::uint64_t resumeAt = std::min<std::uint64_t>(blocks * blockSize, ResumeLimit());
        if (recorded && resumeAt > 0) {
            bytesReceived_ = resumeAt;
            return true;
        }
        entries_.Remove(temporaryName_, temporary_);
    }
    entries_.Remove(hashName_, hash_);
    // A partial file looked at above may have gone since (cut off, or without a good block).
    if (!partial || entries_.Look(temporaryName_, file) != 0) {
        auto created = std::make_unique<FileWritingPath>();
        if (entries_.CreateOpen(*created, temporaryName_, temporary_))
            created_ = std::move(created);
    } else
        entries_.Touch(temporaryName_);
    return true;
}

void HttpRestartableHandler::CutToExpectedSize() const {
    unsigned long long expected = 0;
    if (!ExpectedSize(expected) || DownloadFileFacts::SizeAt(temporary_) <= expected) return;
    // Cut on the file the writing path opened: a regular file, never waited on.
    try {
        UnixPlatform::FileWritingPath file;
        file.OpenExisting(temporary_);
        file.SetLength(expected);
    } catch (const FileIOError&) {
        ForceNonexistence(temporary_);
    }
}

std::uint64_t HttpRestartableHandler::ResumeLimit() const {
    unsigned long long expected = 0;
    if (!ExpectedSize(expected)) return ~0ull;
    // The last block below the end: a range that starts at the end would ask for nothing.
    return expected == 0 ? 0 : (expected - 1) / blockSize * blockSize;
}

void HttpRestartableHandler::SetContentLengthLog(unsigned long long length) {
    if (slot_ == 0 || lengthLogged_) return;
    lengthLogged_ = true;
    if (logLocation_.IsEmpty()) return;
    const std::uint32_t value =
        length >= (1ull << 32) ? 0xFFFFFFFFu : static_cast<std::uint32_t>(length);
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    // The log lies beside the files, in the folder held open: nothing to walk for it.
    std::string name;
    FileWritingPath log;
    if (entries_.Holds(logLocation_, name))
        entries_.Open(log, name, logLocation_, true);
    else
        log.OpenExistingOrNew(logLocation_);
    FileWriter(log, 4ull * (slot_ - 1)) << ConstData(bytes, 4);
    log.Close();
}

unsigned long long HttpRestartableHandler::RemovePrecachedFiles(unsigned long long needed) {
    const FileLocation parent = folder_.Parent();
    for (const std::uint64_t id : actionIds_) {
        if (needed == 0) break;
        const FileLocation action = parent.Child(StdToUTF8Ref(std::to_string(id)));
        if (action == folder_ || !DownloadFileFacts::ExistsAt(action)) continue;
        std::vector<std::string> removed;
        const auto Pass = [&](const FileLocation& folder, bool skipRemovedList) {
            for (FileLoop loop(folder, UStringRef<UTF8>(), false); loop.Unfinished() && needed > 0;
                 ++loop) {
                try {
                    const FileItem& item = *loop;
                    if (!item.IsFile()) continue;
                    const std::string name = UTF8ToStd(item.Name().NameURef());
                    if (skipRemovedList && name == "removed") continue;
                    const std::uint64_t size = DownloadFileFacts::SizeAt(item.Location());
                    ForceNonexistenceWithRetry(item.Location(), NoFileRetryLog());
                    bytesFreed_ += size;
                    diskLimit_ += size;
                    removed.push_back(name);
                    needed = size >= needed ? 0 : needed - size;
                } catch (...) {
                }
            }
        };
        Pass(action.Child(U8("named")), false);
        Pass(action, true);
        if (removed.empty()) continue;
        FileWritingPath list(action.Child(U8("removed")),
                             FileWritingPath::OpenExistingFileOrNewFile());
        FileWriter writer(list, FileWriter::WritePositionEndOfFile());
        for (const std::string& name : removed)
            writer << ConstData(name + "\n");
        list.Close();
    }
    return needed;
}
