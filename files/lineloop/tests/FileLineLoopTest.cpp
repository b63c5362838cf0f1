// The line loop over files written by the tests: how lines end, marks, long lines cut at
// character boundaries, endings split by the buffer's end, strict and lenient conversion, and
// offsets beyond 4 GiB.
#include "files/lineloop/FileLineLoop.h"

#include "foundation/text/charset/ICUResult.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The text and the ending are kept apart so that a test can see which bytes the loop took as the
// line end, and can join both to get the file's bytes back.
struct Line {
    std::string text;
    std::string ending;
    friend bool operator==(const Line&, const Line&) = default;
};

// Only the length of the ending is printed, because a raw CR or LF would garble the failure
// message: {"a", "\r\n"} prints as [a|2].
std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '[' << line.text << "|" << line.ending.size() << ']';
}

// The size is passed along because UTF-16 text holds zero bytes, at which a plain C string would
// end. The result owns its bytes, so it outlasts the next step of the loop.
std::string Bytes(UStringRef<IANANamedTextEncoding> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

std::string Bytes(const AutoUString<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

class FileLineLoopTest : public testing::Test {
protected:
    // The lines of a file holding `content`, as the file's own bytes.
    std::vector<Line> LinesOf(const std::string& content, std::size_t bufferSize = 2048,
                              const char* encoding = "UTF-8", std::uint64_t offset = 0) {
        // Every call writes to the same name, so a test can go through many contents or buffer
        // sizes without leaving a file for each.
        const UnixPlatform::FileReadingPath path(LocationOf(folder.WriteFile("f", content)), false);
        std::vector<std::uint8_t> buffer(bufferSize);
        std::vector<Line> lines;
        // The loop already stands on its first line once constructed, so Finished() is asked
        // before anything is read; an empty file thus gives no line at all. The last argument
        // makes the loop lenient, and Line() and Ending() hand over the file's bytes unconverted.
        for (FileLineLoop loop(Data(buffer.data(), buffer.data() + buffer.size()), path, offset,
                               IANANamedTextEncoding(encoding), true);
             !loop.Finished(); ++loop)
            lines.push_back({Bytes(loop.Line()), Bytes(loop.Ending())});
        return lines;
    }

    Testing::TemporaryFolder folder;
};

TEST_F(FileLineLoopTest, EndsLinesAtEveryKindOfEnding) {
    EXPECT_EQ(LinesOf(""), (std::vector<Line>{}));
    // An ending closes its line and opens no new one: after the last "\n" no empty third line
    // appears.
    EXPECT_EQ(LinesOf("a\nb\n"), (std::vector<Line>{{"a", "\n"}, {"b", "\n"}}));
    EXPECT_EQ(LinesOf("a\nb"), (std::vector<Line>{{"a", "\n"}, {"b", ""}}));
    EXPECT_EQ(LinesOf("\n"), (std::vector<Line>{{"", "\n"}}));
    // CR LF and LF CR each count as one ending of two characters, while a lone CR or LF is an
    // ending by itself.
    EXPECT_EQ(LinesOf("a\r\nb\rc\n\rd"),
              (std::vector<Line>{{"a", "\r\n"}, {"b", "\r"}, {"c", "\n\r"}, {"d", ""}}));
    EXPECT_EQ(LinesOf("abc\n"), (std::vector<Line>{{"abc", "\n"}}));
    EXPECT_EQ(LinesOf("abc\n\n"), (std::vector<Line>{{"abc", "\n"}, {"", "\n"}}));
    // Pairs are formed from the left: LF CR is taken first, which leaves a single LF as the ending
    // of an empty line. Pairing CR with the last LF instead would give the endings "\n" and
    // "\r\n".
    EXPECT_EQ(LinesOf("abc\n\r\n"), (std::vector<Line>{{"abc", "\n\r"}, {"", "\n"}}));
}

TEST_F(FileLineLoopTest, GivesTheSameLinesWhateverTheBufferSizeWhenLinesFit) {
    // The 26 bytes fit whole into the default buffer and into 64 bytes, but not into 12, 13 or 16,
    // so those sizes need refilling. The longest line with its ending is "three\r", 6 bytes. The
    // first 16 bytes stop right behind that CR, where only the next byte tells whether an LF
    // belongs to it.
    const std::string content = "one\r\ntwo\n\rthree\rfour\n\nfive";
    const std::vector<Line> expected = LinesOf(content);
    for (std::size_t size : {12, 13, 16, 64})
        EXPECT_EQ(LinesOf(content, size), expected) << size;
}

TEST_F(FileLineLoopTest, CutsLongLinesIntoBufferSizedPieces) {
    const std::string content = std::string(5000, 'x') + "\nnext\n";
    // 5000 bytes make two pieces of 2048 and a rest of 904. Only the rest carries the "\n", so an
    // empty ending means either a cut or the end of the file.
    EXPECT_EQ(LinesOf(content), (std::vector<Line>{{std::string(2048, 'x'), ""},
                                                   {std::string(2048, 'x'), ""},
                                                   {std::string(904, 'x'), "\n"},
                                                   {"next", "\n"}}));
}

TEST_F(FileLineLoopTest, AnEndingCutByTheBufferFollowsAsAnEmptyLine) {
    // With 2047 bytes of text the first character of the ending is the last byte in the buffer,
    // and whether a second one belongs to it is not yet known. With 2048 the ending lies wholly
    // outside. Both must give the same result: the full text with no ending, then an empty line
    // that carries the ending undivided.
    for (std::size_t length : {2047u, 2048u}) {
        SCOPED_TRACE(length);
        const std::string line(length, 'x');
        EXPECT_EQ(LinesOf(line + "\ny"), (std::vector<Line>{{line, ""}, {"", "\n"}, {"y", ""}}));
        EXPECT_EQ(LinesOf(line + "\r\ny"),
                  (std::vector<Line>{{line, ""}, {"", "\r\n"}, {"y", ""}}));
    }
    // At the end of the file nothing more can follow, so the ending stays with its line.
    EXPECT_EQ(LinesOf(std::string(2047, 'x') + "\n"),
              (std::vector<Line>{{std::string(2047, 'x'), "\n"}}));
}

TEST_F(FileLineLoopTest, AUTF16CarriageReturnLineFeedCutByTheBufferStaysOneEnding) {
    // Behind the mark: a b c CR LF d in UTF-16LE; an 8-byte buffer ends inside the ending.
    const std::string content("\xFF\xFE"
                              "a\0b\0c\0\r\0\n\0d\0",
                              14);
    // The mark overrides the Latin-1 passed here. The 8 bytes behind it are a, b, c and CR, two
    // each, so the LF is out of reach. The CR is therefore held back: first come 6 bytes of text
    // without an ending, then the 4-byte ending with no text.
    EXPECT_EQ(LinesOf(content, 8, "ISO-8859-1"),
              (std::vector<Line>{{std::string("a\0b\0c\0", 6), ""},
                                 {"", std::string("\r\0\n\0", 4)},
                                 {std::string("d\0", 2), ""}}));
}

TEST_F(FileLineLoopTest, AByteOrderMarkNamesTheEncodingAndOffsetsCountBehindIt) {
    const std::string content("\xFF\xFE"
                              "a\0\r\0\n\0b\0",
                              10);
    const UnixPlatform::FileReadingPath path(LocationOf(folder.WriteFile("f", content)), false);
    std::uint8_t buffer[2048];
    FileLineLoop loop(Data(buffer, buffer + sizeof buffer), path, 0,
                      IANANamedTextEncoding("ISO-8859-1"), false);
    // The two bytes FF FE outrank the encoding given to the constructor.
    EXPECT_TRUE(loop.Encoding() == IANANamedTextEncoding("UTF-16LE"));
    EXPECT_EQ(loop.MarkLength(), 2u);
    EXPECT_EQ(Bytes(loop.TextWithoutEnding<UTF8>()), "a");
    const std::uint64_t second = loop.LineLength();
    // The length counts file bytes, not converted ones, and includes the ending: a, CR and LF at 2
    // bytes each make 6. The mark is left out, so the second line has offset 6 although it begins
    // at byte 8 of the file.
    EXPECT_EQ(second, 6u);
    ++loop;
    // The last line has no ending, so asking for the text with its ending adds nothing.
    EXPECT_EQ(Bytes(loop.TextWithEnding<UTF8>()), "b");

    // Started at the second line's offset, the loop finds it first.
    loop.Start(path, second);
    EXPECT_EQ(Bytes(loop.TextWithoutEnding<UTF8>()), "b");
}

TEST_F(FileLineLoopTest, AUTF8MarkOverridesAnotherEncoding) {
    const UnixPlatform::FileReadingPath path(
        LocationOf(folder.WriteFile("f", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\n")), false);
    std::uint8_t buffer[64];
    FileLineLoop loop(Data(buffer, buffer + sizeof buffer), path, 0,
                      IANANamedTextEncoding("ISO-8859-1"), false);
    EXPECT_EQ(loop.MarkLength(), 3u);
    // Read as Latin-1, each of the bytes C3 and A9 would become a character of its own and the
    // UTF-8 result would be longer. Getting the same 5 bytes back shows that the mark was obeyed
    // and was not taken as text.
    EXPECT_EQ(Bytes(loop.TextWithoutEnding<UTF8>()), "\xC3\xA9t\xC3\xA9");
}

TEST_F(FileLineLoopTest, PiecesOfUTF8NeverEndInsideACharacter) {
    // The single "a" shifts the two-byte characters to odd offsets, so that a cut at 2048 would
    // fall between the two bytes of one. Without it the cut would land on a boundary by itself and
    // the test would show nothing.
    std::string line = "a";
    for (int i = 0; i < 1500; ++i)
        line += "\xC3\xA9";
    const std::vector<Line> lines = LinesOf(line + "\n");
    // The checks below index both pieces, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 2u);
    // The line has 1 + 2 * 1500 = 3001 bytes. The 2048th is the first half of a character, so the
    // piece stops at 2047 and the other 954 bytes follow in the second one.
    EXPECT_EQ(lines[0].text.size(), 2047u);
    EXPECT_EQ(lines[0].text + lines[1].text, line);
    EXPECT_EQ(lines[1].ending, "\n");
}

TEST_F(FileLineLoopTest, PiecesOfWideEncodingsEndOnWholeCharacters) {
    // UTF-16LE without a mark, an odd buffer: pieces hold whole code units and surrogate pairs.
    std::string line;
    for (int i = 0; i < 20; ++i)
        line += std::string("\x3D\xD8\x00\xDE", 4); // U+1F600
    // Of 11 bytes only 10 form whole code units, and the fifth unit is the first half of a
    // surrogate pair, so a piece can hold at most two characters, or 8 bytes.
    const std::vector<Line> lines = LinesOf(line + std::string("\n\0", 2), 11, "UTF-16LE");
    std::string joined;
    for (const Line& piece : lines) {
        // Each character takes 4 bytes. A remainder of 2 would mean a split surrogate pair, and an
        // odd one a split code unit. A piece with an ending but no text passes too, as its size is
        // 0.
        EXPECT_EQ(piece.text.size() % 4, 0u);
        joined += piece.text + piece.ending;
    }
    EXPECT_EQ(joined, line + std::string("\n\0", 2));
}

TEST_F(FileLineLoopTest, BytesThatLeaveNoCharacterBoundaryAreRefused) {
    // In UTF-8, 0x80 can only continue a character. 3000 of them overfill the buffer without a
    // line end or the start of a character, so there is no place to cut.
    const UnixPlatform::FileReadingPath path(
        LocationOf(folder.WriteFile("f", std::string(3000, '\x80'))), false);
    std::uint8_t buffer[2048];
    // The loop is built without a path and started separately, so that the object still exists
    // after Start throws and can be asked for its state. It is lenient, which shows that leniency
    // does not cover this case.
    FileLineLoop loop(Data(buffer, buffer + sizeof buffer), IANANamedTextEncoding("UTF-8"), true);
    EXPECT_THROW(loop.Start(path, 0), ExpectedFileEncodingMismatch);
    // A failed Start leaves the loop finished, so a caller that catches the error and tests
    // Finished() does not go on to read a line.
    EXPECT_TRUE(loop.Finished());
}

TEST_F(FileLineLoopTest, StrictLoopsRefuseInvalidTextAndLenientOnesKeepIt) {
    const UnixPlatform::FileReadingPath path(
        LocationOf(folder.WriteFile("f", "ok\nbad \xFF here\n")), false);
    std::uint8_t buffer[2048];
    FileLineLoop strict(Data(buffer, buffer + sizeof buffer), path, 0,
                        IANANamedTextEncoding("UTF-8"), false);
    EXPECT_EQ(Bytes(strict.TextWithoutEnding<UTF8>()), "ok");
    // Moving on to the invalid line is no error even for a strict loop; only converting its text
    // is.
    ++strict;
    try {
        strict.TextWithoutEnding<UTF8>();
        ADD_FAILURE() << "no conversion error";
    } catch (const CharacterSetResult& failure) {
        EXPECT_EQ(failure.Name(), "FileLineLoop::TranscodeHelper");
    }

    // The strict loop is still alive and works in the first buffer, so the second loop gets one of
    // its own.
    std::uint8_t other[2048];
    // Offset 3 is the start of the second line, just behind "ok\n".
    FileLineLoop lenient(Data(other, other + sizeof other), path, 3, IANANamedTextEncoding("UTF-8"),
                         true);
    EXPECT_EQ(Bytes(lenient.TextWithoutEnding<UTF8>()), "bad \xFF here");
}

TEST_F(FileLineLoopTest, LenientLoopsSubstituteWhatOtherEncodingsCannotConvert) {
    const UnixPlatform::FileReadingPath path(LocationOf(folder.WriteFile("f", "caf\xE9 ok\n")),
                                             false);
    std::uint8_t buffer[64];
    FileLineLoop lenient(Data(buffer, buffer + sizeof buffer), path, 0,
                         IANANamedTextEncoding("US-ASCII"), true);
    const std::string text = Bytes(lenient.TextWithoutEnding<UTF8>());
    // Only the text around the bad byte is checked, since the substitute and its length are the
    // converter's choice.
    EXPECT_EQ(text.substr(0, 3), "caf");
    EXPECT_EQ(text.substr(text.size() - 3), " ok");
    // This loop takes over the buffer of the lenient one, which must not be read from here on;
    // `text` is already a copy.
    FileLineLoop strict(Data(buffer, buffer + sizeof buffer), path, 0,
                        IANANamedTextEncoding("US-ASCII"), false);
    EXPECT_THROW(strict.TextWithoutEnding<UTF8>(), CharacterSetResult);
}

TEST_F(FileLineLoopTest, EveryByteArrivesInExactlyOneLine) {
    // Mixed endings, multi-byte characters and long runs, through every buffer size from 8 to
    // 64 bytes, in UTF-8 and Latin-1.
    std::string content;
    // A fixed seed and unsigned arithmetic, which wraps at 2^32 by definition, give the same
    // content on every run, so a failing size can be repeated.
    std::uint32_t seed = 12345;
    const char* pieces[] = {"\r", "\n",       "\r\n",         "\n\r",
                            "ab", "\xC3\xA9", "\xE2\x82\xAC", "xyz01234"};
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The index comes from the upper bits because the lowest bits of such a generator repeat
        // after a few steps. Neighbouring pieces also form endings not in the list, such as "\r\n"
        // followed by "\r".
        content += pieces[(seed >> 16) % 8];
    }
    for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
        for (std::size_t size = 8; size <= 64; ++size) {
            std::string joined;
            for (const Line& line : LinesOf(content, size, encoding)) {
                // A piece with neither text nor ending would mean that the loop took a step
                // without using up any bytes.
                EXPECT_FALSE(line.text.empty() && line.ending.empty());
                joined += line.text + line.ending;
            }
            // Equality with the whole content rules out lost, doubled and reordered bytes at once,
            // wherever the cuts fell.
            EXPECT_EQ(joined, content) << encoding << ' ' << size;
        }
    }
}

TEST_F(FileLineLoopTest, OffsetsReachBeyondFourGibibytes) {
    // A sparse file whose lines begin past 4 GiB: a 32-bit offset would wrap to the file's start.
    const std::string name = folder.Child("sparse");
    const int descriptor = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_NE(descriptor, -1);
    // The 1 is widened before the shift, since shifting a 32-bit int by 32 is undefined.
    const off_t far = (off_t(1) << 32) + 10;
    const std::string tail = "far one\nfar two\n";
    // Nothing is written between these 6 bytes and `far`; the gap reads as zeros and takes hardly
    // any disk space where the file system supports holes.
    ASSERT_EQ(::pwrite(descriptor, "start\n", 6, 0), 6);
    ASSERT_EQ(::pwrite(descriptor, tail.data(), tail.size(), far),
              static_cast<ssize_t>(tail.size()));
    ::close(descriptor);

    const UnixPlatform::FileReadingPath path(LocationOf(name), false);
    std::uint8_t buffer[2048];
    // "far one\n" has 8 bytes, so far + 8 is the start of the second line. Cut to 32 bits, the
    // offset would be 18, which lies in the gap of zeros and not on any text.
    FileLineLoop loop(Data(buffer, buffer + sizeof buffer), path, far + 8,
                      IANANamedTextEncoding("UTF-8"), false);
    EXPECT_EQ(Bytes(loop.TextWithoutEnding<UTF8>()), "far two");
}

TEST(TrimEndCharIfIncomplete, CutsOnlyIncompleteCharacters) {
    // The trimmed reference points into `bytes`, so it is copied before the lambda returns.
    const auto trimmed = [](const std::string& bytes, const char* encoding) {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return Bytes(TrimEndCharIfIncomplete(UStringRef<IANANamedTextEncoding>(
            IANANamedTextEncoding(encoding), begin, begin + bytes.size())));
    };
    EXPECT_EQ(trimmed("ab\xC3", "UTF-8"), "ab");
    EXPECT_EQ(trimmed("ab\xC3\xA9", "UTF-8"), "ab\xC3\xA9");
    // Two of the three bytes of a character are present, and both go, not just the last.
    EXPECT_EQ(trimmed("a\xE2\x82", "UTF-8"), "a");
    EXPECT_EQ(trimmed("ab\xE9", "ISO-8859-1"), "ab\xE9");
    // 0xE9 is no US-ASCII character, but it is not the beginning of a longer one either. The
    // function removes what is incomplete, not what is invalid.
    EXPECT_EQ(trimmed("ab\xE9", "US-ASCII"), "ab\xE9");
    // The third byte is half a code unit.
    EXPECT_EQ(trimmed(std::string("a\0b", 3), "UTF-16LE"), std::string("a\0", 2));
    // The last code unit is complete, but it is the first half of a surrogate pair, so the
    // character is not.
    EXPECT_EQ(trimmed(std::string("a\0\x3D\xD8", 4), "UTF-16LE"), std::string("a\0", 2));
    EXPECT_EQ(trimmed("", "UTF-8"), "");
    // Nothing but continuation bytes leaves no boundary to trim back to. That throws, whereas
    // empty input simply stays empty.
    EXPECT_THROW(trimmed("\x80\x80", "UTF-8"), ExpectedFileEncodingMismatch);
}

} // namespace
