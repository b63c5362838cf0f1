// The migration of a site's older stored forms to the current one. Older agents kept a site's
// state in a file of its own, "SiteData" in the site's local folder: a sequence of string records
// and big-endian integers. The chain brings any of them up to a current SITEDATA_INFO row:
//
//   1. a file of format 1.0.5 to 1.1.5 is rewritten as a file of format 1.1.6
//      (TransformLegacySiteData);
//   2. a 1.1.6 file is loaded into the site database as a row stamped ">Version 1.1.7", and the
//      file is kept aside as "SiteData.bak" (TransformFileSiteData);
//   3. a row with another stamp than ">Version 1.1.8" is converted in the database
//      (TransformSiteData).
//
// The site loader runs the chain through MigrateSiteDataFile (steps 1-2) and MigrateSiteDataRow
// (step 3). Every failure leaves as an exception and leaves the stored state as it was: the file
// is replaced only whole, the database steps run in one transaction each, and the file is moved
// aside only after the rows were committed.
#pragma once

#include "agent/sites/SiteDataStamps.h"
#include "agent/sites/content/NotationFile.h"
#include "foundation/core/textview/UStringRef.h"

#include <sqlite3.h>

#include <cstdint>

class ChecksumReceiver;
class DataReader;
class DataWriter;
class SideLinedState;

// The migration fault bits of a site row (XForm115Faults).
std::uint8_t MigrationFaultBits(const NotationFaults& faults);

// Steps 1 and 2 for the site `name` when its "SiteData" file exists; false when there is none.
// A wrong magic, or a stamp other than ">Version 1.1.6" after step 1, throws FormatError. Before
// step 2 every row of the site is deleted.
bool MigrateSiteDataFile(const UStringRef<UTF8>& name);
// Step 3 on `db` when the site's row is not current; false when it was.
bool MigrateSiteDataRow(sqlite3* db, const UStringRef<UTF8>& name);

// Rewrites the site's legacy file (1.0.5 to 1.1.5) as a 1.1.6 file. An unknown stamp throws
// FormatError and leaves the file alone.
void TransformLegacySiteData(const UStringRef<UTF8>& name);
// Loads the site's 1.1.6 file into the site database under ">Version 1.1.7".
void TransformFileSiteData(const UStringRef<UTF8>& name);
// Converts the site's rows on `db` to the current form, ">Version 1.1.8". A site without a row
// throws FormatError.
void TransformSiteData(sqlite3* db, const UStringRef<UTF8>& name);

// The content-file section of a legacy file, copied with its notations converted.
void TransformLegacySiteMessageFileInfo(DataReader& in, std::uint32_t bufferType, bool clearBits,
                                        DataWriter& out, NotationFaults& faults);
// The content-file section of a 1.1.6 file, loaded into the database; files are numbered 1, 2,
// ... in section order.
void TransformSiteMessageFileInfo(DataReader& in, ChecksumReceiver& siteReceiver, sqlite3* db,
                                  const UStringRef<UTF8>& name, NotationFaults& faults);
// The content-file rows of a site, converted inside the database.
void TransformSiteMessageInfo(ChecksumReceiver& siteReceiver, sqlite3* db,
                              const UStringRef<UTF8>& name, std::uint32_t bufferType,
                              NotationFaults& faults);
// One MESSAGEFILE_INFO row.
void TransformMessageFileInfo(sqlite3* db, const UStringRef<UTF8>& siteName,
                              const UStringRef<UTF8>& fileName, std::uint32_t fileId,
                              std::uint32_t size, std::uint32_t date, std::uint32_t bits);
// Replaces the SIDELINED_STATE rows of one file.
void TransformSideLinedStateToDb(sqlite3* db, const UStringRef<UTF8>& siteName,
                                 std::uint32_t fileId, const SideLinedState& state);
// The file form of a side-lined state: a u32 count, then each fingerprint's 16 bytes.
void WriteSideLinedState(DataWriter& out, const SideLinedState& state);
