// File items beyond their kind: the whole-second times read through links, setting the
// modification time on the file and in the record, the identity of two status records, the
// conversions to file time, the content checksum and the item's name.
#include "foundation/io/fileio/FileItem.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileTime.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace FileTest;
using UnixPlatform::UnixFileInfo;

constexpr std::int64_t second = 1000000;

// Sets the times of `path` itself (not of a link's target) to whole seconds plus nanoseconds.
void SetTimes(const std::string& path, const timespec& access, const timespec& modification) {
    const timespec times[2] = {access, modification};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

class FileItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = folder.WriteFile("file", "content");
        link = folder.Child("link");
        Link(file, link);
        SetTimes(file, {1000000000, 700000000}, {1234567890, 999999999});
        SetTimes(link, {42, 0}, {43, 0});
    }

    Testing::TemporaryFolder folder;
    std::string file;
    std::string link;
};

TEST_F(FileItemTest, TimesAreTheTargetsWholeSeconds) {
    for (const std::string& path : {file, link}) {
        SCOPED_TRACE(path);
        const FileItem item(At(path));
        EXPECT_EQ(item.ModificationTime(), Instant(1234567890 * second));
        EXPECT_EQ(item.Info().ModificationTime(), Instant(1234567890 * second));
        EXPECT_EQ(item.Info().AccessTime(), Instant(1000000000 * second));
    }
}

TEST_F(FileItemTest, AnItemWithoutStatusHasNoTimeToReadOrSet) {
    UnixPlatform::FileItem item;
    item.Lookup(At(folder.Child("nothing")));
    EXPECT_THROW(item.ModificationTime(), FileItemError);
    EXPECT_THROW(item.SetModificationTime(Instant(0)), InvalidStats);
    EXPECT_THROW(UnixPlatform::FileItem().SetModificationTime(Instant(0)), InvalidStats);
}

TEST_F(FileItemTest, SettingTheTimeKeepsWholeSecondsRoundedTowardZeroAndTheAccessTime) {
    struct Case {
        std::int64_t microseconds;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {1900000, 1},
        {1234567890 * second + 999999, 1234567890},
        {0, 0},
        {-1500000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.microseconds);
        FileItem item(At(link));
        item.SetModificationTime(Instant(c.microseconds));
        const struct stat status = StatusOf(file);
        EXPECT_EQ(status.st_mtim.tv_sec, c.seconds);
        EXPECT_EQ(status.st_mtim.tv_nsec, 0);
        EXPECT_EQ(status.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(item.ModificationTime(), Instant(c.seconds * second));
        EXPECT_EQ(FileItem(At(file)).ModificationTime(), Instant(c.seconds * second));
    }
}

// Another user swaps a link to root's file in for the item between its status and the set: the
// time is set on nothing but what the walk trusts.
TEST_F(FileItemTest, ATimeIsNeverSetThroughAnUntrustedLinkSwappedIn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    const std::string victim = folder.WriteFile("victim", "root's");
    SetTimes(victim, {100, 0}, {200, 0});
    const std::string swapped = folder.WriteFile("swapped", "");
    FileItem item(At(swapped));
    ASSERT_EQ(::unlink(swapped.c_str()), 0);
    Link(victim, swapped);
    ASSERT_EQ(::lchown(swapped.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    EXPECT_THROW(item.SetModificationTime(Instant(5 * second)), FileIOError);
    EXPECT_EQ(StatusOf(victim).st_mtim.tv_sec, 200);
}

TEST_F(FileItemTest, AFailedSetKeepsTheNewTimeInTheRecordAndNamesTheCause) {
    FileItem item(At(file));
    ASSERT_EQ(::unlink(file.c_str()), 0);
    try {
        item.SetModificationTime(Instant(5 * second));
        FAIL() << "no error for a deleted file";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.GetCode(), ENOENT);
        EXPECT_EQ(Text(error.GetFirstPath()), file);
    }
    EXPECT_EQ(item.ModificationTime(), Instant(5 * second));

    // Any other failure is a plain FileIOError: here a folder on the path became a file.
    const std::string inner = folder.Child("sub");
    ASSERT_EQ(::mkdir(inner.c_str(), 0777), 0);
    const std::string innerFile = folder.WriteFile("sub/f", "");
    FileItem nested(At(innerFile));
    ASSERT_EQ(::unlink(innerFile.c_str()), 0);
    ASSERT_EQ(::rmdir(inner.c_str()), 0);
    folder.WriteFile("sub", "");
    EXPECT_EQ(ThrownType([&] { nested.SetModificationTime(Instant(0)); }), typeid(FileIOError));
    try {
        nested.SetModificationTime(Instant(0));
    } catch (const FileIOError& error) {
        EXPECT_EQ(error.GetCode(), ENOTDIR);
        EXPECT_EQ(Text(error.GetFirstPath()), innerFile);
    }
}

TEST_F(FileItemTest, SettingTheTimeOfAFileInAClosedFolderIsAPermissionError) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser passes every permission check";
    const std::string closed = folder.Child("closed");
    ASSERT_EQ(::mkdir(closed.c_str(), 0777), 0);
    FileItem item(At(folder.WriteFile("closed/f", "")));
    ASSERT_EQ(::chmod(closed.c_str(), 0600), 0);
    EXPECT_EQ(ThrownType([&] { item.SetModificationTime(Instant(0)); }),
              typeid(FilePermissionError));
    ::chmod(closed.c_str(), 0777);
}

TEST_F(FileItemTest, RecordsAreEqualOnlyWhenBothHaveTheSameStatus) {
    const auto info = [](const std::string& path) {
        UnixFileInfo record;
        record.Set(At(path));
        return record;
    };
    const std::string dangling = folder.Child("dangling");
    Link(folder.Child("missing"), dangling);
    // Following a fresh link reads it and so sets its access time once; later looks leave it.
    info(dangling);

    EXPECT_TRUE(info(file) == info(file));
    EXPECT_TRUE(info(dangling) == info(dangling));
    EXPECT_FALSE(info(file) == info(link)); // the same target, but one is a link
    const UnixFileInfo none = info(folder.Child("missing"));
    EXPECT_FALSE(none == none);
    EXPECT_FALSE(UnixFileInfo() == UnixFileInfo());

    UnixFileInfo changed = info(file);
    changed.SetModificationTime(Instant(7 * second));
    EXPECT_FALSE(changed == info(file));
    EXPECT_EQ(changed.ModificationTime(), Instant(7 * second));
    EXPECT_EQ(StatusOf(file).st_mtim.tv_sec, 1234567890); // the record only
}

TEST(FileTime, IsTheInstantsOwnCount) {
    const std::int64_t counts[] = {0, -1, 1234567890123456,
                                   std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t count : counts) {
        EXPECT_EQ(UnixPlatform::InstantToFileTime(Instant(count)), count);
        EXPECT_EQ(UnixPlatform::FileTimeToInstant(count), Instant(count));
        EXPECT_EQ(FileItem::RoundToFileSystem(Instant(count)), Instant(count));
    }
    EXPECT_EQ(FileItem::GetTimeBias(), 0);
}

TEST_F(FileItemTest, ChecksumIsTheCRC32OfTheWholeFile) {
    const std::string large = Pattern(5000); // more than one read chunk
    ChecksumReceiver expected;
    expected.Receive(ConstData(reinterpret_cast<const std::uint8_t*>(large.data()),
                               reinterpret_cast<const std::uint8_t*>(large.data()) + large.size()));
    struct Case {
        std::string content;
        std::uint32_t checksum;
    };
    const Case cases[] = {
        {"", 0},
        {"123456789", 0xFC891918}, // the standard check value
        {large, expected.Checksum()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.size());
        EXPECT_EQ(FileItem(At(folder.WriteFile("sum", c.content))).Checksum(), c.checksum);
    }
    FileItem gone(At(folder.WriteFile("gone", "x")));
    ASSERT_EQ(::unlink(folder.Child("gone").c_str()), 0);
    EXPECT_THROW(gone.Checksum(), FileNotFoundError);
}

TEST_F(FileItemTest, NameIsTheLastComponentOfTheLocation) {
    EXPECT_EQ(Text(FileItem(At(link)).Name().NameURef()), "link");
    folder.WriteFile("n\xE9", "");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folder.Path().data());
    const FileLocation parent(
        UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + folder.Path().size())));
    const std::uint8_t name[] = {'n', 0xE9};
    const FileItem binary(FileLocation(UnixPlatform::FileLocation::CreateBinaryLocation(
        parent, UStringRef<Binary8Bit>(name, name + 2))));
    EXPECT_TRUE(binary.Name().IsBinary());
    EXPECT_EQ(binary.Name().NameBinaryRef().SizeInUnits(), 2u);
}

} // namespace
