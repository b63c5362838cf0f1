// The omitted-file list: its file byte for byte, loading under the right and a wrong stamp,
// files cut short or broken, saving only what changed, a save that fails, and a second process
// that reads the file while it is rewritten; under the C and C.UTF-8 locales.
#include "agent/sites/filelist/OmittedFileList.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Record(const std::string& text) {
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    std::string out = "[";
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(count >> shift);
    return out + "]" + text + std::string(1, '\0');
}

std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// The whole file for `names` (already in byte order) under `stamp`.
std::string FileImage(std::uint64_t stamp, const std::vector<std::string>& names) {
    std::string out = Record(">Morvane Omitted Files") + Record(">Version 2") +
                      BigEndian(stamp, 8) + BigEndian(names.size(), 4);
    for (const std::string& name : names)
        out += Record(name);
    return out;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

FileName Name(const std::string& text) {
    return FileName(StdToUTF8Ref(text));
}

std::vector<std::string> Listed(const OmittedFileList& list) {
    return std::vector<std::string>(list.Names().begin(), list.Names().end());
}

class OmittedFiles : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override { ASSERT_TRUE(locale_.Use(GetParam())) << GetParam(); }

    FileLocation Folder() const { return FileLocation(StdToUTF8Ref(folder.Path())); }
    std::string FilePath() const { return folder.Child("__OmittedFileList"); }

    Testing::TemporaryFolder folder;
};

TEST_P(OmittedFiles, WritesTheFileByteForByte) {
    OmittedFileList list(Folder());
    list.AddOmittedFile(Name("zeta.zqv"));
    list.AddOmittedFile(Name("Alpha.zqv"));
    EXPECT_TRUE(list.Changed());
    EXPECT_TRUE(list.Save(0x0102030405060708ULL));
    EXPECT_FALSE(list.Changed());
    EXPECT_EQ(ReadWhole(FilePath()), FileImage(0x0102030405060708ULL, {"Alpha.zqv", "zeta.zqv"}));

    OmittedFileList again(Folder());
    again.Load(0x0102030405060708ULL);
    EXPECT_EQ(Listed(again), (std::vector<std::string>{"Alpha.zqv", "zeta.zqv"}));
    EXPECT_TRUE(again.IsOmittedFile(Name("zeta.zqv")));
    EXPECT_FALSE(again.IsOmittedFile(Name("ZETA.zqv")));
    EXPECT_FALSE(again.Changed());
}

TEST_P(OmittedFiles, NoFileLoadsEmptyAndSavesNothing) {
    OmittedFileList list(Folder());
    list.AddOmittedFile(Name("left.zqv"));
    list.Load(7);
    EXPECT_TRUE(list.Names().empty());
    EXPECT_FALSE(list.Changed());
    EXPECT_TRUE(list.Save(7));
    EXPECT_FALSE(Exists(FilePath()));
}

// Files that load as fewer names than they were written with: the names read before the fault
// stay, and the list is unchanged.
TEST_P(OmittedFiles, ForeignBrokenAndCutFiles) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const std::string whole = FileImage(9, five);
    std::string badMark = FileImage(9, {"a", "b", "c"});
    badMark[badMark.size() - Record("c").size() + 5] = 'x';
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> expected;
    } cases[] = {
        {"another stamp", FileImage(8, five), {}},
        {"another version",
         Record(">Morvane Omitted Files") + Record(">Version 3") + BigEndian(9, 8) +
             BigEndian(1, 4) + Record("a"),
         {}},
        {"another magic",
         Record(">Omitted Files") + Record(">Version 2") + BigEndian(9, 8) + BigEndian(1, 4) +
             Record("a"),
         {}},
        // The count still says five.
        {"cut after the third name",
         whole.substr(0, whole.size() - 2 * Record("d").size()),
         {"a", "b", "c"}},
        {"cut inside the fourth name",
         whole.substr(0, whole.size() - Record("e").size() - 1),
         {"a", "b", "c"}},
        {"a record without its ']'", badMark, {"a", "b"}},
        {"a record longer than allowed",
         FileImage(9, {"a"}) + "[" + BigEndian(1024, 4) + "]",
         {"a"}},
        {"an empty file", "", {}},
        {"cut inside the stamp",
         whole.substr(0, Record(">Morvane Omitted Files").size() + Record(">Version 2").size() + 3),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.WriteFile("__OmittedFileList", c.content);
        OmittedFileList list(Folder());
        list.AddOmittedFile(Name("before"));
        list.Load(9);
        EXPECT_EQ(Listed(list), c.expected);
        EXPECT_FALSE(list.Changed());
        EXPECT_EQ(ReadWhole(FilePath()), c.content) << "loading never writes";
    }
}

TEST_P(OmittedFiles, AddingANamePresentRewritesTheFile) {
    OmittedFileList list(Folder());
    list.AddOmittedFile(Name("same"));
    ASSERT_TRUE(list.Save(3));
    ASSERT_EQ(::unlink(FilePath().c_str()), 0);
    list.AddOmittedFile(Name("same"));
    EXPECT_TRUE(list.Changed());
    EXPECT_TRUE(list.Save(3));
    EXPECT_EQ(ReadWhole(FilePath()), FileImage(3, {"same"}));
}

// Names are bytes: case variants, text outside ASCII and bytes that are not UTF-8 at all keep
// their bytes through a save and a load, whatever the locale.
TEST_P(OmittedFiles, NamesAreComparedByTheirBytes) {
    const std::string notUTF8 = "caf\xE9.zqv";
    OmittedFileList list(Folder());
    list.AddOmittedFile(Name("Patch.zqv"));
    list.AddOmittedFile(Name("patch.zqv"));
    list.AddOmittedFile(Name("\xC3\xA9t\xC3\xA9.zqv"));
    list.AddOmittedFile(FileName(UnixPlatform::FileName(UStringRef<Binary8Bit>(
        reinterpret_cast<const Binary8Bit::Unit*>(notUTF8.data()),
        reinterpret_cast<const Binary8Bit::Unit*>(notUTF8.data() + notUTF8.size())))));
    ASSERT_TRUE(list.Save(1));
    OmittedFileList again(Folder());
    again.Load(1);
    EXPECT_EQ(Listed(again), (std::vector<std::string>{"Patch.zqv", notUTF8, "patch.zqv",
                                                       "\xC3\xA9t\xC3\xA9.zqv"}));
    EXPECT_TRUE(again.IsOmittedFile(Name("\xC3\xA9t\xC3\xA9.zqv")));
    EXPECT_FALSE(again.IsOmittedFile(Name("PATCH.zqv")));
}

// A save that fails (a name too long for its record, a folder that is gone) leaves the file as it
// was, whole, and the list changed, so that a later save writes it.
TEST_P(OmittedFiles, AFailedSaveKeepsTheListChangedAndTheOldFileWhole) {
    OmittedFileList list(Folder());
    list.AddOmittedFile(Name("kept"));
    ASSERT_TRUE(list.Save(5));
    const std::string before = ReadWhole(FilePath());

    list.AddOmittedFile(Name("a-first"));
    list.AddOmittedFile(Name("b" + std::string(1022, 'x')));
    EXPECT_FALSE(list.Save(5));
    EXPECT_TRUE(list.Changed());
    EXPECT_EQ(ReadWhole(FilePath()), before);

    OmittedFileList gone(FileLocation(StdToUTF8Ref(folder.Child("missing"))));
    gone.AddOmittedFile(Name("x"));
    EXPECT_FALSE(gone.Save(5));
    EXPECT_TRUE(gone.Changed());
    ASSERT_TRUE(::mkdir(folder.Child("missing").c_str(), 0700) == 0);
    EXPECT_TRUE(gone.Save(5));
    EXPECT_EQ(ReadWhole(folder.Child("missing/__OmittedFileList")), FileImage(5, {"x"}));
}

// While this process saves the list over and over, alternating between two contents, a second
// process reads the file as fast as it can: it must only ever see one whole content or the other.
TEST_P(OmittedFiles, AReaderInAnotherProcessSeesTheOldOrTheNewFile) {
    std::vector<std::string> small = {"one"};
    std::vector<std::string> large;
    for (int i = 0; i < 1000; ++i)
        large.push_back("name-" + std::to_string(1000 + i) + ".zqv");
    const std::string smallImage = FileImage(11, small);
    const std::string largeImage = FileImage(11, large);
    folder.WriteFile("__OmittedFileList", smallImage);

    const pid_t reader = ::fork();
    ASSERT_NE(reader, -1);
    if (reader == 0) {
        int bad = 0;
        for (int i = 0; i < 3000; ++i) {
            const std::string seen = ReadWhole(FilePath());
            if (seen != smallImage && seen != largeImage) ++bad;
        }
        ::_exit(bad == 0 ? 0 : 1);
    }
    for (int round = 0; round < 300; ++round) {
        OmittedFileList list(Folder());
        for (const std::string& name : (round % 2 == 0 ? large : small))
            list.AddOmittedFile(Name(name));
        ASSERT_TRUE(list.Save(11));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the reader saw a partly written file";
    OmittedFileList last(Folder());
    last.Load(11);
    EXPECT_EQ(Listed(last), small);
}

INSTANTIATE_TEST_SUITE_P(Locales, OmittedFiles, testing::Values("C", "C.UTF-8"));

} // namespace
