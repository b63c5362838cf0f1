// Disk usage of a folder, alone and with its sub-folders, through links and with a link cycle.
#include "foundation/io/fileutil/DiskUsage.h"

#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using namespace FileTest;

class DiskUsageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.WriteFile("ten", Pattern(10));
        ASSERT_EQ(::mkdir(folder.Child("sub").c_str(), 0777), 0);
        folder.WriteFile("sub/twenty", Pattern(20));
    }

    Testing::TemporaryFolder folder;
};

TEST_F(DiskUsageTest, CountsTheFilesDirectlyInsideOrTheWholeTree) {
    EXPECT_EQ(DiskUsage(At(folder.Path())), 10u);
    EXPECT_EQ(DiskUsageRecursive(At(folder.Path())), 30u);
}

TEST_F(DiskUsageTest, NothingThereIsZero) {
    EXPECT_EQ(DiskUsage(At(folder.Child("missing"))), 0u);
    EXPECT_EQ(DiskUsageRecursive(At(folder.Child("missing"))), 0u);
    EXPECT_EQ(DiskUsageRecursive(FileLocation()), 0u);
}

TEST_F(DiskUsageTest, ALinkToAFileCountsItsTarget) {
    Link(folder.Child("ten"), folder.Child("linkToTen"));
    EXPECT_EQ(DiskUsage(At(folder.Path())), 20u);
}

TEST_F(DiskUsageTest, LinksToFoldersAreNotFollowedSoACycleEnds) {
    Link(folder.Path(), folder.Child("sub/up"));
    Link(folder.Child("sub"), folder.Child("sideways"));
    EXPECT_EQ(DiskUsageRecursive(At(folder.Path())), 30u);
}

} // namespace
