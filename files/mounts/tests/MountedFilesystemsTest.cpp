// The mount table: parsing real and malformed tables, the classification of type names, which
// entry holds a location, and UUIDs through libblkid, present, absent or incomplete.
#include "files/mounts/MountedFilesystems.h"

#include "foundation/io/fileerrors/FileIOError.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

// The type is held as a plain int so that expectations spell out the reported numbers; a
// renumbered enum then fails the tests.
struct Seen {
    std::string device;
    std::string mountPoint;
    std::string typeName;
    std::string options;
    int type;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.device << '|' << s.mountPoint << '|' << s.typeName << '|' << s.options << '|'
               << s.type;
}

std::vector<Seen> EntriesOf(const FileLocation& table) {
    // The vector starts with a leftover entry. It would turn up in every expected list if
    // MountedFilesystems appended without clearing.
    std::vector<MountPointEntry> entries{MountPointEntry("stale", MountPointEntry::fixed)};
    MountedFilesystems(table, entries);
    std::vector<Seen> seen;
    for (const MountPointEntry& e : entries) {
        EXPECT_TRUE(e.Found());
        seen.push_back({e.Device(), e.MountPoint(), e.TypeName(), e.Options(), e.GetType()});
    }
    return seen;
}

class MountTable : public testing::Test {
protected:
    std::vector<Seen> EntriesOfText(const std::string& text) {
        return EntriesOf(LocationOf(folder.WriteFile("mounts", text)));
    }
    Testing::TemporaryFolder folder;
};

TEST_F(MountTable, ReadsTheSystemsFormatWithItsEscapes) {
    // The type follows the name alone, so "proc" and "tmpfs" count as fixed, and so does
    // "iso9660", which is not among the CD-ROM names. The last entry keeps its \041, because only
    // four codes are decoded.
    EXPECT_EQ(EntriesOf(LocationOf(ZEL_FIXTURE_PATH("proc-self-mounts"))),
              (std::vector<Seen>{
                  {"overlay", "/", "overlay",
                   "rw,relatime,lowerdir=/var/lib/docker/overlay2/l/AB:/var/lib/docker/overlay2/l/"
                   "CD,upperdir=/x/diff,workdir=/x/work",
                   1},
                  {"proc", "/proc", "proc", "rw,nosuid,nodev,noexec,relatime", 1},
                  {"tmpfs", "/dev", "tmpfs", "rw,nosuid,size=65536k,mode=755", 1},
                  {"server:/export", "/mnt/nfs", "nfs4", "rw,relatime,vers=4.2", 2},
                  {"/dev/sr0", "/media/cd rom", "iso9660", "ro", 1},
                  {"systemd-1", "/proc/sys/fs/binfmt_misc", "autofs", "rw,relatime,fd=29", 4},
                  {"/dev/sdb1", "/media/usb\\stick", "vfat", "rw", 1},
                  {"a\tb", "/media/tab\nline", "ext4", "rw", 1},
                  {"/dev/sdc1", "/media/odd\\041name", "ext4", "rw", 1},
              }));
}

TEST_F(MountTable, LinesWithoutDeviceOrMountPointOrEndGiveNoEntry) {
    EXPECT_EQ(EntriesOfText(""), std::vector<Seen>{});
    // The double blank makes the second field empty and pushes "/mnt" into the third, so the line
    // has no mount point.
    EXPECT_EQ(EntriesOfText("/dev/a  /mnt ext4 rw 0 0\n"), std::vector<Seen>{});
    // The leading blank ends an empty first field, so the device is missing.
    EXPECT_EQ(EntriesOfText(" /mnt ext4 rw\n"), std::vector<Seen>{});
    // The second line is complete in content, but no line end follows it, so it is dropped.
    EXPECT_EQ(EntriesOfText("/dev/a /a ext4 rw\n/dev/b /b ext4 rw"),
              (std::vector<Seen>{{"/dev/a", "/a", "ext4", "rw", 1}}));
    // Empty lines add nothing and do not disturb the next line. A line may stop after the mount
    // point: its type name is then empty, which counts as fixed.
    EXPECT_EQ(EntriesOfText("/dev/a /a\n\n\n/dev/b\t/b\tnfs\n"),
              (std::vector<Seen>{{"/dev/a", "/a", "", "", 1}, {"/dev/b", "/b", "nfs", "", 2}}));
}

TEST_F(MountTable, CarriageReturnsEndLinesLikeLineFeeds) {
    // The LF behind each CR ends a second, empty line, which must leave no trace in the result.
    EXPECT_EQ(EntriesOfText("/dev/a /a ext4 rw 0 0\r\n/dev/b /b nfs3 ro 0 0\r\n"),
              EntriesOfText("/dev/a /a ext4 rw 0 0\n/dev/b /b nfs3 ro 0 0\n"));
}

TEST_F(MountTable, AMissingTableIsAFileError) {
    std::vector<MountPointEntry> entries;
    EXPECT_THROW(MountedFilesystems(LocationOf(folder.Child("none")), entries), FileIOError);
    // The same missing file is now put in place of the system's table, to show that
    // BuildMountPoints reads the replaced location and lets the error through.
    const ScopedMountTable scoped(LocationOf(folder.Child("none")));
    EXPECT_THROW(BuildMountPoints(entries), FileIOError);
}

TEST(MountPointTypes, ClassifyByExactName) {
    // "nfs4" is remote because of how it begins, while "nf" is too short and "NFS" and "Autofs"
    // differ in case, so those three fall through to fixed.
    const std::pair<const char*, int> names[] = {
        {"nfs4", 2},  {"nfs", 2},      {"NFS", 1},   {"nf", 1},    {"autofs", 4}, {"hsfs", 3},
        {"cdfs", 3},  {"cdrfs", 3},    {"subfs", 3}, {"usbfs", 0}, {"pcsf", 0},   {"fd", 0},
        {"msdos", 0}, {"usbdevfs", 0}, {"ext4", 1},  {"", 1},      {"Autofs", 1},
    };
    for (const auto& [name, type] : names)
        EXPECT_EQ(DetermineMountPointType(name), type) << name;
}

// Mount points in a test folder, all on its device: which entry holds a location.
class HoldingEntry : public MountTable {
protected:
    // The folders must really exist, since an entry counts only if stat succeeds on its mount
    // point. "share" and "shareholder" differ by a suffix only, to catch a comparison of bare
    // text.
    HoldingEntry() {
        for (const char* path : {"share/f", "shareholder/f", "other"})
            std::filesystem::create_directories(folder.Child(path));
    }
    // The replaced table stays in force until the entry has been found. The device text serves as
    // the label by which a test recognizes the winning line.
    std::string Holding(const std::string& table, const std::string& path) {
        const ScopedMountTable scoped(LocationOf(folder.WriteFile("mounts", table)));
        const MountPointEntry entry = FindMountPointEntry(LocationOf(path));
        return entry.Found() ? entry.Device() : "<none>";
    }
    std::string Line(const std::string& device, const std::string& mountPoint,
                     const std::string& type) {
        return device + " " + mountPoint + " " + type + " rw 0 0\n";
    }
};

TEST_F(HoldingEntry, ARemoteEntryHoldsOnlyItsMountPointAndWhatLiesBelow) {
    const std::string table =
        Line("disk", folder.Path(), "ext4") + Line("server:/x", folder.Child("share"), "nfs4");
    // Both entries are on the device of the folder, and the remote one wins because it comes later
    // in the table.
    EXPECT_EQ(Holding(table, folder.Child("share/f")), "server:/x");
    EXPECT_EQ(Holding(table, folder.Child("share")), "server:/x");
    // The path begins with the text "share" but does not lie below that folder, so the remote
    // entry drops out and the disk remains.
    EXPECT_EQ(Holding(table, folder.Child("shareholder/f")), "disk");
}

TEST_F(HoldingEntry, OfTwoMatchesTheLaterWins) {
    // "other" is no parent of share/f, yet its entry wins: for fixed entries only the device and
    // the order in the table count, not the path.
    EXPECT_EQ(
        Holding(Line("first", folder.Path(), "ext4") + Line("second", folder.Child("other"), "xfs"),
                folder.Child("share/f")),
        "second");
    EXPECT_EQ(
        Holding(Line("second", folder.Child("other"), "xfs") + Line("first", folder.Path(), "ext4"),
                folder.Child("share/f")),
        "first");
}

TEST_F(HoldingEntry, OtherKindsAndOtherDevicesHoldNothing) {
    // The first three entries are on the right device but of kinds that are not considered. "proc"
    // is a fixed entry, but /proc is a file system of its own with another device number.
    EXPECT_EQ(Holding(Line("cd", folder.Path(), "hsfs") + Line("auto", folder.Path(), "autofs") +
                          Line("usb", folder.Path(), "usbfs") + Line("proc", "/proc", "proc"),
                      folder.Child("share")),
              "<none>");
    EXPECT_EQ(Holding("", folder.Child("share")), "<none>");
    // A location that does not exist: the table is not even read.
    const ScopedMountTable missing(LocationOf(folder.Child("no-table")));
    // The table is missing too, so a result without an exception shows that the location was
    // checked first.
    EXPECT_FALSE(FindMountPointEntry(LocationOf(folder.Child("missing"))).Found());
    // With an existing location the same missing table becomes an error, which confirms that the
    // check above was not empty.
    EXPECT_THROW(FindMountPointEntry(LocationOf(folder.Child("share"))), FileIOError);
}

TEST(Uuids, NeedLibblkidWithItsFunction) {
    const MountPointEntry entry("/dev/nonexistent-device", "/", "ext4", "rw");
    {
        const ScopedBlkidLibraryName absent("libblkid-absent.so.1");
        EXPECT_THROW(entry.UUID(), FailedLoadLibblkid);
        // The second call shows that a failed load leaves nothing behind: each call tries again
        // and fails in the same way.
        EXPECT_THROW(entry.UUID(), FailedLoadLibblkid);
    }
    {
        // The C library can be loaded but has no blkid_get_tag_value, which separates the lookup
        // failure from the loading failure.
        const ScopedBlkidLibraryName incomplete("libc.so.6");
        EXPECT_THROW(entry.UUID(), BlkIdDlsymFailure);
    }
    // Both scopes have ended, so the usual name is back and this line needs a real libblkid on the
    // machine. A device that does not exist gives an empty text, not an error.
    EXPECT_EQ(entry.UUID(), "");
}

TEST(Uuids, OfTheRootNeedTheRootsEntry) {
    Testing::TemporaryFolder folder;
    const ScopedBlkidLibraryName absent("libblkid-absent.so.1");
    {
        const ScopedMountTable scoped(LocationOf(folder.WriteFile("empty", "")));
        // An empty table has no entry for "/", so the answer is false before the absent library is
        // even tried.
        EXPECT_FALSE(IsUuidOfRootAvailable());
    }
    const ScopedMountTable scoped(LocationOf(folder.WriteFile("root", "/dev/r / ext4 rw 0 0\n")));
    // Now "/" has an entry, whose mount point is trivially on its own device, so the UUID is asked
    // for and the loading error reaches the caller instead of turning into false.
    EXPECT_THROW(IsUuidOfRootAvailable(), FailedLoadLibblkid);
    EXPECT_FALSE(IsMtabFileASymLink());
}

} // namespace
