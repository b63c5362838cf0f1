// File systems end to end over a mount table that the test writes, under the C and C.UTF-8
// locales: the file system of paths and objects, the listing, the entry's texts, the counts, and
// the UUID's privileges and library.
#include "files/inspectors/filesystems/Filesystem.h"
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

// Puts phrases about file systems to the relevance evaluator and compares the text of each answer.
// The fixture builds a folder and a mount table naming it, and a test holds a ScopedMountTable on
// that table while it evaluates. In phrases and expected answers "@" stands for the fixture's
// folder. The answers table runs as parameterised cases; separate tests cover an empty table,
// counts compared with statvfs, the order of the UUID's checks, and the registered vocabulary.
FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

// A folder holding a file, a fifo, a socket and a link, and a mount table in which the folder
// is a fixed disk among a remote share, a CD-ROM, an automounter, a disk whose mount point is
// gone, and /proc.
class Mounts {
public:
    Mounts() {
        // "share", "cd" and "auto" are mount points of the table below, while "sub" has no entry
        // and so must resolve to "@". "missing" is deliberately not created, because the table
        // names it as a mount point that is not there.
        for (const char* path : {"share", "cd", "auto", "sub"})
            std::filesystem::create_directories(folder.Child(path));
        folder.WriteFile("f", "x");
        ::mkfifo(folder.Child("pipe").c_str(), 0600);
        std::filesystem::create_symlink(folder.Child("f"), folder.Child("link"));
        BindSocket(folder.Child("socket"));
        // The order of the entries is the order in which the listing must answer. The folder's own
        // entry comes first, so "@/share" matches both it and the later nfs4 entry; the expected
        // name "@/share" shows that the deeper mount point wins, not the first match.
        const std::string& at = folder.Path();
        table = folder.WriteFile(
            "mounts", "disk " + at + " ext4 rw,noatime,errors=remount-ro 0 0\n" + "server:/x " +
                          at + "/share nfs4 rw,vers=4.2 0 0\n" + "/dev/sr0 " + at +
                          "/cd hsfs ro 0 0\n" + "auto " + at + "/auto autofs rw 0 0\n" + "gone " +
                          at + "/missing ext4 rw 0 0\n" + "proc /proc proc rw 0 0\n");
        // A table without entries, for the case in which no mount point holds the path.
        empty = folder.WriteFile("empty-mounts", "");
    }
    ~Mounts() {
        // The descriptor stays -1 if no socket could be made. This body runs before the members
        // are destroyed, so the socket is closed while the folder object still exists.
        if (socket_ >= 0) ::close(socket_);
    }
    const std::string& Path() const { return folder.Path(); }

    // Paths of the two table files, assigned in the constructor's body because the folder they lie
    // in is a member declared after them.
    std::string table;
    std::string empty;

private:
    void BindSocket(const std::string& path) {
        // Binding is what creates the socket file; nothing listens on it or connects to it, and
        // the descriptor is kept only to be closed at the end.
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts out zeroed and at most one byte less than the array is copied, so the
        // path keeps its terminating zero.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    Testing::TemporaryFolder folder;
    int socket_ = -1;
};

// Each row is a phrase and the text it must give. A row starting with "evaluate: " would expect an
// error; here a path that is absent or empty gives False under "exists" instead. Sums are compared
// within one phrase, on one filesystem value, so that changes on the disk between two evaluations
// cannot upset them.
const Case answers[] = {
    {"name of filesystem \"@/f\"", "@"},
    {"name of drive \"@/f\"", "@"},
    {"volume of filesystem \"@\"", "@"},
    {"mount point of filesystem \"@/sub\"", "@"},
    {"type of filesystem \"@/f\"", "DRIVE_FIXED"},
    {"device name of filesystem \"@/f\"", "disk"},
    {"fstype of filesystem \"@/f\"", "ext4"},
    {"filesystem type of filesystem \"@/f\"", "ext4"},
    {"mount options of filesystem \"@/f\"", "rw,noatime,errors=remount-ro"},
    {"exists filesystem \"@/missing\"", "False"},
    {"exists filesystem \"\"", "False"},
    // A remote entry holds its own mount point.
    {"name of filesystem \"@/share\"", "@/share"},
    {"type of filesystem \"@/share\"", "DRIVE_REMOTE"},
    // Sizes and counts of the value's own file system.
    {"(used space of it + free space of it = size of it) of filesystem \"@\"", "True"},
    {"(total space of it = size of it) of filesystem \"@\"", "True"},
    {"(used file count of it + free file count of it = file count of it) of filesystem \"@\"",
     "True"},
    {"(used percent of it + free percent of it <= 100) of filesystem \"@\"", "True"},
    {"free percent of filesystem \"/proc\"", "0"},
    {"used percent of filesystem \"/proc\"", "0"},
    // Objects: files, folders, special files and links (a link's own folder).
    {"name of filesystem of file \"@/f\"", "@"},
    {"name of filesystem of folder \"@/sub\"", "@"},
    {"name of drive of fifo file \"@/pipe\"", "@"},
    {"name of filesystem of socket file \"@/socket\"", "@"},
    {"name of filesystem of symlink \"@/link\"", "@"},
    {"exists size of filesystem of device file \"/dev/null\"", "True"},
    // The listing: every line in order; statistics only for removable, fixed and unknown kinds,
    // and a fixed entry whose statistics cannot be read is still listed.
    {"names of filesystems", "@; @/share; @/cd; @/auto; @/missing; /proc"},
    {"types of drives",
     "DRIVE_FIXED; DRIVE_REMOTE; DRIVE_CDROM; DRIVE_AUTOFS; DRIVE_FIXED; DRIVE_FIXED"},
    {"(name of it, exists size of it) of filesystems",
     "@, True; @/share, False; @/cd, False; @/auto, False; @/missing, False; /proc, True"},
    {"device names of filesystems", "disk; server:/x; /dev/sr0; auto; gone; proc"},
    {"mount options of filesystems whose (type of it = \"DRIVE_REMOTE\")", "rw,vers=4.2"},
};

class FilesystemAnswers : public fileanswers::LocaleTable<Mounts> {};

TEST_P(FilesystemAnswers, AnswerAlikeInEveryLocale) {
    // The table has to be in force while the phrase is evaluated, so this object is made first and
    // lives until the test's end.
    const ScopedMountTable table(LocationOf(fixture->table));
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Mounts, FilesystemAnswers, fileanswers::InEveryLocale(answers));

TEST(Filesystems, APathNoEntryHoldsHasNoNameButItsCounts) {
    const Mounts mounts;
    // With no entry to match, whatever comes from the table is absent, while the statistics still
    // come from the path itself.
    const ScopedMountTable table(LocationOf(mounts.empty));
    EXPECT_EQ(AnswerIn(mounts.Path(), "exists name of filesystem \"@/f\""), "False");
    // The type is the one table-derived text that still has a value: it falls back to
    // DRIVE_UNKNOWN.
    EXPECT_EQ(AnswerIn(mounts.Path(), "type of filesystem \"@/f\""), "DRIVE_UNKNOWN");
    EXPECT_EQ(AnswerIn(mounts.Path(), "exists device name of filesystem \"@/f\""), "False");
    EXPECT_EQ(AnswerIn(mounts.Path(), "exists size of filesystem \"@/f\""), "True");
    // The listing follows the table alone, so it is empty although "@/f" has a file system.
    EXPECT_EQ(RelevanceAnswer("number of filesystems"), "0");
}

TEST(Filesystems, CountsAreThoseOfTheFileSystemStatistics) {
    const Mounts mounts;
    const ScopedMountTable table(LocationOf(mounts.table));
    // The keyword "struct" is needed because the function statvfs has the same name and hides the
    // type.
    struct statvfs s {};
    // An assertion that stops the test, since the comparisons below mean nothing with a structure
    // left at zero.
    ASSERT_EQ(::statvfs(mounts.Path().c_str(), &s), 0);
    // The block size is f_frsize, the unit in which f_blocks is counted, and not the preferred
    // transfer size f_bsize.
    EXPECT_EQ(AnswerIn(mounts.Path(), "block size of filesystem \"@\""),
              std::to_string(s.f_frsize));
    // Widening before the multiplication keeps the product in 64 bits: 1048576 blocks of 4096
    // bytes make 4294967296, which would wrap to 0 in 32 bits.
    EXPECT_EQ(AnswerIn(mounts.Path(), "size of filesystem \"@\""),
              std::to_string(std::uint64_t(s.f_blocks) * s.f_frsize));
    EXPECT_EQ(AnswerIn(mounts.Path(), "file count of filesystem \"@\""), std::to_string(s.f_files));
}

TEST(Filesystems, TheUUIDIsTheSuperusersAndNeedsLibblkid) {
    const Mounts mounts;
    const ScopedMountTable table(LocationOf(mounts.table));
    // A library name that cannot be loaded stays set through both of the first two checks.
    const ScopedBlkidLibraryName absent("libblkid-absent.so.1");
    {
        // The library is already out of reach here, yet the answer is the privilege error, so the
        // user is checked before any loading.
        const ScopedRealUserId user(1000);
        EXPECT_EQ(AnswerIn(mounts.Path(), "uuid of filesystem \"@\""),
                  "evaluate: RequiresRootPrivileges");
    }
    // With user id 0 the privilege check passes and the failed load comes to light.
    const ScopedRealUserId root(0);
    EXPECT_EQ(AnswerIn(mounts.Path(), "uuid of filesystem \"@\""), "evaluate: FailedLoadLibblkid");
    // Naming the real library after a failed load must work within the same process, so a failure
    // may not be remembered. The two names are undone in reverse order of their making.
    const ScopedBlkidLibraryName present("libblkid.so.1");
    // libblkid knows no device named "disk".
    EXPECT_EQ(AnswerIn(mounts.Path(), "exists uuid of filesystem \"@\""), "False");
}

TEST(FilesystemVocabulary, EveryRegistrationHasItsTypes) {
    using namespace corevocabulary;
    // Properties of a filesystem are expected with this fingerprint function, whereas the phrases
    // that create a filesystem are expected with none.
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    EXPECT_EQ(TypeNamed("filesystem").Parent(), nullptr);
    for (const char* word : {"filesystem", "drive"}) {
        // Held in a local string because the checks below take a plain character pointer into it.
        const std::string plural = std::string(word) + "s";
        // An empty first field means a property of no object. Both words must give the type
        // "filesystem"; there is no type named "drive".
        ExpectProperty({"", word, plural.c_str(), "string", "filesystem", nullptr});
        ExpectProperty({"", word, plural.c_str(), "", "filesystem", nullptr});
        for (const char* object :
             {"file", "folder", "device file", "fifo file", "socket file", "symlink"})
            ExpectProperty({object, word, plural.c_str(), "", "filesystem", nullptr});
    }
    // The plural without a parameter walks the whole table, so it has to be registered as an
    // iteration.
    EXPECT_TRUE(PropertyOf("", "filesystems").iterated);
    ExpectProperties({
        {"filesystem", "name", "names", "", "string", parameters},
        {"filesystem", "volume", "volumes", "", "string", parameters},
        {"filesystem", "size", "sizes", "", "integer", parameters},
        {"filesystem", "total space", "total spaces", "", "integer", parameters},
        {"filesystem", "free space", "free spaces", "", "integer", parameters},
        {"filesystem", "used space", "used spaces", "", "integer", parameters},
        {"filesystem", "free percent", "free percents", "", "integer", parameters},
        {"filesystem", "used percent", "used percents", "", "integer", parameters},
        {"filesystem", "file count", "file counts", "", "integer", parameters},
        {"filesystem", "free file count", "free file counts", "", "integer", parameters},
        {"filesystem", "used file count", "used file counts", "", "integer", parameters},
        {"filesystem", "type", "types", "", "string", parameters},
        {"filesystem", "mount point", "mount points", "", "string", parameters},
        {"filesystem", "device name", "device names", "", "string", parameters},
        {"filesystem", "fstype", "fstypes", "", "string", parameters},
        {"filesystem", "filesystem type", "filesystem types", "", "string", parameters},
        {"filesystem", "mount option", "mount options", "", "string", parameters},
        {"filesystem", "block size", "block sizes", "", "integer", parameters},
        {"filesystem", "uuid", "uuids", "", "string", parameters},
    });
}

} // namespace
