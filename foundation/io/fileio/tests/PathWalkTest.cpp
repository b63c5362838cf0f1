// The walk to the entry a path names: where it ends for each shape of path ("." and "..", empty
// components, a trailing '/', links at the end kept or followed, links that lead nowhere), the
// errors of paths that cannot be walked (a missing folder, a path through a file, a link loop),
// and which links it follows: a table of owners and folder modes, links on the way and at the end,
// and an untrusted link behind a trusted one. Folders made on the way never appear where a link
// leads.
#include "foundation/io/fileio/UnixPathWalk.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace FileTest;
using UnixPlatform::LastLink;
using UnixPlatform::MissingFolders;
using UnixPlatform::WalkedEntry;
using UnixPlatform::WalkPath;
using UnixPlatform::WalkTo;
namespace fs = std::filesystem;

constexpr uid_t cOtherUser = 4242;

// Whether the open folder is the folder at `path`.
bool SameFolder(int folder, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(folder, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

class PathWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Path("a/b"));
        std::ofstream(Path("a/f")) << "file\n";
        Link("a", Path("rel-a"));
        Link(Path("a"), Path("abs-a"));
        Link("a/f", Path("to-file"));
        Link("nowhere", Path("dangling"));
        Link("loop", Path("loop"));
        Link("missing/x", Path("into-missing"));
        Link("../..", Path("a/b/up"));
        Link("/", Path("to-root"));
    }
    std::string Path(const std::string& name) const { return root.Child(name); }
    WalkedEntry Walk(const std::string& path, LastLink last) const {
        return WalkTo(At(path), last);
    }

    Testing::TemporaryFolder root;
};

TEST_F(PathWalkTest, EachShapeOfPathEndsAtItsFolderAndName) {
    struct Case {
        std::string path;
        LastLink last;
        std::string folder;
        std::string name;
        bool dangling;
    };
    const std::string base = root.Path();
    const Case cases[] = {
        {"/", LastLink::Kept, "/", ".", false},
        {base + "/a/f", LastLink::Kept, base + "/a", "f", false},
        {base + "//a///f", LastLink::Kept, base + "/a", "f", false},
        {base + "/a/./b/../f", LastLink::Kept, base + "/a", "f", false},
        {base + "/a/..", LastLink::Kept, base, ".", false},
        {base + "/a/.", LastLink::Followed, base + "/a", ".", false},
        {base + "/../../../../../../../../..", LastLink::Kept, "/", ".", false},
        {base + "/a/missing", LastLink::Kept, base + "/a", "missing", false},
        {base + "/a/missing", LastLink::Followed, base + "/a", "missing", false},
        // A link at the end: the link itself, or what it leads to.
        {base + "/rel-a", LastLink::Kept, base, "rel-a", false},
        {base + "/rel-a", LastLink::Followed, base, "a", false},
        {base + "/to-file", LastLink::Followed, base + "/a", "f", false},
        {base + "/to-root", LastLink::Followed, "/", ".", false},
        // Links on the way, relative (from the link's folder) and absolute.
        {base + "/rel-a/f", LastLink::Kept, base + "/a", "f", false},
        {base + "/abs-a/b", LastLink::Kept, base + "/a", "b", false},
        {base + "/a/b/up/a/f", LastLink::Kept, base + "/a", "f", false},
        // A link at the end that leads nowhere is the entry when it is to be followed.
        {base + "/dangling", LastLink::Followed, base, "dangling", true},
        {base + "/into-missing", LastLink::Followed, base, "into-missing", true},
        {base + "/loop", LastLink::Followed, base, "loop", true},
        {base + "/loop", LastLink::Kept, base, "loop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WalkedEntry entry = Walk(c.path, c.last);
        EXPECT_TRUE(SameFolder(entry.Folder(), c.folder)) << c.folder;
        EXPECT_EQ(std::string(entry.Name()), c.name);
        EXPECT_EQ(entry.Dangling(), c.dangling);
        EXPECT_EQ(Text(entry.Location().PathRef()), c.path == "/" ? "/" : c.path);
    }
}

TEST_F(PathWalkTest, APathThatCannotBeWalkedFailsNamingIt) {
    struct Case {
        std::string path;
        LastLink last;
        const std::type_info& error;
        int code;
    };
    const std::string base = root.Path();
    const Case cases[] = {
        {base + "/missing/f", LastLink::Kept, typeid(FileNotFoundError), ENOENT},
        {base + "/dangling/f", LastLink::Kept, typeid(FileNotFoundError), ENOENT},
        {base + "/a/f/x", LastLink::Kept, typeid(DirectoryNotFoundError), ENOTDIR},
        {base + "/to-file/x", LastLink::Kept, typeid(DirectoryNotFoundError), ENOTDIR},
        {base + "/loop/x", LastLink::Kept, typeid(FileIOError), ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            Walk(c.path, c.last);
            ADD_FAILURE() << "no error";
        } catch (const FileIOError& error) {
            EXPECT_EQ(typeid(error), c.error);
            EXPECT_EQ(error.GetCode(), c.code);
            EXPECT_NE(Text(error.uwhat()).find(" on \"" + c.path + "\""), std::string::npos)
                << Text(error.uwhat());
        }
    }
    EXPECT_THROW(WalkTo(FileLocation(), LastLink::Kept), EmptyFileLocationError);
}

TEST_F(PathWalkTest, TheBytesOfAPathWalkAsTheSystemWouldTakeThem) {
    const std::string base = root.Path();
    // A trailing '/' after a file, or after a missing name, asks for a folder that is not there.
    EXPECT_THROW(WalkPath(base + "/a/f/", At(base), LastLink::Kept), DirectoryNotFoundError);
    const WalkedEntry toMake = WalkPath(base + "/a/new/", At(base), LastLink::Kept);
    EXPECT_TRUE(SameFolder(toMake.Folder(), base + "/a"));
    EXPECT_EQ(std::string(toMake.Name()), "new");
    // A trailing '/' names a folder: a link at the last name is followed.
    const WalkedEntry linked = WalkPath(base + "/rel-a/", At(base), LastLink::Kept);
    EXPECT_TRUE(SameFolder(linked.Folder(), base));
    EXPECT_EQ(std::string(linked.Name()), "a");
    EXPECT_THROW(WalkPath("", At(base), LastLink::Kept), FileNotFoundError);
}

TEST_F(PathWalkTest, MissingFoldersAreMadeButNeverWhereALinkLeads) {
    const std::string base = root.Path();
    const WalkedEntry entry =
        WalkTo(At(base + "/made/deeper/file"), LastLink::Kept, MissingFolders::Created);
    EXPECT_TRUE(SameFolder(entry.Folder(), base + "/made/deeper"));
    EXPECT_EQ(std::string(entry.Name()), "file");
    EXPECT_FALSE(fs::exists(Path("made/deeper/file")));
    EXPECT_THROW(WalkTo(At(base + "/into-missing/more"), LastLink::Kept, MissingFolders::Created),
                 FileFoundError);
    EXPECT_FALSE(fs::exists(Path("missing")));
}

TEST_F(PathWalkTest, AFolderOpensThroughATrustedLinkAndOnlyAFolder) {
    const UnixPlatform::OwnedDescriptor folder = UnixPlatform::OpenWalkedFolder(At(Path("rel-a")));
    EXPECT_TRUE(SameFolder(folder.Get(), Path("a")));
    EXPECT_THROW(UnixPlatform::OpenWalkedFolder(At(Path("to-file"))), DirectoryNotFoundError);
    EXPECT_THROW(UnixPlatform::OpenWalkedFolder(At(Path("dangling"))), FileNotFoundError);
    EXPECT_THROW(UnixPlatform::OpenWalkedEntry(At(Path("rel-a")), LastLink::Kept, O_RDONLY),
                 SymbolicLinkInTheWay);
}

// Links of another user need root to be made; their owner is what the walk asks.
class PathWalkLinkRuleTest : public PathWalkTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root";
        PathWalkTest::SetUp();
        fs::create_directories(Path("victim"));
        std::ofstream(Path("victim/kept.txt")) << "kept\n";
    }
    // The folder `name`, owned by `owner`, with mode `mode` (the sticky bit included).
    void Folder(const std::string& name, uid_t owner, mode_t mode) {
        fs::create_directories(Path(name));
        ASSERT_EQ(::chown(Path(name).c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
    }
    // A link at `name` to root's folder "victim", owned by `owner`.
    void LinkOf(uid_t owner, const std::string& name) {
        Link(Path("victim"), Path(name));
        ASSERT_EQ(::lchown(Path(name).c_str(), owner, owner), 0);
    }
};

// A link of another user is never followed, not even in a folder only root may write (root may
// have moved it there). A trusted link with a second name may be another user's hard link to it:
// it is followed only in a folder that root or this process owns and nobody else may write.
TEST_F(PathWalkLinkRuleTest, ALinkIsFollowedOnlyWhenItsOwnerIsTrusted) {
    struct Case {
        const char* folder;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t linkOwner;
        bool secondName;
        bool followed;
    };
    const Case cases[] = {
        {"world", 0, 0777, cOtherUser, false, false},
        {"sticky", 0, 01777, cOtherUser, false, false},
        {"home", cOtherUser, 0755, cOtherUser, false, false},
        {"group", 0, 0775, cOtherUser, false, false},
        {"rootonly", 0, 0755, cOtherUser, false, false},
        {"world-root", 0, 0777, 0, false, true},
        {"home-root", cOtherUser, 0755, 0, false, true},
        {"world-root-twice", 0, 0777, 0, true, false},
        {"sticky-root-twice", 0, 01777, 0, true, false},
        {"home-root-twice", cOtherUser, 0755, 0, true, false},
        {"rootonly-root-twice", 0, 0755, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Folder(c.folder, c.folderOwner, c.folderMode);
        const std::string link = std::string(c.folder) + "/link";
        LinkOf(c.linkOwner, link);
        // A second name of the link itself, not of what it leads to.
        if (c.secondName) {
            ASSERT_EQ(::linkat(AT_FDCWD, Path(link).c_str(), AT_FDCWD, Path(link + "2").c_str(), 0),
                      0);
        }
        for (const std::string& path : {Path(link + "/kept.txt"), Path(link + "/new/x")}) {
            for (const LastLink last : {LastLink::Kept, LastLink::Followed}) {
                SCOPED_TRACE(path);
                try {
                    const WalkedEntry entry = Walk(path, last);
                    EXPECT_TRUE(c.followed);
                } catch (const SymbolicLinkInTheWay& error) {
                    EXPECT_FALSE(c.followed);
                    EXPECT_NE(Text(error.uwhat())
                                  .find("\"SymbolicLinkInTheWay\" on \"" + Path(link) + "\""),
                              std::string::npos)
                        << Text(error.uwhat());
                    EXPECT_EQ(error.GetCode(), ELOOP);
                } catch (const FileNotFoundError&) {
                    // "new" is not there: the walk went through the link.
                    EXPECT_TRUE(c.followed);
                }
            }
        }
        // At the end: the link itself when kept, refused or followed when followed.
        const WalkedEntry kept = Walk(Path(link), LastLink::Kept);
        EXPECT_TRUE(SameFolder(kept.Folder(), Path(c.folder)));
        if (c.followed)
            EXPECT_EQ(std::string(Walk(Path(link), LastLink::Followed).Name()), "victim");
        else
            EXPECT_THROW(Walk(Path(link), LastLink::Followed), SymbolicLinkInTheWay);
    }
    EXPECT_EQ(Slurp(Path("victim/kept.txt")), "kept\n");
}

TEST_F(PathWalkLinkRuleTest, AnUntrustedLinkBehindATrustedOneIsRefusedByItsOwnPath) {
    Folder("world", 0, 0777);
    LinkOf(cOtherUser, "world/planted");
    // Root's own link to the world-writable folder, followed, and the user's link in it.
    Link(Path("world"), Path("rootlink"));
    try {
        Walk(Path("rootlink/planted/kept.txt"), LastLink::Kept);
        ADD_FAILURE() << "followed";
    } catch (const SymbolicLinkInTheWay& error) {
        EXPECT_NE(Text(error.uwhat()).find("\"" + Path("world/planted") + "\""), std::string::npos)
            << Text(error.uwhat());
    }
    // Folders are not made through it either.
    EXPECT_THROW(WalkTo(At(Path("world/planted/made/x")), LastLink::Kept, MissingFolders::Created),
                 SymbolicLinkInTheWay);
    EXPECT_FALSE(fs::exists(Path("victim/made")));
}

} // namespace
