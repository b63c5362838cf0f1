// Whole files read into text (byte-order marks, named encodings, substitution, empty and missing
// files) and written from bytes and text.
#include "foundation/io/encodings/WholeFiles.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/text/charset/ICUResult.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using namespace std::string_literals;

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::string Text(const AutoUString<UTF8>& text) {
    return EncodingCast<std::string>(text.Ref());
}

class WholeFilesTest : public ::testing::Test {
protected:
    std::string Read(const std::string& content, const char* encoding) {
        return Text(ReadFileIntoUString(At(folder.WriteFile("f", content)),
                                        IANANamedTextEncoding(encoding)));
    }

    Testing::TemporaryFolder folder;
    const IANANamedTextEncoding latin1{"ISO-8859-1"};
};

TEST_F(WholeFilesTest, AByteOrderMarkOverridesTheEncoding) {
    EXPECT_EQ(Read("\xEF\xBB\xBF"
                   "abc",
                   "ISO-8859-1"),
              "abc");
    EXPECT_EQ(Read("\xEF\xBB\xBF"
                   "abc",
                   "UTF-16BE"),
              "abc");
    EXPECT_EQ(Read("\xFF\xFE"
                   "A\x00"s,
                   "UTF-8"),
              "A");
    EXPECT_EQ(Read("\xFF\xFE\x00\x00"
                   "A\x00\x00\x00"s,
                   "UTF-8"),
              "A");
    EXPECT_EQ(Read("\xFE\xFF\x00\xE9"s, "UTF-8"), "\xC3\xA9");
}

TEST_F(WholeFilesTest, TextIsConvertedFromTheNamedEncoding) {
    EXPECT_EQ(Read("caf\xE9", "ISO-8859-1"), "caf\xC3\xA9");
    EXPECT_EQ(Read("caf\xC3\xA9", "UTF-8"), "caf\xC3\xA9");
    // A mark later in the text is text.
    EXPECT_EQ(Read("a\xEF\xBB\xBF", "UTF-8"), "a\xEF\xBB\xBF");
}

TEST_F(WholeFilesTest, InvalidBytesAreSubstituted) {
    const std::string text = Read("a\xE9"
                                  "b",
                                  "US-ASCII");
    EXPECT_EQ(text.front(), 'a');
    EXPECT_EQ(text.back(), 'b');
    EXPECT_GT(text.size(), 2u);
}

TEST_F(WholeFilesTest, ALargeFileArrivesWhole) {
    std::string content;
    for (int i = 0; i < 30000; ++i)
        content += "line " + std::to_string(i) + "\n";
    ASSERT_GT(content.size(), 3u * 65568u);
    EXPECT_EQ(Read(content, "UTF-8"), content);
    EXPECT_EQ(ReadFileIntoRawString(At(folder.Child("f"))), content);
}

TEST_F(WholeFilesTest, AnEmptyFileGivesEmptyTextWithoutConsultingTheEncoding) {
    EXPECT_EQ(Read("", "no-such-encoding-at-all"), "");
    EXPECT_THROW(Read("x", "no-such-encoding-at-all"), ICUResult);
}

TEST_F(WholeFilesTest, MissingFilesFailWithTheFileLayersError) {
    EXPECT_THROW(ReadFileIntoUString(At(folder.Child("none")), latin1), FileNotFoundError);
    EXPECT_THROW(ReadFileIntoRawString(At(folder.Child("none"))), FileNotFoundError);
}

TEST_F(WholeFilesTest, LocalStringsComeFromUTF8Text) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(ReadFileIntoString(At(folder.WriteFile("l", "caf\xE9")), latin1), "caf\xC3\xA9");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(WholeFilesTest, WritesReplaceTheWholeContent) {
    const FileLocation location = At(folder.Child("w"));
    WriteStringToFile("a long first content", location);
    WriteConstDataToFile(ConstData("\x00\xFF", 2), location);
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("w")), "\x00\xFF"s);
    WriteUStringToFile(U8("caf\xC3\xA9"), location);
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("w")), "caf\xC3\xA9");

    const char local[] = "loc";
    WriteLStringToFile(UStringRef<Local8Bit>(local, local + 3), location);
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("w")), "loc");

    const std::uint8_t encoded[] = {0x00, 0x41};
    WriteNStringToFile(
        UStringRef<IANANamedTextEncoding>(IANANamedTextEncoding("UTF-16BE"), encoded, encoded + 2),
        location);
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("w")), "\x00\x41"s);

    FileWritingPath path;
    path.OpenNewOrAsNew(location);
    WriteStringToFile("via path", path);
    EXPECT_FALSE(path.IsOpen());
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("w")), "via path");
}

TEST_F(WholeFilesTest, WritingIntoAMissingFolderFails) {
    EXPECT_THROW(WriteStringToFile("x", At(folder.Child("no/file"))), FileIOError);
}

} // namespace
