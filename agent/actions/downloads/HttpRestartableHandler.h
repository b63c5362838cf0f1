// HttpRestartableHandler: the resumable transfer of one file of a download job. The file arrives
// in "{n}_tmp" beside its final name; while it arrives, the SHA-256 digest of every complete block
// of 10000 bytes goes to "{n}_hash" (a 64-byte header "hash2.0", then 64 lower-case hexadecimal
// characters per block). Before the next attempt NeedToReceive checks the partial file against
// those records and asks the server only for the bytes after the last good block. The handler
// sends the throttling fields the serving relay honours, keeps the job's disk budget and the
// disk's minimum free space (removing files precached for other actions when space runs short),
// checks announced and received sizes against the expected one, records each file's length in
// the job's content-length log ("pending") and moves the finished file into place.
//
// Calling order: Set, NeedToReceive; when it answers true, SetContentLengthLogLoc and the GET
// engine; then EndReceived, BytesReceived and BytesFreed. Cancel and Pause may come from any
// thread.
#pragma once

#include "agent/actions/downloads/DownloadFolderEntries.h"

#include "agent/actions/downloads/HttpHandler.h"
#include "agent/actions/downloads/WorkFileWriter.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

class DownloadFileInfo;
class FileWritingPath;

// The version tag that begins a chunk-hash file.
inline constexpr const char* cHashVersion = "hash2.0";

class HttpRestartableHandler : public HttpHandler {
public:
    static constexpr std::uint64_t blockSize = WorkFileWriter::blockSize;
    static constexpr std::uint64_t recordSize = WorkFileWriter::recordSize;
    // The free bytes of the file system that holds a location.
    using FreeSpace = std::function<std::uint64_t(const FileLocation&)>;

    // `precacheActionIds`: the actions whose precached files may be removed for space.
    explicit HttpRestartableHandler(std::list<std::uint64_t> precacheActionIds);
    ~HttpRestartableHandler() override;
    HttpRestartableHandler(const HttpRestartableHandler&) = delete;
    HttpRestartableHandler& operator=(const HttpRestartableHandler&) = delete;

    // Sets the handler up for one file `name` of `folder`. `info` must outlive the transfer.
    void Set(const DownloadFileInfo& info, const URL& url, const FileLocation& folder,
             const FileName& name, unsigned long contentLengthSlot, unsigned long bytesPerSecond,
             const UStringRef<UTF8>& throttleGroup, bool dynamicEnabled, unsigned long dynamicMax,
             unsigned long dynamicMin, unsigned long dynamicPercentage, bool diskChecks,
             unsigned long long diskLimit, unsigned long long minimumFree);
    void SetContentLengthLogLoc(const FileLocation& location) { logLocation_ = location; }
    // Whether the file must still be received, and from which offset (BytesReceived). A
    // chunk-hash file that does not begin with the version tag is no record: both side files go
    // and the file starts again at 0. A partial file past the expected size is cut back to it, and
    // the offset stays below that size (the last block is fetched again).
    bool NeedToReceive();

    void ProcessRequestHeader(MessageReceiver& request) override;
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override;
    void ReceiveStart() override;
    // Writes a piece of the body. Bytes past the expected size end the transfer with
    // HttpRestartableSizeMismatch: the file keeps what fits, the rest is neither written nor
    // counted against the disk limit.
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    // Cancel, then pause (cleared as it is reported), then the agent's stop.
    void GetStop() override;

    bool EndReceived() const { return endReceived_.load(); }
    unsigned long long BytesReceived() const { return bytesReceived_.load(); }
    unsigned long long BytesFreed() const { return bytesFreed_; }
    void Cancel() { cancel_.store(true); }
    void Pause() { pause_.store(true); }
    bool Canceled() const { return cancel_.load(); }
    // Writes what was received and closes both writing paths when open.
    void Reset();
    // Writes the current file's length to its slot of the content-length log, once per file.
    void SetContentLengthLog(unsigned long long length);
    // Frees up to `needed` bytes from the listed actions' precached files; answers what is left.
    unsigned long long RemovePrecachedFiles(unsigned long long needed);

    // The entries of `folder` from the descriptor the handler holds for its download folder
    // (walked anew when it is another folder, or was removed since), for the job's own records
    // beside its files. Throws the walk's file error.
    const DownloadFolderEntries& FolderEntries(const FileLocation& folder);

    // For tests: where the free space comes from (unless set, the download folder's file system
    // as CalculateFreeSpace answers, asked on the folder held open).
    void SetFreeSpace(FreeSpace freeSpace) { freeSpace_ = std::move(freeSpace); }

private:
    void CheckExpectedSize(unsigned long long size) const;
    // The expected size, when the item gives one as a decimal number.
    bool ExpectedSize(unsigned long long& size) const;
    // The bytes the file may still take: up to the expected size, unlimited without one.
    std::uint64_t RoomBeforeExpectedSize() const;
    // A partial file longer than the expected size is cut back to it (deleted when it cannot be).
    void CutToExpectedSize() const;
    // The furthest offset a resume may start from.
    std::uint64_t ResumeLimit() const;
    void CheckDisk(std::uint64_t size);
    // Opens the file `name` of the folder held (`location` names it) read-write: emptied and made
    // when missing for a transfer from the start, an existing one as it is for a resume.
    std::unique_ptr<FileWritingPath> OpenInFolder(const std::string& name,
                                                  const FileLocation& location, bool emptied) const;
    void CloseWriters() noexcept;
    bool VerifiedBlocks(std::uint64_t& blocks);

    const DownloadFileInfo* info_ = nullptr;
    // The item's expected size, when its text is a decimal number.
    bool hasExpected_ = false;
    unsigned long long expected_ = 0;
    FileLocation final_, hash_, temporary_, folder_;
    // The three files' names in the folder, which is held open across the items of a job.
    std::string finalName_, hashName_, temporaryName_;
    DownloadFolderEntries entries_;
    unsigned long slot_ = 0;
    std::atomic<bool> cancel_{false}, pause_{false};
    std::atomic<unsigned long long> bytesReceived_{0};
    std::atomic<bool> endReceived_{false};
    bool lengthLogged_ = false;
    FileLocation logLocation_;
    unsigned long bytesPerSecond_ = 0;
    std::string throttleGroup_;
    bool dynamicEnabled_ = false;
    unsigned long dynamicMax_ = 0, dynamicMin_ = 0, dynamicPercentage_ = 0;
    std::unique_ptr<FileWritingPath> hashPath_, temporaryPath_;
    // The empty partial file NeedToReceive made, kept open for the transfer's start to write.
    std::unique_ptr<FileWritingPath> created_;
    // Gathers the body and writes it with its block records.
    std::unique_ptr<WorkFileWriter> writer_;
    bool diskChecks_ = false;
    unsigned long long diskLimit_ = 0, minimumFree_ = 0;
    unsigned long long bytesFreed_ = 0;
    std::list<std::uint64_t> actionIds_;
    FreeSpace freeSpace_;
};
