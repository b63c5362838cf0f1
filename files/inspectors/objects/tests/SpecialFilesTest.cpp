// Symbolic links and device, FIFO and socket files, end to end under the C and C.UTF-8 locales:
// the lookups, the link's own properties, the casts to what a link leads to, the folder listings
// and ancestors; and the split of device numbers.
#include "files/inspectors/objects/SpecialFiles.h"

#include "files/inspectors/objects/tests/AccountFakes.h"
#include "files/inspectors/objects/tests/FileAnswers.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

std::string Text(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// @/f, @/d, links @/l (to f), @/dangling (to /nowhere, dated 2001-09-09), @/ld (to d), @/chain
// (to l), @/long (1500 bytes of text); @/list with a (file), b (link) and c (folder); @/special
// with a FIFO p, a socket s, a link lp to p and a link dangling.
class Tree {
public:
    Tree() {
        folder.WriteFile("f", "text");
        std::filesystem::create_directories(folder.Child("d"));
        std::filesystem::create_symlink(folder.Child("f"), folder.Child("l"));
        std::filesystem::create_symlink("/nowhere", folder.Child("dangling"));
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, folder.Child("dangling").c_str(), times, AT_SYMLINK_NOFOLLOW);
        std::filesystem::create_symlink(folder.Child("d"), folder.Child("ld"));
        std::filesystem::create_symlink(folder.Child("l"), folder.Child("chain"));
        std::filesystem::create_symlink(std::string(1500, 'x'), folder.Child("long"));
        std::filesystem::create_directories(folder.Child("list/c"));
        folder.WriteFile("list/a", "");
        std::filesystem::create_symlink("a", folder.Child("list/b"));
        std::filesystem::create_directories(folder.Child("special"));
        ::mkfifo(folder.Child("special/p").c_str(), 0600);
        MakeSocket(folder.Child("special/s"));
        std::filesystem::create_symlink(folder.Child("special/p"), folder.Child("special/lp"));
        std::filesystem::create_symlink("/nowhere", folder.Child("special/dangling"));
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case links[] = {
    // Only a link is a symlink.
    {"exists symlink \"@/f\"", "False"},
    {"exists symlink \"@/d\"", "False"},
    {"exists symlink \"@/missing\"", "False"},
    {"exists symlink \"\"", "False"},
    {"exists symlink \"l\" of folder \"@\"", "True"},
    {"exists symlink \"\" of folder \"@\"", "False"},
    {"exists symlink \"@/l\" of encoding \"UTF-8\"", "True"},
    {"exists symlink (\"@/l\" as binary_string)", "True"},
    {"exists symlink (file \"@/l\")", "True"},
    {"exists symlink (file \"@/f\")", "False"},
    {"exists (file \"@/l\" as symlink)", "True"},
    // A dangling link.
    {"value of symlink \"@/dangling\"", "/nowhere"},
    {"value accessible of symlink \"@/dangling\"", "False"},
    {"exists file (symlink \"@/dangling\")", "False"},
    {"exists (symlink \"@/dangling\" as file)", "False"},
    {"modification time of symlink \"@/dangling\" = time \"Sun, 09 Sep 2001 01:46:40 +0000\"",
     "True"},
    // A link to a folder: the folder keeps the link's path and has the folder's status.
    {"pathname of (symlink \"@/ld\" as folder)", "@/ld"},
    {"pathname of folder (symlink \"@/ld\")", "@/ld"},
    {"modification time of (symlink \"@/ld\" as folder) = modification time of folder \"@/d\"",
     "True"},
    {"exists (symlink \"@/ld\" as file)", "False"},
    {"value accessible of symlink \"@/ld\"", "True"},
    // A chain: the cast follows it all, the value is the first link's text.
    {"name of (symlink \"@/chain\" as file)", "chain"},
    {"size of (symlink \"@/chain\" as file)", "4"},
    {"value of symlink \"@/chain\"", "@/l"},
    {"length of value of symlink \"@/long\"", "1023"},
    // Names, paths, location, parent.
    {"name of symlink \"@/list/b\"", "b"},
    {"pathname of symlink \"@/list/b\"", "@/list/b"},
    {"symlink \"@/list/b\" as string", "@/list/b"},
    {"symlink \"@/list/b\" as binary_string", "@/list/b"},
    {"location of symlink \"@/list/b\"", "@/list"},
    {"pathname of parent folder of symlink \"@/list/b\"", "@/list"},
    {"pathname of symlink (symlink \"@/list/b\")", "@/list/b"},
    {"value of (symlink \"@/list/b\" as symlink)", "a"},
    // The link's own entry.
    {"link count of symlink \"@/l\"", "1"},
    {"uid of symlink \"@/l\" = uid of file \"@/f\"", "True"},
    {"exists user name of symlink \"@/l\"", "True"},
    // Listings: only the links, none of a missing folder.
    {"names of symlinks of folder \"@/list\"", "b"},
    {"names of symlinks of folder \"@/special\"", "dangling; lp"},
    {"number of symlinks of folder \"@/d\"", "0"},
    // Special files.
    {"device type of device file \"/dev/null\"", "char"},
    {"major of device file \"/dev/null\"", "1"},
    {"minor of device file \"/dev/null\"", "3"},
    {"mode of device file \"/dev/null\" as string", "rw-rw-rw-"},
    {"names of fifo files of folder \"@/special\"", "lp; p"},
    {"names of socket files of folder \"@/special\"", "s"},
    {"number of device files of folder \"@/special\"", "0"},
    {"exists fifo file \"@/special/s\"", "False"},
    {"exists socket file \"@/special/p\"", "False"},
    {"exists device file \"@/f\"", "False"},
    {"exists device file \"@/d\"", "False"},
    {"exists device file \"@/special/p\"", "False"},
    {"exists fifo file \"\"", "False"},
    {"exists fifo file \"p\" of folder \"@/special\"", "True"},
    {"name of fifo file \"@/special/lp\"", "lp"},
    {"name of fifo file (symlink \"@/special/lp\")", "lp"},
    {"name of (symlink \"@/special/lp\" as fifo file)", "lp"},
    {"exists (symlink \"@/special/lp\" as socket file)", "False"},
    {"exists fifo file (file \"@/f\")", "False"},
    {"exists (folder \"@/d\" as fifo file)", "False"},
};

class LinkAnswers : public fileanswers::LocaleTable<Tree> {};
TEST_P(LinkAnswers, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}
INSTANTIATE_TEST_SUITE_P(Files, LinkAnswers, fileanswers::InEveryLocale(links));

class SpecialFilesTest : public testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(SpecialFilesTest, TheAncestorsOfALinkClimbToTheRoot) {
    std::filesystem::create_directories(folder.Child("a/b"));
    std::filesystem::create_symlink("x", folder.Child("a/b/l"));
    std::string expected;
    for (std::filesystem::path at = folder.Child("a/b");; at = at.parent_path()) {
        expected += (expected.empty() ? "" : "; ") + at.string();
        if (at == at.root_path()) break;
    }
    EXPECT_EQ(
        RelevanceAnswer("pathnames of ancestors of symlink \"" + folder.Child("a/b/l") + "\""),
        expected);
}

TEST_F(SpecialFilesTest, AFolderRemovedAfterItsValueWasMadeListsNothing) {
    std::filesystem::create_directories(folder.Child("gone"));
    std::filesystem::create_symlink("x", folder.Child("gone/l"));
    const class folder value(LocationOf(folder.Child("gone")));
    std::filesystem::remove_all(folder.Child("gone"));
    folder_item_iterator<symbolic_link, symlink_visitor> links;
    links.Start(Of{}, value);
    EXPECT_TRUE(links.Finished(Of{}, value));
}

TEST_F(SpecialFilesTest, ALinkOfALinkReadsTheLinkAgain) {
    std::filesystem::create_symlink("first", folder.Child("l"));
    const symbolic_link before(LocationOf(folder.Child("l")));
    std::filesystem::remove(folder.Child("l"));
    std::filesystem::create_symlink("second", folder.Child("l"));
    EXPECT_EQ(Text(ValueOfSymlink(Of{}, SymlinkFromSymlink(before))), "second");
    EXPECT_EQ(Text(ValueOfSymlink(Of{}, before)), "first");
}

TEST_F(SpecialFilesTest, AnUnknownGroupOfALinkHasNoName) {
    std::filesystem::create_symlink("x", folder.Child("l"));
    accountfakes::NoUsers users;
    accountfakes::ScriptedGroups groups;
    const accountfakes::InstalledAccounts installed(users, groups);
    EXPECT_EQ(AnswerIn(folder.Path(), "exists group name of symlink \"@/l\""), "False");
    EXPECT_EQ(AnswerIn(folder.Path(), "exists user name of symlink \"@/l\""), "False");
    EXPECT_EQ(AnswerIn(folder.Path(), "gid of symlink \"@/l\""), std::to_string(::getegid()));
}

TEST(DeviceNumbers, SplitAsTheHostSplitsThem) {
    const struct {
        dev_t number;
        std::int64_t major, minor;
    } cases[] = {
        {0x1234, 18, 52},
        {makedev(259, 1), 259, 1},
        {makedev(1, 3), 1, 3},
        {makedev(4095, 1048575), 4095, 1048575},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MajorOfDeviceNumber(c.number).Value(), c.major) << c.number;
        EXPECT_EQ(MinorOfDeviceNumber(c.number).Value(), c.minor) << c.number;
    }
}

// The lookups by "symlink" of the link family and of the special-file family agree for a path
// that is text: the same path, the same failures.
TEST_F(SpecialFilesTest, BothSymlinkLookupsAgreeForTextPaths) {
    ::mkfifo(folder.Child("p").c_str(), 0600);
    folder.WriteFile("f", "");
    for (const char* name : {"p", "f", "dangling", "ünïcode"}) {
        const std::string path = folder.Child(std::string("link-") + name);
        std::filesystem::create_symlink(folder.Child(name), path);
        const symbolic_link link(LocationOf(path));
        std::string viaLink, viaText;
        try {
            viaLink = Text(Path(Of{}, FifoFileFromSymbolicLink(link)));
        } catch (const NoSuchObject&) {
            viaLink = "none";
        }
        try {
            viaText = Text(Path(Of{}, FifoFileFromSymlink(link)));
        } catch (const NoSuchObject&) {
            viaText = "none";
        }
        EXPECT_EQ(viaLink, viaText) << name;
        EXPECT_THROW(DeviceFileFromSymbolicLink(link), NoSuchObject) << name;
        EXPECT_THROW(DeviceFileFromSymlink(link), NoSuchObject) << name;
    }
}

// Of the two registrations of each "symlink" lookup and cast to a special file, the one an
// expression reaches keeps the link's location, so that a link whose name is not text (reached by
// its bytes) answers as a link whose name is text: every phrase and cast, against a FIFO, a
// socket, a device and nothing, in both locales.
TEST_F(SpecialFilesTest, EveryLookupOfALinkAnswersWhateverTheLinksName) {
    ::mkfifo(folder.Child("p").c_str(), 0600);
    MakeSocket(folder.Child("s"));
    const struct {
        const char* target;
        const char* kind; // the special-file type it is, "" for none
    } targets[] = {
        {"p", "fifo file"}, {"s", "socket file"}, {"/dev/null", "device file"}, {"gone", ""}};
    const std::string names[] = {"link-ü-", "link-\xff-"};
    const char* kinds[] = {"fifo file", "socket file", "device file"};
    for (const auto& target : targets) {
        for (const std::string& name : names) {
            const std::string path = folder.Child(name + (*target.kind ? target.kind : "none"));
            const std::string pointed =
                target.target[0] == '/' ? target.target : folder.Child(target.target);
            std::filesystem::create_symlink(pointed, path);
            std::string hex;
            for (unsigned char byte : path)
                hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
            // By its bytes, and by its text when it has one.
            std::vector<std::string> links = {"symlink (binary_string \"" + hex + "\")"};
            if (name.find('\xff') == std::string::npos) links.push_back("symlink \"" + path + "\"");
            for (const char* locale : {"C", "C.UTF-8"}) {
                const fileanswers::ScopedLocalEncoding scoped(locale);
                ASSERT_TRUE(scoped.Active()) << locale;
                for (const char* kind : kinds) {
                    const std::string expected =
                        kind == std::string(target.kind) ? "True" : "False";
                    for (const std::string& link : links) {
                        for (const std::string& text :
                             {"exists " + std::string(kind) + " (" + link + ")",
                              "exists (" + link + " as " + kind + ")"}) {
                            SCOPED_TRACE(text + " in " + locale);
                            EXPECT_EQ(RelevanceAnswer(text), expected) << target.target;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
