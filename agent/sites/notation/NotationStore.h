// The notation store: the NotationFile of every content file. Each holds the file's 104-byte
// records in two places: the working copy, a plain array on disk (record i at byte i × 104),
// authoritative between two saves of the site; and the rows of NOTATION_FILE in the site
// database, written inside the site's save transaction. The working copy is deleted only after
// that transaction committed (SiteDataContainsNotations), so a save that is rolled back, or a
// process killed at any moment, leaves either the old rows or the new ones, and the working
// copy of what was not yet saved.
//
// Consecutive record writes can be batched (SetBufferedWrite): one run of at most 39 records of
// one file is kept in a 4096-byte area and written in one go. BufferedNotationReference reads a
// record straight out of that area while it is there.
//
// Restoring at start-up reaches the message index and the merge reader through a
// NotationRestoreTarget given at installation.
#pragma once

#include "agent/sites/content/NotationFile.h"
#include "agent/sites/notation/Notation.h"
#include "agent/sites/notation/OpenReadWriteFileCache.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class MessageFile;
class MessageLocation;
class NotationReference;
struct sqlite3;

// A stored record whose parent distance is not below the file's count, or whose end is below
// its begin.
class NotationBufferError : public DebuggableException {};
// Misuse of the buffered-write area.
class AddNotationWhileOutstandingReference : public DebuggableException {};
class NotationFileBufferError : public DebuggableException {};
class InvalidNotationBufferRelease : public DebuggableException {};
class InvalidNotationBufferNotation : public DebuggableException {};
class InvalidRelease : public DebuggableException {};
// A second notation file for the same location.
class NotationFileExists : public DebuggableException {};

// Where a content file's notations are kept.
struct NotationStoreContext {
    // The site database (null: none open).
    std::function<sqlite3*()> database;
    std::string siteName;
    FileLocation workingCopy;
    // Where the records of the previous version wait while a NotationHolder is open.
    FileLocation temporaryCopy;
};

// What restoring reaches beyond the store.
class NotationRestoreTarget {
public:
    virtual ~NotationRestoreTarget() = default;
    // One message index entry rebuilt from a stored record.
    virtual void RestoreAdvice(MessageFile& file, std::uint32_t index,
                               const PersistentMessageLocationData& data,
                               const InspectionFingerprint& fingerprint, std::uint64_t id,
                               bool notAction, bool clearAnalyzed) = 0;
    // The content file changed since it was last read.
    virtual bool FileChanged(MessageFile& file) = 0;
    // Reads the content file again through the merge reader: with an empty holder when the
    // stored records are unusable (`fromScratch`), else with a holder of the file's records.
    virtual void RereadThroughMerge(MessageFile& file, bool fromScratch) = 0;
};

// Checks one stored record against its file's record count: NotationBufferError for a parent
// distance not below `count` or an end below the begin; otherwise sets (never clears) the
// outcome flags.
void ValidateNotationBuffer(const NotationBuffer& record, std::uint64_t count, bool& badActionState,
                            bool& badId);

// The same check with every outcome: a date (the four 32-bit dates in seconds, the four action
// times in microseconds) for which `isBadDate` holds sets badDate.
void ValidateNotationBuffer(const NotationBuffer& record, std::uint64_t count,
                            NotationFaults& faults,
                            const std::function<bool(std::uint64_t)>& isBadDate);

// The conversions of stored notations of older versions into the current records.
class StoredNotationConversions final : public LegacyNotationConversions {
public:
    // `isBadDate` judges a date in seconds since 1970.
    explicit StoredNotationConversions(std::function<bool(std::uint64_t)> isBadDate);

    void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t bufferType,
                                  bool clearBits, NotationFaults& faults) override;
    void TransformFileNotations(sqlite3* db, DataReader& in, DataReceiver& fileChecksum,
                                const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                NotationFaults& faults) override;
    void TransformNotations(sqlite3* db, DataReceiver& fileChecksum,
                            const UStringRef<UTF8>& siteName, std::uint32_t bufferType,
                            std::uint32_t fileId, NotationFaults& faults) override;

private:
    std::function<bool(std::uint64_t)> m_isBadDate;
};

class StoredNotationFile final : public NotationFile, public OpenReadWriteFileCache {
public:
    // NotationFileExists when a notation file of an equal location exists. Without a working
    // copy the database rows are authoritative.
    StoredNotationFile(MessageFile& file, NotationStoreContext context);
    ~StoredNotationFile() override;

    void New(Notation& notation, std::uint32_t index) override;
    void Read(Notation& notation, std::uint32_t index) override;
    void Write(const Notation& notation, std::uint32_t index) override;
    void RestoreNotations(DataReceiver& checksum, std::uint32_t fileId, AdviceList& list) override;
    void WriteNotations(std::uint32_t fileId, bool saved) override;
    void SiteDataContainsNotations() override;
    void DeleteOnDisk() override;

    // The database rows back into a working copy.
    void ReadCompatibleNotations();
    // Count from the database, every row validated and fed to `checksum`.
    void ValidateNotations(DataReceiver& checksum, std::uint32_t fileId);

    // The working copy moves to the temporary location and the file starts empty, its rows no
    // longer authoritative (a new version of the content file begins).
    void MoveToTemporary();
    // Rolls that back: the temporary copy is the working copy again with `count` records.
    void RestoreFromTemporary(std::uint32_t count);
    // The content file is side-lined: its rows are no longer authoritative.
    void ClearDatabaseFlag() { m_database = false; }
    const NotationStoreContext& Context() const { return m_context; }

    bool DatabaseFlag() const { return m_database; }
    std::uint32_t Count() const { return m_count; }
    MessageFile& File() const { return m_file; }

    // Writes `size` bytes at `offset` of the working copy in one write.
    void WriteRun(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
    // The number of writes to working copies so far.
    static std::uint64_t WriteCount();
    static StoredNotationFile* Find(const FileLocation& location);

    // Installs the store as every content file's NotationFile.
    static void Install(std::function<NotationStoreContext(MessageFile&)> context,
                        NotationRestoreTarget* target);
    static void Uninstall();
    static bool IsInstalled();
    // Switches buffered writing; switching it off flushes.
    static void SetBufferedWrite(bool on);
    static bool BufferedWrite();
    static void FlushBufferedWrite();

private:
    NotationBuffer ReadRecord(std::uint32_t index);
    NotationBuffer ReadWorkingCopy(std::uint32_t index);
    void DoWrite(const Notation& notation, std::uint32_t index);
    sqlite3* Database() const;
    template <class Body>
    void AsMessageFileError(const char* where, Body body);

    MessageFile& m_file;
    NotationStoreContext m_context;
    bool m_database = false;
    bool m_saved = false;
    std::uint32_t m_count = 0;
};

// The buffered-write area: one run of consecutive records of one file.
class NotationFileBuffer {
public:
    static constexpr std::size_t areaSize = 4096;
    static NotationFileBuffer& The();

    bool CanAddNotation(const StoredNotationFile* file, std::uint32_t index) const;
    void AddNotation(StoredNotationFile* file, std::uint32_t index, const NotationBuffer& record);
    void Write(StoredNotationFile* file, std::uint32_t index, const NotationBuffer& record);
    void FlushNotations();
    // The record's place in the area, counted as handed out; null when it is not buffered.
    std::uint8_t* GetNotationBuffer(const StoredNotationFile* file, std::uint32_t index);
    void ReleaseNotationBuffer(std::uint8_t* place);
    // The buffered record, when there is one.
    bool Peek(const StoredNotationFile* file, std::uint32_t index, NotationBuffer& record) const;

    const StoredNotationFile* File() const { return m_file; }
    std::uint8_t Outstanding() const { return m_outstanding; }

private:
    bool Holds(const StoredNotationFile* file, std::uint32_t index) const;
    std::size_t Records() const { return m_file ? m_last - m_first + 1 : 0; }

    StoredNotationFile* m_file = nullptr;
    std::uint32_t m_first = 0;
    std::uint32_t m_last = 0;
    std::size_t m_start = 0;
    std::array<std::uint8_t, areaSize> m_area{};
    std::uint8_t m_outstanding = 0;
};

// A scoped reference to a location's notation that takes the record straight from the
// buffered-write area when it is there (shared among all such references to it), else goes
// through the notation cache. A change made through any sharer is packed back when the last of
// them is released.
class BufferedNotationReference {
public:
    explicit BufferedNotationReference(MessageLocation& location);
    BufferedNotationReference(const BufferedNotationReference&) = delete;
    BufferedNotationReference& operator=(const BufferedNotationReference&) = delete;
    // Misuse found on release is written to the agent log.
    ~BufferedNotationReference();

    const Notation* operator->() const;
    Notation* Set();
    Notation* SetMutable();
    bool Shared() const { return m_shared != nullptr; }

    // One record of the area as its sharers see it.
    struct SharedNotation;

private:
    Notation* Shared(bool stamp);
    void Release();

    NotationReference* m_reference = nullptr;
    SharedNotation* m_shared = nullptr;
    std::uint8_t* m_place = nullptr;
    MessageFile& m_file;
};
