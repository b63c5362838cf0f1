// The status record of filesystem values: its kinds, when making it fails, the link's text, the
// names and the fingerprint.
#include "files/inspectors/objects/UnixFilesystemInfo.h"

#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using UnixPlatform::FilesystemInfo;

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

std::string Text(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

// The record of `path` read with the given rules; its kind, or -1 when making it failed.
int KindOf(const std::string& path, bool mustExist, bool allowDangling) {
    FilesystemInfo info(LocationOf(path));
    try {
        info.init(mustExist, allowDangling);
    } catch (const NoSuchObject&) {
        return -1;
    }
    return info.State();
}

std::uint32_t FingerprintOf(const std::string& path) {
    FilesystemInfo info(LocationOf(path));
    info.init(true, false);
    Fingerprinter fingerprinter;
    fingerprinter << info;
    return fingerprinter.Sum();
}

class FilesystemInfoTest : public testing::Test {
protected:
    FilesystemInfoTest() {
        folder.WriteFile("file", "content");
        std::filesystem::create_symlink(folder.Child("file"), folder.Child("link"));
        std::filesystem::create_symlink(folder.Child("nowhere"), folder.Child("dangling"));
    }
    Testing::TemporaryFolder folder;
};

TEST_F(FilesystemInfoTest, KindsFollowWhatIsThere) {
    EXPECT_EQ(KindOf(folder.Child("file"), true, false), 0);
    EXPECT_EQ(KindOf(folder.Child("link"), true, false), 1);
    EXPECT_EQ(KindOf(folder.Child("dangling"), true, true), 2);
    EXPECT_EQ(KindOf(folder.Child("missing"), false, false), 3);
    // Refused: a dangling link unless allowed, nothing there when it must exist.
    EXPECT_EQ(KindOf(folder.Child("dangling"), false, false), -1);
    EXPECT_EQ(KindOf(folder.Child("missing"), true, true), -1);
}

TEST_F(FilesystemInfoTest, ALinkDescribesItsTargetAndKeepsItsText) {
    FilesystemInfo info(LocationOf(folder.Child("link")));
    info.init(true, false);
    EXPECT_EQ(info.Stats().targetStatus.st_size, 7);
    EXPECT_TRUE(S_ISLNK(info.Stats().entryStatus.st_mode));
    EXPECT_EQ(Text(info.LinkValue()), folder.Child("file"));
    EXPECT_EQ(Text(info.Name()), "link");

    FilesystemInfo plain(LocationOf(folder.Child("file")));
    plain.init(true, false);
    EXPECT_THROW(plain.LinkValue(), NoSuchObject);
    EXPECT_EQ(plain.Stats().targetStatus.st_ino, plain.Stats().entryStatus.st_ino);
}

TEST_F(FilesystemInfoTest, LongLinkTextsKeepTheirFirst1023Bytes) {
    const std::string target(1500, 'x');
    ASSERT_EQ(::symlink(target.c_str(), folder.Child("long").c_str()), 0);
    FilesystemInfo info(LocationOf(folder.Child("long")));
    info.init(true, true);
    EXPECT_EQ(Text(info.LinkValue()), target.substr(0, 1023));
}

TEST_F(FilesystemInfoTest, ALinkTextThatIsNotTextStillMakesTheRecord) {
    ASSERT_EQ(::symlink("caf\xE9", folder.Child("latin").c_str()), 0);
    FilesystemInfo info(LocationOf(folder.Child("latin")));
    info.init(true, true);
    EXPECT_EQ(Text(info.LinkValue()), "caf\xEF\xBF\xBD");
}

TEST_F(FilesystemInfoTest, BinaryNamesComeAsBytes) {
    const std::string name = "x\xFFy";
    folder.WriteFile(name, "");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const FileLocation location(UnixPlatform::FileLocation(
        LocationOf(folder.Path()), UStringRef<Binary8Bit>(bytes, bytes + name.size())));
    FilesystemInfo info(location);
    info.init(true, false);
    const binary_string binary = info.BinaryName();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary.Bytes().begin()), binary.Length()),
              name);
    EXPECT_ANY_THROW(info.Name());
}

TEST_F(FilesystemInfoTest, FingerprintFollowsSizeAndModificationSecondNotModeOrOwner) {
    const std::string path = folder.Child("file");
    const std::uint32_t before = FingerprintOf(path);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chown(path.c_str(), ::getuid(), ::getgid()), 0);
    EXPECT_EQ(FingerprintOf(path), before);

    folder.WriteFile("file", "content!");
    const std::uint32_t grown = FingerprintOf(path);
    EXPECT_NE(grown, before);

    const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
    EXPECT_NE(FingerprintOf(path), grown);
}

} // namespace
