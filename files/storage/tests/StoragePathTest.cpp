// The storage layout: the derived locations with the agent's bases, unset bases, locations that
// stay once derived, folder creation (and a file in the way), deletion limited to the data
// folder, dated log names both ways, notation and temporary names, reserved names and the
// conditioning of names from gathered archives.
#include "files/storage/StoragePath.h"

#include "foundation/core/time/DateRecord.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/filelocation/FileLocationErrors.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

UStringRef<UTF8> U(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

std::string PathOf(const FileLocation& location) {
    return Text(location.PathRef());
}

FileLocation At(const std::string& path) {
    return FileLocation(U(path));
}

class StoragePathTest : public testing::Test {
protected:
    void SetUp() override { StoragePath::Reset(); }
    void TearDown() override { StoragePath::Reset(); }

    // The agent's own bases.
    static void SetAgentBases() {
        StoragePath::SetExecutableLocation(At("/opt/ZELClient/bin/ZELClient"));
        StoragePath::SetStorageLocation(At("/var/opt/ZELClient"));
        StoragePath::SetLibLocation(At("/opt/ZELClient/ZELLib"));
    }
};

struct DerivedCase {
    const FileLocation& (*getter)();
    std::string path;
};

void PrintTo(const DerivedCase& c, std::ostream* out) {
    *out << c.path;
}

class DerivedLocation : public StoragePathTest, public testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedLocation, FollowsTheLayout) {
    SetAgentBases();
    EXPECT_EQ(PathOf(GetParam().getter()), GetParam().path);
}

const std::string global = "/var/opt/ZELClient/__ZELData/__Global";

INSTANTIATE_TEST_SUITE_P(
    StoragePath, DerivedLocation,
    testing::Values(
        DerivedCase{&StoragePath::GetUIAppLocation, "/opt/ZELClient/bin/XZELClientUI"},
        DerivedCase{&StoragePath::GetUITriggerAppLocation, "/opt/ZELClient/bin/TriggerClientUI"},
        DerivedCase{&StoragePath::GetDataLocation, "/var/opt/ZELClient/__ZELData"},
        DerivedCase{&StoragePath::GetTemporaryLocation, "/var/opt/ZELClient/__ZELData"},
        DerivedCase{&StoragePath::GetGlobalLocation, global},
        DerivedCase{&StoragePath::GetUIReferenceLocation, "/opt/ZELClient/ZELLib/Reference"},
        DerivedCase{&StoragePath::GetUISupportLocation, "/var/opt/ZELClient/__ZELData/__UISupport"},
        DerivedCase{&StoragePath::GetUICacheLocation, "/var/opt/ZELClient/__ZELData/__UICache"},
        DerivedCase{&StoragePath::DeprecatedGetUISessionLocation,
                    "/var/opt/ZELClient/__ZELData/__UISession"},
        DerivedCase{&StoragePath::GetGlobalOptionsFileLocation, global + "/Options"},
        DerivedCase{&StoragePath::GetTemporaryBitmapFileLocation, global + "/addsite.bmp"},
        DerivedCase{&StoragePath::GetLogLocation, global + "/Logs"},
        DerivedCase{&StoragePath::GetActionHistoryLocation, global + "/ActionHistory.db"},
        DerivedCase{&StoragePath::GetPowerHistoryLocation, global + "/PowerHistory.db"},
        DerivedCase{&StoragePath::GetUserSettingsLocation, global + "/UserSettings.db"},
        DerivedCase{&StoragePath::GetRelayChainLocation, global + "/RelayChain"}));

TEST_F(StoragePathTest, DayLogAndItsBackupLieInTheLogFolder) {
    SetAgentBases();
    const DateRecord lastOfJanuary(31, Month::January, 2024);
    EXPECT_EQ(Text(StoragePath::GetLogFileBaseName(lastOfJanuary).Ref()), "20240131");
    EXPECT_EQ(PathOf(StoragePath::GetLogFileLocation(lastOfJanuary)),
              global + "/Logs/20240131.log");
    EXPECT_EQ(PathOf(StoragePath::GetBackupLogFileLocation(lastOfJanuary)),
              global + "/Logs/20240131.bkg");
    EXPECT_EQ(Text(StoragePath::GetLogFileBaseName(DateRecord(5, Month::March, 987)).Ref()),
              "09870305");
    EXPECT_EQ(Text(StoragePath::GetLogFileBaseName(DateRecord(9, Month::December, 12345)).Ref()),
              "123451209");
}

TEST_F(StoragePathTest, UnsetBasesThrowAndLeaveNothingCached) {
    EXPECT_THROW(StoragePath::GetDataLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::GetLogLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::GetStorageLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::GetUIReferenceLocation(), UnsetLibLocation);
    EXPECT_THROW(StoragePath::GetLibLocation(), UnsetLibLocation);
    EXPECT_TRUE(StoragePath::GetExecutableLocation().IsEmpty());
    EXPECT_THROW(StoragePath::GetUIAppLocation(), EmptyFileLocationError);

    StoragePath::SetStorageLocation(At("/first"));
    EXPECT_EQ(PathOf(StoragePath::GetLogLocation()), "/first/__ZELData/__Global/Logs");
}

TEST_F(StoragePathTest, DerivedLocationsStayWhenABaseChanges) {
    StoragePath::SetStorageLocation(At("/first"));
    const FileLocation& data = StoragePath::GetDataLocation();
    StoragePath::SetStorageLocation(At("/second"));
    EXPECT_EQ(PathOf(StoragePath::GetStorageLocation()), "/second");
    EXPECT_EQ(&StoragePath::GetDataLocation(), &data);
    EXPECT_EQ(PathOf(StoragePath::GetDataLocation()), "/first/__ZELData");
    // Not derived yet: follows the new base.
    EXPECT_EQ(PathOf(StoragePath::GetUICacheLocation()), "/first/__ZELData/__UICache");
}

class StorageFolders : public StoragePathTest {
protected:
    void SetUp() override {
        StoragePathTest::SetUp();
        StoragePath::SetStorageLocation(At(folder.Path()));
    }

    Testing::TemporaryFolder folder;
    const std::string data = folder.Child("__ZELData");
};

TEST_F(StorageFolders, CreateMakesTheAgentsFolders) {
    folder.WriteFile("other", "untouched");
    EXPECT_TRUE(StoragePath::Create());
    for (const std::string sub : {"", "/__Global", "/__Global/Logs", "/__Global/RelayChain"})
        EXPECT_TRUE(std::filesystem::is_directory(data + sub)) << sub;
    // Again: everything is there already.
    EXPECT_TRUE(StoragePath::Create());
    EXPECT_EQ(PathOf(StoragePath::CreateLogLocation()), data + "/__Global/Logs");
}

TEST_F(StorageFolders, CreateAcceptsALinkToAFolder) {
    std::filesystem::create_directory(folder.Child("elsewhere"));
    std::filesystem::create_directory_symlink(folder.Child("elsewhere"), data);
    EXPECT_TRUE(StoragePath::Create());
    EXPECT_TRUE(std::filesystem::is_symlink(data));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Child("elsewhere/__Global/Logs")));
}

// A file where the data folder belongs fails at once and names the data folder, instead of
// failing to make the folders below it after a long series of retries.
TEST_F(StorageFolders, AFileInPlaceOfTheDataFolderFailsAtOnceNamingIt) {
    folder.WriteFile("__ZELData", "in the way");
    try {
        StoragePath::Create();
        FAIL() << "a file is in the way";
    } catch (const FileFoundError& e) {
        EXPECT_EQ(Text(e.GetFirstPath()), data);
    }
    EXPECT_EQ(std::filesystem::file_size(data), 10u) << "the file is not touched";
}

TEST_F(StorageFolders, ADanglingLinkInPlaceOfAFolderIsInTheWay) {
    std::filesystem::create_directory(data);
    std::filesystem::create_symlink(folder.Child("missing"), data + "/__Global");
    EXPECT_THROW(StoragePath::Create(), FileFoundError);
    EXPECT_TRUE(std::filesystem::is_symlink(data + "/__Global"));
}

TEST_F(StorageFolders, DeletionReachesOnlyTheDataFolderAndBelow) {
    StoragePath::Create();
    folder.WriteFile("__ZELData/__Global/Logs/20240131.log", "x");
    folder.WriteFile("keep", "x");

    StoragePath::DeleteIfEqualToOrBelowDataLocation(At(folder.Path()));
    StoragePath::DeleteIfEqualToOrBelowDataLocation(At(folder.Child("keep")));
    StoragePath::DeleteIfEqualToOrBelowDataLocation(At(data + "/../keep"));
    StoragePath::DeleteIfEqualToOrBelowDataLocation(At(data + "/__Global/../.."));
    StoragePath::DeleteIfEqualToOrBelowDataLocation(At("relative/path"));
    StoragePath::DeleteIfEqualToOrBelowDataLocation(FileLocation());
    EXPECT_TRUE(std::filesystem::exists(folder.Child("keep")));
    EXPECT_TRUE(std::filesystem::exists(data + "/__Global/Logs/20240131.log"));

    StoragePath::DeleteIfEqualToOrBelowDataLocation(At(data + "/__Global/Logs"));
    EXPECT_FALSE(std::filesystem::exists(data + "/__Global/Logs"));
    EXPECT_TRUE(std::filesystem::exists(data + "/__Global/RelayChain"));
    StoragePath::DeleteIfEqualToOrBelowDataLocation(At(data));
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_TRUE(std::filesystem::exists(folder.Child("keep")));
}

struct LogNameCase {
    std::string name;
    bool read;
    std::uint32_t year;
    std::uint32_t month;
    std::uint32_t day;
};

void PrintTo(const LogNameCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name);
}

class DateFromLogName : public testing::TestWithParam<LogNameCase> {};

TEST_P(DateFromLogName, SplitsTheNumeralArithmetically) {
    const LogNameCase& c = GetParam();
    std::uint32_t year = 1, month = 2, day = 3;
    EXPECT_EQ(StoragePath::GetDateFromNameInFileLocation(At("/logs/" + c.name), year, month, day),
              c.read);
    EXPECT_EQ(year, c.read ? c.year : 1);
    EXPECT_EQ(month, c.read ? c.month : 2);
    EXPECT_EQ(day, c.read ? c.day : 3);
}

INSTANTIATE_TEST_SUITE_P(StoragePath, DateFromLogName,
                         testing::Values(LogNameCase{"20240131.log", true, 2024, 1, 31},
                                         LogNameCase{"20241399.bkg", true, 2024, 13, 99},
                                         LogNameCase{"2024013.log", true, 202, 40, 13},
                                         LogNameCase{"20240131", true, 2024, 1, 31},
                                         LogNameCase{"2024a131.log", false, 0, 0, 0},
                                         LogNameCase{".log", false, 0, 0, 0},
                                         LogNameCase{"99999999999.log", false, 0, 0, 0}));

TEST_F(StoragePathTest, NotationTemporaryAndStagedNames) {
    SetAgentBases();
    const FileLocation folder = At("/sites/one");
    const FileLocation content = At("/sites/one/x.zqv");
    EXPECT_EQ(PathOf(StoragePath::GetNotationFileLocation(folder, content)), "/sites/one/x.dat");
    EXPECT_EQ(PathOf(StoragePath::GetTempNotationFileLocation(At("/tmp"), At("/a/b.c.zqv"))),
              "/tmp/b.c.tmp");
    EXPECT_EQ(PathOf(StoragePath::TempProfileFileLocation(folder)), "/sites/one/__ofile.htm");
    EXPECT_EQ(PathOf(StoragePath::MakeTempFileLocation(folder, U("copy"))), "/sites/one/__copy");
    EXPECT_EQ(PathOf(StoragePath::StageLocation(folder, FileName(U("file.txt")))),
              "/sites/one/file.txt");
    EXPECT_EQ(PathOf(StoragePath::GetUIImageLocation(U("site"))),
              "/var/opt/ZELClient/__ZELData/site_clientui.ico");
}

struct ReservedCase {
    std::string name;
    bool reserved;
};

void PrintTo(const ReservedCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name);
}

class ReservedName : public testing::TestWithParam<ReservedCase> {};

TEST_P(ReservedName, BeginsWithTheMarkerButNotTheException) {
    EXPECT_EQ(StoragePath::IsReservedFileLocation(At("/site/" + GetParam().name)),
              GetParam().reserved);
}

INSTANTIATE_TEST_SUITE_P(StoragePath, ReservedName,
                         testing::Values(ReservedCase{"__report", true},
                                         ReservedCase{"__Cache", true}, ReservedCase{"__", true},
                                         ReservedCase{"__OKx", false}, ReservedCase{"__ok", false},
                                         ReservedCase{"__oKay", false},
                                         ReservedCase{"__Ok.txt", false},
                                         ReservedCase{"_report", false},
                                         ReservedCase{"report", false}, ReservedCase{"__o", true}));

struct ConditionCase {
    std::string text;
    std::string name;
};

void PrintTo(const ConditionCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text);
}

class ConditionedName : public testing::TestWithParam<ConditionCase> {};

TEST_P(ConditionedName, LosesItsFirstComponent) {
    EXPECT_EQ(Text(StoragePath::ConditionNameComponent(U(GetParam().text))), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    StoragePath, ConditionedName,
    testing::Values(ConditionCase{"dir/sub/file", "sub/file"}, ConditionCase{"file", "file"},
                    ConditionCase{"\\rest", "rest"}, ConditionCase{"dir\\sub/file", "sub/file"},
                    ConditionCase{std::string("dir/file\0", 9), "file"}, ConditionCase{"", ""},
                    ConditionCase{"dir/..file/x..", "..file/x.."}, ConditionCase{"../x", "x"}));

// A name from an archive must stay inside the folder it is joined to.
TEST(StoragePath, ConditionedNamesNeverLeadOutOfTheirFolder) {
    const std::string withNul("dir/..\0", 7);
    for (const std::string text :
         {"dir/../etc/passwd", "dir/sub/../../x", "dir/..", "..", "dir\\..\\x", "dir/a/..\\b"})
        EXPECT_THROW(StoragePath::ConditionNameComponent(U(text)), UnsafeNameComponent)
            << testing::PrintToString(text);
    EXPECT_THROW(StoragePath::ConditionNameComponent(U(withNul)), UnsafeNameComponent);
}

} // namespace
