// The SITEDATA_INFO row as a whole, the check values of a site's rows and the side-lined state
// readers.
#include "agent/sites/SiteDataRecords.h"

#include "agent/sites/SiteFileFields.h"
#include "agent/sites/SiteRecordEncodings.h"
#include "agent/sites/content/SideLinedState.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"

namespace {

constexpr const char* cSelectSiteDataInfo =
    "SELECT SiteVersion, SiteType, SiteURL, Position, SiteReplyTo,Stats_StartDate, "
    "Stats_LastDate, Stats_LastScheduled, ScheduleOption, ScheduleUserRepeat, "
    "SchedulePublisherRepeat,CurrentVersion, CurrentManyVersion, Stats_TotalEvaluationTime, "
    "Stats_NumberOfEvaluations, Stats_LastStatus,Protect, Stats_FailuresCount, "
    "Stats_SkipGatheringCount, OriginatingClientVersion, XForm115Faults,LastCountedTag, "
    "SiteFlagsTag, CheckValue FROM SITEDATA_INFO WHERE SiteName = ?";

constexpr const char* cReplaceSiteDataInfo =
    "REPLACE INTO SITEDATA_INFO ( SiteName, SiteVersion, SiteType, SiteURL, Position, "
    "SiteReplyTo, Stats_StartDate, Stats_LastDate, Stats_LastScheduled, ScheduleOption, "
    "ScheduleUserRepeat, SchedulePublisherRepeat, CurrentVersion, CurrentManyVersion, "
    "Stats_TotalEvaluationTime, Stats_NumberOfEvaluations, Stats_LastStatus, Protect, "
    "Stats_FailuresCount, Stats_SkipGatheringCount, OriginatingClientVersion, XForm115Faults, "
    "LastCountedTag, SiteFlagsTag, CheckValue ) values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )";

void FeedText(ChecksumReceiver& receiver, const UStringRef<UTF8>& text) {
    receiver.Receive(ConstData(text.begin(), text.SizeInUnits()));
}

CopiedUString<UTF8> TextColumn(sqlite3_stmt* stmt, int index) {
    return CopiedUString<UTF8>(SQLite::column<UStringRef<UTF8>>(stmt, index));
}

constexpr std::uint64_t cFirstGoodDate = 883008000; // 1997-12-25 00:00:00 UTC

} // namespace

bool IsBadStoredDate(std::uint64_t seconds) {
    return seconds != 0 && seconds < cFirstGoodDate;
}

void UpdateSiteDataInfo(sqlite3* db, const SiteDataInfo& row) {
    SQLite::AutoStmt stmt = SQLite::prepare(db, cReplaceSiteDataInfo, -1);
    using SQLite::bind;
    bind<UStringRef<UTF8>>(stmt, 1, row.siteName);
    bind<UStringRef<UTF8>>(stmt, 2, row.siteVersion);
    bind<UStringRef<UTF8>>(stmt, 3, row.siteType);
    bind<UStringRef<UTF8>>(stmt, 4, row.siteURL);
    bind(stmt, 5, row.position);
    bind<UStringRef<UTF8>>(stmt, 6, row.replyTo);
    bind(stmt, 7, row.startDate);
    bind(stmt, 8, row.lastDate);
    bind(stmt, 9, row.lastScheduled);
    SQLite::bind_int(stmt, 10, static_cast<int>(row.scheduleOption));
    bind(stmt, 11, row.userRepeat);
    bind(stmt, 12, row.publisherRepeat);
    bind(stmt, 13, row.currentVersion);
    bind(stmt, 14, row.currentManyVersion);
    bind(stmt, 15, row.totalEvaluationTime);
    bind(stmt, 16, row.numberOfEvaluations);
    bind(stmt, 17, row.lastStatus);
    bind(stmt, 18, row.protect);
    bind(stmt, 19, row.failuresCount);
    bind(stmt, 20, row.skipGatheringCount);
    bind<UStringRef<UTF8>>(stmt, 21, row.originatingClientVersion);
    bind(stmt, 22, row.xform115Faults);
    bind(stmt, 23, row.lastCountedTag);
    bind(stmt, 24, row.siteFlagsTag);
    bind(stmt, 25, row.checkValue);
    SQLite::Stepper step(stmt);
}

bool ReadSiteDataInfo(sqlite3* db, const UStringRef<UTF8>& name, SiteDataInfo& row) {
    row = SiteDataInfo();
    row.siteName = name;
    SQLite::AutoStmt stmt = SQLite::prepare(db, cSelectSiteDataInfo, -1);
    SQLite::bind(stmt, 1, name);
    SQLite::Stepper step(stmt);
    if (!step.HasRow()) return false;
    using SQLite::column;
    row.siteVersion = TextColumn(stmt, 0);
    row.siteType = TextColumn(stmt, 1);
    row.siteURL = TextColumn(stmt, 2);
    row.position = column<std::uint32_t>(stmt, 3);
    row.replyTo = TextColumn(stmt, 4);
    row.startDate = column<std::uint32_t>(stmt, 5);
    row.lastDate = column<std::uint32_t>(stmt, 6);
    row.lastScheduled = column<std::uint32_t>(stmt, 7);
    row.scheduleOption = static_cast<ScheduleOption>(SQLite::column_int(stmt, 8));
    row.userRepeat = column<std::uint32_t>(stmt, 9);
    row.publisherRepeat = column<std::uint32_t>(stmt, 10);
    row.currentVersion = column<std::uint32_t>(stmt, 11);
    row.currentManyVersion = column<ManyVersion>(stmt, 12);
    row.totalEvaluationTime = column<std::int64_t>(stmt, 13);
    row.numberOfEvaluations = column<std::uint32_t>(stmt, 14);
    row.lastStatus = column<bool>(stmt, 15);
    row.protect = column<bool>(stmt, 16);
    row.failuresCount = column<std::uint32_t>(stmt, 17);
    row.skipGatheringCount = column<std::uint32_t>(stmt, 18);
    row.originatingClientVersion = TextColumn(stmt, 19);
    row.xform115Faults = column<std::uint8_t>(stmt, 20);
    row.lastCountedTag = column<std::uint32_t>(stmt, 21);
    row.siteFlagsTag = column<std::uint32_t>(stmt, 22);
    row.checkValue = column<std::uint32_t>(stmt, 23);
    return true;
}

void CalculateSiteCrc(ChecksumReceiver& receiver, const SiteDataInfo& row) {
    using SiteFileFields::Write;
    FeedText(receiver, row.siteVersion);
    FeedText(receiver, row.siteType);
    FeedText(receiver, row.siteURL);
    FeedText(receiver, row.replyTo);
    for (std::uint32_t value : {row.startDate, row.lastDate, row.lastScheduled,
                                static_cast<std::uint32_t>(row.scheduleOption), row.userRepeat,
                                row.publisherRepeat, row.currentVersion})
        Write(receiver, value);
    for (std::size_t part = 0; part < ManyVersion::partCount; ++part)
        Write(receiver, row.currentManyVersion[part]);
    Write(receiver, static_cast<std::uint64_t>(row.totalEvaluationTime));
    Write(receiver, row.numberOfEvaluations);
    Write(receiver, static_cast<std::uint8_t>(row.lastStatus ? 1 : 0));
    Write(receiver, static_cast<std::uint8_t>(row.protect ? 1 : 0));
    Write(receiver, row.failuresCount);
    Write(receiver, row.skipGatheringCount);
}

void BindMessageFileInfo(sqlite3_stmt* stmt, const UStringRef<UTF8>& siteName,
                         const UStringRef<UTF8>& fileName, std::uint32_t id, std::uint32_t size,
                         std::uint32_t date, std::uint32_t bits) {
    SQLite::bind(stmt, 1, siteName);
    SQLite::bind(stmt, 2, fileName);
    SQLite::bind(stmt, 3, id);
    SQLite::bind(stmt, 4, size);
    SQLite::bind(stmt, 5, date);
    SQLite::bind(stmt, 6, bits);
}

void CalculateMsgFileCrc(ChecksumReceiver& receiver, const UStringRef<UTF8>& name, std::uint32_t id,
                         std::uint32_t size, std::uint32_t date, std::uint32_t bits) {
    FeedText(receiver, name);
    for (std::uint32_t value : {id, size, date, bits})
        SiteFileFields::Write(receiver, value);
}

void FeedCheckSum(ChecksumReceiver& receiver, std::uint64_t sum) {
    SiteFileFields::Write(receiver, sum);
}

void ReadSideLinedState(SideLinedState& state, DataReader& in) {
    const auto count = SiteFileFields::Read<std::uint32_t>(in);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t bytes[16];
        in >> Data(bytes, sizeof bytes);
        ConstBuffer flat(ConstData(bytes, sizeof bytes));
        InspectionFingerprint print;
        ReadInspectionFingerprint(flat, print);
        state.AddInspectorFingerPrint(print);
    }
}

void ReadSideLinedStateFromDb(SideLinedState& state, sqlite3_stmt* select,
                              const UStringRef<UTF8>& siteName, std::uint32_t fileId) {
    SQLite::bind(select, 1, siteName);
    SQLite::bind(select, 2, fileId);
    for (SQLite::Stepper step(select); step.HasRow(); step.step()) {
        ConstBuffer flat(SQLite::column_blob(select, 0));
        InspectionFingerprint print;
        ReadInspectionFingerprint(flat, print);
        state.AddInspectorFingerPrint(print);
    }
}
