// Disk usage of a folder, alone and with its sub-folders, through links and with a link cycle,
// and of a tree deeper than any path.
#include "foundation/io/fileutil/DiskUsage.h"

#include "foundation/io/fileio/UnixTreeWalk.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/DeepFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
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

// A link to a file deep inside counts with its target; the walk holds a handful of descriptors.
TEST_F(DiskUsageTest, ATreeDeeperThanAnyPathIsCountedWhole) {
    const Testing::DeepTreeFolder deep;
    ASSERT_FALSE(deep.Path().empty());
    ASSERT_TRUE(Testing::MakeFolderChain(deep.Path(), 20000));
    std::string inner = deep.Path();
    for (int level = 0; level < 1000; ++level) {
        inner += "/d";
        if (level == 2) std::ofstream(inner + "/near") << Pattern(7);
    }
    std::ofstream(inner + "/far") << Pattern(100);
    Link(folder.Child("ten"), inner + "/link");
    std::uint64_t total = 0;
    {
        const Testing::DescriptorLimit tight(UnixPlatform::FolderChain::cOpenFolders + 16);
        total = DiskUsageRecursive(At(deep.Path()));
    }
    EXPECT_EQ(total, 117u);
    ::unlink((inner + "/far").c_str());
    ::unlink((inner + "/link").c_str());
}

} // namespace
