// The report sequence table: its file format, the operations of a report pass, loading damaged
// files (which keeps what could be read and changes nothing on disk) and saves that are cut off
// at any byte (which leave the old table whole).
#include "foundation/formats/reportseq/ReportSequenceData.h"

#include "foundation/formats/reportseq/EMsg.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class RecordingSink : public DebugLogSink {
public:
    // The lowest level at which EMsg writes messages.
    std::uint32_t DetailLevel() const override { return 10; }
    void Write(const UStringRef<UTF8>& message) override {
        messages.push_back(EncodingCast<std::string>(message));
    }
    std::vector<std::string> messages;
};

// 25 bytes: the length field 0x13 is 19, the 18 letters and the closing zero. The s suffix
// matters, as a plain C string would end at the first zero byte.
const std::string header = "[\x00\x00\x00\x13]ReportSequenceList\x00"s;

// Builds the expected bytes independently of the code that writes the table; BigEndian(2, 4) gives
// 0, 0, 0, 2.
std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string Entry(std::uint64_t key, std::uint32_t number) {
    return BigEndian(key, 8) + BigEndian(number, 4);
}

// Leaves out the used marks, so that tables can be compared by key and number alone.
std::map<std::uint64_t, std::uint32_t> Numbers(const ReportSequenceData& table) {
    std::map<std::uint64_t, std::uint32_t> numbers;
    for (const auto& [key, entry] : table.Entries())
        numbers[key] = entry.lastReportNumber;
    return numbers;
}

class ReportSequenceDataTest : public ::testing::Test {
protected:
    void SetUp() override { EMsg::SetDebugLogSink(&log); }
    // The sink is a member of the fixture, so its pointer must not stay installed once the fixture
    // is destroyed.
    void TearDown() override { EMsg::SetDebugLogSink(nullptr); }

    FileLocation Table() const {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("table")));
    }
    std::string TableBytes() const { return Testing::ReadWholeFile(folder.Child("table")); }

    Testing::TemporaryFolder folder;
    RecordingSink log;
};

TEST_F(ReportSequenceDataTest, SavesTheDocumentedLayoutAndReadsItBack) {
    ReportSequenceData table(Table());
    // No table has been saved yet, so loading reports an error and leaves the table empty.
    EXPECT_EQ(log.messages, std::vector<std::string>{"ReportSequenceData load error"});
    table.UpdateLastReportNumber(ConstData("__9"), 2);
    table.UpdateLastReportNumber(ConstData("__5"), 7);
    table.Save();
    const std::string bytes = TableBytes();
    // The 29 bytes before the entries and two entries of 12. Key 5 is written first although it
    // was added last.
    EXPECT_EQ(bytes.size(), 53u);
    EXPECT_EQ(bytes, header + BigEndian(2, 4) + Entry(5, 7) + Entry(9, 2));

    log.messages.clear();
    const ReportSequenceData loaded(Table());
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(Numbers(loaded), (std::map<std::uint64_t, std::uint32_t>{{5, 7}, {9, 2}}));
    for (const auto& [key, entry] : loaded.Entries())
        EXPECT_FALSE(entry.used) << key;
}

TEST_F(ReportSequenceDataTest, AReportPassUpdatesAsksAndPurges) {
    ReportSequenceData table(Table());
    table.UpdateLastReportNumber(ConstData("__42"), 3);
    // The comparison includes equality: the stored 3 satisfies 3 but not 4.
    EXPECT_TRUE(table.SequenceShouldBeReported(ConstData("__42"), 3));
    EXPECT_FALSE(table.SequenceShouldBeReported(ConstData("__42"), 4));
    EXPECT_TRUE(table.SequenceShouldBeReported(ConstData("__43"), 1));
    EXPECT_EQ(table.Entries().count(43), 0u);

    table.UpdateLastReportNumber(ConstData("__1"), 1);
    table.UpdateLastReportNumber(ConstData("__2"), 1);
    table.MarkAsUnused();
    table.UpdateLastReportNumber(ConstData("__1"), 5);
    // Asking is enough to mark an entry as used, so 42 survives the purge with its number
    // unchanged, while 2 was not touched after MarkAsUnused and goes.
    table.SequenceShouldBeReported(ConstData("__42"), 1);
    table.PurgeUnusedEntries();
    EXPECT_EQ(Numbers(table), (std::map<std::uint64_t, std::uint32_t>{{1, 5}, {42, 3}}));
}

TEST_F(ReportSequenceDataTest, NamesWithoutThePrefixShareKeyZeroWhichIsNotLoaded) {
    ReportSequenceData table(Table());
    table.UpdateLastReportNumber(ConstData("report"), 8);
    // "_7" has only one underscore, so it gets key 0 like "report" and overwrites that entry's 8
    // with 9.
    table.UpdateLastReportNumber(ConstData("_7"), 9);
    table.UpdateLastReportNumber(ConstData("__3"), 1);
    EXPECT_EQ(Numbers(table), (std::map<std::uint64_t, std::uint32_t>{{0, 9}, {3, 1}}));
    table.Save();
    // The entry with key 0 is written and counted like the other; it is loading that leaves it
    // out.
    EXPECT_EQ(TableBytes().size(), 29u + 2 * 12);
    EXPECT_EQ(Numbers(ReportSequenceData(Table())),
              (std::map<std::uint64_t, std::uint32_t>{{3, 1}}));
}

TEST_F(ReportSequenceDataTest, KeysOfNames) {
    // The two largest cases stand on either side of the 64-bit limit: 18446744073709551615 is the
    // maximum, and one more gives 0 instead of a wrapped value.
    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"__123.abc", 123},
        {"__007", 7},
        {"__12a3", 12},
        {"__", 0},
        {"__x", 0},
        {"_1", 0},
        {"", 0},
        {"x__5", 0},
        {"__18446744073709551615", 18446744073709551615ull},
        {"__18446744073709551616", 0},
        {"__99999999999999999999999", 0},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(ReportSequenceData::KeyFromRawName(ConstData(name)), key) << name;
}

TEST_F(ReportSequenceDataTest, DamagedFilesKeepWhatWasReadAndStayAsTheyWere) {
    struct Case {
        std::string name;
        std::string content;
        std::map<std::uint64_t, std::uint32_t> entries;
        bool logged;
    };
    // As long as the right header but with a different last letter, so only comparing the text can
    // reject it.
    const std::string otherHeader = "[\x00\x00\x00\x13]ReportSequenceLisT\x00"s;
    // Entries count only when complete: "cut entry" has 5 of the 12 bytes of its second entry and
    // keeps just the first. Skipped keys and duplicates are no error and log nothing, and bytes
    // after the announced count are not read.
    const std::vector<Case> cases = {
        {"empty", "", {}, true},
        {"header only", header, {}, true},
        {"other header", otherHeader + BigEndian(1, 4) + Entry(5, 7), {}, true},
        {"no bracket", "x" + header.substr(1) + BigEndian(0, 4), {}, true},
        {"record too long", "[\x00\x00\x04\x00]"s + std::string(1024, 'a'), {}, true},
        {"short count", header + "\x00\x00"s, {}, true},
        {"cut entry",
         header + BigEndian(3, 4) + Entry(5, 7) + Entry(6, 1).substr(0, 5),
         {{5, 7}},
         true},
        {"count too large", header + BigEndian(0xFFFFFFFF, 4) + Entry(5, 7), {{5, 7}}, true},
        {"zero key and duplicate",
         header + BigEndian(3, 4) + Entry(0, 4) + Entry(5, 7) + Entry(5, 9),
         {{5, 7}},
         false},
        {"empty table", header + BigEndian(0, 4), {}, false},
        {"trailing bytes", header + BigEndian(1, 4) + Entry(8, 1) + "junk", {{8, 1}}, false},
    };
    for (const Case& c : cases) {
        folder.WriteFile("table", c.content);
        log.messages.clear();
        const ReportSequenceData table(Table());
        EXPECT_EQ(Numbers(table), c.entries) << c.name;
        EXPECT_EQ(!log.messages.empty(), c.logged) << c.name;
        // Loading must not repair or rewrite a damaged file.
        EXPECT_EQ(TableBytes(), c.content) << c.name;
    }
}

TEST_F(ReportSequenceDataTest, NoMessageWhenTheLogIsNotDetailedEnough) {
    struct QuietSink : RecordingSink {
        // One below the level EMsg asks for. The missing table does cause a load error, so the
        // silence comes from the level.
        std::uint32_t DetailLevel() const override { return 9; }
    } quiet;
    EMsg::SetDebugLogSink(&quiet);
    const ReportSequenceData table(Table());
    EXPECT_TRUE(quiet.messages.empty());
}

// Limits the size of files this process may write, so that writes beyond it fail (EFBIG), for
// the lifetime of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process when a write exceeds the limit. It has to be ignored
        // before the limit is set, so that the write returns an error instead.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Starts from the current values so that only the soft limit changes; an unprivileged
        // process could not raise a lowered hard limit again.
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is lifted before the signal handler returns, so no write can meet the low limit
    // with the signal active again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    bool Active() const { return active_; }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
    bool active_ = false;
};

TEST_F(ReportSequenceDataTest, ASaveCutOffAtAnyByteLeavesTheOldTable) {
    ReportSequenceData old(Table());
    old.UpdateLastReportNumber(ConstData("__1"), 1);
    old.Save();
    const std::string oldBytes = TableBytes();

    ReportSequenceData table(Table());
    for (std::uint64_t key = 2; key < 12; ++key)
        table.UpdateLastReportNumber(ConstData("__" + std::to_string(key)), 5);
    // Key 1 comes from the loaded file and the loop adds 2 to 11, so the new table has 11 entries
    // and 161 bytes. The limits run from 0 to 154, and no save under them can finish.
    const std::size_t newSize = 29 + 11 * 12;
    for (std::size_t limit = 0; limit < newSize; limit += 7) {
        {
            // The inner block ends the limit before the checks below run.
            FileSizeLimit cut(limit);
            ASSERT_TRUE(cut.Active());
            EXPECT_THROW(table.Save(), FileIOError) << limit;
        }
        EXPECT_EQ(TableBytes(), oldBytes) << limit;
        // Only the table itself may be in the folder; a failed save must not leave its unfinished
        // replacement behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << limit;
    }
    // The failed saves have not harmed the table in memory, which can still be saved whole.
    table.Save();
    EXPECT_EQ(Numbers(ReportSequenceData(Table())).size(), 11u);
}

TEST_F(ReportSequenceDataTest, ASaveThatCannotStartChangesNothing) {
    // The missing folder makes loading fail too, but that is only logged; the error reaches the
    // caller from Save.
    const ReportSequenceData table(
        FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("missing/table"))));
    EXPECT_THROW(table.Save(), FileIOError);
    EXPECT_FALSE(std::filesystem::exists(folder.Child("missing")));
}

} // namespace
