/*
 * Checks the files behind the lists of retrieved properties: the saved property list, written and
 * merged back, and the temporary and final results files, compared and swapped. `Record` and
 * `Number` build the expected bytes by hand, so a format change made in reader and writer alike
 * would still show. The fixture points `table` at a temporary folder, where fixed names such as
 * __PropertyList and __results are looked up. Two tests fork a reader process to see that
 * replacing a file never exposes a missing or partial one.
 */
#include "agent/control/properties/PropertyListFiles.h"

#include "files/analysis/MemoryFile.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// Instants count microseconds, so 12:00:00.750 is 43200 * cSecond + 750000. The 64-bit type
// matters: 43200 seconds is already 43,200,000,000, past what 32 bits hold.
constexpr std::int64_t cSecond = 1000000;

// Frames a text as the file does: '[', a four-byte big-endian count, ']', the text and a zero
// byte. The count includes the zero, so "11" has count 3 and takes 9 bytes in all.
std::string Record(const std::string& text) {
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    std::string out = "[";
    out += static_cast<char>(count >> 24);
    out += static_cast<char>(count >> 16);
    out += static_cast<char>(count >> 8);
    out += static_cast<char>(count);
    out += "]" + text;
    out += '\0';
    return out;
}

std::string Number(std::uint32_t value) {
    std::string out;
    for (const int shift : {24, 16, 8, 0})
        out += static_cast<char>(value >> shift);
    return out;
}

FileLocation Location(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

class PropertyListFilesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        table.dataFolder = Location(folder.Path());
    }

    // A global table holding result ids 11 and 12, both defined at stamp 1000 s.
    void AddTwo() {
        table.AddAnalysisProperty(11, "http://s/", 1, 1, false, false);
        table.AddAnalysisProperty(12, "http://s/", 1, 2, false, false);
        for (AnalysisProperty& property : table.properties)
            property.sourceTime = Instant(1000 * cSecond);
    }

    std::string ListPath() const { return folder.Child("__PropertyList"); }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    AnalysisPropertyList table;
};

TEST_P(PropertyListFilesTest, TheFileIsFramedTextsAndBigEndianSeconds) {
    AddTwo();
    table.properties.front().lastReportTime = Instant(43200 * cSecond + 750000); // 12:00:00.750
    table.properties.front().reportSequence = 7;
    SavePropertyList(table.GetPropertyListFileLocation(), true, table.properties,
                     Instant(3600 * cSecond + 999999));

    // After the start record comes the first report time, 3600.999999 s cut down to 3600, then for
    // each property its key, last report time, definition stamp and sequence number. Property 12,
    // never reported, has zeros for time and sequence.
    const std::string expected = Record("PropertyListStart-2") + Number(3600) + Record("11") +
                                 Number(43200) + Number(1000) + Number(7) + Record("12") +
                                 Number(0) + Number(1000) + Number(0) + Record("PropertyListEnd");
    EXPECT_EQ(Testing::ReadWholeFile(ListPath()), expected);

    // The definition stamp has to match the saved 1000 s, or the merge would leave 11 as never
    // reported. Times come back in whole seconds, so 43200.75 s returns as 43200 s.
    AnalysisPropertyList back;
    back.dataFolder = table.dataFolder;
    back.AddAnalysisProperty(11, "http://s/", 1, 1, false, false);
    back.properties.front().sourceTime = Instant(1000 * cSecond);
    Instant first;
    MergeSavedPropertyList(back, first);
    EXPECT_EQ(first, Instant(3600 * cSecond));
    EXPECT_EQ(back.properties.front().lastReportTime, Instant(43200 * cSecond));
    EXPECT_EQ(back.GetReportSequence(11), 7U);
}

TEST_P(PropertyListFilesTest, PerAnalysisListsAreKeyedByPropertyId) {
    // With `global` off, the record key is the property id 3 and not a result id, and the analysis
    // id 5 goes into the file name.
    table.global = false;
    table.analysisId = 5;
    table.SetMatchingPropertyItems(true, "http://s/", 5, 3, false, TimeInterval(), 0, 1,
                                   Instant(2 * cSecond));
    SavePropertyList(table.GetPropertyListFileLocation(), false, table.properties, Instant());
    const std::string text = Testing::ReadWholeFile(folder.Child("__PropertyList_5"));
    EXPECT_NE(text.find(Record("3")), std::string::npos);
}

TEST_P(PropertyListFilesTest, AVersionOneFileIsReadAndSavedAsVersionTwo) {
    AddTwo();
    // A version 1 entry ends in a framed text and two numbers where version 2 has the sequence
    // number. The reader must step over all three to reach the end record, and the sequence stays
    // 0.
    folder.WriteFile("__PropertyList", Record("PropertyListStart-1") + Number(60) + Record("12") +
                                           Number(7200) + Number(1000) + Record("0") + Number(1) +
                                           Number(2) + Record("PropertyListEnd"));
    Instant first;
    MergeSavedPropertyList(table, first);
    EXPECT_EQ(first, Instant(60 * cSecond));
    EXPECT_EQ(table.properties.back().lastReportTime, Instant(7200 * cSecond));
    EXPECT_EQ(table.properties.back().reportSequence, 0U);

    SavePropertyList(table.GetPropertyListFileLocation(), true, table.properties, first);
    // The start record takes 26 bytes (19 of text, 7 of framing) and the time 4, so the first 30
    // bytes show both the new version and the kept 60 s.
    EXPECT_EQ(Testing::ReadWholeFile(ListPath()).substr(0, 30),
              Record("PropertyListStart-2") + Number(60));
}

TEST_P(PropertyListFilesTest, AChangedDefinitionStampIsReportedAgain) {
    AddTwo();
    table.properties.front().lastReportTime = Instant(500 * cSecond);
    // The file now holds stamp 1000 s for 11, while the list moves on to 2000 s. Ignoring the
    // saved entry would not be enough: the list still has the report time of 500 s in memory, and
    // the merge has to clear it.
    SavePropertyList(table.GetPropertyListFileLocation(), true, table.properties, Instant());
    table.properties.front().sourceTime = Instant(2000 * cSecond); // definition revised
    Instant first;
    MergeSavedPropertyList(table, first);
    EXPECT_TRUE(table.properties.front().NeverReported());
}

// Checks the limit from both sides. With its zero byte, a 1022-byte key has a count of 1023, the
// largest accepted.
TEST_P(PropertyListFilesTest, AKeyTooLongForItsRecordCannotBeWritten) {
    // Framed texts hold at most 1022 bytes: a 1023-byte key is refused and its file is not made.
    EXPECT_THROW(
        WriteUTF8File(StdToUTF8Ref(std::string(1023, '1')), Location(folder.Child("record"))),
        FormatError);
    EXPECT_FALSE(std::filesystem::exists(folder.Child("record")));
    EXPECT_NO_THROW(
        WriteUTF8File(StdToUTF8Ref(std::string(1022, '1')), Location(folder.Child("record"))));
}

// Each tail follows a good entry for 11, so the error comes after one property has been merged.
// Nothing is rolled back: 11 keeps its values while 12 stays unreported.
TEST_P(PropertyListFilesTest, CorruptFilesGiveFormatErrorAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::string tail; // after a good first property 11
    };
    const std::string start = Record("PropertyListStart-2") + Number(60) + Record("11") +
                              Number(7200) + Number(1000) + Number(3);
    // Two tails sit just over a limit: 18446744073709551616 is 2^64, one more than 64 bits hold,
    // and the count 00 00 04 00 is 1024, a 1023-byte text with its zero. Tails with raw zero bytes
    // are given an explicit length, as a plain literal would end at the first zero.
    const Case cases[] = {
        {"key not decimal", Record("1x") + Number(1) + Number(1000) + Number(1)},
        {"key empty", Record("") + Number(1) + Number(1000) + Number(1)},
        {"key beyond 64 bits", Record("18446744073709551616") + Number(1) + Number(1) + Number(1)},
        {"no end record", ""},
        {"cut inside a number", Record("12") + std::string("\0\0", 2)},
        {"bad frame", "(" + Record("12").substr(1)},
        {"record count too large", std::string("[\0\0\x04\0]", 6)},
    };
    for (const Case& c : cases) {
        AnalysisPropertyList list;
        list.dataFolder = table.dataFolder;
        list.AddAnalysisProperty(11, "s", 1, 1, false, false);
        list.AddAnalysisProperty(12, "s", 1, 2, false, false);
        for (AnalysisProperty& property : list.properties)
            property.sourceTime = Instant(1000 * cSecond);
        folder.WriteFile("__PropertyList", start + c.tail);
        Instant first;
        EXPECT_THROW(MergeSavedPropertyList(list, first), FormatError) << c.name;
        EXPECT_EQ(list.properties.front().lastReportTime, Instant(7200 * cSecond)) << c.name;
        EXPECT_EQ(list.properties.front().reportSequence, 3U) << c.name;
        EXPECT_TRUE(list.properties.back().NeverReported()) << c.name;
    }

    AnalysisPropertyList other;
    other.dataFolder = table.dataFolder;
    folder.WriteFile("__PropertyList", Record("PropertyListStart-3") + Number(0));
    Instant first;
    EXPECT_THROW(MergeSavedPropertyList(other, first), FormatError);
}

TEST_P(PropertyListFilesTest, AMissingFileMergesNothing) {
    AddTwo();
    Instant first(77);
    MergeSavedPropertyList(table, first);
    EXPECT_EQ(first, Instant(77));
}

TEST_P(PropertyListFilesTest, EmptyResultsDifferOnlyFromANonEmptyFinalFile) {
    const FileLocation temporary = Location(folder.Child("__resultmp"));
    const FileLocation final = Location(folder.Child("__results"));
    MemoryFile empty(temporary, 64);
    EXPECT_FALSE(DiffQuestionResults(empty, final)); // missing
    folder.WriteFile("__results", "");
    EXPECT_FALSE(DiffQuestionResults(empty, final));
    folder.WriteFile("__results", "11: x\r\n");
    EXPECT_TRUE(DiffQuestionResults(empty, final));
}

TEST_P(PropertyListFilesTest, ResultsDifferBySizeOrBytes) {
    const FileLocation temporary = Location(folder.Child("__resultmp"));
    const FileLocation final = Location(folder.Child("__results"));
    // Larger than the buffer and than one comparison block, so it lives in its file.
    std::string text;
    for (int i = 0; i < 900; ++i)
        text += std::to_string(i) + ": yes\r\n";
    MemoryFile results(temporary, 32768);
    results << ConstData(text);
    EXPECT_TRUE(DiffQuestionResults(results, final)); // missing
    folder.WriteFile("__results", text);
    EXPECT_FALSE(DiffQuestionResults(results, final));
    std::string changed = text;
    // The third byte from the end is the 's' of the last "yes", before the line break. Size and
    // all earlier bytes still match, so a comparison that stopped after its first block would miss
    // it.
    changed[changed.size() - 3] = 'X';
    folder.WriteFile("__results", changed);
    EXPECT_TRUE(DiffQuestionResults(results, final));
    folder.WriteFile("__results", text + "1");
    EXPECT_TRUE(DiffQuestionResults(results, final));
}

TEST_P(PropertyListFilesTest, TheTemporaryResultsBecomeTheFinalOnes) {
    ReplacePersistentQuestionResults(table); // nothing to do
    EXPECT_FALSE(std::filesystem::exists(folder.Child("__results")));
    folder.WriteFile("__results", "old");
    folder.WriteFile("__resultmp", "new");
    ReplacePersistentQuestionResults(table);
    EXPECT_EQ(Testing::ReadWholeFile(folder.Child("__results")), "new");
    EXPECT_FALSE(std::filesystem::exists(folder.Child("__resultmp")));
}

// Rewrites `path` again and again (`rewrite` with the round's number) while a second process
// reads it 4,000 times; true when every read found `one` or `other`, never a missing or partial
// file.
bool ReaderFindsOnly(const std::string& path, const std::string& one, const std::string& other,
                     const std::function<void(int)>& rewrite) {
    const pid_t reader = fork();
    if (reader == -1) return false;
    if (reader == 0) {
        int bad = 0;
        for (int i = 0; i < 4000; ++i) {
            std::string seen;
            // A failed read leaves `seen` empty, which matches neither text and is counted as bad.
            // Catching everything also keeps an exception from carrying the child into the test
            // framework.
            try {
                seen = Testing::ReadWholeFile(path);
            } catch (...) {
            }
            if (seen != one && seen != other) ++bad;
        }
        // _exit ends the child without running the exit handlers or flushing the buffered output
        // it inherited from the parent. The exit status carries the result back.
        _exit(bad == 0 ? 0 : 1);
    }
    int status = 0;
    for (int round = 0; round < 200000; ++round) {
        rewrite(round);
        // WNOHANG lets the writer carry on while the reader runs, so that reads and rewrites
        // overlap.
        if (waitpid(reader, &status, WNOHANG) == reader) break;
    }
    if (!WIFEXITED(status)) waitpid(reader, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A second process reads the property-list file while it is rewritten again and again: every
// read finds a whole list, never a missing or half-written file.
TEST_P(PropertyListFilesTest, AReaderNeverSeesAPartOfTheFile) {
    // Keys 1000001 to 1000120 take 14 bytes framed, plus 12 of numbers, so the 120 entries alone
    // make 3,120 bytes, well over the 1,024 asserted below.
    for (std::uint64_t id = 1; id <= 120; ++id)
        table.AddAnalysisProperty(1000000 + id, "s", 1, id, false, false);
    const FileLocation location = table.GetPropertyListFileLocation();
    SavePropertyList(location, true, table.properties, Instant());
    const std::string first = Testing::ReadWholeFile(ListPath());
    for (AnalysisProperty& property : table.properties)
        property.reportSequence = 9;
    SavePropertyList(location, true, table.properties, Instant());
    const std::string second = Testing::ReadWholeFile(ListPath());
    ASSERT_GT(first.size(), 1024U);

    EXPECT_TRUE(ReaderFindsOnly(ListPath(), first, second, [&](int round) {
        // Sequence numbers have a fixed width, so both versions of the file are equally long and a
        // mix of the two shows only in its bytes. The file starts out with 9, so round 0 already
        // changes it.
        for (AnalysisProperty& property : table.properties)
            property.reportSequence = round % 2 ? 9 : 0;
        SavePropertyList(location, true, table.properties, Instant());
    })) << "the reader saw a missing or partial file";
}

// A second process reads the final results file while the temporary results are made final
// again and again: it always finds the old or the new results, never no file.
TEST_P(PropertyListFilesTest, AReaderAlwaysFindsTheFinalResults) {
    const std::string older(3000, 'o');
    const std::string newer(3000, 'n');
    folder.WriteFile("__results", older);

    EXPECT_TRUE(ReaderFindsOnly(folder.Child("__results"), older, newer, [&](int round) {
        // __resultmp may be half written at a given moment, but the reader opens only __results;
        // what is tested is the replacement step.
        folder.WriteFile("__resultmp", round % 2 ? older : newer);
        ReplacePersistentQuestionResults(table);
    })) << "the reader found no final results file";
}

INSTANTIATE_TEST_SUITE_P(Locales, PropertyListFilesTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             // Names of parameterized tests may hold only letters, digits and
                             // underscores, so "C.UTF-8" needs another spelling.
                             return std::string(
                                 info.param[0] == 'C' && info.param[1] == '.' ? "CUtf8" : "C");
                         });

} // namespace
