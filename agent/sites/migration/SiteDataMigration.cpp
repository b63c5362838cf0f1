// The migration chain of a site's stored state: legacy file to 1.1.6 file, file to database row,
// row to current row.
#include "agent/sites/migration/SiteDataMigration.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteDataRecords.h"
#include "agent/sites/SiteFileFields.h"
#include "agent/sites/SiteRecordEncodings.h"
#include "agent/sites/SiteSchedule.h"
#include "agent/sites/SiteType.h"
#include "agent/sites/content/SideLinedState.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/formats/sqlite/Transaction.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/versions/ManyVersionText.h"
#include "foundation/text/versions/WinVersion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using SiteFileFields::Read;
using SiteFileFields::Write;

// The conversion parameters of a legacy stamp.
struct LegacyStamp {
    const UStringRef<UTF8>* text;
    std::uint32_t bufferType;
    bool clearBits;
    bool hasManyVersion;
    bool hasOriginatingVersion;
};

const std::array<LegacyStamp, 11> cLegacyStamps{{
    {&FILESTR_SITE_VERSION_1_0_5, 0, true, false, false},
    {&FILESTR_SITE_VERSION_1_0_6, 0, true, false, false},
    {&FILESTR_SITE_VERSION_1_0_7, 0, false, false, false},
    {&FILESTR_SITE_VERSION_1_0_8, 1, false, false, false},
    {&FILESTR_SITE_VERSION_1_0_9, 2, false, false, false},
    {&FILESTR_SITE_VERSION_1_1_0, 2, false, true, false},
    {&FILESTR_SITE_VERSION_1_1_1, 3, false, true, false},
    {&FILESTR_SITE_VERSION_1_1_2, 4, false, true, false},
    {&FILESTR_SITE_VERSION_1_1_3, 6, false, true, false},
    {&FILESTR_SITE_VERSION_1_1_4, 6, false, true, false},
    {&FILESTR_SITE_VERSION_1_1_5, 6, false, true, true},
}};

std::string_view View(const UStringRef<UTF8>& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

const LegacyStamp& FindLegacyStamp(const UStringRef<UTF8>& stamp) {
    for (const LegacyStamp& known : cLegacyStamps)
        if (IsStamp(stamp, *known.text)) return known;
    throw FormatError();
}

// Output of the file rewrite: buffered in 512-byte blocks into the new file, and checksummed as
// the bytes pass.
class SiteDataTee final : public DataWriter {
public:
    explicit SiteDataTee(FileWriter& file) : m_file(file) {}
    SiteDataTee& operator<<(ConstData bytes) override {
        m_checksum.Receive(bytes);
        while (bytes.Size() != 0) {
            const std::size_t take = std::min<std::size_t>(bytes.Size(), m_block.size() - m_used);
            std::memcpy(m_block.data() + m_used, bytes.begin(), take);
            m_used += take;
            bytes = ConstData(bytes.begin() + take, bytes.end());
            if (m_used == m_block.size()) Flush();
        }
        return *this;
    }
    void Flush() {
        m_file << ConstData(m_block.data(), m_used);
        m_used = 0;
    }
    std::uint32_t CheckValue() const { return m_checksum.Checksum(); }

private:
    FileWriter& m_file;
    ChecksumReceiver m_checksum;
    std::array<std::uint8_t, 512> m_block{};
    std::size_t m_used = 0;
};

void CopyText(DataReader& in, DataWriter& out) {
    WriteUTF8File(ReadUTF8File(in), out);
}

template <class T>
T CopyField(DataReader& in, DataWriter& out) {
    const T value = Read<T>(in);
    Write(out, value);
    return value;
}

// A tagged value: the tag record, then its u32 when the record is the tag; otherwise the record
// read is dropped and the value is 0.
std::uint32_t ReadTagged(DataReader& in, const UStringRef<UTF8>& tag) {
    if (!IsStamp(ReadUTF8File(in), tag)) return 0;
    return Read<std::uint32_t>(in);
}

// The magic and the stamp of a site data file.
AutoUString<UTF8> ReadHeader(DataReader& in) {
    if (!IsStamp(ReadUTF8File(in), FILESTR_SITE)) throw FormatError();
    return ReadUTF8File(in);
}

// A site data file opened for reading from its start.
struct SiteDataFileReader {
    explicit SiteDataFileReader(const FileLocation& location) : path(location, true), in(path, 0) {}
    FileReadingPath path;
    FileReader in;
};

// Fields 3 to 20 of a 1.1.6 file.
void ReadSiteFields(DataReader& in, SiteDataInfo& row, NotationFaults& faults) {
    row.siteType = ReadUTF8File(in);
    row.siteURL = ReadUTF8File(in);
    row.position = Read<std::uint32_t>(in);
    row.replyTo = ReadUTF8File(in);
    for (std::uint32_t* date : {&row.startDate, &row.lastDate, &row.lastScheduled}) {
        *date = Read<std::uint32_t>(in);
        faults.badDate |= IsBadStoredDate(*date);
    }
    SiteSchedule schedule;
    schedule.Read(in);
    row.scheduleOption = schedule.option;
    row.userRepeat = schedule.userRepeat;
    row.publisherRepeat = schedule.publisherRepeat;
    row.currentVersion = Read<std::uint32_t>(in);
    const AutoUString<UTF8> many = ReadUTF8File(in);
    row.currentManyVersion = TextToManyVersion(ConstData(many.begin(), many.SizeInUnits()));
    TimeInterval evaluation;
    AdviceSiteFileFormat::operator>>(in, evaluation);
    row.totalEvaluationTime = evaluation.Microseconds();
    row.numberOfEvaluations = Read<std::uint32_t>(in);
    row.lastStatus = Read<std::uint8_t>(in) != 0;
    row.protect = Read<std::uint8_t>(in) != 0;
    row.failuresCount = Read<std::uint32_t>(in);
    row.skipGatheringCount = Read<std::uint32_t>(in);
}

// Field 22 of a 1.1.6 file: four u32 parts and their count, as dotted text.
CopiedUString<UTF8> ReadOriginatingVersion(DataReader& in) {
    std::array<std::uint32_t, 4> parts{};
    for (std::uint32_t& part : parts)
        part = Read<std::uint32_t>(in);
    const std::uint32_t count = std::min(Read<std::uint32_t>(in), WinVersion::maximumParts);
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i)
        text += (i ? "." : "") + std::to_string(parts[i]);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return CopiedUString<UTF8>(UStringRef<UTF8>(bytes, bytes + text.size()));
}

FileLocation BackupLocation(const FileLocation& dataFile) {
    const std::string name = std::string(View(dataFile.Name().NameURef())) + ".bak";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    return dataFile.Sibling(FileName(UStringRef<UTF8>(bytes, bytes + name.size())));
}

// Anything but a missing file counts as there: opening it reports what else is wrong.
bool FileExists(const FileLocation& location) {
    UnixPlatform::FileItem item;
    return item.Lookup(location) != ENOENT;
}

} // namespace

std::uint8_t MigrationFaultBits(const NotationFaults& faults) {
    return static_cast<std::uint8_t>((faults.badDate ? 0x01 : 0) | (faults.largeValue ? 0x02 : 0) |
                                     (faults.stateFields ? 0x04 : 0));
}

bool MigrateSiteDataFile(const UStringRef<UTF8>& name) {
    const FileLocation dataFile = StoragePath::GetSiteDataFileLocation(name);
    if (!FileExists(dataFile)) return false;
    bool current = false;
    {
        SiteDataFileReader file(dataFile);
        current = IsStamp(ReadHeader(file.in), FILESTR_SITE_VERSION_1_1_6);
    }
    if (!current) {
        TransformLegacySiteData(name);
        SiteDataFileReader file(dataFile);
        if (!IsStamp(ReadHeader(file.in), FILESTR_SITE_VERSION_1_1_6)) throw FormatError();
    }
    Site::DeleteAllDataInDb(name);
    TransformFileSiteData(name);
    ForceMoveFileWithRetry(dataFile, BackupLocation(dataFile), ClientFileRetryLog::The());
    return true;
}

bool MigrateSiteDataRow(sqlite3* db, const UStringRef<UTF8>& name) {
    SQLite::AutoStmt stmt =
        SQLite::prepare(db, "SELECT SiteVersion FROM SITEDATA_INFO WHERE SiteName = ?", -1);
    SQLite::bind(stmt, 1, name);
    bool current = false;
    {
        SQLite::Stepper step(stmt);
        current = step.HasRow() &&
                  IsStamp(SQLite::column<UStringRef<UTF8>>(stmt, 0), FILESTR_SITE_VERSION);
    }
    if (current) return false;
    TransformSiteData(db, name);
    return true;
}

void TransformLegacySiteData(const UStringRef<UTF8>& name) {
    const FileLocation dataFile = StoragePath::GetSiteDataFileLocation(name);
    // Older agents wrote through a fixed temporary name; a leftover of theirs goes. The new file
    // is written beside under a name of its own and replaces the old one whole.
    ForceNonexistenceWithRetry(StoragePath::GetSiteDataTempFileLocation(name),
                               ClientFileRetryLog::The());
    SiteDataFileReader file(dataFile);
    DataReader& in = file.in;
    UnixPlatform::FileReplacement replacement(dataFile);
    FileWriter writer(replacement.Path(), 0);
    SiteDataTee out(writer);

    if (!IsStamp(ReadUTF8File(in), FILESTR_SITE)) throw FormatError();
    WriteUTF8File(FILESTR_SITE, out);
    const LegacyStamp& stamp = FindLegacyStamp(ReadUTF8File(in));
    WriteUTF8File(FILESTR_SITE_VERSION_1_1_6, out);

    NotationFaults faults;
    CopyText(in, out);                   // site type
    CopyText(in, out);                   // URL
    CopyField<std::uint32_t>(in, out);   // position
    CopyText(in, out);                   // reply-to
    for (int date = 0; date < 3; ++date) // start, last and last scheduled date
        faults.badDate |= IsBadStoredDate(CopyField<std::uint32_t>(in, out));
    SiteSchedule schedule;
    schedule.Read(in);
    schedule.Write(out);
    CopyField<std::uint32_t>(in, out); // current version

    ManyVersion many;
    if (stamp.hasManyVersion) {
        const AutoUString<UTF8> text = ReadUTF8File(in);
        many = TextToManyVersion(ConstData(text.begin(), text.SizeInUnits()));
    }
    const auto manyText = ManyVersionToText(many.Ref());
    const ConstData manyBytes = manyText;
    WriteUTF8File(UStringRef<UTF8>(manyBytes.begin(), manyBytes.end()), out);

    TimeInterval evaluation;
    AdviceSiteFileFormat::operator>>(in, evaluation);
    out << static_cast<ConstData>(AdviceSiteFileFormat::Encode(evaluation));
    CopyField<std::uint32_t>(in, out); // number of evaluations
    CopyField<std::uint8_t>(in, out);  // last status
    CopyField<std::uint8_t>(in, out);  // protect
    CopyField<std::uint32_t>(in, out); // failures count
    CopyField<std::uint32_t>(in, out); // skip-gathering count

    TransformLegacySiteMessageFileInfo(in, stamp.bufferType, stamp.clearBits, out, faults);

    std::array<std::uint32_t, 5> originating{0, 0, 0, 0, 4};
    std::uint8_t faultBits = 0;
    if (stamp.hasOriginatingVersion) {
        for (int part = 0; part < 4; ++part)
            originating[part] = Read<std::uint16_t>(in);
        originating[4] = Read<std::uint32_t>(in);
        faultBits = Read<std::uint8_t>(in);
    }
    for (std::uint32_t part : originating)
        Write(out, part);
    Write(out, static_cast<std::uint8_t>(faultBits | MigrationFaultBits(faults)));

    WriteUTF8File(FILESTR_LASTCOUNTEDTAG, out);
    Write(out, ReadTagged(in, FILESTR_LASTCOUNTEDTAG));
    WriteUTF8File(FILESTR_SITEFLAGSTAG, out);
    Write(out, ReadTagged(in, FILESTR_SITEFLAGSTAG));
    WriteUTF8File(FILESTR_END, out);
    Write(out, out.CheckValue());
    out.Flush();
    file.path.Close();
    replacement.Commit();
}

void TransformLegacySiteMessageFileInfo(DataReader& in, std::uint32_t bufferType, bool clearBits,
                                        DataWriter& out, NotationFaults& faults) {
    const auto count = CopyField<std::uint32_t>(in, out);
    for (std::uint32_t file = 0; file < count; ++file) {
        CopyText(in, out);                 // name
        CopyField<std::uint32_t>(in, out); // size
        faults.badDate |= IsBadStoredDate(CopyField<std::uint32_t>(in, out));
        const auto bits = CopyField<std::uint32_t>(in, out);
        if (bits & 0x2) {
            SideLinedState state;
            ReadSideLinedState(state, in);
            WriteSideLinedState(out, state);
        } else {
            NotationFile::TransformLegacyNotations(out, in, bufferType, clearBits, faults);
        }
    }
}

void TransformFileSiteData(const UStringRef<UTF8>& name) {
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
    SiteDataFileReader file(StoragePath::GetSiteDataFileLocation(name));
    DataReader& in = file.in;
    ReadHeader(in);

    SiteDataInfo row;
    row.siteName = name;
    row.siteVersion = FILESTR_SITE_VERSION_1_1_7;
    NotationFaults faults;
    ReadSiteFields(in, row, faults);
    ChecksumReceiver receiver;
    CalculateSiteCrc(receiver, row);
    TransformSiteMessageFileInfo(in, receiver, db, name, faults);

    row.originatingClientVersion = ReadOriginatingVersion(in);
    row.xform115Faults =
        static_cast<std::uint8_t>(Read<std::uint8_t>(in) | MigrationFaultBits(faults));
    row.lastCountedTag = ReadTagged(in, FILESTR_LASTCOUNTEDTAG);
    row.siteFlagsTag = ReadTagged(in, FILESTR_SITEFLAGSTAG);
    file.path.Close();
    row.checkValue = receiver.Checksum();
    UpdateSiteDataInfo(db, row);
    transaction.CommitWithRetry();
}

void TransformSiteMessageFileInfo(DataReader& in, ChecksumReceiver& siteReceiver, sqlite3* db,
                                  const UStringRef<UTF8>& name, NotationFaults& faults) {
    const auto count = Read<std::uint32_t>(in);
    std::uint64_t sum = 0;
    for (std::uint32_t id = 1; id <= count; ++id) {
        const AutoUString<UTF8> fileName = ReadUTF8File(in);
        const auto size = Read<std::uint32_t>(in);
        const auto date = Read<std::uint32_t>(in);
        faults.badDate |= IsBadStoredDate(date);
        const auto bits = Read<std::uint32_t>(in);
        TransformMessageFileInfo(db, name, fileName, id, size, date, bits);
        ChecksumReceiver fileReceiver;
        CalculateMsgFileCrc(fileReceiver, fileName, id, size, date, bits);
        if (bits & 0x2) {
            SideLinedState state;
            ReadSideLinedState(state, in);
            TransformSideLinedStateToDb(db, name, id, state);
        } else {
            NotationFile::TransformFileNotations(db, in, fileReceiver, name, id, faults);
        }
        sum += fileReceiver.Checksum();
    }
    FeedCheckSum(siteReceiver, sum);
}

void TransformSiteData(sqlite3* db, const UStringRef<UTF8>& name) {
    SiteDataInfo row;
    if (!ReadSiteDataInfo(db, name, row)) throw FormatError();
    const std::uint32_t bufferType = IsStamp(row.siteVersion, FILESTR_SITE_VERSION_1_1_7) ? 5 : 6;
    NotationFaults faults;
    for (std::uint32_t date : {row.startDate, row.lastDate, row.lastScheduled})
        faults.badDate |= IsBadStoredDate(date);

    SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
    row.siteVersion = FILESTR_SITE_VERSION;
    row.siteType = CopiedUString<UTF8>(SiteType(row.siteType).AsString());
    row.siteURL = CopiedUString<UTF8>(URL(UStringRef<UTF8>(row.siteURL)).UText());
    ChecksumReceiver receiver;
    CalculateSiteCrc(receiver, row);
    TransformSiteMessageInfo(receiver, db, name, bufferType, faults);
    row.xform115Faults = static_cast<std::uint8_t>(row.xform115Faults | MigrationFaultBits(faults));
    row.originatingClientVersion = CopiedUString<UTF8>(
        WinVersionFromString(UStringRef<UTF8>(row.originatingClientVersion)).AsUString().Ref());
    row.checkValue = receiver.Checksum();
    UpdateSiteDataInfo(db, row);
    transaction.CommitWithRetry();
}

void TransformSiteMessageInfo(ChecksumReceiver& siteReceiver, sqlite3* db,
                              const UStringRef<UTF8>& name, std::uint32_t bufferType,
                              NotationFaults& faults) {
    struct FileRow {
        CopiedUString<UTF8> name;
        std::uint32_t id, size, date, bits;
    };
    // All rows are read before any is rewritten.
    std::vector<FileRow> rows;
    {
        SQLite::AutoStmt select = SQLite::prepare(
            db,
            "SELECT File_Name, File_Id, File_Size, File_Date, File_Bits FROM MESSAGEFILE_INFO "
            "WHERE Site_Name = ? ORDER BY File_Id",
            -1);
        SQLite::bind(select, 1, name);
        for (SQLite::Stepper step(select); step.HasRow(); step.step()) {
            using SQLite::column;
            rows.push_back({CopiedUString<UTF8>(column<UStringRef<UTF8>>(select, 0)),
                            column<std::uint32_t>(select, 1), column<std::uint32_t>(select, 2),
                            column<std::uint32_t>(select, 3), column<std::uint32_t>(select, 4)});
        }
    }
    SQLite::AutoStmt selectSideLined = SQLite::prepare(
        db,
        "SELECT Inspection_Fingerprint FROM SIDELINED_STATE where Site_Name = ? AND File_Id = ?",
        -1);
    std::uint64_t sum = 0;
    for (const FileRow& file : rows) {
        TransformMessageFileInfo(db, name, file.name, file.id, file.size, file.date, file.bits);
        ChecksumReceiver fileReceiver;
        CalculateMsgFileCrc(fileReceiver, file.name, file.id, file.size, file.date, file.bits);
        if (file.bits & 0x2) {
            SideLinedState state;
            ReadSideLinedStateFromDb(state, selectSideLined, name, file.id);
            TransformSideLinedStateToDb(db, name, file.id, state);
        } else {
            NotationFile::TransformNotations(db, fileReceiver, name, bufferType, file.id, faults);
        }
        sum += fileReceiver.Checksum();
    }
    FeedCheckSum(siteReceiver, sum);
}

void TransformMessageFileInfo(sqlite3* db, const UStringRef<UTF8>& siteName,
                              const UStringRef<UTF8>& fileName, std::uint32_t fileId,
                              std::uint32_t size, std::uint32_t date, std::uint32_t bits) {
    SQLite::AutoStmt stmt = SQLite::prepare(
        db,
        "REPLACE INTO MESSAGEFILE_INFO ( Site_Name, File_Name, File_Id, File_Size, File_Date, "
        "File_Bits ) values ( ?, ?, ?, ?, ?, ? )",
        -1);
    BindMessageFileInfo(stmt, siteName, fileName, fileId, size, date, bits);
    SQLite::Stepper step(stmt);
}

void TransformSideLinedStateToDb(sqlite3* db, const UStringRef<UTF8>& siteName,
                                 std::uint32_t fileId, const SideLinedState& state) {
    {
        SQLite::AutoStmt remove = SQLite::prepare(
            db, "DELETE FROM SIDELINED_STATE WHERE Site_Name = ? AND File_Id = ?", -1);
        SQLite::bind(remove, 1, siteName);
        SQLite::bind(remove, 2, fileId);
        SQLite::Stepper step(remove);
    }
    if (state.Count() == 0) return;
    SQLite::AutoStmt insert =
        SQLite::prepare(db,
                        "INSERT INTO SIDELINED_STATE ( Site_Name, File_Id, Sequence_Number, "
                        "Inspection_Fingerprint ) values ( ?, ?, ?, ? )",
                        -1);
    SQLite::bind(insert, 1, siteName);
    SQLite::bind(insert, 2, fileId);
    for (std::uint32_t i = 0; i < state.Count(); ++i) {
        SQLite::bind(insert, 3, i);
        const auto flat = Flatten(state.GetInspectionFingerprint(i));
        SQLite::bind_blob(insert, 4, static_cast<ConstData>(flat), SQLITE_TRANSIENT);
        SQLite::Stepper step(insert);
    }
}

void WriteSideLinedState(DataWriter& out, const SideLinedState& state) {
    Write(out, state.Count());
    for (std::uint32_t i = 0; i < state.Count(); ++i)
        out << static_cast<ConstData>(Flatten(state.GetInspectionFingerprint(i)));
}
