// File lines end to end, under the C and C.UTF-8 locales: endings, long lines and their bare
// endings, byte-order marks, strict and lenient decoding, numbered, next and previous lines, the
// matching forms and the locked forms.
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

// Writes the small files that the queries below read, each made for one rule: kinds of ending,
// lines around the buffer size, a byte-order mark, invalid bytes or matching. Changing a file's
// content changes the answers of several table rows at once.
class TextFiles {
public:
    TextFiles() {
        // CR LF, CR and LF CR each have to count as one ending. Were LF CR taken as two, an empty
        // line would appear between "c" and "d".
        folder.WriteFile("endings", "a\r\nb\rc\n\rd");
        folder.WriteFile("abc0", "abc");
        folder.WriteFile("abc1", "abc\n");
        folder.WriteFile("abc2", "abc\n\n");
        folder.WriteFile("abc3", "abc\n\r\n");
        folder.WriteFile("empty", "");
        folder.WriteFile("long", std::string(5000, 'x') + "\nfour\n");
        folder.WriteFile("edge", std::string(2048, 'y') + "\nnext\n");
        // The explicit length of 10 keeps the zero bytes, at the first of which a plain C string
        // would end: 2 bytes of mark and four 2-byte units.
        folder.WriteFile("utf16", std::string("\xFF\xFE"
                                              "a\0\r\0\n\0\xE9\0",
                                              10));
        folder.WriteFile("bad", "good\nb\xFF"
                                "d\nafter\n");
        folder.WriteFile("words", "Alpha one\nbeta two\nALPHA three\n");
        folder.WriteFile("numbers", "1\n2\n3\n4\n5\n6\n");
        // UTF-8 continuation bytes without a lead byte, and more of them than one buffer holds.
        // The expected error differs from the one for a single bad line, and the lenient form
        // raises it as well.
        folder.WriteFile("junk", std::string(3000, '\x80'));
    }
    // The folder that stands for "@" in the queries.
    const std::string& Path() const { return folder.Path(); }

private:
    // Held by value, so the folder exists as long as the object whose queries read from it.
    Testing::TemporaryFolder folder;
};

const Case lines[] = {
    // Endings: CR LF, CR, LF CR and none; a final ending starts no further line.
    {"lines of file \"@/endings\"", "a; b; c; d"},
    {"number of lines of file \"@/abc0\"", "1"},
    {"number of lines of file \"@/abc1\"", "1"},
    {"number of lines of file \"@/abc2\"", "2"},
    {"number of lines of file \"@/abc3\"", "2"},
    {"line 2 of file \"@/abc2\" = \"\"", "True"},
    {"line 2 of file \"@/abc3\" = \"\"", "True"},
    {"number of lines of file \"@/empty\"", "0"},
    {"exists line 1 of file \"@/empty\"", "False"},
    // Long lines come in pieces of the buffer's size; the next line is then line 4.
    {"lengths of lines of file \"@/long\"", "2048; 2048; 904; 4"},
    {"line 4 of file \"@/long\"", "four"},
    {"line number of line 4 of file \"@/long\"", "4"},
    // The bare ending of a 2048-byte line: skipped by "lines", counted by the numbered lines.
    {"lengths of lines of file \"@/edge\"", "2048; 4"},
    {"line 3 of file \"@/edge\"", "next"},
    {"line 2 of file \"@/edge\" = \"\"", "True"},
    {"length of next line of line 1 of file \"@/edge\"", "0"},
    {"length of previous line of line 3 of file \"@/edge\"", "0"},
    // A UTF-16LE mark beats any encoding.
    {"lines of file \"@/utf16\"", "a; \xC3\xA9"},
    {"lines of file \"@/utf16\" of encoding \"ISO-8859-1\"", "a; \xC3\xA9"},
    // Strict "line", lenient "rawline".
    {"line 1 of file \"@/bad\" of encoding \"UTF-8\"", "good"},
    {"line 2 of file \"@/bad\" of encoding \"UTF-8\"", "evaluate: CharacterSetResult"},
    {"lines of file \"@/bad\" of encoding \"UTF-8\"", "evaluate: CharacterSetResult"},
    {"rawline 2 of file \"@/bad\" of encoding \"UTF-8\"", "b\xFF"
                                                          "d"},
    {"rawlines of file \"@/bad\" of encoding \"UTF-8\"", "good; b\xFF"
                                                         "d; after"},
    {"line 2 of file \"@/bad\" of encoding \"US-ASCII\"", "evaluate: CharacterSetResult"},
    {"rawline 2 of file \"@/bad\" of encoding \"US-ASCII\" = \"b\xEF\xBF\xBD"
     "d\"",
     "True"},
    {"lines of file \"@/junk\" of encoding \"UTF-8\"", "evaluate: ExpectedFileEncodingMismatch"},
    {"rawlines of file \"@/junk\" of encoding \"UTF-8\"", "evaluate: ExpectedFileEncodingMismatch"},
    // Numbered, next and previous lines.
    {"exists line 0 of file \"@/numbers\"", "False"},
    {"exists line (-1) of file \"@/numbers\"", "False"},
    {"exists line 7 of file \"@/numbers\"", "False"},
    {"line number of line 5 of file \"@/numbers\"", "5"},
    {"rawline number of rawline 5 of file \"@/numbers\"", "5"},
    {"exists previous line of line 1 of file \"@/numbers\"", "False"},
    {"exists next line of line 6 of file \"@/numbers\"", "False"},
    {"next line of line 3 of file \"@/numbers\"", "4"},
    {"previous line of line 4 of file \"@/numbers\"", "3"},
    {"line number of previous line of line 4 of file \"@/numbers\"", "3"},
    {"line number of next line of line 3 of file \"@/numbers\"", "4"},
    {"next rawline of rawline 1 of file \"@/numbers\"", "2"},
    {"previous rawline of rawline 2 of file \"@/numbers\"", "1"},
    {"line numbers of lines of file \"@/numbers\"", "1; 2; 3; 4; 5; 6"},
    {"next lines of lines whose (it = \"5\") of file \"@/numbers\"", "6"},
    // Matching lines: byte for byte, case counts, "" matches every line.
    {"lines starting with \"A\" of file \"@/words\"", "Alpha one; ALPHA three"},
    {"lines starting with \"a\" of file \"@/words\"", "<none>"},
    {"number of lines starting with \"\" of file \"@/words\"", "3"},
    {"lines containing \"o\" of file \"@/words\"", "Alpha one; beta two"},
    {"line numbers of lines containing \"a\" of file \"@/words\"", "1; 2"},
    {"lines containing \"x\" of file \"@/words\"", "<none>"},
    {"rawlines starting with \"b\" of file \"@/words\"", "beta two"},
    {"rawlines containing \"three\" of file \"@/words\"", "ALPHA three"},
    // Locked forms read alike.
    {"locked lines of file \"@/endings\"", "a; b; c; d"},
    {"locked rawlines of file \"@/endings\"", "a; b; c; d"},
    {"locked line 2 of file \"@/endings\"", "b"},
    {"locked rawline 3 of file \"@/endings\"", "c"},
    {"locked lines starting with \"b\" of file \"@/words\"", "beta two"},
    {"locked rawlines starting with \"A\" of file \"@/words\"", "Alpha one; ALPHA three"},
    {"locked lines containing \"two\" of file \"@/words\"", "beta two"},
    {"locked rawlines containing \"one\" of file \"@/words\"", "Alpha one"},
};

class FileLines : public fileanswers::LocaleTable<TextFiles> {};

// The body is the same for every row, so a new case needs only a new row in the table.
TEST_P(FileLines, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

// Supplies the parameters of the suite, each row under every locale; without it the test above
// would have nothing to run on.
INSTANTIATE_TEST_SUITE_P(Lines, FileLines, fileanswers::InEveryLocale(lines));

// These queries name no encoding, so the local one decides unless the file has a mark. The table
// above is instead meant to give the same answer in every locale.
TEST(FileLinesInTheLocalEncoding, FollowTheLocale) {
    const TextFiles files;
    {
        // The inner block ends this scope before the "C" encoding is set below, so the two never
        // overlap.
        const fileanswers::ScopedLocalEncoding scoped("C.UTF-8");
        // The file's mark wins over the local encoding, here as against a named one.
        EXPECT_EQ(AnswerIn(files.Path(), "line 2 of file \"@/utf16\""), "\xC3\xA9");
        EXPECT_EQ(AnswerIn(files.Path(), "line 2 of file \"@/bad\""),
                  "evaluate: CharacterSetResult");
        EXPECT_EQ(AnswerIn(files.Path(), "rawline 2 of file \"@/bad\""), "b\xFF"
                                                                         "d");
    }
    const fileanswers::ScopedLocalEncoding scoped("C");
    // The strict read fails under this locale too, since 0xFF is no more ASCII than it is UTF-8.
    EXPECT_EQ(AnswerIn(files.Path(), "line 2 of file \"@/bad\""), "evaluate: CharacterSetResult");
    EXPECT_EQ(AnswerIn(files.Path(), "rawline 3 of file \"@/bad\""), "after");
}

} // namespace
