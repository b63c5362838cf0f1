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
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Every entry of the tree below `top`, each folder entered (through links when `throughLinks`),
// counted as its steps come.
std::size_t WalkedEntries(const std::string& top, bool throughLinks = false) {
    const OwnedDescriptor folder(UnixPlatform::OpenFolderAt(AT_FDCWD, top.c_str()));
    TreeWalk walk(folder.Get(), At(top), UnixPlatform::WalkOrder::Collated);
    std::size_t entries = 0;
    std::size_t left = 0;
    while (walk.Next()) {
        if (walk.Step() == TreeWalk::Steps::Left) {
            ++left;
            continue;
        }
        ++entries;
        if (!walk.Enter(throughLinks)) ADD_FAILURE() << Text(walk.Location().PathRef());
    }
    EXPECT_EQ(left, entries);
    return entries;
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

// A link deep in the tree, to a chain of folders deep enough that the walk lets go of folders on
// the way back: the walk comes back through the link, since it never opens the link's folder (nor
// any above it) again by its name.
TEST_F(TreeWalkTest, AWalkThroughALinkDeepInTheTreeComesBackThroughIt) {
    Folder("t");
    ASSERT_TRUE(Testing::MakeFolderChain(Path("t"), 20));
    Folder("outside");
    ASSERT_TRUE(Testing::MakeFolderChain(Path("outside"), 40));
    std::string inner = Path("t");
    for (int level = 0; level < 20; ++level)
        inner += "/d";
    Link(Path("outside"), inner + "/link");
    try {
        EXPECT_EQ(WalkedEntries(Path("t"), true), 20u + 1u + 40u);
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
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
// the tree into another folder while the walk is inside it, and either nothing or another folder
// (with a file in it) takes its name: coming back up, the walk finds that the folder above no
// longer holds the folder it came from and stops, without touching the folder it was moved to or
// the one in its place.
TEST_F(TreeWalkTest, AFolderMovedElsewhereWhileTheWalkIsInsideItStopsTheWalk) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another folder in its place" : "nothing in its place");
        const std::string tree = Path(replaced ? "tree-replaced" : "tree");
        const std::string elsewhere = Path(replaced ? "elsewhere-replaced" : "elsewhere");
        fs::create_directories(tree);
        ASSERT_TRUE(Testing::MakeFolderChain(tree, 40));
        fs::create_directories(elsewhere);
        std::ofstream(elsewhere + "/keep") << "x";
        std::string above = tree;
        for (int level = 0; level < 10; ++level)
            above += "/d";
        const std::string moved = above + "/d";
        std::string deeper = moved;
        for (int level = 0; level < 25; ++level)
            deeper += "/d";
        bool done = false;
        UnixPlatform::SetDeletionDescentHookForTesting(
            [&](const UnixPlatform::FileLocation& entering) {
                if (Text(entering.PathRef()) != deeper || done) return;
                done = true;
                ASSERT_EQ(::rename(moved.c_str(), (elsewhere + "/d").c_str()), 0);
                if (!replaced) return;
                ASSERT_EQ(::mkdir(moved.c_str(), 0755), 0);
                std::ofstream(moved + "/keep") << "x";
            });
        try {
            UnixPlatform::DeleteRecursive(At(tree));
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
        // The folder above, the moved one and the one in its place are where they were left.
        EXPECT_EQ(Testing::FolderChainDepth(tree), replaced ? 11u : 10u);
        EXPECT_EQ(fs::exists(moved + "/keep"), replaced);
        EXPECT_TRUE(fs::is_directory(elsewhere + "/d"));
        EXPECT_TRUE(fs::exists(elsewhere + "/keep"));
    }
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

// Where the bind mounts of OnBindMountsAWalkNeverGoesBackUpThroughDotDot stand, in the namespace
// of the copy of this program that runs the tests named TreeWalkOnBindMounts.*.
constexpr const char* cBindMountsVariable = "ZEL_TEST_TREE_WALK_BIND_MOUNTS";

// On a bind mount (a mount whose root is not its file system's root: a container's volumes, the
// program tests' folders), the system checks at every ".." that the folder is still below the
// mount's root by walking up to it, so that a walk going back up through ".." costs the square of
// the depth: 40 minutes for 100,000 levels. The walks run in a copy of this test program started
// in a private mount namespace with two such mounts, "one" and "two", each bound from inside a
// memory file system of its own (TreeWalkOnBindMounts below).
TEST_F(TreeWalkTest, OnBindMountsAWalkNeverGoesBackUpThroughDotDot) {
    for (const char* name : {"fs1", "fs2", "one", "two"})
        Folder(name);
    const auto bind = [this](const char* fileSystem, const char* at) {
        const std::string inner = Path(fileSystem) + "/inner";
        return ::mount("tmpfs", Path(fileSystem).c_str(), "tmpfs", 0, "size=64m") == 0 &&
               ::mkdir(inner.c_str(), 0755) == 0 &&
               ::mount(inner.c_str(), Path(at).c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    RunTestsInPrivateMounts([&] { return bind("fs1", "one") && bind("fs2", "two"); },
                            cBindMountsVariable, root.Path(), "TreeWalkOnBindMounts.*");
}

// The folders OpenFolderAt opens while it lives: all of them, and those named "..".
class CountedFolderOpens {
public:
    CountedFolderOpens() {
        UnixPlatform::SetFolderOpenHookForTesting([this](const char* name) {
            ++all;
            if (std::strcmp(name, "..") == 0) ++dotDot;
        });
    }
    ~CountedFolderOpens() { UnixPlatform::SetFolderOpenHookForTesting(nullptr); }
    CountedFolderOpens(const CountedFolderOpens&) = delete;
    CountedFolderOpens& operator=(const CountedFolderOpens&) = delete;

    std::size_t all = 0;
    std::size_t dotDot = 0;
};

// Deep enough for three levels of the walk's checkpoints (16, 256 and 4,096 levels apart).
constexpr std::size_t cBoundDepth = 5000;

struct BoundWalk {
    const char* name;
    // How many walks of the whole chain the operation makes (a copy walks its source and its
    // target's folders beside it).
    std::size_t walks;
    // Runs the operation on the chain `from`/d, with `to` a folder on the other bind mount.
    std::function<void(const std::string& from, const std::string& to)> run;
    // Checks its effect.
    std::function<void(const std::string& from, const std::string& to)> check;
};

TEST(TreeWalkOnBindMounts, EveryWalkGoesBackUpByNameInOpensLinearInTheDepth) {
    const char* const mounts = std::getenv(cBindMountsVariable);
    if (!mounts)
        GTEST_SKIP() << "run by TreeWalkTest.OnBindMountsAWalkNeverGoesBackUpThroughDotDot";
    const std::string one = std::string(mounts) + "/one";
    const std::string two = std::string(mounts) + "/two";
    const auto depthOf = [](const std::string& top) { return Testing::FolderChainDepth(top); };
    const std::vector<BoundWalk> cases = {
        {"a walk entering every folder", 1,
         [](const std::string& from, const std::string&) {
             EXPECT_EQ(WalkedEntries(from), cBoundDepth);
         },
         [&](const std::string& from, const std::string&) {
             EXPECT_EQ(depthOf(from), cBoundDepth);
         }},
        {"a deletion", 1,
         [](const std::string& from, const std::string&) {
             UnixPlatform::DeleteRecursive(At(from + "/d"));
         },
         [&](const std::string& from, const std::string&) { EXPECT_EQ(depthOf(from), 0u); }},
        {"a copy of the contents", 2,
         [](const std::string& from, const std::string& to) {
             UnixPlatform::CopyDirectoryContents(At(from), At(to));
         },
         [&](const std::string&, const std::string& to) { EXPECT_EQ(depthOf(to), cBoundDepth); }},
        // Copied with its modes set from the bottom up, then deleted where it was.
        {"a move to another file system", 4,
         [](const std::string& from, const std::string& to) {
             UnixPlatform::MoveFile(At(from + "/d"), At(to + "/d"));
         },
         [&](const std::string& from, const std::string& to) {
             EXPECT_EQ(depthOf(from), 0u);
             EXPECT_EQ(depthOf(to), cBoundDepth);
         }},
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const BoundWalk& walk = cases[row];
        SCOPED_TRACE(walk.name);
        const std::string from = one + "/" + std::to_string(row);
        const std::string to = two + "/" + std::to_string(row);
        ASSERT_TRUE(fs::create_directory(from) && fs::create_directory(to));
        ASSERT_TRUE(Testing::MakeFolderChain(from, cBoundDepth));
        CountedFolderOpens opens;
        try {
            const TightDescriptors tight;
            walk.run(from, to);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(opens.dotDot, 0u);
        // Each folder is entered once and opened again, by name from a folder still held, at most
        // once for each checkpoint level below it.
        EXPECT_LE(opens.all, walk.walks * 5 * cBoundDepth);
        walk.check(from, to);
    }
}

} // namespace
