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
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/SiteRecordEncodings.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/masthead/Masthead.h"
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

Site::LoadHooks& TheLoadHooks() {
    static Site::LoadHooks hooks{};
    return hooks;
}

// A guard that finds every masthead relevant, for a process without an evaluation context.
class RelevantMastheadGuard final : public MastheadRelevanceGuard {
public:
    void Reset() override {}
    DataReceiver& Receiver() override { return DataReceiver::Ignore(); }
    bool TestRelevance() override { return true; }
};

template <class T>
void FeedBigEndian(ChecksumReceiver& receiver, T value) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[sizeof(T) - 1 - i] =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    receiver.Receive(ConstData(bytes.data(), bytes.size()));
}

void FeedText(ChecksumReceiver& receiver, const UStringRef<UTF8>& text) {
    receiver.Receive(ConstData(text.begin(), text.SizeInUnits()));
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

// The values of a site row, as read.
struct SiteRow {
    std::string stamp;
    std::string type;
    std::string locator;
    std::string replyTo;
    std::uint32_t startDate = 0;
    std::uint32_t lastDate = 0;
    std::uint32_t lastScheduled = 0;
    ScheduleOption scheduleOption = 0;
    std::uint32_t userRepeat = 0;
    std::uint32_t publisherRepeat = 0;
    std::uint32_t currentVersion = 0;
    ManyVersion manyVersion;
    std::int64_t totalEvaluationTime = 0;
    std::uint32_t numberOfEvaluations = 0;
    bool lastStatus = false;
    bool protect = false;
    std::uint32_t failuresCount = 0;
    std::uint32_t skipGatheringCount = 0;
    std::string originatingClientVersion;
    std::uint8_t xform115Faults = 0;
    std::uint32_t lastCountedTag = 0;
    std::uint32_t siteFlagsTag = 0;
    std::uint32_t checkValue = 0;
};

std::string TextColumn(sqlite3_stmt* statement, int index) {
    return Bytes(SQLite::column<UStringRef<UTF8>>(statement, index));
}

SiteRow ReadSiteRow(sqlite3* db, const UStringRef<UTF8>& name) {
    SQLite::AutoStmt statement = SQLite::prepare(
        db,
        "SELECT SiteVersion, SiteType, SiteURL, Position, SiteReplyTo,Stats_StartDate, "
        "Stats_LastDate, Stats_LastScheduled, ScheduleOption, ScheduleUserRepeat, "
        "SchedulePublisherRepeat,CurrentVersion, CurrentManyVersion, Stats_TotalEvaluationTime, "
        "Stats_NumberOfEvaluations, Stats_LastStatus,Protect, Stats_FailuresCount, "
        "Stats_SkipGatheringCount, OriginatingClientVersion, XForm115Faults,LastCountedTag, "
        "SiteFlagsTag, CheckValue FROM SITEDATA_INFO WHERE SiteName = ?",
        -1);
    SQLite::bind(statement.Get(), 1, name);
    SQLite::Stepper stepper(statement.Get());
    SiteRow row;
    if (!stepper.HasRow()) return row;
    sqlite3_stmt* s = statement.Get();
    row.stamp = TextColumn(s, 0);
    row.type = TextColumn(s, 1);
    row.locator = TextColumn(s, 2);
    row.replyTo = TextColumn(s, 4);
    row.startDate = SQLite::column<std::uint32_t>(s, 5);
    row.lastDate = SQLite::column<std::uint32_t>(s, 6);
    row.lastScheduled = SQLite::column<std::uint32_t>(s, 7);
    row.scheduleOption = static_cast<ScheduleOption>(sqlite3_column_int(s, 8));
    row.userRepeat = SQLite::column<std::uint32_t>(s, 9);
    row.publisherRepeat = SQLite::column<std::uint32_t>(s, 10);
    row.currentVersion = SQLite::column<std::uint32_t>(s, 11);
    row.manyVersion = SQLite::column<ManyVersion>(s, 12);
    row.totalEvaluationTime = SQLite::column<std::int64_t>(s, 13);
    row.numberOfEvaluations = SQLite::column<std::uint32_t>(s, 14);
    row.lastStatus = SQLite::column<bool>(s, 15);
    row.protect = SQLite::column<bool>(s, 16);
    row.failuresCount = SQLite::column<std::uint32_t>(s, 17);
    row.skipGatheringCount = SQLite::column<std::uint32_t>(s, 18);
    row.originatingClientVersion = TextColumn(s, 19);
    row.xform115Faults = SQLite::column<unsigned char>(s, 20);
    row.lastCountedTag = SQLite::column<std::uint32_t>(s, 21);
    row.siteFlagsTag = SQLite::column<std::uint32_t>(s, 22);
    row.checkValue = SQLite::column<std::uint32_t>(s, 23);
    return row;
}

std::string SiteRowStamp(sqlite3* db, const UStringRef<UTF8>& name) {
    SQLite::AutoStmt statement =
        SQLite::prepare(db, "SELECT SiteVersion FROM SITEDATA_INFO WHERE SiteName = ?", -1);
    SQLite::bind(statement.Get(), 1, name);
    SQLite::Stepper stepper(statement.Get());
    return stepper.HasRow() ? TextColumn(statement.Get(), 0) : std::string();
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

// The organisation of a masthead: its common name, else its organisation up to the first ",".
std::string OrganizationOf(const Masthead& masthead) {
    if (!masthead.organizationCommonName.empty()) return masthead.organizationCommonName;
    return masthead.organization.substr(0, masthead.organization.find(','));
}

} // namespace

// ---- Check values ----

void CalculateSiteCrc(ChecksumReceiver& receiver, const UStringRef<UTF8>& stamp,
                      const UStringRef<UTF8>& type, const UStringRef<UTF8>& locator,
                      const UStringRef<UTF8>& replyTo, std::uint32_t startDate,
                      std::uint32_t lastDate, std::uint32_t lastScheduled, ScheduleOption option,
                      std::uint32_t userRepeat, std::uint32_t publisherRepeat,
                      std::uint32_t currentVersion, ConstManyVersionRef manyVersion,
                      std::int64_t totalEvaluationTime, std::uint32_t numberOfEvaluations,
                      bool lastStatus, bool protect, std::uint32_t failuresCount,
                      std::uint32_t skipGatheringCount) {
    FeedText(receiver, stamp);
    FeedText(receiver, type);
    FeedText(receiver, locator);
    FeedText(receiver, replyTo);
    for (const std::uint32_t value :
         {startDate, lastDate, lastScheduled, option, userRepeat, publisherRepeat, currentVersion})
        FeedBigEndian(receiver, value);
    for (std::size_t i = 0; i < 128; ++i)
        FeedBigEndian(receiver, i < manyVersion.size() ? manyVersion.begin()[i] : 0u);
    FeedBigEndian(receiver, totalEvaluationTime);
    FeedBigEndian(receiver, numberOfEvaluations);
    FeedBigEndian(receiver, static_cast<std::uint8_t>(lastStatus));
    FeedBigEndian(receiver, static_cast<std::uint8_t>(protect));
    FeedBigEndian(receiver, failuresCount);
    FeedBigEndian(receiver, skipGatheringCount);
}

void CalculateMsgFileCrc(ChecksumReceiver& receiver, const UStringRef<UTF8>& fileName,
                         std::uint32_t id, std::uint32_t size, std::uint32_t date,
                         std::uint32_t bits) {
    FeedText(receiver, fileName);
    for (const std::uint32_t value : {id, size, date, bits})
        FeedBigEndian(receiver, value);
}

void ReadSideLinedStateFromDb(SideLinedState& state, sqlite3_stmt* select,
                              const UStringRef<UTF8>& siteName, std::uint32_t id) {
    SQLite::bind(select, 1, siteName);
    SQLite::bind(select, 2, id);
    for (SQLite::Stepper stepper(select); stepper.HasRow(); stepper.step()) {
        ConstBuffer bytes(SQLite::column_blob(select, 0));
        InspectionFingerprint print;
        ReadInspectionFingerprint(bytes, print);
        state.AddInspectorFingerPrint(print);
    }
}

// ---- Load ----

void Site::SetLoadHooks(LoadHooks hooks) {
    TheLoadHooks() = std::move(hooks);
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
    // A. The legacy site data file.
    UnixPlatform::UnixFileInfo legacy;
    legacy.Set(StoragePath::GetSiteDataFileLocation(name));
    if (legacy.Exists()) {
        if (!TheLoadHooks().legacySiteDataFile) throw FormatError();
        TheLoadHooks().legacySiteDataFile(name);
    }

    // B-D. The site row, over a connection of its own.
    SiteRow row;
    SiteType type;
    URL locator;
    {
        SQLite::AutoDatabase db = OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
        if (SiteRowStamp(db, name) != cCurrentSiteRowStamp) {
            if (!TheLoadHooks().transformSiteData) throw FormatError();
            TheLoadHooks().transformSiteData(db, name);
        }
        row = ReadSiteRow(db, name);
        type = SiteType(StdToUTF8Ref(row.type));
        locator = URL(StdToUTF8Ref(row.locator));
        if (ChecksConsistency(type)) CheckNotationsHaveFiles(name);
    }

    // E. The check value of the row as read.
    ChecksumReceiver receiver;
    CalculateSiteCrc(receiver, StdToUTF8Ref(row.stamp), type.AsString(), locator.UText(),
                     StdToUTF8Ref(row.replyTo), row.startDate, row.lastDate, row.lastScheduled,
                     row.scheduleOption, row.userRepeat, row.publisherRepeat, row.currentVersion,
                     row.manyVersion, row.totalEvaluationTime, row.numberOfEvaluations,
                     row.lastStatus, row.protect, row.failuresCount, row.skipGatheringCount);

    // F. The object.
    Site* site = CreateSite(type, locator, name, StdToUTF8Ref(row.replyTo));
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
    site->m_originatingClientVersion =
        WinVersionFromString(StdToUTF8Ref(row.originatingClientVersion));
    site->m_xform115Faults = row.xform115Faults;
    site->m_changed = true;
    site->m_lastCountedTag = FromSeconds(row.lastCountedTag);
    site->m_siteFlagsTag = row.siteFlagsTag;
    site->SetVersionInfo(row.currentVersion, row.manyVersion);

    // J. Organisation and masthead type.
    if (type.IsOperatorSite() || type.IsCustomSite() || type.IsMailboxSite()) {
        if (!actionSite) throw FormatError();
        site->m_organization = actionSite->m_organization;
        site->m_mastheadType = actionSite->m_mastheadType;
        return site;
    }
    Masthead masthead;
    const FileLocation mastheadFile = StoragePath::SiteMastheadLocation(site->m_dataFolder);
    RelevantMastheadGuard everyMasthead;
    MastheadRelevanceGuard* guard = TheLoadHooks().mastheadGuard;
    masthead.Load(mastheadFile, mastheadFile, guard ? *guard : everyMasthead);
    if (!masthead.relevant) throw MastheadNotRelevant();
    if (masthead.gatherURL.UText().IsEmpty()) throw FormatError();
    if (!(masthead.gatherURL == locator)) {
        made = nullptr;
        DeleteSite(*site);
        return nullptr;
    }
    site->m_organization = StdToUTF8Ref(OrganizationOf(masthead));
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
        const std::string fileName = TextColumn(select, 0);
        const auto id = SQLite::column<std::uint32_t>(select, 1);
        const auto size = SQLite::column<std::uint32_t>(select, 2);
        const auto date = SQLite::column<std::uint32_t>(select, 3);
        const auto bits = SQLite::column<std::uint32_t>(select, 4);
        ChecksumReceiver fileReceiver;
        CalculateMsgFileCrc(fileReceiver, StdToUTF8Ref(fileName), id, size, date, bits);

        const FileLocation location =
            StoragePath::LocalSiteFile(m_siteFolder, FileName(StdToUTF8Ref(fileName)));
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
                FeedBigEndian(fileReceiver, file->NotationCheckValue());
            }
        }
        sum += fileReceiver.Checksum();
        if (++rows % 8 == 0) BalanceCpu();
    }
    transaction.Commit();
    FeedBigEndian(siteReceiver, sum);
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

    const std::uint32_t startDate = Seconds(m_statistics.startDate);
    const std::uint32_t lastDate = Seconds(m_statistics.lastDate);
    const std::uint32_t lastScheduled = Seconds(m_statistics.lastScheduled);
    ChecksumReceiver receiver;
    CalculateSiteCrc(receiver, U8(cCurrentSiteRowStamp), m_siteType.AsString(),
                     m_siteLocator.UText(), m_replyTo.Ref(), startDate, lastDate, lastScheduled,
                     m_scheduleOption, m_userRepeat, m_publisherRepeat, m_currentVersion,
                     m_currentManyVersion, m_statistics.totalEvaluationTime,
                     m_statistics.numberOfEvaluations, m_statistics.lastStatus, m_protect,
                     m_statistics.failuresCount, m_statistics.skipGatheringCount);

    sqlite3* db = GetSiteDataDb();
    ExecPragma(db, m_loadCacheSize);
    {
        SQLite::Transaction transaction(db, SQLite::Transaction::Deferred);
        WriteSiteMessageFileInfo(receiver);

        SQLite::AutoStmt replace = SQLite::prepare(
            db,
            "REPLACE INTO SITEDATA_INFO ( SiteName, SiteVersion, SiteType, SiteURL, Position, "
            "SiteReplyTo, Stats_StartDate, Stats_LastDate, Stats_LastScheduled, ScheduleOption, "
            "ScheduleUserRepeat, SchedulePublisherRepeat, CurrentVersion, CurrentManyVersion, "
            "Stats_TotalEvaluationTime, Stats_NumberOfEvaluations, Stats_LastStatus, Protect, "
            "Stats_FailuresCount, Stats_SkipGatheringCount, OriginatingClientVersion, "
            "XForm115Faults, LastCountedTag, SiteFlagsTag, CheckValue ) values ( ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )",
            -1);
        sqlite3_stmt* s = replace.Get();
        const AutoUString<UTF8> originating = m_originatingClientVersion.AsUString();
        SQLite::bind(s, 1, m_name.Ref());
        SQLite::bind(s, 2, U8(cCurrentSiteRowStamp));
        SQLite::bind(s, 3, m_siteType.AsString());
        SQLite::bind(s, 4, m_siteLocator.UText());
        SQLite::bind(s, 5, position);
        SQLite::bind(s, 6, m_replyTo.Ref());
        SQLite::bind(s, 7, startDate);
        SQLite::bind(s, 8, lastDate);
        SQLite::bind(s, 9, lastScheduled);
        SQLite::ThrowError(sqlite3_bind_int(s, 10, static_cast<int>(m_scheduleOption)), s);
        SQLite::bind(s, 11, m_userRepeat);
        SQLite::bind(s, 12, m_publisherRepeat);
        SQLite::bind(s, 13, m_currentVersion);
        SQLite::bind(s, 14, m_currentManyVersion);
        SQLite::bind(s, 15, m_statistics.totalEvaluationTime);
        SQLite::bind(s, 16, m_statistics.numberOfEvaluations);
        SQLite::bind(s, 17, m_statistics.lastStatus);
        SQLite::bind(s, 18, m_protect);
        SQLite::bind(s, 19, m_statistics.failuresCount);
        SQLite::bind(s, 20, m_statistics.skipGatheringCount);
        SQLite::bind(s, 21, originating.Ref());
        SQLite::bind(s, 22, static_cast<unsigned char>(m_xform115Faults));
        SQLite::bind(s, 23, Seconds(m_lastCountedTag));
        SQLite::bind(s, 24, m_siteFlagsTag);
        SQLite::bind(s, 25, receiver.Checksum());
        { SQLite::Stepper stepper(s); }
        transaction.CommitWithRetry();
    }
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
        const std::string name = Bytes(file.Location().Name().NameURef());
        UpdateMessageFileInfo(StdToUTF8Ref(name), file.Id(), size, date, bits);
        ChecksumReceiver fileReceiver;
        CalculateMsgFileCrc(fileReceiver, StdToUTF8Ref(name), file.Id(), size, date, bits);
        if (file.SideLined()) {
            WriteSideLinedStateToDb(file.Id(), file.GetSideLinedState());
        } else {
            file.GetNotationFile().WriteNotations(file.Id(), true);
            FeedBigEndian(fileReceiver, file.NotationCheckValue());
        }
        sum += fileReceiver.Checksum();
        if (++files % 16 == 0) BalanceCpu();
    }
    FeedBigEndian(siteReceiver, sum);
    DropMessageFileTables();
}

void Site::UpdateMessageFileInfo(const UStringRef<UTF8>& fileName, std::uint32_t id,
                                 std::uint32_t size, std::uint32_t date, std::uint32_t bits) {
    sqlite3_stmt* insert = GetInsertMessageFileInfoStmt();
    SQLite::bind(insert, 1, m_name.Ref());
    SQLite::bind(insert, 2, fileName);
    SQLite::bind(insert, 3, id);
    SQLite::bind(insert, 4, size);
    SQLite::bind(insert, 5, date);
    SQLite::bind(insert, 6, bits);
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
    m_deletedFileIds.clear();
}
