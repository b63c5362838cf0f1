// MessageFile: the agent's record of one content file of a site: where it is, the size and time at
// which it was last read whole, its place in the site's chain of files and whether it is missing,
// side-lined or still unprocessed. MessageFileLoop walks a site's chain.
//
// The chain: files whose name begins with "Group" (with case) lead; a new "Group" file goes to the
// head, any other new file directly after the last leading "Group" file.
#pragma once

#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/OpenFileCache.h"
#include "agent/sites/content/SideLinedState.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class MessageFile;
class MessageFileOwner;

// A content file could not be read, or its notations not read or written; it names the file.
// Made while another exception is handled (FromCurrentException), it keeps that exception's kind
// and text, and whether it was a file error: then the content may be sound and the file
// operation was at fault (a full disk, a permission).
class MessageFileError : public DebuggableException {
public:
    explicit MessageFileError(MessageFile& file) : m_file(&file) {}
    // Only inside a handler: the error for `file` made from the exception being handled.
    static MessageFileError FromCurrentException(MessageFile& file);
    MessageFile& File() const { return *m_file; }
    bool FromFileError() const { return m_fileError; }
    // The content log's line for the conversion: "MFE: Turning {kind} into MessageFileError in
    // {where}", then ": " and the cause's text when it has one.
    std::string TurningText(std::string_view where) const;
    // "MessageFileError", then ": " and the cause's text when it has one.
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    MessageFile* m_file;
    bool m_fileError = false;
    std::string m_kind = "...";
    std::string m_cause;
    std::string m_message;
};

class MessageFile : public OpenFileCache {
public:
    // A file known from the site database: not missing.
    MessageFile(MessageFileOwner& site, const FileLocation& location, std::uint64_t size,
                const Instant& time);
    // A new file: size and time 0, missing.
    MessageFile(MessageFileOwner& site, const FileLocation& location);
    // Counts an unprocessed file out and unlinks the file from its site's chain.
    ~MessageFile() override;

    // The record of a new content file of the site (missing until it is read); null when a
    // notation store is still open for the notation file that the new file would have.
    static MessageFile* AddMessageFile(MessageFileOwner& site, const FileLocation& location);

    MessageFileOwner& Owner() const { return m_site; }
    MessageFile* Next() const { return m_next; }

    std::uint64_t StoredSize() const { return m_storedSize; }
    Instant StoredTime() const { return m_storedTime; }
    void SetStored(std::uint64_t size, const Instant& time) {
        m_storedSize = size;
        m_storedTime = time;
    }
    // The file's size or modification time differs from the stored ones. A missing file writes
    // "MFE: Can't find file in FileChanged" to the agent log and throws MessageFileError.
    bool FileChanged();
    // The file was never read whole (stored size and time both 0).
    bool UnparsedFile() const { return m_storedSize == 0 && m_storedTime == Instant(); }
    // Stores the file's size and modification time after a complete read; a file that cannot be
    // looked up is logged and throws MessageFileError.
    void FileInSync();

    // Stores the periods and the last pass time, drawing the file's spread factor on first use
    // (0 for good when the period is shorter than a second); the spread offset is that many per
    // mille of the period.
    void SetEvaluationPeriod(const TimeInterval& period, const TimeInterval& quiet,
                             const TimeInterval& passTime);
    // Periods, last pass time and spread offset to 0; the spread factor stays.
    void ResetEvaluationPeriod();
    const TimeInterval& EvaluationPeriod() const { return m_evaluationPeriod; }
    const TimeInterval& QuietPeriod() const { return m_quietPeriod; }
    const TimeInterval& LastPassTime() const { return m_lastPassTime; }
    const TimeInterval& SpreadOffset() const { return m_spreadOffset; }
    // Per mille of the period, or -1 before it is drawn.
    std::int32_t SpreadFactor() const { return m_spreadFactor; }
    // The next spread factor: a process-wide walk of a fixed table of 33 values, each times 10
    // plus a random 0-4, so 0-324.
    static std::int32_t GetSpreadFactor();
    // The evaluation period must be reset before the next pass.
    bool m_resetPeriod = false;
    // The file's key in the site database (0 until numbered) and its notations' check value.
    std::uint32_t Id() const { return m_notationSequence; }
    void SetId(std::uint32_t id) { m_notationSequence = id; }
    std::uint32_t NotationCheckValue() const { return m_notationChecksum; }
    void SetNotationCheckValue(std::uint32_t value) { m_notationChecksum = value; }
    // The file's results still have to be reported.
    bool ReportPending() const { return m_reportPending; }
    void SetReportPending(bool pending) { m_reportPending = pending; }
    // The file's notation store, made on first use (NoNotationStore when none is installed).
    NotationFile& GetNotationFile();
    bool HasNotationFile() const { return m_notationFile != nullptr; }
    // Forgets the file's notation store; with `deleteOnDisk` the store is first closed for good
    // and its legacy notation file deleted. Nothing without a store.
    void DeleteNotationFile(bool deleteOnDisk);
    // The legacy notation file of the content file in its site's storage folder, and the
    // temporary twin that holds the previous version's records while the file is re-read.
    FileLocation GetNotationFileLocation() const;
    FileLocation GetTempNotationFileLocation() const;
    // The file's notations now live in the site database: when the file has its store open, the
    // store drops the legacy notation file and is closed.
    void SiteDataContainsNotations();
    // The background evaluation's advice index of the file's first entry.
    std::uint32_t m_startIndex = 0;
    // The flag kept in the file's site database record.
    bool m_siteRecordFlag = true;

    bool FileMissing() const { return m_missing; }
    bool SideLined() const { return m_sideLined; }
    bool Unprocessed() const { return m_unprocessed; }
    std::uint32_t UnprocessedStarts() const { return m_unprocessedStarts; }
    void CountUnprocessedStart() { ++m_unprocessedStarts; }
    SideLinedState& GetSideLinedState() { return m_sideLinedState; }
    const SideLinedState& GetSideLinedState() const { return m_sideLinedState; }

    void SetFileMissing(bool missing) { m_missing = missing; }
    // A change tells the site; clearing it empties the side-lined state.
    void SetSideLined(bool sideLined);
    // A change moves the site's unprocessed count (and the process-wide sum for a site marked
    // for evaluation) and resets the unprocessed starts.
    void SetUnprocessed(bool unprocessed);

private:
    void Link();
    void Unlink();
    void CountUnprocessed(bool up);

    MessageFileOwner& m_site;
    std::unique_ptr<NotationFile> m_notationFile;
    std::uint32_t m_notationSequence = 0;
    std::uint32_t m_notationChecksum = 0;
    bool m_reportPending = false;
    std::uint64_t m_storedSize = 0;
    Instant m_storedTime;
    MessageFile* m_next = nullptr;
    bool m_missing = false;
    bool m_sideLined = false;
    SideLinedState m_sideLinedState;
    TimeInterval m_evaluationPeriod;
    TimeInterval m_quietPeriod;
    TimeInterval m_lastPassTime;
    TimeInterval m_spreadOffset;
    std::int32_t m_spreadFactor = -1;
    bool m_unprocessed = false;
    std::uint32_t m_unprocessedStarts = 0;
};

// Walks a site's files in chain order; the end is the null file.
class MessageFileLoop {
public:
    MessageFileLoop() = default;
    explicit MessageFileLoop(const MessageFileOwner* site) { Start(site); }
    void Start(const MessageFileOwner* site);

    MessageFile& operator*() const { return *m_file; }
    MessageFile* operator->() const { return m_file; }
    MessageFile* Current() const { return m_file; }
    explicit operator bool() const { return m_file != nullptr; }
    MessageFileLoop& operator++();

private:
    MessageFile* m_file = nullptr;
};
