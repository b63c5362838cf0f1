// The site's stored rows as values, and what both the site's load and save and the migration of
// older forms do with them: the SITEDATA_INFO row written and read whole, the check values that
// guard a site's rows (CRC-32/BZIP2: the complement of a ChecksumReceiver's register), and the
// side-lined state read from the legacy file form and from the database.
//
// Check values take integers as their bytes, most significant first; texts as their UTF-8 bytes
// without length or terminator; a bool as one byte 0 or 1.
#pragma once

#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/ManyVersion.h"

#include <sqlite3.h>

#include <cstdint>

class DataReader;
class SideLinedState;

// A stored date (seconds since 1970) that cannot be right: not 0 and before 1997-12-25 00:00:00
// UTC.
bool IsBadStoredDate(std::uint64_t seconds);

// The 25 columns of a SITEDATA_INFO row, in table order.
struct SiteDataInfo {
    CopiedUString<UTF8> siteName;
    CopiedUString<UTF8> siteVersion;
    CopiedUString<UTF8> siteType;
    CopiedUString<UTF8> siteURL;
    std::uint32_t position = 0;
    CopiedUString<UTF8> replyTo;
    std::uint32_t startDate = 0;
    std::uint32_t lastDate = 0;
    std::uint32_t lastScheduled = 0;
    ScheduleOption scheduleOption = 0;
    std::uint32_t userRepeat = 0;
    std::uint32_t publisherRepeat = 0;
    std::uint32_t currentVersion = 0;
    ManyVersion currentManyVersion;
    std::int64_t totalEvaluationTime = 0;
    std::uint32_t numberOfEvaluations = 0;
    bool lastStatus = false;
    bool protect = false;
    std::uint32_t failuresCount = 0;
    std::uint32_t skipGatheringCount = 0;
    CopiedUString<UTF8> originatingClientVersion;
    std::uint8_t xform115Faults = 0;
    std::uint32_t lastCountedTag = 0;
    std::uint32_t siteFlagsTag = 0;
    std::uint32_t checkValue = 0;
};

// REPLACE INTO SITEDATA_INFO of the whole row.
void UpdateSiteDataInfo(sqlite3* db, const SiteDataInfo& row);
// The row of the site `name`; false, leaving `row` with empty texts and zeros (and the name),
// when there is none.
bool ReadSiteDataInfo(sqlite3* db, const UStringRef<UTF8>& name, SiteDataInfo& row);

// Feeds the site's check value with the row's covered values: the stamp, type, URL, reply-to,
// the three dates, the schedule option and repeats, the current version, all 128 parts of the
// multi-part version, the evaluation time and count, last status, protect, failures and
// skip-gathering count. The caller then feeds the 8-byte message-file sum.
void CalculateSiteCrc(ChecksumReceiver& receiver, const SiteDataInfo& row);
// Binds the six values of a MESSAGEFILE_INFO row, in table order, to parameters 1-6 of an insert.
void BindMessageFileInfo(sqlite3_stmt* stmt, const UStringRef<UTF8>& siteName,
                         const UStringRef<UTF8>& fileName, std::uint32_t id, std::uint32_t size,
                         std::uint32_t date, std::uint32_t bits);
// Feeds a content file's check value with its name, id, size, date and bits.
void CalculateMsgFileCrc(ChecksumReceiver& receiver, const UStringRef<UTF8>& name, std::uint32_t id,
                         std::uint32_t size, std::uint32_t date, std::uint32_t bits);
// Feeds an unsigned 64-bit sum as 8 bytes, most significant first.
void FeedCheckSum(ChecksumReceiver& receiver, std::uint64_t sum);

// The legacy file form: a u32 count N, then N fingerprints of 16 bytes, each added to `state`.
void ReadSideLinedState(SideLinedState& state, DataReader& in);
// Adds the fingerprints of one file's SIDELINED_STATE rows to `state`, in sequence order, with
// `select` taking the site name and the file id.
void ReadSideLinedStateFromDb(SideLinedState& state, sqlite3_stmt* select,
                              const UStringRef<UTF8>& siteName, std::uint32_t fileId);
