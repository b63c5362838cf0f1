// The notation store: working copies, database rows, buffered writing, restoring and the
// references that read from the buffered-write area.
#include "agent/sites/notation/NotationStore.h"

#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/NotationBufferColumn.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/text/checksums/ChecksumReceiver.h"

#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Size in bytes of one full record. Record i of a working copy starts at i * cRecord, which is
// what ties file offsets, the buffered-write area and the record index together.
constexpr std::size_t cRecord = NotationBuffer::size;
// Records gathered before ReadCompatibleNotations writes them to the working copy in one go; 100
// rows become writes of 39, 39 and 22 records.
constexpr std::uint32_t cRunRecords = 39;

const char* const cSelectCount =
    "SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = ?";
const char* const cSelectOne = "SELECT NotationBuffer FROM NOTATION_FILE WHERE Site_Name = ? AND "
                               "File_Id = ? AND Sequence_Number = ?";
// The ORDER BY matters: ReadCompatibleNotations places records by the order in which rows arrive,
// and the checksums depend on that order too.
const char* const cSelectWithIndex = "SELECT NotationBuffer, Sequence_Number FROM NOTATION_FILE "
                                     "WHERE Site_Name = ? AND File_Id = ? ORDER BY Sequence_Number";
const char* const cInsert =
    "INSERT INTO NOTATION_FILE ( Site_Name, File_Id, Sequence_Number, NotationBuffer ) values "
    "                   (         ?,       ?,               ?,              ? )";
const char* const cDelete = "DELETE FROM NOTATION_FILE WHERE Site_Name = ? AND File_Id = ?";

// The live notation files, in order of construction. The pointers are not owned: the constructor
// adds one as its last step and the destructor takes it out, so Find never meets a half-built
// object.
std::vector<StoredNotationFile*>& AllNotationFiles() {
    static std::vector<StoredNotationFile*> files;
    return files;
}

// While set, DoWrite collects records in the shared area instead of the file, and
// BufferedNotationReference tries to work directly on that area.
bool s_bufferedWrite = false;
// Counts calls of WriteRun, not records: a flushed run of 39 records adds one.
std::uint64_t s_writeCount = 0;
// Receives what RestoreNotations finds. It is not owned, and being non-null is also what
// IsInstalled reports.
NotationRestoreTarget* s_restoreTarget = nullptr;

// Numbers in a record are stored with the high byte first, whatever the machine: 00 00 01 02 reads
// as 258.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint32_t RecordU32(const NotationBuffer& record, std::size_t offset) {
    return ReadU32(record.Bytes().begin() + offset);
}

std::uint16_t RecordU16(const NotationBuffer& record, std::size_t offset) {
    const std::uint8_t* bytes = record.Bytes().begin() + offset;
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Probes by building a writing path for the location. A FileIOError counts as "no working copy";
// any other exception passes through to the caller.
bool WorkingCopyExists(const FileLocation& location) {
    try {
        FileWritingPath probe(location);
        return true;
    } catch (const FileIOError&) {
        return false;
    }
}

// Binds the first two parameters, so it fits just the statements that name Site_Name first and
// File_Id second. The text is bound without a copy (null destructor), so `site` must stay alive
// and unchanged for as long as the statement is used.
void BindFile(sqlite3_stmt* statement, const std::string& site, std::uint32_t fileId) {
    SQLite::bind_text(statement, 1, site.c_str(), static_cast<int>(site.size()), nullptr);
    SQLite::bind_int64(statement, 2, fileId);
}

} // namespace

// Sorts problems into two degrees. Broken numbers at offsets 4, 8 and 12 throw, since the record
// cannot be used; doubtful contents just set a flag. The flags are never cleared here, so a caller
// can pass the same two through a whole file and look at them once at the end.
void ValidateNotationBuffer(const NotationBuffer& record, std::uint64_t count, bool& badActionState,
                            bool& badId) {
    // The value at 12 must be below the record count: with 5 records 0 to 4 pass and 5 throws.
    // With a count of 0 no record passes.
    if (RecordU32(record, 12) >= count) throw NotationBufferError();
    // Equal values at 4 and 8 pass here, whereas releasing a buffered notation demands that the
    // first be strictly smaller.
    if (RecordU32(record, 8) < RecordU32(record, 4)) throw NotationBufferError();
    const std::uint16_t actionFlags = RecordU16(record, 48);
    // Without any action kind bit the action fields should be zero. Bytes 64 to 95 lie between the
    // two ranges tested and are left out; the other overload reads them as dates.
    if ((actionFlags & ActionState::actionKind) == 0) {
        const auto bytes = record.Bytes();
        // Status, constraint, counts, lines, exit code, then the download size.
        if (std::any_of(bytes.begin() + 50, bytes.begin() + 64, [](auto b) { return b != 0; }) ||
            std::any_of(bytes.begin() + 96, bytes.begin() + 104, [](auto b) { return b != 0; }))
            badActionState = true;
    }
    // Values up to 0xFFFFFFFF pass; 0x100000000 is the first to set the flag.
    if (record.DravinID() > 0xFFFFFFFFull) badId = true;
}

// Adds the date checks to the checks above. An empty `isBadDate` switches them off, and a bad date
// is noted in `faults` without throwing.
void ValidateNotationBuffer(const NotationBuffer& record, std::uint64_t count,
                            NotationFaults& faults,
                            const std::function<bool(std::uint64_t)>& isBadDate) {
    ValidateNotationBuffer(record, count, faults.stateFields, faults.largeValue);
    if (!isBadDate) return;
    const std::uint8_t* bytes = record.Bytes().begin();
    // Four 32-bit dates, at 24, 28, 32 and 36, go to the predicate as they stand.
    for (std::size_t offset = 24; offset < 40; offset += 4)
        if (isBadDate(ReadU32(bytes + offset))) faults.badDate = true;
    // Four 64-bit dates, at 64, 72, 80 and 88, count microseconds and are brought down to whole
    // seconds for the same predicate: 2500000 becomes 2. The division is signed, so a negative
    // date keeps its sign through it and then reaches the predicate as a very large unsigned
    // number.
    for (std::size_t offset = 64; offset < 96; offset += 8) {
        std::uint64_t micros = 0;
        for (std::size_t i = 0; i < 8; ++i)
            micros = (micros << 8) | bytes[offset + i];
        if (isBadDate(static_cast<std::uint64_t>(static_cast<std::int64_t>(micros) / 1000000)))
            faults.badDate = true;
    }
}

// ---- Conversions of older stored forms ----

namespace {

// Reads the record count that precedes the records in a stream: four bytes, high byte first.
std::uint32_t ReadCount(DataReader& in) {
    std::array<std::uint8_t, 4> bytes{};
    in >> Data(bytes.data(), bytes.size());
    return ReadU32(bytes.data());
}

// The inverse of ReadU32: 258 gives 00 00 01 02.
std::array<std::uint8_t, 4> BigEndian4(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Adds a file's own checksum, as four bytes, to the outer one. The outer checksum thus depends on
// the sum of each file and on the order of files, not directly on the record bytes.
void FeedFileChecksum(DataReceiver& out, const ChecksumReceiver& file) {
    const auto bytes = BigEndian4(file.Checksum());
    out.Receive(ConstData(bytes.data(), bytes.size()));
}

} // namespace

StoredNotationConversions::StoredNotationConversions(std::function<bool(std::uint64_t)> isBadDate)
    : m_isBadDate(std::move(isBadDate)) {}

// Turns a stream of a count and old records into the same count and records of size5 bytes. The
// count goes out before the first record is checked, so when a record throws, `out` already holds
// an incomplete result that the caller must discard.
void StoredNotationConversions::TransformLegacyNotations(DataWriter& out, DataReader& in,
                                                         std::uint32_t bufferType, bool clearBits,
                                                         NotationFaults& faults) {
    const auto type = static_cast<Notation::NotationBufferType>(bufferType);
    const std::size_t size = Notation::LegacyRecordSize(type);
    const std::uint32_t count = ReadCount(in);
    const auto countBytes = BigEndian4(count);
    out << ConstData(countBytes.data(), countBytes.size());
    std::vector<std::uint8_t> record(size);
    for (std::uint32_t i = 0; i < count; ++i) {
        in >> Data(record.data(), record.size());
        const NotationBuffer converted =
            Notation::ConvertLegacy(type, ConstData(record.data(), record.size()));
        // Checks the full-width record before it is cut down and before any bits are cleared, so
        // `faults` describes what was stored.
        ValidateNotationBuffer(converted, count, faults, m_isBadDate);
        // Just the first size5 bytes of the converted record are written; whatever the full form
        // holds beyond them is dropped.
        std::array<std::uint8_t, NotationBuffer::size5> file{};
        std::copy(converted.Bytes().begin(), converted.Bytes().begin() + file.size(), file.begin());
        if (clearBits) {
            // Keeps bits 0 to 2 and 11 to 14 of the action flags: 0x0908 becomes 0x0800. Among the
            // bits cleared are 0xF8 and 0x100, which RestoreNotations looks at.
            const std::uint16_t flags =
                static_cast<std::uint16_t>(((file[48] << 8) | file[49]) & 0x7807);
            file[48] = static_cast<std::uint8_t>(flags >> 8);
            file[49] = static_cast<std::uint8_t>(flags);
        }
        out << ConstData(file.data(), file.size());
    }
}

// Moves one file's records from a stream into rows numbered from 0. Rows and checksum get the
// size5 bytes exactly as read; the widened form serves the check alone. TransformNotations can
// widen such rows afterwards when told they are of bufferType5.
void StoredNotationConversions::TransformFileNotations(sqlite3* db, DataReader& in,
                                                       DataReceiver& fileChecksum,
                                                       const UStringRef<UTF8>& siteName,
                                                       std::uint32_t fileId,
                                                       NotationFaults& faults) {
    const std::string site(siteName.begin(), siteName.end());
    const std::uint32_t count = ReadCount(in);
    ChecksumReceiver checksum;
    SQLite::AutoStmt insert = SQLite::prepare(db, cInsert, -1);
    std::array<std::uint8_t, NotationBuffer::size5> record{};
    for (std::uint32_t index = 0; index < count; ++index) {
        in >> Data(record.data(), record.size());
        const ConstData bytes(record.data(), record.size());
        ValidateNotationBuffer(NotationBuffer::Widen(bytes), count, faults, m_isBadDate);
        BindFile(insert, site, fileId);
        SQLite::bind_int64(insert, 3, index);
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `record` can be reused for the
        // next record.
        SQLite::bind_blob(insert, 4, bytes, SQLITE_TRANSIENT);
        // Constructing the Stepper is what runs the insert; the object is not used otherwise.
        SQLite::Stepper done(insert);
        checksum.Receive(bytes);
    }
    FeedFileChecksum(fileChecksum, checksum);
}

// Rewrites a file's rows in the current record form and feeds the outer checksum with the sum over
// the rewritten bytes.
void StoredNotationConversions::TransformNotations(sqlite3* db, DataReceiver& fileChecksum,
                                                   const UStringRef<UTF8>& siteName,
                                                   std::uint32_t bufferType, std::uint32_t fileId,
                                                   NotationFaults& faults) {
    const std::string site(siteName.begin(), siteName.end());
    // All rows are read before the first update. The check needs their number, and updating the
    // table while a select on it is still being stepped would leave it undefined which version of
    // a row the select sees.
    std::vector<std::pair<std::int64_t, NotationBuffer>> rows;
    {
        SQLite::AutoStmt select = SQLite::prepare(db, cSelectWithIndex, -1);
        BindFile(select, site, fileId);
        for (SQLite::Stepper row(select); row.HasRow(); row.step()) {
            const ConstData stored = SQLite::column_blob(select, 0);
            NotationBuffer record;
            // Both the type and the stored size must match before a row is widened; any other row
            // goes through the ordinary column conversion.
            if (bufferType == Notation::bufferType5 && stored.Size() == NotationBuffer::size5)
                record = NotationBuffer::Widen(stored);
            else
                record = SQLite::column<NotationBuffer>(select, 0);
            rows.emplace_back(SQLite::column_int64(select, 1), record);
        }
    }
    ChecksumReceiver checksum;
    // The parameters come in another order than BindFile expects (blob, file, sequence number,
    // site), so they are bound one by one below.
    SQLite::AutoStmt update = SQLite::prepare(
        db,
        "UPDATE NOTATION_FILE SET NotationBuffer = ? where File_Id = ? and Sequence_Number = ? "
        "and Site_Name = ?",
        -1);
    for (const auto& [index, record] : rows) {
        ValidateNotationBuffer(record, rows.size(), faults, m_isBadDate);
        SQLite::bind_blob(update, 1, record.Bytes(), SQLITE_TRANSIENT);
        SQLite::bind_int64(update, 2, fileId);
        SQLite::bind_int64(update, 3, index);
        SQLite::bind_text(update, 4, site.c_str(), static_cast<int>(site.size()), nullptr);
        SQLite::Stepper done(update);
        checksum.Receive(record.Bytes());
    }
    FeedFileChecksum(fileChecksum, checksum);
}

// ---- The notation file ----

StoredNotationFile::StoredNotationFile(MessageFile& file, NotationStoreContext context)
    : OpenReadWriteFileCache(context.workingCopy), m_file(file), m_context(std::move(context)) {
    // One object per working copy: two would keep separate counts and separate ideas of where the
    // records are. The object is not registered yet, so it cannot find itself, and throwing here
    // leaves nothing to undo in the list.
    if (Find(m_context.workingCopy)) throw NotationFileExists();
    // Without a working copy the rows are authoritative: they were saved and the copy deleted.
    if (!WorkingCopyExists(m_context.workingCopy)) {
        // Set even when there is no database to ask; ReadRecord then gives out empty records.
        m_database = true;
        if (sqlite3* db = Database()) {
            SQLite::AutoStmt count = SQLite::prepare(db, cSelectCount, -1);
            BindFile(count, m_context.siteName, m_file.Id());
            // COUNT(*) yields exactly one row, with 0 for an unknown file, so there is no need to
            // ask for HasRow.
            SQLite::Stepper row(count);
            m_count = static_cast<std::uint32_t>(SQLite::column_int64(count, 0));
        }
    }
    AllNotationFiles().push_back(this);
}

StoredNotationFile::~StoredNotationFile() {
    // The shared area points to its file by a plain pointer, so this file's records are written
    // out while the object still exists. A failure goes to the log, because an exception must not
    // leave a destructor.
    NotationFileBuffer& buffer = NotationFileBuffer::The();
    if (buffer.File() == this) {
        try {
            buffer.FlushNotations();
        } catch (...) {
            ContentLog::MakeEntry("NotationFile: buffered notations of " +
                                  ContentLog::PathText(m_context.workingCopy) +
                                  " could not be written");
        }
    }
    auto& all = AllNotationFiles();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Compares locations one after the other and gives null when no live object uses `location`.
// Install hands this to NotationFile as its open check.
StoredNotationFile* StoredNotationFile::Find(const FileLocation& location) {
    for (StoredNotationFile* file : AllNotationFiles())
        if (file->Location() == location) return file;
    return nullptr;
}

std::uint64_t StoredNotationFile::WriteCount() {
    return s_writeCount;
}

// May be null, either because the context has no database function or because that function
// returns null. Callers must test it: reading falls back to an empty record, saving throws
// NoNotationStore.
sqlite3* StoredNotationFile::Database() const {
    return m_context.database ? m_context.database() : nullptr;
}

// Runs `body` and turns whatever it throws, InvalidNotation excepted, into a logged
// MessageFileError for this content file. FromCurrentException depends on the exception being
// handled, so it must be called inside the catch block.
template <class Body>
void StoredNotationFile::AsMessageFileError(const char* where, Body body) {
    try {
        body();
    } catch (const InvalidNotation&) {
        throw; // the caller decides what an unusable record means
    } catch (...) {
        const MessageFileError error = MessageFileError::FromCurrentException(m_file);
        ContentLog::MakeEntry(error.TurningText(std::string("NotationFile::") + where + " (" +
                                                ContentLog::PathText(m_file.Location()) + ")"));
        throw error;
    }
}

// Only raises the count: index 4 makes it at least 5. Nothing is written, and until a Write
// reaches that place a read past the end of the working copy gives zeros.
void StoredNotationFile::New(Notation&, std::uint32_t index) {
    m_count = std::max(m_count, index + 1);
}

// Reads straight from the file and knows nothing of the shared area, so callers have to look there
// first, as ReadRecord does, or flush it, as WriteNotations does.
NotationBuffer StoredNotationFile::ReadWorkingCopy(std::uint32_t index) {
    std::array<std::uint8_t, cRecord> bytes{};
    Open();
    // Closes on each way out, including ThrowError. It is set up after Open, so a failed Open is
    // not followed by a Close.
    struct Closer {
        OpenReadWriteFileCache& file;
        ~Closer() { file.Close(); }
    } closer{*this};
    std::size_t done = 0;
    while (done < cRecord) {
        // pread may deliver less than asked for, so the loop goes on from `done` until the record
        // is full or the file ends.
        const ssize_t got = ::pread(Descriptor(), bytes.data() + done, cRecord - done,
                                    static_cast<off_t>(index) * cRecord + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Path().ThrowError(Location(), errno);
        if (got == 0) break; // past the end: the rest reads as zero
        done += static_cast<std::size_t>(got);
    }
    return NotationBuffer(ConstData(bytes.data(), bytes.size()));
}

// Looks in the order of freshness: the shared area may hold a record newer than the file, the
// working copy counts while it is authoritative, and the rows come last. With no database or no
// such row the result is a default record, not an error.
NotationBuffer StoredNotationFile::ReadRecord(std::uint32_t index) {
    NotationBuffer record;
    if (NotationFileBuffer::The().Peek(this, index, record)) return record;
    if (!m_database) return ReadWorkingCopy(index);
    sqlite3* db = Database();
    if (!db) return record;
    SQLite::AutoStmt select = SQLite::prepare(db, cSelectOne, -1);
    BindFile(select, m_context.siteName, m_file.Id());
    SQLite::bind_int64(select, 3, index);
    SQLite::Stepper row(select);
    if (row.HasRow()) record = SQLite::column<NotationBuffer>(select, 0);
    return record;
}

void StoredNotationFile::Read(Notation& notation, std::uint32_t index) {
    // Unpacking runs inside the wrapper as well, so an InvalidNotation reaches the caller
    // unchanged while a file or database error arrives as MessageFileError.
    AsMessageFileError("Read", [&] { notation.Unpack(ReadRecord(index)); });
}

void StoredNotationFile::Write(const Notation& notation, std::uint32_t index) {
    AsMessageFileError("Write", [&] { DoWrite(notation, index); });
}

void StoredNotationFile::DoWrite(const Notation& notation, std::uint32_t index) {
    // As long as the rows are authoritative, all of them must be copied out before one record
    // changes. Otherwise the working copy would hold this record alone and the others would read
    // as zeros.
    if (m_database) ReadCompatibleNotations();
    NotationBuffer record;
    notation.Pack(record);
    if (s_bufferedWrite) {
        NotationFileBuffer::The().Write(this, index, record);
    } else {
        // The index is widened before multiplying, so the offset of a high index does not wrap at
        // 32 bits.
        WriteRun(static_cast<std::uint64_t>(index) * cRecord, record.Bytes().begin(), cRecord);
    }
    m_database = false;
    m_count = std::max(m_count, index + 1);
}

// Writes `size` bytes at `offset`, which may be one record or a whole run. It leaves m_count and
// m_database alone; keeping those right is up to the callers.
void StoredNotationFile::WriteRun(std::uint64_t offset, const std::uint8_t* bytes,
                                  std::size_t size) {
    Open();
    struct Closer {
        OpenReadWriteFileCache& file;
        ~Closer() { file.Close(); }
    } closer{*this};
    ++s_writeCount;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            ::pwrite(Descriptor(), bytes + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes is reported as a full disk; trying again could loop for ever.
        if (put <= 0) Path().ThrowError(Location(), put < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(put);
    }
}

// Copies all rows to the working copy and makes it authoritative. Records are placed by arrival,
// not by their stored number, which relies on the numbering 0 .. count - 1 without gaps.
void StoredNotationFile::ReadCompatibleNotations() {
    sqlite3* db = Database();
    std::vector<std::uint8_t> run;
    std::uint64_t offset = 0;
    if (db) {
        SQLite::AutoStmt select = SQLite::prepare(db, cSelectWithIndex, -1);
        BindFile(select, m_context.siteName, m_file.Id());
        // The two flags are required by the check but not looked at here; only a record that makes
        // it throw stops the copying.
        bool badState = false;
        bool badId = false;
        for (SQLite::Stepper row(select); row.HasRow(); row.step()) {
            const NotationBuffer record = SQLite::column<NotationBuffer>(select, 0);
            ValidateNotationBuffer(record, m_count, badState, badId);
            run.insert(run.end(), record.Bytes().begin(), record.Bytes().end());
            if (run.size() == cRunRecords * cRecord) {
                WriteRun(offset, run.data(), run.size());
                offset += run.size();
                run.clear();
            }
        }
    }
    // Always leave a working copy behind, even an empty one: from now on it is authoritative.
    if (!run.empty()) {
        // Writes the records left over from the last full run. With exactly 39 rows nothing is
        // left and `offset` is no longer 0, so neither branch has work to do.
        WriteRun(offset, run.data(), run.size());
    } else if (offset == 0) {
        Open();
        Close();
    }
    // Comes after the last write on purpose: if one throws, the rows stay authoritative and the
    // incomplete copy is not read.
    m_database = false;
}

// Checks a file's rows and feeds their bytes to `checksum` in record order. m_count is taken from
// the rows first, since each record is checked against it, and it keeps that value even if a later
// row throws.
void StoredNotationFile::ValidateNotations(DataReceiver& checksum, std::uint32_t fileId) {
    sqlite3* db = Database();
    if (!db) throw NoNotationStore();
    {
        SQLite::AutoStmt count = SQLite::prepare(db, cSelectCount, -1);
        BindFile(count, m_context.siteName, fileId);
        SQLite::Stepper row(count);
        m_count = static_cast<std::uint32_t>(SQLite::column_int64(count, 0));
    }
    SQLite::AutoStmt select = SQLite::prepare(db, cSelectWithIndex, -1);
    BindFile(select, m_context.siteName, fileId);
    bool badState = false;
    bool badId = false;
    // The number the next row must have. With rows 0, 1 and 3, the third is compared with 2 and
    // throws.
    std::uint32_t expected = 0;
    for (SQLite::Stepper row(select); row.HasRow(); row.step()) {
        const NotationBuffer record = SQLite::column<NotationBuffer>(select, 0);
        // Rows must be the records 0 .. count - 1: a gap would shift every later record.
        if (SQLite::column_int64(select, 1) != expected++) throw NotationBufferError();
        ValidateNotationBuffer(record, m_count, badState, badId);
        checksum.Receive(record.Bytes());
    }
}

// Makes the rows the source of this file's notations and passes each record to the restore target.
// If the rows are unusable or the content file has changed, the target is asked to reread the file
// instead and no record is passed on.
void StoredNotationFile::RestoreNotations(DataReceiver& checksum, std::uint32_t fileId,
                                          AdviceList&) {
    NotationCache::TheNotationCache().ReleaseAll(static_cast<const NotationFile&>(*this));
    bool bad = false;
    // Whatever goes wrong in the check, a missing database included, counts as a bad file and
    // leads to a reread. m_database is set only after the check has passed.
    try {
        ValidateNotations(checksum, fileId);
        m_database = true;
    } catch (...) {
        bad = true;
    }
    if (!s_restoreTarget) throw NoNotationStore();
    const std::string path = ContentLog::PathText(m_file.Location());
    if (bad) {
        ContentLog::MakeEntry("NotationFile::RestoreNotations bad notation database file " + path);
        s_restoreTarget->RereadThroughMerge(m_file, true);
        return;
    }
    if (s_restoreTarget->FileChanged(m_file)) {
        ContentLog::MakeEntry("NotationFile::RestoreNotations file changed " + path);
        s_restoreTarget->RereadThroughMerge(m_file, false);
        return;
    }
    // A second pass over the rows, so that the target gets nothing until the whole file has
    // passed. The checksum was fed during the first pass and must not be fed again.
    SQLite::AutoStmt select = SQLite::prepare(Database(), cSelectWithIndex, -1);
    BindFile(select, m_context.siteName, fileId);
    for (SQLite::Stepper row(select); row.HasRow(); row.step()) {
        const NotationBuffer record = SQLite::column<NotationBuffer>(select, 0);
        const auto index = static_cast<std::uint32_t>(SQLite::column_int64(select, 1));
        const PersistentMessageLocationData data{record.Flags(), RecordU32(record, 4),
                                                 RecordU32(record, 8), RecordU32(record, 12)};
        const std::uint16_t action = RecordU16(record, 48);
        const bool isAction = (action & ActionState::actionKind) != 0;
        // Some of the bits 0xF8 are set, yet none of the action kind bits.
        const bool notAction = (action & 0xF8) != 0 && !isAction;
        // True for an action whose message flags include `offer` and whose action flags lack
        // 0x100.
        const bool clearAnalyzed =
            isAction && (data.flags & MessageFlag::offer) != 0 && (action & 0x100) == 0;
        s_restoreTarget->RestoreAdvice(m_file, index, data, InspectionFingerprint{0, 1, 1, 1},
                                       record.DravinID(), notAction, clearAnalyzed);
    }
}

// Saves the working copy as rows and records their checksum in the content file. When the rows are
// already authoritative there is nothing to copy and only m_saved is set.
void StoredNotationFile::WriteNotations(std::uint32_t fileId, bool saved) {
    NotationCache::TheNotationCache().ReleaseAll(static_cast<const NotationFile&>(*this));
    // Must precede the loop below: ReadWorkingCopy does not see records still waiting in the
    // shared area, and older contents would be saved in their place.
    if (NotationFileBuffer::The().File() == this) NotationFileBuffer::The().FlushNotations();
    if (!m_database) {
        sqlite3* db = Database();
        if (!db) throw NoNotationStore();
        {
            // The old rows go first. If a file shrank from 10 records to 6, rows 6 to 9 would
            // otherwise remain and be counted the next time.
            SQLite::AutoStmt drop = SQLite::prepare(db, cDelete, -1);
            BindFile(drop, m_context.siteName, fileId);
            SQLite::Stepper done(drop);
        }
        ChecksumReceiver checksum;
        SQLite::AutoStmt insert = SQLite::prepare(db, cInsert, -1);
        // Covers every index below m_count, so a record announced by New but never written is
        // stored too, as zeros if it lies past the end of the file. That keeps the numbering free
        // of gaps, which ValidateNotations insists on.
        for (std::uint32_t index = 0; index < m_count; ++index) {
            const NotationBuffer record = ReadWorkingCopy(index);
            checksum.Receive(record.Bytes());
            BindFile(insert, m_context.siteName, fileId);
            SQLite::bind_int64(insert, 3, index);
            SQLite::bind_blob(insert, 4, record.Bytes(), SQLITE_TRANSIENT);
            SQLite::Stepper done(insert);
        }
        m_file.SetNotationCheckValue(checksum.Checksum());
        Close();
    }
    // Remembered for SiteDataContainsNotations, which decides by it whether the working copy may
    // go.
    m_saved = saved;
}

// Sets the current records aside and leaves this object empty, with a new working copy to come.
// The old count is lost here, so a caller who may want to go back has to keep it for
// RestoreFromTemporary.
void StoredNotationFile::MoveToTemporary() {
    // Flushed before the move so that the buffered records travel with the old file; written
    // later, they would end up in the new one.
    if (NotationFileBuffer::The().File() == this) NotationFileBuffer::The().FlushNotations();
    // An open descriptor follows a file when it is renamed, so without a real close later writes
    // could land in the copy set aside.
    RealClose();
    ForceMoveFile(m_context.workingCopy, m_context.temporaryCopy);
    m_count = 0;
    m_database = false;
    m_saved = false;
}

// The way back from MoveToTemporary: the copy set aside replaces whatever was written since.
// `count` must be the number of records before the move, as the file itself is not asked.
void StoredNotationFile::RestoreFromTemporary(std::uint32_t count) {
    // Empties the area of records of the abandoned version while the file about to be replaced is
    // still in place; flushed afterwards, they would overwrite restored records.
    if (NotationFileBuffer::The().File() == this) NotationFileBuffer::The().FlushNotations();
    RealClose();
    ForceMoveFile(m_context.temporaryCopy, m_context.workingCopy);
    m_count = count;
    m_database = false;
    m_saved = false;
}

// Belongs after WriteNotations. If that was told `saved`, the rows take over and the working copy
// is deleted; if not, the working copy stays and remains authoritative.
void StoredNotationFile::SiteDataContainsNotations() {
    m_database = m_saved;
    RealClose();
    if (m_saved) ForceNonexistence(m_context.workingCopy);
}

// Removes the working copy alone. The object stays registered, and rows in the database are not
// touched.
void StoredNotationFile::DeleteOnDisk() {
    NotationFileBuffer& buffer = NotationFileBuffer::The();
    if (buffer.File() == this) {
        // The records go with the file; flushing only keeps the area free for the next file.
        try {
            buffer.FlushNotations();
        } catch (...) {
        }
    }
    RealClose();
    ForceNonexistence(m_context.workingCopy);
}

// ---- Installation and buffered writing ----

void StoredNotationFile::Install(std::function<NotationStoreContext(MessageFile&)> context,
                                 NotationRestoreTarget* target) {
    // The target is kept as a plain pointer and has to outlive its use here, until Uninstall.
    // Installing with null leaves IsInstalled false and makes RestoreNotations throw.
    s_restoreTarget = target;
    NotationFile::SetOpenCheck(
        [](const FileLocation& location) { return Find(location) != nullptr; });
    // The factory keeps its own copy of `context` and calls it once for each file it makes, so
    // every notation file gets locations and a database of its own.
    NotationFile::SetFactory([context](MessageFile& file) -> std::unique_ptr<NotationFile> {
        return std::make_unique<StoredNotationFile>(file, context(file));
    });
}

bool StoredNotationFile::IsInstalled() {
    return s_restoreTarget != nullptr;
}

void StoredNotationFile::Uninstall() {
    NotationFile::SetFactory({});
    NotationFile::SetOpenCheck({});
    s_restoreTarget = nullptr;
    s_bufferedWrite = false;
}

void StoredNotationFile::SetBufferedWrite(bool on) {
    // With buffering off, writes go directly to the file. A record left in the area would hide
    // such a write from ReadRecord and overwrite it at the next flush. If flushing throws,
    // buffering stays on.
    if (!on) NotationFileBuffer::The().FlushNotations();
    s_bufferedWrite = on;
}

bool StoredNotationFile::BufferedWrite() {
    return s_bufferedWrite;
}

void StoredNotationFile::FlushBufferedWrite() {
    if (s_bufferedWrite) NotationFileBuffer::The().FlushNotations();
}

// ---- The buffered-write area ----

NotationFileBuffer& NotationFileBuffer::The() {
    // One area serves all files. At any time it holds one unbroken run of records, m_first to
    // m_last, of a single file, or nothing when m_file is null.
    static NotationFileBuffer buffer;
    return buffer;
}

// Both ends are included. While m_file is null the bounds are left over from an earlier run and
// mean nothing, hence the test for it.
bool NotationFileBuffer::Holds(const StoredNotationFile* file, std::uint32_t index) const {
    return m_file && file == m_file && m_first <= index && index <= m_last;
}

// Tells whether a record can join the run without a flush: it must belong to the same file, touch
// either end and leave the run smaller than the area. With 4 to 6 held, 3 and 7 qualify, 8 does
// not.
bool NotationFileBuffer::CanAddNotation(const StoredNotationFile* file, std::uint32_t index) const {
    if (!m_file) return true;
    if (file != m_file) return false;
    // The test for m_first > 0 keeps 0 - 1 from wrapping to the highest index and matching it.
    const bool adjacent = index == m_last + 1 || (m_first > 0 && index == m_first - 1);
    return adjacent && (m_last - m_first + 2) * cRecord < areaSize;
}

// Extends the run by one record at either end. The run lies either at the very front of the area
// (m_start is 0) or flush with its end, so growing in one direction needs at most one move. Space
// is not checked here: CanAddNotation must have agreed, or the area must be empty.
void NotationFileBuffer::AddNotation(StoredNotationFile* file, std::uint32_t index,
                                     const NotationBuffer& record) {
    // Adding may shift the run, which would pull the memory away from under pointers given out by
    // GetNotationBuffer.
    if (m_outstanding > 0) throw AddNotationWhileOutstandingReference();
    // Taken before m_first and m_last change, as the moves below concern the old run.
    const std::size_t run = Records() * cRecord;
    if (!m_file) {
        m_first = m_last = index;
        m_start = 0;
    } else if (file == m_file && index == m_last + 1) {
        // Appending needs the free space behind the run, so a run at the end of the area goes to
        // the front first.
        if (m_start != 0) {
            std::memmove(m_area.data(), m_area.data() + m_start, run);
            m_start = 0;
        }
        m_last = index;
    } else if (file == m_file && m_first > 0 && index == m_first - 1) {
        // Prepending needs the free space before the run. With 5 to 7 at the front, adding 4 moves
        // three records to the end of the area and then lowers m_start by one record; adding 3
        // next only lowers m_start again.
        if (m_start == 0) {
            m_start = areaSize - run;
            std::memmove(m_area.data() + m_start, m_area.data(), run);
        }
        m_start -= cRecord;
        m_first = index;
    } else {
        throw NotationFileBufferError();
    }
    m_file = file;
    std::memcpy(m_area.data() + m_start + (index - m_first) * cRecord, record.Bytes().begin(),
                cRecord);
}

void NotationFileBuffer::Write(StoredNotationFile* file, std::uint32_t index,
                               const NotationBuffer& record) {
    // A record already held is replaced in place, so repeated writes of one message cost a single
    // file write. This is refused while references are out, because they work on an unpacked copy
    // and could put older contents back.
    if (Holds(file, index)) {
        if (m_outstanding > 0) throw AddNotationWhileOutstandingReference();
        std::memcpy(m_area.data() + m_start + (index - m_first) * cRecord, record.Bytes().begin(),
                    cRecord);
        return;
    }
    // A record that does not fit the run starts a new one: with 4 to 6 held, writing 9 flushes
    // those three and leaves 9 alone in the area.
    if (!CanAddNotation(file, index)) FlushNotations();
    AddNotation(file, index, record);
}

void NotationFileBuffer::FlushNotations() {
    if (!m_file) return;
    m_file->WriteRun(static_cast<std::uint64_t>(m_first) * cRecord, m_area.data() + m_start,
                     Records() * cRecord);
    // Cleared only after the write has succeeded, so records whose write failed are still held and
    // can be flushed again.
    m_file = nullptr;
}

// Copies the record out and, unlike GetNotationBuffer, leaves nothing to release.
bool NotationFileBuffer::Peek(const StoredNotationFile* file, std::uint32_t index,
                              NotationBuffer& record) const {
    if (!Holds(file, index)) return false;
    record =
        NotationBuffer(ConstData(m_area.data() + m_start + (index - m_first) * cRecord, cRecord));
    return true;
}

// Gives a pointer into the area itself, or null when the record is not held. Each pointer must go
// back through ReleaseNotationBuffer; until then Write and AddNotation throw.
std::uint8_t* NotationFileBuffer::GetNotationBuffer(const StoredNotationFile* file,
                                                    std::uint32_t index) {
    if (!Holds(file, index)) return nullptr;
    ++m_outstanding;
    return m_area.data() + m_start + (index - m_first) * cRecord;
}

// Accepts only the start of a record within the present run; an address in the middle of a record
// or outside the run throws and leaves the count as it is.
void NotationFileBuffer::ReleaseNotationBuffer(std::uint8_t* place) {
    const std::uint8_t* begin = m_area.data() + m_start;
    if (!m_file || place < begin || place >= begin + Records() * cRecord ||
        (place - begin) % cRecord != 0)
        throw InvalidNotationBufferRelease();
    // The value at 4 must be strictly below the value at 8, so an all-zero record is refused.
    if (!(ReadU32(place + 4) < ReadU32(place + 8))) throw InvalidNotationBufferRelease();
    if (m_outstanding > 0) --m_outstanding;
}

// ---- Buffered references ----

struct BufferedNotationReference::SharedNotation {
    // How many references share this entry; it is erased when the last one lets go.
    std::uint32_t count = 0;
    // The unpacked form that all sharers read and change. The bytes in the area stay as they were
    // until the last release packs it back.
    Notation notation;
    // Start of the record in the area, and the key by which a further reference finds this entry.
    std::uint8_t* place = nullptr;
    // Set by any sharer that changed the notation; consulted when the last one is released.
    bool changed = false;
};

namespace {

// Held through unique_ptr so that entries keep their addresses, and the m_shared pointers stay
// valid, when the vector grows or loses an element.
std::vector<std::unique_ptr<BufferedNotationReference::SharedNotation>>& SharedNotations() {
    static std::vector<std::unique_ptr<BufferedNotationReference::SharedNotation>> shared;
    return shared;
}

} // namespace

BufferedNotationReference::BufferedNotationReference(MessageLocation& location)
    : m_file(location.File()) {
    // Tries the shared area first. If buffering is off, the notation file is of another class or
    // the record is not held, an ordinary NotationReference does the work instead.
    if (s_bufferedWrite) {
        auto* file = dynamic_cast<StoredNotationFile*>(&location.File().GetNotationFile());
        if (file) m_place = NotationFileBuffer::The().GetNotationBuffer(file, location.FileIndex());
        if (m_place) {
            auto& shared = SharedNotations();
            // References to the same place share one unpacked notation. With two separate copies,
            // the one packed last would wipe out the changes of the other.
            const auto found = std::find_if(shared.begin(), shared.end(), [&](const auto& entry) {
                return entry->place == m_place;
            });
            if (found != shared.end()) {
                m_shared = found->get();
            } else {
                auto entry = std::make_unique<SharedNotation>();
                entry->place = m_place;
                try {
                    entry->notation.Unpack(NotationBuffer(ConstData(m_place, cRecord)));
                } catch (...) {
                    // The destructor does not run for an object whose constructor throws, so the
                    // place must be given back here or the area would refuse further writes.
                    NotationFileBuffer::The().ReleaseNotationBuffer(m_place);
                    throw;
                }
                m_shared = entry.get();
                shared.push_back(std::move(entry));
            }
            ++m_shared->count;
            return;
        }
    }
    // Owned by this object; Release deletes it.
    m_reference = new NotationReference(location);
}

BufferedNotationReference::~BufferedNotationReference() {
    try {
        // Release can throw, which a destructor must not pass on. Logging has its own try block
        // because it may throw as well.
        Release();
    } catch (...) {
        try {
            ContentLog::MakeEntry("BufferedNotationReference: invalid release of a buffered "
                                  "notation of " +
                                  ContentLog::PathText(m_file.Location()));
        } catch (...) {
        }
    }
}

// Gives back whichever kind of reference is held. Afterwards both pointers are null, so a second
// call, such as the one from the destructor, does nothing.
void BufferedNotationReference::Release() {
    if (m_reference) {
        delete m_reference;
        m_reference = nullptr;
        return;
    }
    if (!m_shared) return;
    if (!(ReadU32(m_place + 4) < ReadU32(m_place + 8))) throw InvalidNotationBufferRelease();
    auto& shared = SharedNotations();
    const auto found = std::find_if(shared.begin(), shared.end(),
                                    [&](const auto& entry) { return entry.get() == m_shared; });
    if (found == shared.end() || m_shared->count == 0) throw InvalidRelease();
    // Only the last sharer writes back, and only if one of them asked for write access. With two
    // references, the first release leaves the bytes in the area unchanged.
    if (--m_shared->count == 0) {
        if (m_shared->changed) {
            NotationBuffer packed;
            m_shared->notation.Pack(packed);
            std::memcpy(m_place, packed.Bytes().begin(), cRecord);
        }
        // Destroys the shared notation, so pointers obtained from `operator->`, Set or SetMutable
        // end here.
        shared.erase(found);
    }
    // Cleared before the place is released: that call checks the newly packed bytes and may throw,
    // and the destructor must not then lower the count a second time.
    m_shared = nullptr;
    NotationFileBuffer::The().ReleaseNotationBuffer(m_place);
}

// Throws once the reference has been released, as neither pointer is left.
const Notation* BufferedNotationReference::operator->() const {
    if (m_reference) return m_reference->operator->();
    if (m_shared) return &m_shared->notation;
    throw InvalidNotationBufferNotation();
}

// Gives write access to the shared notation. Asking is enough to mark it and the file's owner as
// changed, whether or not the caller then alters anything.
Notation* BufferedNotationReference::Shared(bool stamp) {
    if (!m_shared) throw InvalidNotationBufferNotation();
    m_shared->changed = true;
    m_file.Owner().MarkChanged();
    Notation& notation = m_shared->notation;
    if (stamp) {
        const Instant now = Instant::Now();
        notation.SetDateChanged(now);
        // An analysis date ahead of the clock is pulled back to before the change date just set,
        // so the notation does not seem to be analyzed after its change.
        if (notation.DateAnalyzed() > now) notation.SetDateAnalyzed(now - TimeInterval(1000000));
    }
    return &notation;
}

// For changes that should count as such: the shared notation gets a new change date.
Notation* BufferedNotationReference::Set() {
    if (m_reference) return m_reference->Set();
    return Shared(true);
}

// As Set, but a shared notation keeps its dates; it is still marked changed and written back at
// the last release.
Notation* BufferedNotationReference::SetMutable() {
    if (m_reference) return m_reference->SetMutable();
    return Shared(false);
}
