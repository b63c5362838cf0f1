// The archive container: golden bytes, the limits of names and sizes, the 0x32 name marker under
// both locales, extraction that stays inside its folder, malformed containers and files that
// change size while they are archived.
#include "agent/reports/archive/ArchiveWriter.h"

#include "agent/sites/gather/CompressedFileReader.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

const std::string epoch = "Thu, 01 Jan 1970 00:00:00 +0000";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

// One file entry as the writer lays it out with a 4-byte size.
std::string Entry(const std::string& name, const std::string& data) {
    std::string bytes = "\x5F"s + static_cast<char>(name.size() + 1) + name + '\0' +
                        static_cast<char>(epoch.size()) + epoch;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    return bytes + data;
}

const std::string endMarker = "\x5F\x00"s;

// Writes files given as name and content into a plain or compressed container in memory.
std::string Write(ArchiveWriter::Format format,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out;
    StringReceiver receiver(out);
    ArchiveWriter writer(receiver, format, ArchiveWriter::MaxFileSize32,
                         ArchiveWriter::FilenameUTF8);
    for (const auto& [name, data] : files) {
        writer.StartFile(StdToUTF8Ref(name), Instant(0), data.size())
            .Receive(ConstData(std::string_view(data)));
    }
    writer.End();
    return out;
}

void Read(const std::string& container, const std::string& folder, std::uint64_t limit = 0) {
    ConstDataReader reader{ConstData(std::string_view(container))};
    ReadArchive(reader, At(folder), limit);
}

// Every path below the folder, relative to it.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        paths.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ArchiveContainer, PlainOneFileArchiveHasTheGoldenBytes) {
    EXPECT_EQ(Write(ArchiveWriter::FormatPlain, {{"a.txt", "hello"}}), "\x5F\x06"
                                                                       "a.txt\x00"
                                                                       "\x1F"s +
                                                                           epoch +
                                                                           "\x05\x00\x00\x00"
                                                                           "hello"
                                                                           "\x5F\x00"s);
}

TEST(ArchiveContainer, RoundTripsPlainAndCompressedWithTimes) {
    for (const auto format : {ArchiveWriter::FormatPlain, ArchiveWriter::FormatCompressed}) {
        Testing::TemporaryFolder folder;
        std::string out;
        StringReceiver receiver(out);
        ArchiveWriter writer(receiver, format, ArchiveWriter::MaxFileSize32,
                             ArchiveWriter::FilenameUTF8);
        writer.StartDirectory(U8("d"), Instant(0));
        writer.StartFile(U8("d/f"), Instant(86400LL * 1000000), 3).Receive(ConstData("xyz"));
        writer.StartFile(U8("g"), Instant(0), 0);
        writer.End();
        Read(out, folder.Path());
        EXPECT_EQ(Tree(folder.Path()), (std::vector<std::string>{"d", "d/f", "g"}));
        EXPECT_EQ(Slurp(folder.Child("d/f")), "xyz");
        struct stat status {};
        ASSERT_EQ(::stat(folder.Child("d/f").c_str(), &status), 0);
        EXPECT_EQ(status.st_mtime, 86400);
    }
}

TEST(ArchiveContainer, EmptyPlainArchiveCannotBeReadBackCompressedOneIsEmpty) {
    const std::string plain = Write(ArchiveWriter::FormatPlain, {});
    EXPECT_EQ(plain, endMarker);
    Testing::TemporaryFolder folder;
    EXPECT_THROW(Read(plain, folder.Path()), NoMoreData);
    Read(Write(ArchiveWriter::FormatCompressed, {}), folder.Path());
    EXPECT_TRUE(Tree(folder.Path()).empty());
}

TEST(ArchiveContainer, NameLengthLimits) {
    std::string out;
    StringReceiver receiver(out);
    ArchiveWriter writer(receiver, ArchiveWriter::FormatPlain, ArchiveWriter::MaxFileSize32,
                         ArchiveWriter::FilenameUTF8);
    const std::string n254(254, 'n');
    EXPECT_NO_THROW(writer.StartFile(StdToUTF8Ref(n254), Instant(0), 0));
    const std::size_t before = out.size();
    EXPECT_THROW(writer.StartFile(StdToUTF8Ref(n254 + "n"), Instant(0), 0), ArchiveWriterError);
    EXPECT_THROW(writer.StartDirectory(StdToUTF8Ref(n254), Instant(0)), ArchiveWriterError);
    EXPECT_THROW(writer.StartFile(U8(""), Instant(0), 0), ArchiveWriterError);
    EXPECT_THROW(writer.StartDirectory(U8(""), Instant(0)), ArchiveWriterError);
    EXPECT_EQ(out.size(), before);
    EXPECT_NO_THROW(writer.StartDirectory(StdToUTF8Ref(std::string(253, 'd')), Instant(0)));
    EXPECT_EQ(static_cast<std::uint8_t>(out[before + 1]), 255);
}

TEST(ArchiveContainer, SizeLimitsAndEightByteSizes) {
    struct Case {
        ArchiveWriter::MaxFileSize limit;
        std::uint64_t size;
        bool refused;
        std::string sizeBytes;
    };
    const Case cases[] = {
        {ArchiveWriter::MaxFileSize32, 0xFFFFFFFFu, true, ""},
        {ArchiveWriter::MaxFileSize32, 0xFFFFFFFEu, false, "\xFE\xFF\xFF\xFF"},
        {ArchiveWriter::MaxFileSize64, 0xFFFFFFFFu, false, "\xFF\xFF\xFF\xFF"},
        {ArchiveWriter::MaxFileSize64, 0x100000000u, false, "\x00\x00\x00\x00\x01\x00\x00\x00"s},
    };
    for (const auto& c : cases) {
        std::string out;
        StringReceiver receiver(out);
        ArchiveWriter writer(receiver, ArchiveWriter::FormatPlain, c.limit,
                             ArchiveWriter::FilenameUTF8);
        if (c.refused) {
            EXPECT_THROW(writer.StartFile(U8("x"), Instant(0), c.size),
                         ArchiveWriterFileTooBigError);
            EXPECT_TRUE(out.empty());
            continue;
        }
        writer.StartFile(U8("x"), Instant(0), c.size);
        const char marker = c.sizeBytes.size() == 8 ? '\x31' : '\x5F';
        EXPECT_EQ(out, marker + "\x02x\x00\x1F"s + epoch + c.sizeBytes) << c.size;
    }
}

TEST(ArchiveContainer, ReadsEightByteSizes) {
    std::string entry = "\x31\x02"
                        "f\x00\x1F"s +
                        epoch +
                        "\x02\x00\x00\x00\x00\x00\x00\x00"
                        "ab"s;
    Testing::TemporaryFolder folder;
    Read(entry + endMarker, folder.Path());
    EXPECT_EQ(Slurp(folder.Child("f")), "ab");
}

// Runs under both locales a service may have.
class ArchiveNames : public ::testing::TestWithParam<const char*> {};

TEST_P(ArchiveNames, NonAsciiNamesAreMarkedUTF8) {
    Testing::ScopedLocale locale;
    if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    const std::string name = "caf\xC3\xA9.txt";
    const std::string out = Write(ArchiveWriter::FormatPlain, {{name, "x"}});
    EXPECT_EQ(out, "\x32"s + Entry(name, "x") + endMarker);
    Testing::TemporaryFolder folder;
    Read(out, folder.Path());
    EXPECT_EQ(Tree(folder.Path()), std::vector<std::string>{name});
}

TEST_P(ArchiveNames, UnmarkedHighBytesAreLocalText) {
    Testing::ScopedLocale locale;
    if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    // Local text in both locales here: UTF-8 bytes in C.UTF-8; in C, which cannot decode them,
    // the name keeps its bytes, as the file system would.
    for (const std::string& name : {"caf\xC3\xA9"s, "caf\xE9"s}) {
        Testing::TemporaryFolder folder;
        Read(Entry(name, "x") + endMarker, folder.Path());
        EXPECT_EQ(Tree(folder.Path()), std::vector<std::string>{name});
        EXPECT_EQ(Slurp(folder.Child(name)), "x");
    }
}

// A zero byte inside a name (its terminator aside) would cut the name short on its way to the
// file system: the entry fails with its name, escaped, and nothing is written for it; what came
// before it stays.
TEST_P(ArchiveNames, ANameHoldingAZeroByteFailsWithItsName) {
    Testing::ScopedLocale locale;
    if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    struct Case {
        std::string entry;
        std::string named;
    };
    const Case cases[] = {
        {Entry("nul\0tail.txt"s, "x"), "\"nul\\x00tail.txt\""},
        {Entry("sub/\0x"s, "x"), "\"sub/\\x00x\""},
        {Entry("\0lead"s, "x"), "\"\\x00lead\""},
        {Entry("dir\0/"s, ""), "\"dir\\x00/\""},
        {"\x32"s + Entry("caf\xC3\xA9\0\n.txt"s, "x"), "\"caf\xC3\xA9\\x00\\n.txt\""},
        {Entry("back\\\0slash"s, "x"), "\"back/\\x00slash\""},
    };
    for (const Case& c : cases) {
        Testing::TemporaryFolder folder;
        try {
            Read(Entry("before.txt", "b") + c.entry + endMarker, folder.Path());
            ADD_FAILURE() << c.named << " was extracted";
        } catch (const ArchiveEntryNameError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
            EXPECT_EQ(UTF8ToStd(error.uwhat()), error.what());
        }
        EXPECT_EQ(Tree(folder.Path()), std::vector<std::string>{"before.txt"}) << c.named;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ArchiveNames, ::testing::Values("C", "C.UTF-8"));

TEST(ArchiveContainer, NamesThatClimbStayInsideTheFolder) {
    Testing::TemporaryFolder outer;
    const std::string target = outer.Child("target");
    std::filesystem::create_directory(target);
    Read(Entry("/a", "1") + Entry("../x", "2") + Entry("a\\..\\..\\y", "3") + Entry("b\\", "") +
             Entry("b\\c", "4") + endMarker,
         target);
    EXPECT_EQ(Tree(outer.Path()), (std::vector<std::string>{"target", "target/a", "target/b",
                                                            "target/b/c", "target/x", "target/y"}));
    EXPECT_EQ(Slurp(target + "/b/c"), "4");
}

TEST(ArchiveContainer, NameWithoutTerminatorAndBadTimeText) {
    Testing::TemporaryFolder folder;
    const std::string entry = "\x5F\x01"
                              "f"
                              "\x03"
                              "bad"
                              "\x01\x00\x00\x00"
                              "z"s;
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    Read(entry + endMarker, folder.Path());
    EXPECT_EQ(Slurp(folder.Child("f")), "z");
    EXPECT_GT(std::filesystem::last_write_time(folder.Child("f")), before);
}

TEST(ArchiveContainer, MalformedContainers) {
    const std::string t = "\x1F"s + epoch;
    struct Case {
        const char* what;
        std::string bytes;
        bool format;
    };
    const Case cases[] = {
        {"unknown marker", "\x40\x02x\x00"s + t + "\x00\x00\x00\x00"s + endMarker, true},
        {"marker after 0x32", "\x32\x32\x02x\x00"s + t + "\x00\x00\x00\x00"s + endMarker, true},
        {"time length 0", "\x5F\x02x\x00\x00\x00\x00\x00\x00"s + endMarker, true},
        {"folder with data", "\x5F\x03x/\x00"s + t + "\x01\x00\x00\x00z"s + endMarker, true},
        {"cut inside the data", Entry("f", "abcdef").substr(0, 40), false},
        {"no end marker", Entry("f", "abc"), false},
    };
    for (const auto& c : cases) {
        Testing::TemporaryFolder folder;
        if (c.format) {
            EXPECT_THROW(Read(c.bytes, folder.Path()), FormatError) << c.what;
        } else {
            EXPECT_THROW(Read(c.bytes, folder.Path()), NoMoreData) << c.what;
        }
    }
}

TEST(ArchiveContainer, CompressedArchiveBeyondItsLimitFails) {
    const std::string big(100000, 'a');
    const std::string out = Write(ArchiveWriter::FormatCompressed, {{"big", big}});
    Testing::TemporaryFolder folder;
    EXPECT_THROW(Read(out, folder.Path(), 5000), UntrustedByteLimitExceeded);
    Testing::TemporaryFolder other;
    Read(out, other.Path(), 200000);
    EXPECT_EQ(Slurp(other.Child("big")), big);
}

TEST(ArchiveContainer, WritesIntoAFileAndReadsItBack) {
    Testing::TemporaryFolder folder;
    const std::string source = folder.WriteFile("source", "content");
    std::filesystem::create_directory(folder.Child("sub"));
    for (const auto format : {ArchiveWriter::FormatPlain, ArchiveWriter::FormatCompressed}) {
        {
            UnixPlatform::FileWritingPath path;
            path.OpenNewOrAsNew(At(folder.Child("archive")));
            ArchiveWriter writer(path, format, ArchiveWriter::MaxFileSize64,
                                 ArchiveWriter::FilenameLocal);
            writer.AddFile(At(source), U8("renamed"), Instant(0));
            writer.AddFile(At(folder.Child("sub")), U8("folder"), Instant(0));
            writer.End();
        }
        Testing::TemporaryFolder out;
        ReadArchive(At(folder.Child("archive")), At(out.Path()), 0);
        EXPECT_EQ(Tree(out.Path()), (std::vector<std::string>{"folder", "renamed"}));
        EXPECT_EQ(Slurp(out.Child("renamed")), "content");
    }
}

// A file that changes between being measured and being copied.
class ChangingFile : public ::testing::Test {
protected:
    ~ChangingFile() override { ArchiveWriter::SetMeasuredHookForTesting({}); }

    std::string Archive(const std::string& replacement) {
        const std::string source = folder.WriteFile("source", "0123456789");
        ArchiveWriter::SetMeasuredHookForTesting(
            [&](const FileLocation&) { folder.WriteFile("source", replacement); });
        std::string out;
        StringReceiver receiver(out);
        ArchiveWriter writer(receiver, ArchiveWriter::FormatPlain, ArchiveWriter::MaxFileSize32,
                             ArchiveWriter::FilenameUTF8);
        writer.AddFile(At(source), U8("f"), Instant(0));
        ArchiveWriter::SetMeasuredHookForTesting({});
        writer.StartFile(U8("next"), Instant(0), 1).Receive(ConstData("n"));
        writer.End();
        return out;
    }

    Testing::TemporaryFolder folder;
};

TEST_F(ChangingFile, GrownFileIsCutAtTheAnnouncedSize) {
    const std::string out = Archive("0123456789ABCDEF");
    EXPECT_EQ(out, Entry("f", "0123456789") + Entry("next", "n") + endMarker);
}

TEST_F(ChangingFile, ShrunkFileFailsTheWriter) {
    EXPECT_THROW(Archive("01234"), ArchiveWriterError);
}

} // namespace
