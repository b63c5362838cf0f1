// Permission bits under a umask, kinds through links, write access and free space.
#include "files/operations/UnixFilePermissions.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <thread>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(FilePermissions, TheUmaskIsReadWithoutBeingChanged) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
        const ScopedUmask scoped(mask);
        EXPECT_EQ(UnixPlatform::ProcessUmask(), mask);
        // Read again from another thread: the mask is the process's, and reading left it alone.
        mode_t seen = 0777;
        std::thread([&] { seen = UnixPlatform::ProcessUmask(); }).join();
        EXPECT_EQ(seen, mask);
    }
}

TEST(FilePermissions, ReadOnlyAndExecutableBitsFollowTheUmask) {
    Testing::TemporaryFolder folder;
    const std::string file = folder.WriteFile("f", "");
    const ScopedUmask scoped(027);
    struct Case {
        mode_t before;
        void (*change)(const FileLocation&, bool);
        bool on;
        mode_t after;
    };
    const Case cases[] = {
        {0666, SetFileReadOnly, true, 0444},    {0444, SetFileReadOnly, false, 0640},
        {0600, SetFileReadOnly, true, 0400},    {0644, SetFileExecutable, true, 0750},
        {0755, SetFileExecutable, false, 0644}, {0400, SetFileExecutable, true, 0510},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
        c.change(At(file), c.on);
        EXPECT_EQ(ModeOf(file), c.after) << std::oct << c.before << " " << c.on;
    }
    EXPECT_THROW(SetFileReadOnly(FileLocation(), true), EmptyFileLocationError);
    EXPECT_NO_THROW(UnixPlatform::SetFileReadOnly(FileLocation(), true));
    EXPECT_THROW(SetFileExecutable(At(folder.Child("missing")), true), FileNotFoundError);
}

TEST(FilePermissions, KindsFollowLinksAndNothingThereIsAnError) {
    Testing::TemporaryFolder folder;
    const std::string file = folder.WriteFile("f", "");
    ASSERT_EQ(::symlink(file.c_str(), folder.Child("link").c_str()), 0);
    ASSERT_EQ(::symlink(folder.Child("nowhere").c_str(), folder.Child("dangling").c_str()), 0);
    EXPECT_TRUE(IsFile(At(folder.Child("link"))));
    EXPECT_FALSE(IsDirectory(At(folder.Child("link"))));
    EXPECT_TRUE(IsDirectory(At(folder.Path())));
    EXPECT_FALSE(IsFile(At(folder.Child("dangling"))));
    EXPECT_FALSE(IsDirectory(At(folder.Child("dangling"))));
    EXPECT_THROW(IsFile(At(folder.Child("missing"))), InvalidStats);
}

TEST(FilePermissions, IsReadOnlyAsksTheSystem) {
    Testing::TemporaryFolder folder;
    EXPECT_FALSE(IsReadOnly(At(folder.WriteFile("f", ""))));
    // The kernel's settings are read-only to a process in a container, and the superuser may
    // write anything else.
    const char* readOnly = "/proc/sys/kernel/ostype";
    if (::access(readOnly, W_OK) != 0) {
        EXPECT_TRUE(IsReadOnly(At(readOnly)));
    } else if (::geteuid() != 0) {
        EXPECT_TRUE(IsReadOnly(At("/proc/version")));
    }
    EXPECT_THROW(IsReadOnly(At(folder.Child("missing"))), FileNotFoundError);
    EXPECT_THROW(IsReadOnly(FileLocation()), EmptyFileLocationError);
}

TEST(FilePermissions, FreeSpaceIsKnownOnlyWhereThereIsAFileSystem) {
    Testing::TemporaryFolder folder;
    constexpr auto unknown = std::numeric_limits<std::uint64_t>::max();
    EXPECT_NE(CalculateFreeSpace(At(folder.Path())), unknown);
    EXPECT_GT(CalculateFreeSpace(At(folder.Path())), 0u);
    EXPECT_EQ(CalculateFreeSpace(At(folder.Child("missing"))), unknown);
    EXPECT_EQ(CalculateFreeSpace(FileLocation()), unknown);
}

} // namespace
