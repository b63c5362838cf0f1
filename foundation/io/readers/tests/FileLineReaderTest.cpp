// The file line reader: line endings of every kind, long lines and lines across chunk borders,
// the last line, empty files, byte-order marks and encodings, and what it refuses.
#include "foundation/io/readers/FileLineReader.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/text/charset/ICUResult.h"
#include "testing/BoundedRun.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

class FileLineReaderTest : public ::testing::Test {
protected:
    FileLocation Write(const std::string& content) {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(folder.WriteFile("f", content)));
    }

    Lines Read(const std::string& content, const char* encoding = "UTF-8") {
        Lines lines;
        for (FileLineReader reader(Write(content), IANANamedTextEncoding(encoding));
             reader.Unfinished(); ++reader)
            lines.push_back(EncodingCast<std::string>(reader.Line()));
        return lines;
    }

    Testing::TemporaryFolder folder;
};

TEST_F(FileLineReaderTest, EveryKindOfEnding) {
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"a\nb\n", {"a", "b"}}, {"a\r\nb", {"a", "b"}},     {"a\rb\r", {"a", "b"}},
        {"a\n\rb", {"a", "b"}}, {"a\n\nb", {"a", "", "b"}}, {"a\r\r\nb", {"a", "", "b"}},
        {"\n", {""}},           {"last", {"last"}},         {"", {}},
    };
    for (const auto& [content, lines] : cases)
        EXPECT_EQ(Read(content), lines) << content;
}

TEST_F(FileLineReaderTest, LongLinesArriveWholeAndEndingsAcrossChunksAreSeen) {
    const std::string long_(5000, 'x');
    EXPECT_EQ(Read(long_), Lines{long_});
    EXPECT_EQ(Read(long_ + "\n" + long_ + "\r\n"), (Lines{long_, long_}));

    // The CR is the last byte of the first chunk and the LF the first of the next.
    const std::string first(2047, 'a');
    EXPECT_EQ(Read(first + "\r\nb"), (Lines{first, "b"}));
    EXPECT_EQ(Read(first + "\rb"), (Lines{first, "b"}));
    EXPECT_EQ(Read(std::string(2048, 'c') + "\n"), Lines{std::string(2048, 'c')});
}

// Thousands of short lines, so that lines begin anywhere in a chunk and run across chunk
// borders, in encodings of one and of two bytes a unit.
TEST_F(FileLineReaderTest, ManyShortLinesAcrossChunksArriveInOrder) {
    Lines lines;
    std::string utf8, latin1, utf16;
    for (int n = 0; n < 3000; ++n) {
        const std::string line = "line " + std::to_string(n) + std::string(n % 7, '-');
        lines.push_back(line + "\xC3\xA9");
        const std::string ending = n % 3 == 0 ? "\r\n" : "\n";
        utf8 += line + "\xC3\xA9" + ending;
        latin1 += line + "\xE9" + ending;
        for (const char c : line + "\xE9" + ending) {
            utf16 += c;
            utf16 += '\0';
        }
    }
    EXPECT_EQ(Read(utf8), lines);
    EXPECT_EQ(Read(utf8, "utf-8"), lines);
    EXPECT_EQ(Read(latin1, "ISO-8859-1"), lines);
    EXPECT_EQ(Read(utf16, "UTF-16LE"), lines);
}

// In UTF-8 a line's bytes are taken as they are, as the converter copies UTF-8 into UTF-8.
TEST_F(FileLineReaderTest, UTF8LinesAreTakenAsTheirBytes) {
    EXPECT_EQ(Read("ok\nbad \xE9 byte\n\xC3(\n"), (Lines{"ok", "bad \xE9 byte", "\xC3("}));
    EXPECT_EQ(Read("bad \xE9\n", "UTF8"), (Lines{"bad \xE9"}));
}

TEST_F(FileLineReaderTest, LinesAreConvertedFromTheFilesEncoding) {
    EXPECT_EQ(Read("caf\xE9\nna\xEFve", "ISO-8859-1"), (Lines{"caf\xC3\xA9", "na\xC3\xAFve"}));
    EXPECT_EQ(Read("a\x00\r\x00\n\x00"
                   "b\x00"s,
                   "UTF-16LE"),
              (Lines{"a", "b"}));
    // A CR byte inside a UTF-16 unit is no line ending.
    EXPECT_EQ(Read("\x0D\x01\n\x00"s, "UTF-16LE"), (Lines{"\xC4\x8D"}));
}

TEST_F(FileLineReaderTest, AByteOrderMarkNamesTheEncoding) {
    EXPECT_EQ(Read("\xFF\xFE"
                   "a\x00\n\x00"
                   "b\x00"s,
                   "ISO-8859-1"),
              (Lines{"a", "b"}));
    EXPECT_EQ(Read("\xEF\xBB\xBF"
                   "caf\xC3\xA9\n",
                   "ISO-8859-1"),
              (Lines{"caf\xC3\xA9"}));
    FileLineReader reader(Write("\xFE\xFF\x00x"s), IANANamedTextEncoding("UTF-8"));
    EXPECT_STREQ(reader.Encoding().CString(), "UTF-16BE");
    EXPECT_EQ(EncodingCast<std::string>(reader.Line()), "x");
}

TEST_F(FileLineReaderTest, TheLocalEncodingIsTheDefault) {
    FileLineReader reader(Write("plain\ntext"));
    ASSERT_TRUE(reader.Unfinished());
    EXPECT_EQ(EncodingCast<std::string>(reader.Line()), "plain");
    ++reader;
    EXPECT_EQ(EncodingCast<std::string>(reader.Line()), "text");
    ++reader;
    EXPECT_FALSE(reader.Unfinished());
    ++reader;
    EXPECT_FALSE(reader.Unfinished());
}

TEST_F(FileLineReaderTest, RefusesBadBytesUnknownEncodingsAndMissingFiles) {
    EXPECT_THROW(Read("ok\nbad \xE9\n", "US-ASCII"), CharacterSetResult);
    EXPECT_THROW(Read("a\x00\x00\xD8"s, "UTF-16LE"), CharacterSetResult);
    EXPECT_THROW(Read("x", "no-such-encoding-at-all"), ICUResult);
    EXPECT_THROW(FileLineReader(FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("no")))),
                 FileNotFoundError);
}

TEST_F(FileLineReaderTest, AFileCutShortAfterOpeningEndsWithTheLinesAlreadyRead) {
    std::string content;
    for (int n = 0; n < 1000; ++n)
        content += "line " + std::to_string(n) + "\n";
    const FileLocation file = Write(content);
    // The child aborts when the lines are wrong: the first chunk's lines arrive, the rest is gone.
    const bool finished = Testing::FinishesWithin(20, [&] {
        FileLineReader reader(file, IANANamedTextEncoding("UTF-8"));
        if (::truncate(folder.Child("f").c_str(), 0) != 0) std::abort();
        Lines lines;
        for (; reader.Unfinished(); ++reader)
            lines.push_back(EncodingCast<std::string>(reader.Line()));
        if (lines.empty() || lines.front() != "line 0" || lines.size() >= 1000) std::abort();
    });
    EXPECT_TRUE(finished) << "the reader did not end, or read lines that were gone";
}

// Every line of the file at `path`, read as UTF-8.
Lines ReadPath(const std::string& path) {
    Lines lines;
    for (FileLineReader reader(FileLocation(EncodingCast<UStringRef<UTF8>>(path)),
                               IANANamedTextEncoding("UTF-8"));
         reader.Unfinished(); ++reader)
        lines.push_back(EncodingCast<std::string>(reader.Line()));
    return lines;
}

TEST_F(FileLineReaderTest, PipesAndNamedPipesAreReadAsStreams) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string content = "one\ntwo\r\nlast";
    ASSERT_EQ(::write(ends[1], content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    ::close(ends[1]);
    EXPECT_EQ(ReadPath("/proc/self/fd/" + std::to_string(ends[0])), (Lines{"one", "two", "last"}));
    ::close(ends[0]);

    const std::string fifo = folder.Child("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string long_(100000, 'x');
    std::thread writer([&] { folder.WriteFile("fifo", long_ + "\n2\n"); });
    EXPECT_EQ(ReadPath(fifo), (Lines{long_, "2"}));
    writer.join();
}

TEST_F(FileLineReaderTest, ALineLongerThanTheLimitIsRefused) {
    const auto read = [&](const std::string& content) {
        Lines lines;
        for (FileLineReader reader(Write(content), IANANamedTextEncoding("UTF-8"), 10);
             reader.Unfinished(); ++reader)
            lines.push_back(EncodingCast<std::string>(reader.Line()));
        return lines;
    };
    // The limit counts the bytes of a line without its ending.
    EXPECT_EQ(read("0123456789\r\nabc"), (Lines{"0123456789", "abc"}));
    EXPECT_EQ(read("0123456789"), (Lines{"0123456789"}));
    EXPECT_THROW(read("ok\n01234567890\n"), LineTooLong);
    EXPECT_THROW(read("ok\n01234567890"), LineTooLong);

    // The limit counts from the line's own beginning, wherever it falls in a chunk.
    const auto readLimited = [&](const std::string& content, std::size_t limit) {
        std::size_t count = 0;
        for (FileLineReader reader(Write(content), IANANamedTextEncoding("UTF-8"), limit);
             reader.Unfinished(); ++reader)
            ++count;
        return count;
    };
    std::string shortLines;
    for (int n = 0; n < 500; ++n)
        shortLines += "short\n";
    EXPECT_EQ(readLimited(shortLines + std::string(3000, 'x') + "\nend\n", 3000), 502u);
    EXPECT_THROW(readLimited(shortLines + std::string(3001, 'x') + "\nend\n", 3000), LineTooLong);

    // A line that never ends is refused once it passes the limit.
    EXPECT_THROW(
        FileLineReader(FileLocation(U8("/dev/zero")), IANANamedTextEncoding("UTF-8"), 1 << 20),
        LineTooLong);
}

} // namespace
