// Directory loops: order, hidden names, patterns, missing and empty folders, dangling links
// among the entries and the end of the list.
#include "foundation/io/fileio/FileLoop.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/SystemCallRetry.h"
#include "foundation/io/fileio/UnixScanDirectory.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/GeneratedLocale.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

// Each test gets its own fresh folder through the fixture, so the lists expected below hold
// exactly the names that the test itself wrote.
class FileLoopTest : public ::testing::Test {
protected:
    // The names the loop hands out for `pattern`.
    std::vector<std::string> NamesFor(const std::string& pattern) {
        // The loop is driven as its users drive it: construct, test Unfinished(), read the item,
        // increment. An exception on the way is not caught here, so it fails the calling test.
        std::vector<std::string> names;
        for (FileLoop loop(At(folder.Path()), EncodingCast<UStringRef<UTF8>>(pattern), false);
             loop.Unfinished(); ++loop) {
            const std::string path = Text(loop->Location().PathRef());
            // Each item carries its full path, so the folder's path and the slash are cut off.
            // With the folder "/tmp/x", of 6 characters, the item "/tmp/x/a" gives substr(7),
            // which is "a".
            names.push_back(path.substr(folder.Path().size() + 1));
        }
        return names;
    }

    Testing::TemporaryFolder folder;
};

using NameList = std::vector<std::string>;

TEST_F(FileLoopTest, ListsEveryEntryButDotAndDotDotInCollationOrder) {
    folder.WriteFile("b", "");
    folder.WriteFile("a", "");
    folder.WriteFile(".hidden", "");
    // The empty pattern means no filter at all: unlike a shell's "*", it hands out ".hidden" too.
    // In byte order '.' (0x2E) comes before 'a' (0x61), which puts that name first.
    EXPECT_EQ(NamesFor(""), (NameList{".hidden", "a", "b"}));
}

TEST_F(FileLoopTest, APatternKeepsTheMatchingNames) {
    // Each name probes one rule: "x.ZQV" that case counts, "x.zqvs" that a pattern must match to
    // the end of the name, "ac" that "?" needs exactly one character, and "*star" that a star in a
    // name is an ordinary character.
    for (const char* name : {"x.zqv", "x.ZQV", "x.zqvs", "abc", "ac", "*star"})
        folder.WriteFile(name, "");
    EXPECT_EQ(NamesFor("*.zqv"), (NameList{"x.zqv"}));
    EXPECT_EQ(NamesFor("a?c"), (NameList{"abc"}));
    // This is byte order: '*' (0x2A) comes before the letters, 'Z' (0x5A) before 'z' (0x7A), and a
    // name before a longer one that begins with it, so "x.zqv" precedes "x.zqvs".
    EXPECT_EQ(NamesFor("*"), (NameList{"*star", "abc", "ac", "x.ZQV", "x.zqv", "x.zqvs"}));
    EXPECT_EQ(NamesFor("*"), NamesFor(""));
}

TEST_F(FileLoopTest, ItemsCarryTheirStatus) {
    folder.WriteFile("file", Pattern(10));
    ASSERT_EQ(::mkdir(folder.Child("sub").c_str(), 0777), 0);
    // The order decides which item is which: "file" sorts before "sub", so the first stop is the
    // file of 10 bytes and the second is the folder.
    FileLoop loop(At(folder.Path()), U8(""), false);
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_TRUE(loop->IsFile());
    EXPECT_EQ(loop->Info().Size(), 10u);
    ++loop;
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_TRUE((*loop).IsDirectory());
    ++loop;
    EXPECT_FALSE(loop.Unfinished());
}

TEST_F(FileLoopTest, AMissingFolderOrAFileGivesALoopThatWasNeverStarted) {
    const std::string file = folder.WriteFile("file", "x");
    for (const std::string& path : {folder.Child("missing"), file}) {
        FileLoop loop(At(path), U8(""), false);
        EXPECT_FALSE(loop.Unfinished()) << path;
        // The type of the exception tells the two states apart. A loop that could not open its
        // folder throws FileLoopUninitialized, while one that ran and has no item left throws
        // InvalidIteratorPosition, as the next test shows. Unfinished() is false in both cases, so
        // it cannot tell them apart.
        EXPECT_THROW(*loop, FileLoopUninitialized) << path;
    }
}

TEST_F(FileLoopTest, AnEmptyFolderGivesAStartedLoopWithoutItems) {
    FileLoop loop(At(folder.Path()), U8(""), false);
    EXPECT_FALSE(loop.Unfinished());
    EXPECT_THROW(*loop, UnixPlatform::FileLoop::InvalidIteratorPosition);
}

TEST_F(FileLoopTest, ALinkToAFolderIsListedLikeTheFolder) {
    const std::string real = folder.Child("real");
    ASSERT_EQ(::mkdir(real.c_str(), 0777), 0);
    folder.WriteFile("real/inside", "");
    Link(real, folder.Child("link"));
    FileLoop loop(At(folder.Child("link")), U8(""), false);
    ASSERT_TRUE(loop.Unfinished());
    // The path is built from the location as the caller gave it: the item is "link/inside", not
    // "real/inside", so the link is not resolved in what the loop hands out.
    EXPECT_EQ(Text(loop->Location().PathRef()), folder.Child("link") + "/inside");
}

TEST_F(FileLoopTest, ADanglingLinkAmongTheEntriesIsAnErrorWhenReached) {
    folder.WriteFile("a", "");
    Link(folder.Child("nothing"), folder.Child("b"));
    folder.WriteFile("c", "");
    // Construction already stands on the first entry, "a", which is sound. The dangling "b" is
    // therefore met only by the first increment, and the constructor does not throw.
    FileLoop loop(At(folder.Path()), U8(""), false);
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_THROW(++loop, FileNotFoundError);
    // The loop stands on the entry; moving on passes it.
    ++loop;
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_EQ(Text(loop->Location().PathRef()), folder.Child("c"));
}

TEST_F(FileLoopTest, ThePlatformLoopCanAcceptDanglingLinks) {
    Link(folder.Child("nothing"), folder.Child("b"));
    UnixPlatform::FileLoop loop;
    // The second argument, true, makes the loop accept a dangling link. The link is the only entry
    // here, so Start itself has to read it, and the loop must come to stand on it without
    // throwing.
    loop.Start(At(folder.Path()), true, U8(""));
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_FALSE(loop.Current().IsFile());
}

// The loop reads each status relative to the folder it holds open; what it finds must be what a
// lookup by the entry's full path finds, for every kind of entry and in the C locale too.
TEST_F(FileLoopTest, EachItemIsWhatALookupByItsPathGives) {
    folder.WriteFile("file", Pattern(10));
    folder.WriteFile("caf\xC3\xA9", Pattern(3));
    // The entries cover a plain file, a name beyond ASCII, a folder, a named pipe, links to a file
    // and to a folder, and a link to nothing.
    ASSERT_EQ(::mkdir(folder.Child("sub").c_str(), 0750), 0);
    ASSERT_EQ(::mkfifo(folder.Child("fifo").c_str(), 0600), 0);
    Link(folder.Child("file"), folder.Child("link-to-file"));
    Link(folder.Child("sub"), folder.Child("link-to-sub"));
    Link(folder.Child("nothing"), folder.Child("dangling"));
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        UnixPlatform::FileLoop loop;
        loop.Start(At(folder.Path()), true, U8(""));
        std::size_t items = 0;
        for (; loop.Unfinished(); ++loop, ++items) {
            // A new item for each round keeps the status of one entry from being mistaken for that
            // of the next.
            UnixPlatform::FileItem byPath;
            byPath.Lookup(loop.Current().Location());
            const std::string name = Text(loop.Current().Location().PathRef());
            EXPECT_EQ(loop.Current().Info().State(), byPath.Info().State()) << locale << name;
            // Following a link may set its access time, so the times of access are left out.
            const auto same = [](const struct stat& a, const struct stat& b) {
                // Device and inode number say that both statuses belong to the same object; mode,
                // size and modification time say that they were filled in alike.
                return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
                       a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
                       a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
            };
            EXPECT_TRUE(same(loop.Current().Info().EntryStatus(), byPath.Info().EntryStatus()))
                << locale << name;
            EXPECT_TRUE(same(loop.Current().Info().TargetStatus(), byPath.Info().TargetStatus()))
                << locale << name;
        }
        // The count is file, caf\xC3\xA9, sub, fifo, link-to-file, link-to-sub and dangling.
        // Without this check a loop that stopped early, or never ran, would pass, since the
        // comparisons above would simply not take place.
        EXPECT_EQ(items, 7u) << locale;
    }
}

// The folder is held open only while the loop runs, and closed however the loop ends.
TEST_F(FileLoopTest, TheFolderIsOpenOnlyWhileTheLoopRuns) {
    folder.WriteFile("a", "");
    folder.WriteFile("b", "");
    // Each open descriptor appears as a link in /proc/self/fd. The iterator's own descriptor is
    // open during each count, so only the difference between two counts has a meaning.
    const auto openDescriptors = [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            count += entry.is_symlink() ? 1 : 0;
        return count;
    };
    const std::size_t before = openDescriptors();
    {
        FileLoop loop(At(folder.Path()), U8(""), false);
        // With two entries, two increments reach the end. The descriptor must be gone at that
        // point, although the loop object itself lives on.
        ++loop;
        ++loop;
        EXPECT_FALSE(loop.Unfinished());
        EXPECT_EQ(openDescriptors(), before);
        // No name matches "x*", so this start finishes at once. That path has to close the folder
        // as well, without a single increment.
        loop.Start(At(folder.Path()), U8("x*"), false);
        EXPECT_EQ(openDescriptors(), before);
        // This start leaves the loop standing on "a" when the scope ends, so the count after the
        // scope shows that destroying a running loop closes its folder.
        loop.Start(At(folder.Path()), U8(""), false);
        EXPECT_TRUE(loop.Unfinished());
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileLoopTest, AfterTheLastEntryTheLoopStaysFinished) {
    folder.WriteFile("only", "");
    FileLoop loop(At(folder.Path()), U8(""), false);
    ++loop;
    EXPECT_FALSE(loop.Unfinished());
    // Incrementing a finished loop does nothing and does not throw; only reading an item there is
    // an error.
    ++loop;
    EXPECT_FALSE(loop.Unfinished());
    EXPECT_THROW(*loop, UnixPlatform::FileLoop::InvalidIteratorPosition);
}

TEST_F(FileLoopTest, ALoopCanBeStartedAgainElsewhere) {
    folder.WriteFile("a", "");
    FileLoop loop(At(folder.Path()), U8(""), false);
    // A start that fails also drops the earlier run: the loop stood on "a" before, and afterwards
    // it has no item, rather than still offering the old one.
    loop.Start(At(folder.Child("missing")), U8(""), false);
    EXPECT_FALSE(loop.Unfinished());
    loop.WildcardStart(At(folder.Path()), U8("a"));
    EXPECT_TRUE(loop.Unfinished());
}

// The names an inspector-mode loop hands out, binary ones in angle brackets; "error" when the
// loop throws FileIOError with code 0 on the way.
std::vector<std::string> InspectorNames(const FileLocation& folder, const char* pattern,
                                        bool checkNames, bool allowBinaryNames) {
    std::vector<std::string> names;
    try {
        FileLoop loop;
        loop.InspectorStart(folder, EncodingCast<UStringRef<UTF8>>(std::string(pattern)),
                            checkNames, allowBinaryNames);
        for (; loop.Unfinished(); ++loop) {
            const FileLocation& location = loop->Location();
            // The path is read as raw bytes, since a name that is not UTF-8 has no text form to
            // compare. The brackets added below keep the two kinds apart in the result.
            const UStringRef<Binary8Bit> path = location.BinaryPathRef();
            const std::string text(path.begin(), path.end());
            const std::string name = text.substr(text.rfind('/') + 1);
            names.push_back(location.IsBinary() ? "<" + name + ">" : name);
        }
    } catch (const FileIOError& error) {
        EXPECT_EQ(error.GetCode(), 0);
        // Names gathered before the exception stay in the list, so {"a", "error"} says that the
        // loop handed out "a" and failed on the entry after it.
        names.push_back("error");
    }
    return names;
}

TEST_F(FileLoopTest, InspectorModeTurnsNamesThatAreNotTextIntoBinaryNamesOrRefusesThem) {
    folder.WriteFile("a", "");
    // The byte 0xFF occurs nowhere in UTF-8, so this name cannot be text. It sorts between the two
    // text names, which shows whether the loop goes on after it.
    folder.WriteFile("b\xff", "");
    folder.WriteFile("c", "");
    struct Case {
        const char* pattern;
        bool checkNames;
        bool allowBinaryNames;
        NameList names;
    };
    // Without a pattern, the binary name is handed out only if both flags are set; with either one
    // missing, the loop throws. The last case has allowBinaryNames off and yet gives an empty list
    // instead of "error": under a pattern the name is passed over before it can be refused.
    const Case cases[] = {
        {"", true, true, {"a", "<b\xff>", "c"}},
        {"", true, false, {"a", "error"}},
        {"", false, false, {"a", "error"}},
        {"", false, true, {"a", "error"}},
        // A name that is not text never matches a pattern, not even "*".
        {"*", true, true, {"a", "c"}},
        {"b*", true, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InspectorNames(At(folder.Path()), c.pattern, c.checkNames, c.allowBinaryNames),
                  c.names)
            << c.pattern << " " << c.checkNames << c.allowBinaryNames;
}

// Names beyond ASCII are UTF-8 text in the 7-bit "C" locale as in a UTF-8 one, in every mode, and
// their locations reach the entries; bytes that are not UTF-8 stay binary.
TEST_F(FileLoopTest, NamesBeyondASCIIAreTextInTheCLocaleToo) {
    // The bytes C3 A9 are one complete UTF-8 character. In the next name, E9 opens a sequence of
    // three bytes but nothing follows it, so that name is binary.
    folder.WriteFile("caf\xC3\xA9", "");
    folder.WriteFile("x\xE9", "");
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        // If the locale could not be set, the round would run in some other locale and its results
        // would prove nothing about this one.
        ASSERT_TRUE(scoped.Active()) << locale;
        EXPECT_EQ(InspectorNames(At(folder.Path()), "", true, true),
                  (NameList{"caf\xC3\xA9", "<x\xE9>"}))
            << locale;
        EXPECT_EQ(InspectorNames(At(folder.Path()), "caf*", true, false), (NameList{"caf\xC3\xA9"}))
            << locale;
        // The ordinary mode is checked as well, and IsFile() shows that the entry was really
        // reached by its name and not merely listed.
        FileLoop loop(At(folder.Path()), U8("caf*"), false);
        ASSERT_TRUE(loop.Unfinished()) << locale;
        EXPECT_EQ(Text(loop->Location().PathRef()), folder.Child("caf\xC3\xA9")) << locale;
        EXPECT_TRUE(loop->IsFile()) << locale;
    }
}

TEST_F(FileLoopTest, AFolderWithABinaryNameMatchesRawBytesAndGivesBinaryChildren) {
    const std::string raw = folder.Child("d\xfe");
    ASSERT_EQ(::mkdir(raw.c_str(), 0777), 0);
    folder.WriteFile("d\xfe/x.zqv", "");
    folder.WriteFile("d\xfe/y\xe9.zqv", "");
    folder.WriteFile("d\xfe/z.txt", "");
    // The location is built from a range of bytes, end excluded, because the folder's own name
    // holds 0xFE and cannot be given as text.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
    const FileLocation binaryFolder(
        UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + raw.size())));
    // Both flags are forced on: every child is binary, whether its own name is text or not.
    EXPECT_EQ(InspectorNames(binaryFolder, "*.zqv", false, false),
              (NameList{"<x.zqv>", "<y\xe9.zqv>"}));
    // The platform loop's plain start follows the same rule: "?.txt" matches "z.txt", a name that
    // is text by itself, yet its location is binary because the folder's path is.
    UnixPlatform::FileLoop plain;
    plain.Start(binaryFolder, false, U8("?.txt"));
    ASSERT_TRUE(plain.Unfinished());
    EXPECT_TRUE(plain.Current().Location().IsBinary());
    EXPECT_TRUE(plain.Current().IsFile());
}

TEST_F(FileLoopTest, TheOrderIsTheLocaleCollation) {
    // In the C locales collation is byte order; a locale that orders otherwise shows that the
    // loop follows the collation, not the bytes.
    Testing::ScopedLocale collation(LC_COLLATE);
    const Testing::GeneratedLocale english("en_US", "UTF-8");
    if (!english.Available()) GTEST_SKIP() << "localedef could not generate " << english.Name();
    ASSERT_TRUE(collation.Use(english.Name().c_str()));

    const std::vector<std::string> names = {"B", "a", "_x", "A", "b", ".h", "10", "9"};
    for (const std::string& name : names)
        folder.WriteFile(name, "");
    std::vector<std::string> expected = names;
    // strcoll follows the LC_COLLATE in force when it is called, so this sort has to come after
    // the locale has been set above.
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return std::strcoll(x.c_str(), y.c_str()) < 0;
    });
    // Byte order would be ".h", "10", "9", "A", "B", "_x", "a", "b". If the locale gave the same
    // list, the final check could not tell collation from byte order, hence the assertion that the
    // two differ.
    std::vector<std::string> bytewise = names;
    std::sort(bytewise.begin(), bytewise.end());
    ASSERT_NE(expected, bytewise) << "the locale collates like the C locale";
    EXPECT_EQ(NamesFor(""), expected);
}

TEST(SystemCallRetry, OpensCloseOnExecAndLocks) {
    Testing::TemporaryFolder folder;
    const int descriptor = RETRY_open3(folder.Child("lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_NE(descriptor, -1);
    // The flags passed above do not contain O_CLOEXEC, so the wrapper adds it by itself.
    EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    // The zeroed start and length, counted from SEEK_SET, mean the whole file, however long it
    // grows. A write lock needs a descriptor open for writing, hence O_RDWR above.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(RETRY_fcntl(descriptor, F_SETLK, &lock), 0);
    lock.l_type = F_UNLCK;
    EXPECT_EQ(RETRY_fcntl(descriptor, F_SETLK, &lock), 0);
    EXPECT_EQ(RETRY_close(descriptor), 0);
    EXPECT_EQ(RETRY_open(folder.Child("missing").c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace

namespace {

// Any result but 0 keeps the entry, so this drops ".", ".." and hidden names.
int NotDot(const struct dirent* entry) {
    return entry->d_name[0] != '.';
}

// Frees a list made by the layer's scandir.
void FreeList(struct dirent** list, int count) {
    // Each entry is an allocation of its own, and so is the array that holds them; the entries
    // must go first, while the array can still be read.
    for (int i = 0; i < count; ++i)
        std::free(list[i]);
    std::free(list);
}

TEST(ScanDirectory, SelectsSortsAndEndsTheListWithNull) {
    Testing::TemporaryFolder folder;
    for (const char* name : {"c", "a", ".hidden", "b"})
        folder.WriteFile(name, "");
    struct dirent** list = nullptr;
    const int count =
        UnixPlatform::scandir(folder.Path().c_str(), &list, NotDot, UnixPlatform::alphasort);
    ASSERT_EQ(count, 3);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i]->d_name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // The array has one slot more than the count, holding null, so a caller may also walk the list
    // without knowing its length.
    EXPECT_EQ(list[count], nullptr);
    FreeList(list, count);

    // Without a selection "." and ".." come too; an empty folder gives an empty list.
    Testing::TemporaryFolder empty;
    const int all = UnixPlatform::scandir(empty.Path().c_str(), &list, nullptr, nullptr);
    EXPECT_EQ(all, 2);
    FreeList(list, all);
    EXPECT_EQ(UnixPlatform::scandir(folder.Child("missing").c_str(), &list, nullptr, nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
