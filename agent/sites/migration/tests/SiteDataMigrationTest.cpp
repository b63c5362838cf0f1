// The migration of a site's older stored forms, on legacy files the tests write: the file
// rewrite (also while another process reads the file), the load into the database, the row
// conversion, and what a failure leaves behind.
#include "agent/sites/migration/SiteDataMigration.h"
#include "agent/sites/migration/tests/SiteDataFileHelpers.h"

#include "agent/sites/Site.h"
#include "agent/sites/content/SideLinedState.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/streams/DataReader.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// CRC-32/BZIP2 computed bit by bit, independently of the checksum receiver.
std::uint32_t Crc32Bzip2(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

// Big-endian fields and string records, as the site data files hold them.
struct Bytes {
    std::string data;
    Bytes& U8(std::uint8_t v) { return Raw(v, 1); }
    Bytes& U16(std::uint16_t v) { return Raw(v, 2); }
    Bytes& U32(std::uint32_t v) { return Raw(v, 4); }
    Bytes& Raw(std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i)
            data += static_cast<char>(v >> (8 * i));
        return *this;
    }
    Bytes& Text(const std::string& text) {
        data += '[';
        U32(static_cast<std::uint32_t>(text.size() + 1));
        data += ']';
        data += text;
        data += '\0';
        return *this;
    }
    Bytes& Add(const std::string& bytes) {
        data += bytes;
        return *this;
    }
};

struct LegacyFile {
    std::string name;
    std::uint32_t size = 100, date = 1200000000, bits = 0;
    std::vector<std::array<std::uint32_t, 4>> prints; // side-lined when bits has 0x2
    std::uint32_t notations = 0;
};

const std::string cSiteType = ">Dravin Remote Site";

// A site data file of `stamp` with the fields of a legacy (or, for 1.1.6, intermediate) file.
struct LegacySite {
    std::string stamp = ">Version 1.0.7";
    std::string magic = ">Morvane Site Data File";
    std::string url = "http://relay.example:52311/cgi-bin/site";
    std::string replyTo = "admin@example.com";
    std::uint32_t startDate = 1200000000;
    std::string manyVersion = "7,0,3";
    std::vector<LegacyFile> files;
    std::string tagRecord = ">LastCountedtag";
    std::uint32_t lastCounted = 1300000000;
    std::string flagsRecord = ">SiteFlagsTag";
    std::uint32_t siteFlags = 5;
    std::uint8_t faults = 0;

    bool Since(const std::string& version) const { return stamp >= ">Version " + version; }
    std::size_t RecordSize() const {
        static const std::map<std::string, std::size_t> sizes = {{">Version 1.0.8", 80},
                                                                 {">Version 1.0.9", 80},
                                                                 {">Version 1.1.0", 80},
                                                                 {">Version 1.1.1", 96},
                                                                 {">Version 1.1.2", 104}};
        auto found = sizes.find(stamp);
        return found != sizes.end() ? found->second : Since("1.1.3") ? 96 : 80;
    }

    std::string Bytes_() const {
        Bytes b;
        b.Text(magic).Text(stamp).Text(cSiteType).Text(url).U32(3).Text(replyTo);
        b.U32(startDate).U32(1250000000).U32(1260000000);
        b.U32(1).U32(3600).U32(86400); // schedule
        b.U32(42);                     // current version
        if (Since("1.1.0")) b.Text(manyVersion);
        b.Add("\x01\x02\x03\x04\x05\x06\x07\x08"); // evaluation time, least significant first
        b.U32(9).U8(1).U8(0).U32(2).U32(4);
        b.U32(static_cast<std::uint32_t>(files.size()));
        for (const LegacyFile& file : files) {
            b.Text(file.name).U32(file.size).U32(file.date).U32(file.bits);
            if (file.bits & 0x2) {
                b.U32(static_cast<std::uint32_t>(file.prints.size()));
                for (const auto& print : file.prints)
                    for (std::uint32_t word : print)
                        b.U32(word);
            } else {
                b.U32(file.notations);
                for (std::uint32_t i = 0; i < file.notations; ++i)
                    b.Add(std::string(RecordSize(), static_cast<char>('a' + i)));
            }
        }
        if (stamp == ">Version 1.1.5" || stamp == ">Version 1.1.6") {
            if (stamp == ">Version 1.1.5")
                b.U16(5).U16(1).U16(2).U16(7).U32(4);
            else
                b.U32(5).U32(1).U32(2).U32(7).U32(4);
            b.U8(faults);
        }
        b.Text(tagRecord);
        if (tagRecord == ">LastCountedtag") b.U32(lastCounted);
        b.Text(flagsRecord);
        if (flagsRecord == ">SiteFlagsTag") b.U32(siteFlags);
        if (stamp == ">Version 1.1.6") {
            b.Text(">End");
            b.U32(Crc32Bzip2(b.data));
        }
        return b.data;
    }
};

// The store's conversions as a recording double: records are moved by their sizes; the file
// step inserts its rows and can be made to fail after them.
struct RecordingConversions : LegacyNotationConversions {
    static std::size_t LegacySize(std::uint32_t type) {
        return type <= 2 ? 80 : type == 4 ? 104 : 96;
    }
    void TransformLegacyNotations(DataWriter& out, DataReader& in, std::uint32_t type,
                                  bool clearBits, NotationFaults&) override {
        calls.push_back("legacy " + std::to_string(type) + (clearBits ? " clear" : ""));
        std::array<std::uint8_t, 4> count{};
        in >> Data(count.data(), 4);
        out << ConstData(count.data(), 4);
        const std::uint32_t n =
            std::uint32_t{count[0]} << 24 | count[1] << 16 | count[2] << 8 | count[3];
        for (std::uint32_t i = 0; i < n; ++i) {
            std::vector<std::uint8_t> record(LegacySize(type)), file(96, 0);
            in >> Data(record.data(), record.size());
            std::copy_n(record.begin(), std::min<std::size_t>(96, record.size()), file.begin());
            out << ConstData(file.data(), file.size());
        }
    }
    void TransformFileNotations(sqlite3* db, DataReader& in, DataReceiver& fileReceiver,
                                const UStringRef<UTF8>& siteName, std::uint32_t fileId,
                                NotationFaults& faults) override {
        calls.push_back("file " + std::to_string(fileId));
        std::array<std::uint8_t, 4> count{};
        in >> Data(count.data(), 4);
        const std::uint32_t n = count[3];
        for (std::uint32_t i = 0; i < n; ++i) {
            std::vector<std::uint8_t> record(96);
            in >> Data(record.data(), record.size());
            SQLite::AutoStmt insert =
                SQLite::prepare(db,
                                "INSERT INTO NOTATION_FILE ( Site_Name, File_Id, Sequence_Number, "
                                "NotationBuffer ) values ( ?, ?, ?, ? )",
                                -1);
            SQLite::bind(insert, 1, siteName);
            SQLite::bind(insert, 2, fileId);
            SQLite::bind(insert, 3, i);
            SQLite::bind_blob(insert, 4, ConstData(record.data(), record.size()), SQLITE_TRANSIENT);
            SQLite::Stepper step(insert);
        }
        if (failFileStep) throw FormatError();
        faults.stateFields |= contentFinding;
        fileReceiver.Receive(ConstData("\xAA\xBB\xCC\xDD", 4));
    }
    void TransformNotations(sqlite3*, DataReceiver& fileReceiver, const UStringRef<UTF8>&,
                            std::uint32_t type, std::uint32_t fileId, NotationFaults&) override {
        calls.push_back("rows " + std::to_string(type) + " " + std::to_string(fileId));
        fileReceiver.Receive(ConstData("\xAA\xBB\xCC\xDD", 4));
    }
    std::vector<std::string> calls;
    bool failFileStep = false;
    bool contentFinding = false;
};

using SiteDataTesting::Exists;
using SiteDataTesting::ReadWhole;

class SiteDataMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0700);
        NotationFile::SetLegacyConversions(&conversions);
    }
    void TearDown() override {
        NotationFile::SetLegacyConversions(nullptr);
        Site::CloseSiteDataDb();
        StoragePath::Reset();
    }
    std::string DataFile() const {
        return StoragePath::GetSiteDataFileLocation(Name()).LibPath().begin();
    }
    std::string Backup() const { return DataFile() + ".bak"; }
    static UStringRef<UTF8> Name() { return U8("CustomSite_Test"); }
    void Write(const LegacySite& site) {
        const std::string folder = StoragePath::GetSiteLocalLocation(Name()).LibPath().begin();
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        std::ofstream(DataFile(), std::ios::binary) << site.Bytes_();
    }
    SQLite::AutoDatabase Db() const {
        return Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    }
    // Steps 1-3 as the site loader runs them.
    void Migrate() {
        MigrateSiteDataFile(Name());
        SQLite::AutoDatabase db = Db();
        MigrateSiteDataRow(db, Name());
    }
    std::string Text(const std::string& sql) const {
        SQLite::AutoDatabase db = Db();
        SQLite::AutoStmt stmt = SQLite::prepare(db, sql.c_str(), -1);
        SQLite::Stepper step(stmt);
        if (!step.HasRow()) return "(none)";
        std::string row;
        for (int i = 0; i < SQLite::column_count(stmt); ++i) {
            const unsigned char* text = SQLite::column_text(stmt, i);
            row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        return row;
    }
    std::vector<std::string> Rows(const std::string& sql) const {
        SQLite::AutoDatabase db = Db();
        SQLite::AutoStmt stmt = SQLite::prepare(db, sql.c_str(), -1);
        std::vector<std::string> rows;
        for (SQLite::Stepper step(stmt); step.HasRow(); step.step()) {
            std::string row;
            for (int i = 0; i < SQLite::column_count(stmt); ++i) {
                const unsigned char* text = SQLite::column_text(stmt, i);
                row +=
                    (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(row);
        }
        return rows;
    }
    long long SiteRows() const {
        return std::stoll(
            Text("SELECT (SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = "
                 "'CustomSite_Test') + (SELECT COUNT(*) FROM MESSAGEFILE_INFO WHERE "
                 "Site_Name = 'CustomSite_Test') + (SELECT COUNT(*) FROM "
                 "NOTATION_FILE WHERE Site_Name = 'CustomSite_Test') + (SELECT "
                 "COUNT(*) FROM SIDELINED_STATE WHERE Site_Name = 'CustomSite_Test')"));
    }
    std::string Row(const std::string& columns) const {
        return Text("SELECT " + columns + " FROM SITEDATA_INFO WHERE SiteName = 'CustomSite_Test'");
    }

    Testing::TemporaryFolder storage;
    RecordingConversions conversions;
};

LegacySite TwoFiles() {
    LegacySite site;
    LegacyFile zeta{"zeta", 10, 1200000000, 0x5, {}, 2};
    LegacyFile alpha{"alpha", 20, 1200000001, 0x2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                     0};
    site.files = {zeta, alpha};
    return site;
}

TEST_F(SiteDataMigrationTest, AVersion107FileEndsAsBackupAndACurrentRow) {
    const LegacySite site = TwoFiles();
    Write(site);
    const std::string before = site.Bytes_();
    Migrate();
    EXPECT_FALSE(Exists(DataFile()));
    EXPECT_EQ(ReadWhole(Backup()).rfind(std::string("[\0\0\0\x18]>Morvane Site Data File", 29), 0),
              0u);
    EXPECT_NE(ReadWhole(Backup()), before); // the backup is the intermediate form
    EXPECT_NE(ReadWhole(Backup()).find(">Version 1.1.6"), std::string::npos);
    EXPECT_EQ(Row("SiteVersion, SiteType, SiteURL, Position, SiteReplyTo, "
                  "OriginatingClientVersion, LastCountedTag, SiteFlagsTag, XForm115Faults, "
                  "Stats_TotalEvaluationTime, hex(CurrentManyVersion)"),
              ">Version 1.1.8|" + cSiteType + "|" + site.url +
                  "|3|admin@example.com|0.0.0.0|1300000000|5|0|578437695752307201|00");
    EXPECT_EQ(Rows("SELECT File_Id, File_Name, File_Size, File_Date, File_Bits FROM "
                   "MESSAGEFILE_INFO WHERE Site_Name = 'CustomSite_Test' ORDER BY File_Id"),
              (std::vector<std::string>{"1|zeta|10|1200000000|5", "2|alpha|20|1200000001|2"}));
    EXPECT_EQ(Rows("SELECT File_Id, Sequence_Number, hex(Inspection_Fingerprint) FROM "
                   "SIDELINED_STATE WHERE Site_Name = 'CustomSite_Test' ORDER BY Sequence_Number"),
              (std::vector<std::string>{"2|0|00000001000000020000000300000004",
                                        "2|1|00000005000000060000000700000008",
                                        "2|2|000000090000000A0000000B0000000C"}));
    EXPECT_EQ(Rows("SELECT File_Id, Sequence_Number, length(NotationBuffer) FROM NOTATION_FILE "
                   "WHERE Site_Name = 'CustomSite_Test' ORDER BY Sequence_Number"),
              (std::vector<std::string>{"1|0|96", "1|1|96"}));
    EXPECT_EQ(conversions.calls, (std::vector<std::string>{"legacy 0", "file 1", "rows 5 1"}));
}

TEST_F(SiteDataMigrationTest, TheCurrentRowsCheckValueCoversItsValuesAndTheFiles) {
    Write(TwoFiles());
    Migrate();
    // The covered values in their order, fed independently of the site's own code.
    Bytes feed;
    feed.Add(">Version 1.1.8").Add(cSiteType).Add(TwoFiles().url).Add("admin@example.com");
    feed.U32(1200000000).U32(1250000000).U32(1260000000).U32(1).U32(3600).U32(86400).U32(42);
    for (int part = 0; part < 128; ++part)
        feed.U32(0);
    feed.Raw(0x0807060504030201ull, 8).U32(9).U8(1).U8(0).U32(2).U32(4);
    Bytes zeta, alpha;
    zeta.Add("zeta").U32(1).U32(10).U32(1200000000).U32(5).Add("\xAA\xBB\xCC\xDD");
    alpha.Add("alpha").U32(2).U32(20).U32(1200000001).U32(2);
    feed.Raw(std::uint64_t{Crc32Bzip2(zeta.data)} + Crc32Bzip2(alpha.data), 8);
    EXPECT_EQ(Row("CheckValue"), std::to_string(Crc32Bzip2(feed.data)));
}

TEST_F(SiteDataMigrationTest, TheManyVersionAndTheOriginatingVersionOfLaterStamps) {
    LegacySite site;
    site.stamp = ">Version 1.1.5";
    site.faults = 0x04;
    Write(site);
    Migrate();
    EXPECT_EQ(Row("hex(CurrentManyVersion), OriginatingClientVersion, XForm115Faults"),
              "03070000000000000003000000|5.1.2.7|4");
    EXPECT_EQ(conversions.calls, std::vector<std::string>{});
}

TEST_F(SiteDataMigrationTest, EachLegacyStampConvertsItsNotationsByItsOwnLayout) {
    const struct {
        const char* stamp;
        const char* call;
    } cases[] = {
        {">Version 1.0.5", "legacy 0 clear"}, {">Version 1.0.6", "legacy 0 clear"},
        {">Version 1.0.7", "legacy 0"},       {">Version 1.0.8", "legacy 1"},
        {">Version 1.0.9", "legacy 2"},       {">Version 1.1.0", "legacy 2"},
        {">Version 1.1.1", "legacy 3"},       {">Version 1.1.2", "legacy 4"},
        {">Version 1.1.3", "legacy 6"},       {">Version 1.1.4", "legacy 6"},
        {">Version 1.1.5", "legacy 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        LegacySite site;
        site.stamp = c.stamp;
        site.files = {LegacyFile{"f", 1, 1200000000, 0, {}, 2}};
        Write(site);
        conversions.calls.clear();
        TransformLegacySiteData(Name());
        ASSERT_EQ(conversions.calls, std::vector<std::string>{c.call});
        const std::string rewritten = ReadWhole(DataFile());
        EXPECT_NE(rewritten.find(">Version 1.1.6"), std::string::npos);
        // The trailing check value is the CRC-32/BZIP2 of everything before it.
        const std::string body = rewritten.substr(0, rewritten.size() - 4);
        Bytes check;
        check.U32(Crc32Bzip2(body));
        EXPECT_EQ(rewritten.substr(rewritten.size() - 4), check.data);
    }
}

TEST_F(SiteDataMigrationTest, UnknownStampsAndAWrongMagicFailAndLeaveTheFileAlone) {
    for (const char* stamp : {">Version 1.1.7", ">Version 1.1.8", ">Version 1.0.4", "", "junk"}) {
        SCOPED_TRACE(stamp);
        LegacySite site;
        site.stamp = stamp;
        Write(site);
        EXPECT_THROW(MigrateSiteDataFile(Name()), FormatError);
        EXPECT_EQ(ReadWhole(DataFile()), site.Bytes_());
        EXPECT_FALSE(Exists(Backup()));
    }
    LegacySite site;
    site.magic = ">Morvane Site Data Fil";
    Write(site);
    EXPECT_THROW(MigrateSiteDataFile(Name()), FormatError);
    EXPECT_EQ(ReadWhole(DataFile()), site.Bytes_());
    EXPECT_EQ(SiteRows(), 0);
}

TEST_F(SiteDataMigrationTest, AMissingTagRecordIsConsumedAndGivesZero) {
    LegacySite site;
    site.tagRecord = ">SomethingElse";
    Write(site);
    Migrate();
    EXPECT_EQ(Row("LastCountedTag, SiteFlagsTag"), "0|5");

    LegacySite noFlags;
    noFlags.flagsRecord = ">Other";
    Write(noFlags);
    Site::DeleteAllDataInDb(Name());
    Migrate();
    EXPECT_EQ(Row("LastCountedTag, SiteFlagsTag"), "1300000000|0");
}

TEST_F(SiteDataMigrationTest, ABadDateSetsTheFirstFaultBit) {
    const struct {
        std::uint32_t startDate, fileDate;
        const char* faults;
    } cases[] = {
        {1000, 1200000000, "1"},      {0, 1200000000, "0"}, {883007999, 1200000000, "1"},
        {883008000, 1200000000, "0"}, {1200000000, 5, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startDate);
        LegacySite site;
        site.startDate = c.startDate;
        site.files = {LegacyFile{"f", 1, c.fileDate, 0x2, {}, 0}};
        Write(site);
        Site::DeleteAllDataInDb(Name());
        Migrate();
        EXPECT_EQ(Row("XForm115Faults"), c.faults);
    }
}

TEST_F(SiteDataMigrationTest, AContentFindingOfTheNotationsIsKeptAsBit4) {
    conversions.contentFinding = true;
    LegacySite site = TwoFiles();
    site.stamp = ">Version 1.1.5";
    site.faults = 0x02;
    Write(site);
    Migrate();
    EXPECT_EQ(Row("XForm115Faults"), "6");
}

TEST_F(SiteDataMigrationTest, StringRecordsOf1023AreReadAnd1024AreRefused) {
    LegacySite site;
    site.replyTo = std::string(1022, 'r'); // a record count of 1023
    Write(site);
    Migrate();
    EXPECT_EQ(Row("length(SiteReplyTo)"), "1022");

    LegacySite tooLong;
    tooLong.replyTo = std::string(1023, 'r'); // 1024
    Write(tooLong);
    EXPECT_THROW(MigrateSiteDataFile(Name()), FormatError);
    EXPECT_EQ(ReadWhole(DataFile()), tooLong.Bytes_());
}

TEST_F(SiteDataMigrationTest, ATruncatedFileFailsAndLeavesTheFileAlone) {
    const std::string whole = TwoFiles().Bytes_();
    for (std::size_t cut : {std::size_t{10}, std::size_t{80}, whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(cut);
        Write(TwoFiles());
        std::ofstream(DataFile(), std::ios::binary) << whole.substr(0, cut);
        EXPECT_ANY_THROW(MigrateSiteDataFile(Name()));
        EXPECT_EQ(ReadWhole(DataFile()), whole.substr(0, cut));
    }
}

TEST_F(SiteDataMigrationTest, AFailingLoadLeavesNoRowsAndTheIntermediateFile) {
    {
        SQLite::AutoDatabase db = Db();
        SQLite::exec(db, "INSERT INTO MESSAGEFILE_INFO (Site_Name, File_Name, File_Id) VALUES "
                         "('CustomSite_Test', 'old', 9)");
    }
    conversions.failFileStep = true;
    Write(TwoFiles());
    EXPECT_THROW(MigrateSiteDataFile(Name()), FormatError);
    EXPECT_EQ(SiteRows(), 0);
    EXPECT_FALSE(Exists(Backup()));
    const std::string file = ReadWhole(DataFile());
    EXPECT_NE(file.find(">Version 1.1.6"), std::string::npos);
    Bytes check;
    check.U32(Crc32Bzip2(file.substr(0, file.size() - 4)));
    EXPECT_EQ(file.substr(file.size() - 4), check.data);
    // Next time it goes through.
    conversions.failFileStep = false;
    Migrate();
    EXPECT_EQ(Row("SiteVersion"), ">Version 1.1.8");
}

TEST_F(SiteDataMigrationTest, AnIntermediateFileSkipsTheRewrite) {
    LegacySite site = TwoFiles();
    site.stamp = ">Version 1.1.6";
    site.files[0].notations = 1;
    Write(site);
    EXPECT_TRUE(MigrateSiteDataFile(Name()));
    EXPECT_EQ(Row("SiteVersion, OriginatingClientVersion"), ">Version 1.1.7|5.1.2.7");
    EXPECT_EQ(conversions.calls, std::vector<std::string>{"file 1"});
    EXPECT_EQ(ReadWhole(Backup()), site.Bytes_());
    EXPECT_FALSE(MigrateSiteDataFile(Name()));
}

TEST_F(SiteDataMigrationTest, ACurrentRowIsNotTransformedAgainAndARowlessSiteIsAFormatError) {
    Write(TwoFiles());
    Migrate();
    conversions.calls.clear();
    SQLite::AutoDatabase db = Db();
    EXPECT_FALSE(MigrateSiteDataRow(db, Name()));
    EXPECT_TRUE(conversions.calls.empty());
    EXPECT_THROW(TransformSiteData(db, U8("NoSuchSite")), FormatError);
    EXPECT_THROW(MigrateSiteDataRow(db, U8("NoSuchSite")), FormatError);
}

TEST_F(SiteDataMigrationTest, ASideLinedStateWithoutFingerprintsOnlyDeletes) {
    SQLite::AutoDatabase db = Db();
    SideLinedState three;
    for (std::uint32_t i = 1; i <= 3; ++i)
        three.AddInspectorFingerPrint({i, i, i, i});
    TransformSideLinedStateToDb(db, Name(), 4, three);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SIDELINED_STATE"), std::vector<std::string>{"3"});
    TransformSideLinedStateToDb(db, Name(), 4, SideLinedState());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SIDELINED_STATE"), std::vector<std::string>{"0"});
}

TEST_F(SiteDataMigrationTest, AReaderInAnotherProcessSeesTheOldFileOrTheNewOneWhole) {
    LegacySite site = TwoFiles();
    for (int i = 0; i < 400; ++i)
        site.files.push_back(LegacyFile{"f" + std::to_string(i), 1, 1200000000, 0, {}, 3});
    Write(site);
    const std::string old = site.Bytes_();
    const pid_t reader = fork();
    ASSERT_NE(reader, -1);
    if (reader == 0) {
        // Reads until the new form appears; every read must be one whole form.
        for (int round = 0; round < 200000; ++round) {
            const std::string seen = ReadWhole(DataFile());
            if (seen == old) continue;
            if (seen.size() < 4 || seen.find(">Version 1.1.6") == std::string::npos) _exit(2);
            Bytes check;
            check.U32(Crc32Bzip2(seen.substr(0, seen.size() - 4)));
            _exit(seen.substr(seen.size() - 4) == check.data ? 0 : 3);
        }
        _exit(4);
    }
    usleep(20000);
    TransformLegacySiteData(Name());
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
