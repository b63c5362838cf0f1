// Temporary files in the data folder: names with the counter, files in the way removed, removal
// when the remover goes, and the main-thread guard.
#include "files/storage/TemporaryClientFiles.h"

#include "files/storage/StoragePath.h"
#include "foundation/io/platformhelpers/MainThread.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace {

class TemporaryClientFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(
            FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Path())));
    }
    void TearDown() override { StoragePath::Reset(); }

    Testing::TemporaryFolder folder;
    const std::string data = folder.Child("__ZELData");
};

TEST_F(TemporaryClientFilesTest, NamesCountUpAndFilesInTheWayAreRemoved) {
    std::filesystem::create_directory(data);
    folder.WriteFile("__ZELData/__x1", "stale");
    const FileLocation first = TemporaryClientDataFileLocation(U8("x"));
    const FileLocation second = TemporaryClientDataFileLocation(U8("x"));
    EXPECT_EQ(EncodingCast<std::string>(first.PathRef()), data + "/__x0");
    EXPECT_EQ(EncodingCast<std::string>(second.PathRef()), data + "/__x1");
    EXPECT_FALSE(std::filesystem::exists(data + "/__x1"));
    const FileLocation other = TemporaryClientDataFileLocation(U8("report"));
    EXPECT_EQ(EncodingCast<std::string>(other.PathRef()), data + "/__report2");
}

TEST_F(TemporaryClientFilesTest, TheDataFolderIsMadeOnDemand) {
    ASSERT_FALSE(std::filesystem::exists(data));
    TemporaryClientDataFileLocation(U8("y"));
    EXPECT_TRUE(std::filesystem::is_directory(data));
    StoragePath::Reset();
    EXPECT_THROW(TemporaryClientDataFileLocation(U8("y")), UnsetStorageLocation);
}

TEST_F(TemporaryClientFilesTest, TheRemoverDeletesItsFile) {
    const std::string path = folder.WriteFile("gone", "x");
    { const FileRemover remover(FileLocation(EncodingCast<UStringRef<UTF8>>(path))); }
    EXPECT_FALSE(std::filesystem::exists(path));
    { const FileRemover nothing(FileLocation(EncodingCast<UStringRef<UTF8>>(path))); }
}

TEST(RequireMainThreadDeathTest, AnotherThreadEndsTheProcess) {
    RequireMainThread();
    RequireMainThread();
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = IsMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_DEATH(
        {
            std::thread other([] { RequireMainThread(); });
            other.join();
        },
        "");
}

} // namespace
