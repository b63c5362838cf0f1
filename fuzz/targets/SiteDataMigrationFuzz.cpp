// Fuzz target: arbitrary bytes as a site's "SiteData" file, migrated as the site loader does it
// (rewrite of a legacy form, then the load into the site database). A failure must leave the
// stored state as the migration promises: before the load, the file unchanged and the site's rows
// untouched; during the load, the file as a whole intermediate form and no rows of the site. A
// success leaves "SiteData.bak" and a row of the site. Notation records are moved by size.
#include "agent/sites/Site.h"
#include "agent/sites/SiteFileFields.h"
#include "agent/sites/migration/SiteDataMigration.h"
#include "agent/sites/migration/tests/SiteDataFileHelpers.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Moves notation records by their sizes and inserts nothing.
struct SizeConversions : LegacyNotationConversions {
    static std::uint32_t Count(DataReader& in) { return SiteFileFields::Read<std::uint32_t>(in); }
    static void Skip(DataReader& in, std::uint64_t bytes) {
        std::uint8_t block[256];
        for (; bytes > 0;) {
            const std::uint64_t take = bytes < sizeof block ? bytes : sizeof block;
            in >> Data(block, static_cast<std::size_t>(take));
            bytes -= take;
        }
    }
    void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t type, bool,
                                  NotationFaults&) override {
        const std::uint32_t count = Count(in);
        SiteFileFields::Write(out, count);
        const std::uint32_t size = type <= 2 ? 80 : type == 4 ? 104 : 96;
        std::vector<std::uint8_t> record(size), file(96, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            in >> Data(record.data(), record.size());
            out << ConstData(file.data(), file.size());
        }
    }
    void TransformFileNotations(sqlite3*, DataReader& in, DataReceiver& fileReceiver,
                                const UStringRef<UTF8>&, std::uint32_t, NotationFaults&) override {
        Skip(in, std::uint64_t{Count(in)} * 96);
        SiteFileFields::Write(fileReceiver, std::uint32_t{0});
    }
    void TransformNotations(sqlite3*, DataReceiver&, const UStringRef<UTF8>&, std::uint32_t,
                            std::uint32_t, NotationFaults&) override {}
};

using SiteDataTesting::Exists;
using SiteDataTesting::ReadWhole;

const UStringRef<UTF8> cName = U8("CustomSite_Fuzz");

// One data folder for the whole run, removed at exit.
struct Storage {
    Storage() {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(scratch.path)));
        mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0700);
        mkdir(StoragePath::SiteAdviceLocation(cName).LibPath().begin(), 0700);
        mkdir(StoragePath::GetSiteLocalLocation(cName).LibPath().begin(), 0700);
        NotationFile::SetLegacyConversions(&conversions);
        dataFile = StoragePath::GetSiteDataFileLocation(cName).LibPath().begin();
    }
    Fuzz::ScratchFolder scratch{"sitedata-fuzz"};
    SizeConversions conversions;
    std::string dataFile;
};

long long SiteRows(sqlite3* db) {
    SQLite::AutoStmt count = SQLite::prepare(
        db,
        "SELECT (SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = 'CustomSite_Fuzz') + "
        "(SELECT COUNT(*) FROM MESSAGEFILE_INFO WHERE Site_Name = 'CustomSite_Fuzz')",
        -1);
    SQLite::Stepper step(count);
    return SQLite::column_int64(count, 0);
}

bool WholeIntermediateFile(const std::string& bytes) {
    if (bytes.size() < 4 || bytes.find(">Version 1.1.6") == std::string::npos) return false;
    ChecksumReceiver crc;
    crc.Receive(ConstData(bytes.data(), bytes.size() - 4));
    const auto* tail = reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - 4);
    const std::uint32_t stored = std::uint32_t{tail[0]} << 24 | std::uint32_t{tail[1]} << 16 |
                                 std::uint32_t{tail[2]} << 8 | tail[3];
    return stored == crc.Checksum();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Storage storage;
    const std::string input(reinterpret_cast<const char*>(data), size);
    unlink((storage.dataFile + ".bak").c_str());
    std::ofstream(storage.dataFile, std::ios::binary | std::ios::trunc) << input;
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    SQLite::exec(db, "DELETE FROM SITEDATA_INFO; DELETE FROM MESSAGEFILE_INFO; "
                     "INSERT INTO MESSAGEFILE_INFO (Site_Name, File_Name, File_Id) VALUES "
                     "('CustomSite_Fuzz', 'earlier', 1)");
    try {
        Require(MigrateSiteDataFile(cName));
    } catch (...) {
        Require(Exists(storage.dataFile) && !Exists(storage.dataFile + ".bak"));
        const std::string left = ReadWhole(storage.dataFile);
        // Failed before the load: rows untouched; in the load of an intermediate file that was
        // given as it is: none left.
        if (left == input)
            Require(SiteRows(db) == 1 ||
                    (SiteRows(db) == 0 && input.find(">Version 1.1.6") != std::string::npos));
        else
            Require(WholeIntermediateFile(left) && SiteRows(db) == 0);
        return 0;
    }
    Require(!Exists(storage.dataFile) && Exists(storage.dataFile + ".bak"));
    Require(SiteRows(db) >= 1);
    return 0;
}
