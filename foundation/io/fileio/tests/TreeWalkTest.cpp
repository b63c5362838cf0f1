// The walk of a folder tree that another user may have built: every entry once, each folder left
// after its entries, in the order asked for; a tree deeper than any path, deleted with a handful
// of descriptors; links never entered unless asked, and then never round a cycle; a folder
// swapped for a link or moved elsewhere while the walk runs.
#include "foundation/io/fileio/UnixTreeWalk.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/DeepFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace FileTest;
using UnixPlatform::OwnedDescriptor;
using UnixPlatform::TreeWalk;
namespace fs = std::filesystem;

constexpr std::size_t cDeep = 30000;

// The steps of a whole walk, as "+name" for an entry, "-name" for a folder left, entering every
// folder (through links when `throughLinks`).
std::string Steps(const std::string& top, UnixPlatform::WalkOrder order,
                  bool throughLinks = false) {
    const OwnedDescriptor folder(UnixPlatform::OpenFolderAt(AT_FDCWD, top.c_str()));
    TreeWalk walk(folder.Get(), At(top), order);
    std::string steps;
    while (walk.Next()) {
        if (walk.Step() == TreeWalk::Steps::Left) {
            steps += "-" + walk.Name() + " ";
            continue;
        }
        steps += "+" + Text(walk.Location().PathRef()).substr(top.size() + 1) + " ";
        struct stat status {};
        if (::fstatat(walk.Folder(), walk.Name().c_str(), &status, 0) != 0)
            return "! " + walk.Name();
        if (S_ISDIR(status.st_mode) && !walk.Enter(throughLinks)) steps += "(" + walk.Name() + ") ";
    }
    return steps;
}

class TreeWalkTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return root.Child(name); }
    void Folder(const std::string& name) { fs::create_directories(Path(name)); }
    void File(const std::string& name) { root.WriteFile(name, "x"); }

    Testing::TemporaryFolder root;
};

TEST_F(TreeWalkTest, EachEntryComesOnceAndEachFolderIsLeftAfterItsEntries) {
    Folder("t/b/y");
    File("t/b/y/f");
    File("t/a");
    File("t/c");
    Folder("t/b/x");
    EXPECT_EQ(Steps(Path("t"), UnixPlatform::WalkOrder::Collated),
              "+a +b +b/x -x +b/y +b/y/f -y -b +c ");
}

// Once entered, an entry is named as the folder the walk is in, as its failures are.
TEST_F(TreeWalkTest, AnEnteredFolderIsNamedByItsOwnLocation) {
    Folder("t/sub");
    const OwnedDescriptor folder(UnixPlatform::OpenFolderAt(AT_FDCWD, Path("t").c_str()));
    TreeWalk walk(folder.Get(), At(Path("t")));
    ASSERT_TRUE(walk.Next());
    EXPECT_EQ(Text(walk.Location().PathRef()), Path("t/sub"));
    EXPECT_EQ(Text(walk.FolderLocation().PathRef()), Path("t"));
    ASSERT_TRUE(walk.Enter());
    EXPECT_EQ(Text(walk.Location().PathRef()), Path("t/sub"));
    EXPECT_EQ(Text(walk.FolderLocation().PathRef()), Path("t/sub"));
    EXPECT_EQ(Text(walk.LocationBelow(At(Path("copy"))).PathRef()), Path("copy/sub"));
}

TEST_F(TreeWalkTest, ALinkIsEnteredOnlyWhenAskedAndNeverRoundACycle) {
    Folder("t/sub");
    Folder("outside");
    File("outside/o");
    Link(Path("outside"), Path("t/link"));
    Link(Path("t"), Path("t/sub/up"));
    // Not asked: a link is no folder to enter.
    EXPECT_EQ(Steps(Path("t"), UnixPlatform::WalkOrder::Collated),
              "+link (link) +sub +sub/up (up) -sub ");
    // Asked: the link to the outside folder is entered, the one back to the top is not.
    EXPECT_EQ(Steps(Path("t"), UnixPlatform::WalkOrder::Collated, true),
              "+link +link/o -link +sub +sub/up (up) -sub ");
}

// No more descriptors than two walks hold open (a copy walks its source and its target) and the
// test's own, so that a walk holding one per level fails long before the end.
class TightDescriptors : public Testing::DescriptorLimit {
public:
    TightDescriptors() : DescriptorLimit(2 * UnixPlatform::FolderChain::cOpenFolders + 16) {}
};

TEST_F(TreeWalkTest, ATreeDeeperThanAnyPathIsDeletedWithAHandfulOfDescriptors) {
    const Testing::DeepTreeFolder deep;
    ASSERT_FALSE(deep.Path().empty());
    ASSERT_TRUE(Testing::MakeFolderChain(deep.Path(), cDeep));
    File("outside.txt");
    // A link deep inside, to a file outside: it goes, the file stays.
    std::string inner = deep.Child("d");
    for (int level = 0; level < 20; ++level)
        inner += "/d";
    Link(Path("outside.txt"), inner + "/link");
    try {
        const TightDescriptors tight;
        UnixPlatform::DeleteRecursive(At(deep.Child("d")));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    EXPECT_FALSE(fs::exists(deep.Child("d")));
    EXPECT_TRUE(fs::exists(Path("outside.txt")));
}

TEST_F(TreeWalkTest, AFolderSwappedForALinkDeepInTheWalkLosesOnlyTheLink) {
    Folder("tree");
    ASSERT_TRUE(Testing::MakeFolderChain(Path("tree"), 40));
    Folder("outside/d");
    File("outside/d/keep");
    // The folder at depth 30 becomes a link to the outside as the walk is about to enter it.
    std::string swapped = Path("tree");
    for (int level = 0; level < 30; ++level)
        swapped += "/d";
    int swaps = 0;
    UnixPlatform::SetDeletionDescentHookForTesting([&](const UnixPlatform::FileLocation& entering) {
        if (Text(entering.PathRef()) != swapped || swaps++ > 0) return;
        ASSERT_EQ(::rename(swapped.c_str(), Path("moved").c_str()), 0);
        Link(Path("outside"), swapped);
    });
    try {
        UnixPlatform::DeleteRecursive(At(Path("tree")));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    UnixPlatform::SetDeletionDescentHookForTesting(nullptr);
    EXPECT_EQ(swaps, 1);
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_TRUE(fs::exists(Path("outside/d/keep")));
    EXPECT_EQ(Testing::FolderChainDepth(Path("moved")), 10u);
}

// Deep in the walk, where the folders above are no longer held open, a folder is moved out of
// the tree into another folder while the walk is inside it: coming back up, the walk finds that
// ".." is not the folder it came from and stops, without touching the folder it was moved to.
TEST_F(TreeWalkTest, AFolderMovedElsewhereWhileTheWalkIsInsideItStopsTheWalk) {
    Folder("tree");
    ASSERT_TRUE(Testing::MakeFolderChain(Path("tree"), 40));
    Folder("elsewhere");
    File("elsewhere/keep");
    std::string above = Path("tree");
    for (int level = 0; level < 10; ++level)
        above += "/d";
    const std::string moved = above + "/d";
    std::string deeper = moved;
    for (int level = 0; level < 25; ++level)
        deeper += "/d";
    bool done = false;
    UnixPlatform::SetDeletionDescentHookForTesting([&](const UnixPlatform::FileLocation& entering) {
        if (Text(entering.PathRef()) != deeper || done) return;
        done = true;
        ASSERT_EQ(::rename(moved.c_str(), Path("elsewhere/d").c_str()), 0);
    });
    try {
        UnixPlatform::DeleteRecursive(At(Path("tree")));
        ADD_FAILURE() << "the walk went on";
    } catch (const FolderMovedError& error) {
        EXPECT_NE(Text(error.uwhat()).find("\"FolderMovedError\" on \"" + above + "\""),
                  std::string::npos)
            << Text(error.uwhat());
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    UnixPlatform::SetDeletionDescentHookForTesting(nullptr);
    EXPECT_TRUE(done);
    // The folder above and the moved one (now emptied) are where they were left.
    EXPECT_EQ(Testing::FolderChainDepth(Path("tree")), 10u);
    EXPECT_TRUE(fs::is_directory(Path("elsewhere/d")));
    EXPECT_TRUE(fs::exists(Path("elsewhere/keep")));
}

std::string ChainPath(const std::string& top, std::size_t levels) {
    std::string path = top;
    for (std::size_t level = 0; level < levels; ++level)
        path += "/d";
    return path;
}

dev_t FileSystemOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_dev;
}

mode_t PermissionsOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// A tree to copy: a chain of `depth` folders (of which the one at level 100 has its own mode),
// with a file and a link near the top.
void MakeCopiedTree(const std::string& top, std::size_t depth) {
    ASSERT_TRUE(Testing::MakeFolderChain(top, depth));
    std::ofstream(ChainPath(top, 3) + "/f") << "content";
    Link("f", ChainPath(top, 3) + "/link");
    ASSERT_EQ(::chmod(ChainPath(top, 100).c_str(), 0750), 0);
}

TEST_F(TreeWalkTest, AFolderTreeOfAnyDepthIsCopiedWithAHandfulOfDescriptors) {
    const Testing::DeepTreeFolder from;
    const Testing::DeepTreeFolder to;
    ASSERT_FALSE(from.Path().empty());
    MakeCopiedTree(from.Path(), 2500);
    try {
        const TightDescriptors tight;
        UnixPlatform::CopyDirectoryContents(At(from.Child("d")), At(to.Child("d")));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(Testing::FolderChainDepth(to.Path()), 2500u);
    EXPECT_EQ(Slurp(ChainPath(to.Path(), 3) + "/f"), "content");
    // The link to a file is copied as the file.
    EXPECT_EQ(Slurp(ChainPath(to.Path(), 3) + "/link"), "content");
    EXPECT_FALSE(fs::is_symlink(ChainPath(to.Path(), 3) + "/link"));
}

TEST_F(TreeWalkTest, AFolderTreeOfAnyDepthMovesToAnotherFileSystemWholeWithItsModes) {
    const Testing::DeepTreeFolder from;
    ASSERT_FALSE(from.Path().empty());
    if (FileSystemOf(from.Path()) == FileSystemOf(root.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    MakeCopiedTree(from.Path(), 1500);
    const std::string to = Path("d");
    try {
        const TightDescriptors tight;
        UnixPlatform::MoveFile(At(from.Child("d")), At(to));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    EXPECT_FALSE(fs::exists(from.Child("d")));
    EXPECT_EQ(Testing::FolderChainDepth(root.Path()), 1500u);
    EXPECT_EQ(Slurp(ChainPath(root.Path(), 3) + "/f"), "content");
    EXPECT_TRUE(fs::is_symlink(ChainPath(root.Path(), 3) + "/link"));
    EXPECT_EQ(PermissionsOf(ChainPath(root.Path(), 100)), 0750u);
    EXPECT_EQ(PermissionsOf(ChainPath(root.Path(), 99)), 0755u);
    EXPECT_EQ(PermissionsOf(ChainPath(root.Path(), 1500)), 0755u);
    ::unlink((ChainPath(root.Path(), 3) + "/f").c_str());
    ::unlink((ChainPath(root.Path(), 3) + "/link").c_str());
    Testing::RemoveFolderChain(root.Path());
}

} // namespace
