// Log rotation: the backup names, a full set of backups, appending several texts at once and
// rotating a file that is not there.
#include "agent/control/log/LogRotation.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Testing::ReadWholeFile;
using Testing::TemporaryFolder;

TEST(LogRotationTest, BackupsAreNumberedSiblingsWithoutPadding) {
    const FileLocation file = LocationOf("/var/opt/ZELClient/debug.log");
    EXPECT_STREQ(RotatedLocation(file, 3).LibPath().begin(), "/var/opt/ZELClient/debug.log.3");
    EXPECT_STREQ(RotatedLocation(file, 0).LibPath().begin(), "/var/opt/ZELClient/debug.log.0");
}

TEST(LogRotationTest, AFullSetOfBackupsLosesTheOldestAndTheNextAppendStartsAFreshFile) {
    TemporaryFolder folder;
    const FileLocation file = LocationOf(folder.Child("x.log"));
    folder.WriteFile("x.log", "live and long");
    for (int n = 0; n <= 9; ++n)
        folder.WriteFile("x.log." + std::to_string(n), std::to_string(n));
    WriteWithLogRotation(file, 5, std::vector<std::string>{"a", "b\n", "c"});
    EXPECT_EQ(ReadWholeFile(folder.Child("x.log")), "ab\nc");
    EXPECT_EQ(ReadWholeFile(folder.Child("x.log.0")), "live and long");
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ReadWholeFile(folder.Child("x.log." + std::to_string(n))), std::to_string(n - 1));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("x.log.10")));
}

TEST(LogRotationTest, RotatingWithoutALiveFileStillShiftsTheBackups) {
    TemporaryFolder folder;
    folder.WriteFile("x.log.0", "old");
    RotateLogFile(LocationOf(folder.Child("x.log")));
    EXPECT_EQ(ReadWholeFile(folder.Child("x.log.1")), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.Child("x.log.0")));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("x.log")));
}

} // namespace
