// The pkginfo line functions, the PATCHLIST split and the record reader, over files in memory.
#include "relevance/inspectors/svr4/PackageLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// A stream over a copy of `text`, closed with the object.
class MemoryFile {
public:
    explicit MemoryFile(std::string text) : bytes(std::move(text)) {
        file =
            fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.empty() ? 1 : bytes.size(), "r");
    }
    ~MemoryFile() {
        if (file != nullptr) std::fclose(file);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    FILE* Get() const { return file; }

private:
    std::string bytes;
    FILE* file = nullptr;
};

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
}

TEST(PackageLines, ValuesAreTheRestOfALineThatBeginsWithTheKey) {
    EXPECT_EQ(GetValue("NAME=Foo", "NAME="), "Foo");
    EXPECT_EQ(GetValue("NAME=  Foo", "NAME="), "  Foo");
    EXPECT_EQ(GetValue("NAME=", "NAME="), "");
    EXPECT_EQ(GetValue("name=Foo", "NAME="), std::nullopt);
    EXPECT_EQ(GetValue(" NAME=Foo", "NAME="), std::nullopt);
    EXPECT_EQ(GetValue("NAME", "NAME="), std::nullopt);

    EXPECT_EQ(StripTrailingWhite("a b \r\n"), "a b");
    EXPECT_EQ(StripTrailingWhite("a\t\n"), "a\t");
    EXPECT_EQ(StripTrailingWhite(" \r\n "), "");
    EXPECT_EQ(StripTrailingWhite(""), "");
    EXPECT_EQ(SkipLeadingWhite("  \tx"), "\tx");
    EXPECT_EQ(SkipLeadingWhite("   "), "");

    EXPECT_TRUE(PatchIdLess("111111-01", "111111-03"));
    EXPECT_TRUE(PatchIdLess("111111", "111111-01"));
    EXPECT_TRUE(PatchIdLess("Z", "\xE9")); // bytes compare unsigned
    EXPECT_FALSE(PatchIdLess("a", "a"));
}

TEST(PackageLines, APatchListIsCutAtEveryBlank) {
    struct Case {
        const char* value;
        std::optional<std::vector<std::string>> ids;
    };
    const Case cases[] = {
        {"111111-01 222222-01", std::vector<std::string>{"111111-01", "222222-01"}},
        {"   111111-01", std::vector<std::string>{"111111-01"}},
        {"a  b", std::vector<std::string>{"a", "", "b"}},
        {"a\tb", std::vector<std::string>{"a\tb"}},
        {"x", std::vector<std::string>{"x"}},
        {"", std::nullopt},
        {"    ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto ids = SplitPatchList(c.value);
        ASSERT_EQ(ids.has_value(), c.ids.has_value()) << c.value;
        if (ids) {
            EXPECT_EQ(Strings(*ids), *c.ids) << c.value;
        }
    }
}

std::unique_ptr<pkginfoItem> Read(const std::string& text, PatchIdStore& ids) {
    MemoryFile file(text);
    LineBuffer buffer;
    buffer.MakeRoomFor(text.size(), 4096);
    return ReadPkginfo(file.Get(), buffer, "SUNWx", ids);
}

TEST(PackageLines, ARecordTakesTheFiveValuesAndTheLastPatchList) {
    PatchIdStore ids;
    const auto record = Read("PKG=SUNWx\n"
                             "NAME=  First \r\n"
                             "NAME=  Second \r\n"
                             "ARCH=sparc\n"
                             "VERSION=11.10.0,REV=2005\n"
                             "VENDOR=Tarnel\n"
                             "CATEGORY=system\n"
                             "BASEDIR=/\n"
                             "PATCHLIST=222222-01 111111-03\n"
                             "PATCHLIST=   \n"
                             "PATCHLIST=333333-01 111111-01\n"
                             "name=lower\n",
                             ids);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->instance, "SUNWx");
    EXPECT_EQ(record->name, "  Second");
    EXPECT_EQ(record->arch, "sparc");
    EXPECT_EQ(record->version, "11.10.0,REV=2005");
    EXPECT_EQ(record->vendor, "Tarnel");
    EXPECT_EQ(record->category, "system");
    ASSERT_TRUE(record->patchList);
    EXPECT_EQ(Strings(*record->patchList), (std::vector<std::string>{"111111-01", "333333-01"}));
    // the ids of the earlier list are kept with their texts
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end()),
              (std::vector<std::string>{"222222-01", "111111-03", "333333-01", "111111-01"}));
}

TEST(PackageLines, AFileWithoutTheSixKeysGivesNoRecord) {
    for (const char* text : {"", "PKG=SUNWx\nBASEDIR=/\n", "PATCHLIST=\n", "PATCHLIST=   \n",
                             " NAME=indented\n", "Name=Foo\n"}) {
        PatchIdStore ids;
        EXPECT_EQ(Read(text, ids), nullptr) << text;
        EXPECT_TRUE(ids.empty()) << text;
    }
    PatchIdStore ids;
    const auto record = Read("NAME=", ids);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "");
}

} // namespace

namespace {

TEST(PackageLines, ABufferMadeRoomForAFileHoldsItAsOneLine) {
    struct Case {
        std::size_t firstFile; // the size the buffer was grown for before
        std::size_t slack;
        std::size_t file; // a file of one line without a line feed
    };
    // the second file is exactly as large as the buffer grew for the first one
    const Case cases[] = {{100, 4096, 4196}, {0, 0, 8}, {8, 0, 8}, {1, 0, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        LineBuffer buffer;
        buffer.MakeRoomFor(c.firstFile, c.slack);
        buffer.MakeRoomFor(c.file, c.slack);
        const std::string expected = ("NAME=" + std::string(c.file, 'x')).substr(0, c.file);
        MemoryFile file(expected);
        const std::optional<std::string_view> line = buffer.ReadLine(file.Get());
        if (c.file == 0) {
            EXPECT_EQ(line, std::nullopt);
            continue;
        }
        ASSERT_TRUE(line) << c.file;
        EXPECT_EQ(line->size(), expected.size()) << c.file;
        EXPECT_TRUE(*line == expected) << c.file;
    }
}

} // namespace
