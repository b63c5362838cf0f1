// Loading a site from the site database and saving it there: the site row with its check value,
// the rows of its content files with their side-lined fingerprints, and the notations, which the
// notation store reads and writes inside the transactions opened here.
//
// The check value of a site is the CRC-32/BZIP2 value of its row's covered columns followed by
// the 64-bit sum of its file rows' own check values; a site whose rows do not add up is not
// taken. Loading runs the migration of older stored forms first, and checks the site's masthead
// against its locator.
#include "agent/sites/Site.h"

#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/SiteDataRecords.h"
#include "agent/sites/SiteDataStamps.h"
#include "agent/sites/SiteFileFields.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/SiteRecordEncodings.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/migration/SiteDataMigration.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/formats/sqlite/Transaction.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/streams/DataReader.h"

#include <array>
#include <string>
#include <utility>

namespace {

MastheadRelevanceGuard*& TheMastheadGuard() {
    static MastheadRelevanceGuard* guard = nullptr;
    return guard;
}

std::uint32_t Seconds(Instant instant) {
    return static_cast<std::uint32_t>(instant.Microseconds() / 1000000);
}

Instant FromSeconds(std::uint32_t seconds) {
    return Instant(static_cast<std::int64_t>(seconds) * 1000000);
}

void DebugLine(const std::string& text) {
    SettingsDebugMessage(text);
}

std::string Bytes(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

void ExecPragma(sqlite3* db, std::uint32_t pages) {
    const AutoUString<UTF8> pragma = GenerateCacheSizePragma(pages);
    SQLite::exec(db, Bytes(pragma.Ref()).c_str());
}

// The u32 count of the first column of a one-row count statement for the site.
std::uint32_t CountRows(sqlite3_stmt* statement, const UStringRef<UTF8>& name) {
    SQLite::bind(statement, 1, name);
    SQLite::Stepper stepper(statement);
    return stepper.HasRow() ? SQLite::column<std::uint32_t>(statement, 0) : 0;
}

// The master action site (action flag without operator or mailbox flag) and the mailbox site
// are not checked for notation rows without file rows.
bool ChecksConsistency(const SiteType& type) {
    const bool masterAction = type.IsActionSite() && !type.IsOperatorSite() &&
                              !type.IsMailboxSite() && !type.IsCustomSite();
    return !masterAction && !type.IsMailboxSite();
}

void CheckNotationsHaveFiles(const UStringRef<UTF8>& name) {
    if (CountRows(Site::GetSiteMessageCountStmt(), name) != 0) return;
    const std::uint32_t notations = CountRows(Site::GetSiteNotationCountStmt(), name);
    if (notations == 0) return;
    DebugLine("ERROR - SiteData.db mismatch loading site " + Bytes(name));
    DebugLine("messageCount = 0");
    DebugLine("notationCount = " + std::to_string(notations));
    throw SiteDataDBMismatch();
}

} // namespace

// ---- Load ----

void Site::SetMastheadGuard(MastheadRelevanceGuard* guard) {
    TheMastheadGuard() = guard;
}

bool Site::HasMastheadGuard() {
    return TheMastheadGuard() != nullptr;
}

Site* Site::Load(const UStringRef<UTF8>& name, Site* actionSite, std::uint64_t computerId) {
    const CopiedUString<UTF8> siteName(name);
    Site* made = nullptr;
    try {
        Site* site = LoadRows(siteName.Ref(), actionSite, made);
        if (site) site->m_omittedFiles.Load(computerId);
        return site;
    } catch (const MastheadNotRelevant&) {
        delete made;
        SiteMapHolder::SiteDeleted(siteName.Ref());
        throw;
    } catch (const SQLite::Error&) {
        // The database could not be read now (busy, interrupted as the CPU budget ran out, a
        // passing fault): the stored site may be sound, so only this process lets go of it.
        delete made;
        SiteMapHolder::SiteDeleted(siteName.Ref());
        throw;
    } catch (const FormatError&) {
        if (!made && !SiteNameAvailable(siteName.Ref())) throw; // the name is a listed site's
        if (made)
            DeleteSite(*made);
        else
            EraseStoredSite(siteName.Ref());
        throw;
    } catch (...) {
        if (made)
            DeleteSite(*made);
        else
            EraseStoredSite(siteName.Ref());
        throw;
    }
}

void Site::EraseStoredSite(const UStringRef<UTF8>& name) {
    DeleteAllDataInDb(name);
    DeleteAllFilesInSiteDirectory(name);
    SiteMapHolder::SiteDeleted(name);
}

Site* Site::LoadRows(const UStringRef<UTF8>& name, Site* actionSite, Site*& made) {
    // A. The legacy site data file, migrated into the site database.
    MigrateSiteDataFile(name);

    // B-D. The site row, over a connection of its own, brought to the current form.
    SiteDataInfo row;
    SiteType type;
    URL locator;
    {
        SQLite::AutoDatabase db = OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
        MigrateSiteDataRow(db, name);
        ReadSiteDataInfo(db, name, row);
        type = SiteType(row.siteType.Ref());
        locator = URL(row.siteURL.Ref());
        if (ChecksConsistency(type)) CheckNotationsHaveFiles(name);
    }

    // E. The check value of the row as read, with the type and locator printed again.
    row.siteType = type.AsString();
    row.siteURL = locator.UText();
    ChecksumReceiver receiver;
    CalculateSiteCrc(receiver, row);

    // F. The object.
    Site* site = CreateSite(type, locator, name, row.replyTo.Ref());
    if (!site) throw FormatError();
    made = site;
    site->m_changed = false;

    // G. Statistics and schedule.
    SiteStatistics& statistics = site->m_statistics;
    statistics.startDate = FromSeconds(row.startDate);
    if (row.startDate == 0) {
        statistics.startDate = Instant::Now();
        SiteMapHolder::SetStartDate(name, statistics.startDate);
        SiteDataChanged();
        site->m_changed = true;
    }
    statistics.lastDate = FromSeconds(row.lastDate);
    statistics.lastScheduled = FromSeconds(row.lastScheduled);
    statistics.totalEvaluationTime = row.totalEvaluationTime;
    statistics.numberOfEvaluations = row.numberOfEvaluations;
    statistics.lastStatus = row.lastStatus;
    statistics.failuresCount = row.failuresCount;
    statistics.skipGatheringCount = row.skipGatheringCount;
    site->m_protect = row.protect;
    site->m_scheduleOption = row.scheduleOption;
    site->m_userRepeat = row.userRepeat;
    site->m_publisherRepeat = row.publisherRepeat;

    // H. The content files, and the check.
    site->ReadSiteMessageFileInfo(GetSiteDataDb(), receiver);
    if (row.checkValue != receiver.Checksum()) throw InvalidCRC();

    // I. What the check does not cover.
    site->m_originatingClientVersion = WinVersionFromString(row.originatingClientVersion.Ref());
    site->m_xform115Faults = row.xform115Faults;
    site->m_changed = true;
    site->m_lastCountedTag = FromSeconds(row.lastCountedTag);
    site->m_siteFlagsTag = row.siteFlagsTag;
    site->SetVersionInfo(row.currentVersion, row.currentManyVersion);

    // J. Organisation and masthead type.
    if (type.IsOperatorSite() || type.IsCustomSite() || type.IsMailboxSite()) {
        if (!actionSite) throw FormatError();
        site->m_organization = actionSite->m_organization;
        site->m_mastheadType = actionSite->m_mastheadType;
        return site;
    }
    Masthead masthead;
    const FileLocation mastheadFile = StoragePath::SiteMastheadLocation(site->m_dataFolder);
    EveryMastheadRelevant everyMasthead;
    MastheadRelevanceGuard* guard = TheMastheadGuard();
    masthead.Load(mastheadFile, mastheadFile, guard ? *guard : everyMasthead);
    if (!masthead.relevant) throw MastheadNotRelevant();
    if (masthead.gatherURL.UText().IsEmpty()) throw FormatError();
    if (!(masthead.gatherURL == locator)) {
        made = nullptr;
        DeleteSite(*site);
        return nullptr;
    }
    site->m_organization = StdToUTF8Ref(masthead.OrganizationName());
    site->m_mastheadType = masthead.mastheadType;
    return site;
}

void Site::ReadSiteMessageFileInfo(sqlite3* db, ChecksumReceiver& siteReceiver) {
    ExecPragma(db, m_loadCacheSize);
    SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
    sqlite3_stmt* select = GetSelectMessageFileInfoStmt();
    SQLite::bind(select, 1, m_name.Ref());
    std::uint64_t sum = 0;
    std::uint32_t rows = 0;
    for (SQLite::Stepper stepper(select); stepper.HasRow(); stepper.step()) {
        const CopiedUString<UTF8> fileName(SQLite::column<UStringRef<UTF8>>(select, 0));
        const auto id = SQLite::column<std::uint32_t>(select, 1);
        const auto size = SQLite::column<std::uint32_t>(select, 2);
        const auto date = SQLite::column<std::uint32_t>(select, 3);
        const auto bits = SQLite::column<std::uint32_t>(select, 4);
        ChecksumReceiver fileReceiver;
        CalculateMsgFileCrc(fileReceiver, fileName.Ref(), id, size, date, bits);

        const FileLocation location =
            StoragePath::LocalSiteFile(m_siteFolder, FileName(fileName.Ref()));
        UnixPlatform::UnixFileInfo info;
        info.Set(location);
        if (info.Exists()) {
            auto* file = new MessageFile(*this, location, size, FromSeconds(date));
            file->SetId(id);
            if (bits & 0x4) file->SetUnprocessed(true);
            file->SetReportPending((bits & 0x1) != 0);
            if (bits & 0x2) {
                ReadSideLinedStateFromDb(file->GetSideLinedState(), GetSelectSideLinedStmt(),
                                         m_name.Ref(), id);
                DebugLine("Loading file to side line. " + Bytes(location.GetDisplayPath().Ref()));
                file->SetSideLined(true);
                file->SetFileMissing(true);
            } else {
                ChecksumReceiver notations;
                NotationFile::RestoreNotations(*file, notations, id, AdviceList::TheAdviceList());
                file->SetNotationCheckValue(notations.Checksum());
                SiteFileFields::Write(fileReceiver, file->NotationCheckValue());
            }
        }
        sum += fileReceiver.Checksum();
        if (++rows % 8 == 0) BalanceCpu();
    }
    transaction.Commit();
    FeedCheckSum(siteReceiver, sum);
    ExecPragma(db, m_restCacheSize);
}

// ---- Save ----

void Site::Save(std::uint64_t computerId) noexcept {
    try {
        const SiteMap* entry = SiteMapHolder::SearchForSiteName(m_name.Ref());
        if (entry) Save(entry->position, computerId);
    } catch (...) {
        try {
            DebugLine("ERROR saving the site " + Bytes(m_name.Ref()));
        } catch (...) {
        }
    }
}

void Site::Save(std::uint32_t position, std::uint64_t computerId) {
    AdviceList::TheAdviceList().FlushDirty(*this);
    BalanceCpu();

    SiteDataInfo row;
    row.siteName = m_name.Ref();
    row.siteVersion = FILESTR_SITE_VERSION;
    row.siteType = m_siteType.AsString();
    row.siteURL = m_siteLocator.UText();
    row.position = position;
    row.replyTo = m_replyTo.Ref();
    row.startDate = Seconds(m_statistics.startDate);
    row.lastDate = Seconds(m_statistics.lastDate);
    row.lastScheduled = Seconds(m_statistics.lastScheduled);
    row.scheduleOption = m_scheduleOption;
    row.userRepeat = m_userRepeat;
    row.publisherRepeat = m_publisherRepeat;
    row.currentVersion = m_currentVersion;
    row.currentManyVersion = m_currentManyVersion;
    row.totalEvaluationTime = m_statistics.totalEvaluationTime;
    row.numberOfEvaluations = m_statistics.numberOfEvaluations;
    row.lastStatus = m_statistics.lastStatus;
    row.protect = m_protect;
    row.failuresCount = m_statistics.failuresCount;
    row.skipGatheringCount = m_statistics.skipGatheringCount;
    row.originatingClientVersion = m_originatingClientVersion.AsUString().Ref();
    row.xform115Faults = m_xform115Faults;
    row.lastCountedTag = Seconds(m_lastCountedTag);
    row.siteFlagsTag = m_siteFlagsTag;
    ChecksumReceiver receiver;
    CalculateSiteCrc(receiver, row);

    sqlite3* db = GetSiteDataDb();
    ExecPragma(db, m_loadCacheSize);
    {
        SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
        WriteSiteMessageFileInfo(receiver);
        row.checkValue = receiver.Checksum();
        UpdateSiteDataInfo(db, row);
        transaction.CommitWithRetry();
    }
    // Only now are the rows of the deleted files gone for good: a save that fails is rolled
    // back and must drop them again.
    m_deletedFileIds.clear();
    ExecPragma(db, m_restCacheSize);
    if (m_readingPath.IsOpen()) m_readingPath.Close();
    std::uint32_t files = 0;
    for (MessageFileLoop loop(this); loop; ++loop) {
        loop->SiteDataContainsNotations();
        if (++files % 16 == 0) BalanceCpu();
    }
    m_omittedFiles.Save(computerId);
    m_changed = false;
}

void Site::WriteSiteMessageFileInfo(ChecksumReceiver& siteReceiver) {
    BalanceCpu();
    sqlite3_stmt* deleteRows = GetDeleteMessageFileInfoStmt();
    SQLite::bind(deleteRows, 1, m_name.Ref());
    { SQLite::Stepper stepper(deleteRows); }

    sqlite3_stmt* maxId = GetMaxFileIdStmt();
    SQLite::bind(maxId, 1, m_name.Ref());
    std::uint32_t highest = 0;
    {
        SQLite::Stepper stepper(maxId);
        if (stepper.HasRow() && sqlite3_column_type(maxId, 0) != SQLITE_NULL)
            highest = SQLite::column<std::uint32_t>(maxId, 0);
    }

    std::uint64_t sum = 0;
    std::uint32_t files = 0;
    for (MessageFileLoop loop(this); loop; ++loop) {
        MessageFile& file = *loop;
        if (file.StoredSize() > 0xFFFFFFFFULL) throw RequiredValueWouldOverflow();
        const auto size = static_cast<std::uint32_t>(file.StoredSize());
        const std::uint32_t date = Seconds(file.StoredTime());
        const std::uint32_t bits = (file.ReportPending() ? 0x1u : 0u) |
                                   (file.SideLined() ? 0x2u : 0u) |
                                   (file.Unprocessed() ? 0x4u : 0u);
        if (file.Id() == 0) file.SetId(++highest);
        const FileName name = file.Location().Name();
        UpdateMessageFileInfo(name.NameURef(), file.Id(), size, date, bits);
        ChecksumReceiver fileReceiver;
        CalculateMsgFileCrc(fileReceiver, name.NameURef(), file.Id(), size, date, bits);
        if (file.SideLined()) {
            WriteSideLinedStateToDb(file.Id(), file.GetSideLinedState());
        } else {
            file.GetNotationFile().WriteNotations(file.Id(), true);
            SiteFileFields::Write(fileReceiver, file.NotationCheckValue());
        }
        sum += fileReceiver.Checksum();
        if (++files % 16 == 0) BalanceCpu();
    }
    FeedCheckSum(siteReceiver, sum);
    DropMessageFileTables();
}

void Site::UpdateMessageFileInfo(const UStringRef<UTF8>& fileName, std::uint32_t id,
                                 std::uint32_t size, std::uint32_t date, std::uint32_t bits) {
    sqlite3_stmt* insert = GetInsertMessageFileInfoStmt();
    BindMessageFileInfo(insert, m_name.Ref(), fileName, id, size, date, bits);
    SQLite::Stepper stepper(insert);
}

void Site::WriteSideLinedStateToDb(std::uint32_t id, const SideLinedState& state) {
    sqlite3_stmt* deleteRows = GetDeleteSideLinedStmt();
    SQLite::bind(deleteRows, 1, m_name.Ref());
    SQLite::bind(deleteRows, 2, id);
    { SQLite::Stepper stepper(deleteRows); }
    if (state.Count() == 0) return;
    sqlite3_stmt* insert = GetInsertSideLinedStmt();
    SQLite::bind(insert, 1, m_name.Ref());
    SQLite::bind(insert, 2, id);
    for (std::uint32_t i = 0; i < state.Count(); ++i) {
        const ConstDataOfCapacity<16> print = Flatten(state.GetInspectionFingerprint(i));
        SQLite::bind(insert, 3, i);
        SQLite::bind_blob(insert, 4, print.Bytes(), SQLITE_TRANSIENT);
        SQLite::Stepper stepper(insert);
    }
}

void Site::DropMessageFileTables() {
    for (const std::uint32_t id : m_deletedFileIds) {
        for (sqlite3_stmt* statement : {GetDeleteNotationsStmt(), GetDeleteSideLinedStmt()}) {
            SQLite::bind(statement, 1, m_name.Ref());
            SQLite::bind(statement, 2, id);
            SQLite::Stepper stepper(statement);
        }
    }
}
