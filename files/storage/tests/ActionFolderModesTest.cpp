// The modes of the folders and files actions run from: set on the folder or file itself, and
// never on what another user's link (on the way, or at the file) leads to.
#include "files/storage/ActionFolderModes.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "testing/OpenWatch.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class ActionFolderModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder.Child("victim/tree"));
        fs::create_directories(folder.Child("own"));
        std::ofstream(folder.Child("victim/kept.txt")) << "kept\n";
        std::ofstream(folder.Child("own/run.sh")) << "run\n";
        for (const char* name : {"victim/kept.txt", "own/run.sh"})
            fs::permissions(folder.Child(name), fs::perms(0666));
        for (const char* name : {"victim/tree", "own"})
            fs::permissions(folder.Child(name), fs::perms(0777));
    }
    Testing::TemporaryFolder folder;
};

TEST_F(ActionFolderModesTest, TheFolderAndTheFileGetTheirModes) {
    SetActionFolderMode(At(folder.Child("own")));
    EXPECT_EQ(ModeOf(folder.Child("own")), 0755u);
    SetActionFileMode(At(folder.Child("own/run.sh")));
    EXPECT_EQ(ModeOf(folder.Child("own/run.sh")), 0644u);
    fs::permissions(folder.Child("own"), fs::perms(0775));
    RemoveGroupAndOtherWrite(At(folder.Child("own")));
    EXPECT_EQ(ModeOf(folder.Child("own")), 0755u);
}

// A pipe or a device node (/dev/null's numbers) at an action file's name is refused without being
// opened, and keeps its mode.
TEST_F(ActionFolderModesTest, APipeOrDeviceAtTheFileIsNeitherOpenedNorChanged) {
    const std::string pipe = folder.Child("own/pipe");
    const std::string node = folder.Child("own/node");
    if (const std::string made = Testing::MakePipeAndNode(pipe, node); !made.empty())
        GTEST_SKIP() << made;
    Testing::OpenWatch watch({pipe, node});
    if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
    for (const std::string& path : {pipe, node}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(SetActionFileMode(At(path)), FileIOError);
        EXPECT_EQ(ModeOf(path), 0600u);
    }
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
}

TEST_F(ActionFolderModesTest, AnotherUsersLinkLeadsNoModeIntoRootsFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root";
    fs::create_directories(folder.Child("world"));
    fs::permissions(folder.Child("world"), fs::perms(0777));
    const auto planted = [&](const std::string& target, const std::string& name) {
        fs::create_symlink(folder.Child(target), folder.Child(name));
        ASSERT_EQ(::lchown(folder.Child(name).c_str(), 4242, 4242), 0);
    };
    planted("victim", "world/mid");
    planted("victim/kept.txt", "world/file");
    const std::function<void()> settings[] = {
        [&] { SetActionFolderMode(At(folder.Child("world/mid/tree"))); },
        [&] { RemoveGroupAndOtherWrite(At(folder.Child("world/mid/tree"))); },
        [&] { SetActionFileMode(At(folder.Child("world/mid/kept.txt"))); },
        [&] { SetActionFileMode(At(folder.Child("world/file"))); },
    };
    for (const auto& setting : settings)
        EXPECT_THROW(setting(), SymbolicLinkInTheWay);
    EXPECT_EQ(ModeOf(folder.Child("victim/tree")), 0777u);
    EXPECT_EQ(ModeOf(folder.Child("victim/kept.txt")), 0666u);
}

} // namespace
