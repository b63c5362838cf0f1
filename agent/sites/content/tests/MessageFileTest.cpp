// Content files: the site's chain, the flags and their effects on the site, the open-file use
// counts, the loop over a site's files and the message location's move.
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets content files against a site that records what it is told, and checks both sides after each
// change. A file made through AddMessageFile stands in its site's chain until it is destroyed, and
// the flag setters report real changes to the site's callbacks and counters. The tests on opening,
// change detection and logging use real files in a temporary folder; the others need only a path.
// The unprocessed sum, the open-file count, the notation factory, the log writer and the spread
// position are shared by the whole process, so tests compare with a starting value or clear what
// they installed.
struct RecordingSite : QuietMessageFileOwner {
    void MessageFileChanged() override { ++changes; }
    bool MarkedForEvaluation() const override { return marked; }
    void UnprocessedCountChanged(std::uint32_t count) override { statusCount = count; }
    int changes = 0;
    bool marked = false;
    // Starts at 99, a count no test here reaches, so a later 0 proves that the callback ran.
    std::uint32_t statusCount = 99;
};

FileLocation Location(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

// Walks the site's chain from its first file, so the order of the result is the order of the
// chain.
std::vector<std::string> Names(const MessageFileOwner& site) {
    std::vector<std::string> names;
    for (MessageFileLoop loop(&site); loop; ++loop) {
        const FileName name = loop->Location().Name();
        // The name is passed as bytes with a length, so the string does not depend on a
        // terminating zero.
        names.emplace_back(reinterpret_cast<const char*>(name.NameBinaryRef().begin()),
                           name.NameBinaryRef().SizeInUnits());
    }
    return names;
}

TEST(MessageFileTest, GroupFilesLeadAndNewerFilesStandFirstInEachPart) {
    RecordingSite site;
    // The vector owns the files: erasing an element destroys the file, which takes itself out of
    // the site's chain.
    std::vector<std::unique_ptr<MessageFile>> files;
    for (const char* name : {"Updates1", "GroupA", "Updates2", "groupB", "GroupC", "Updates3"})
        files.emplace_back(MessageFile::AddMessageFile(site, Location(std::string("/s/") + name)));
    // The leading part takes names that begin with "Group" in that exact case, so "groupB" stands
    // among the ordinary files, between Updates3 and Updates2 by age.
    EXPECT_EQ(Names(site), (std::vector<std::string>{"GroupC", "GroupA", "Updates3", "groupB",
                                                     "Updates2", "Updates1"}));
    // The higher index goes first; erasing index 1 first would shift GroupC from 4 to 3.
    files.erase(files.begin() + 4); // GroupC
    files.erase(files.begin() + 1); // GroupA
    EXPECT_EQ(Names(site),
              (std::vector<std::string>{"Updates3", "groupB", "Updates2", "Updates1"}));
    files.clear();
    EXPECT_EQ(site.FirstMessageFile(), nullptr);
    EXPECT_FALSE(MessageFileLoop(&site));
    EXPECT_FALSE(MessageFileLoop());
}

TEST(MessageFileTest, KnownFilesAreNotMissingNewOnesAre) {
    RecordingSite site;
    // The test creates neither path. What separates the two files is the constructor: one is given
    // a stored size and time, the other starts at size 0 and counts as missing.
    const MessageFile known(site, Location("/s/known"), 1234, Instant(5000000));
    const MessageFile added(site, Location("/s/added"));
    EXPECT_FALSE(known.FileMissing());
    EXPECT_EQ(known.StoredSize(), 1234u);
    EXPECT_EQ(known.StoredTime(), Instant(5000000));
    EXPECT_TRUE(added.FileMissing());
    EXPECT_EQ(added.StoredSize(), 0u);
    EXPECT_FALSE(added.SideLined());
    EXPECT_FALSE(added.Unprocessed());
}

TEST(MessageFileTest, SideLiningTellsTheSiteAndLettingBackInEmptiesTheFingerprints) {
    RecordingSite site;
    MessageFile file(site, Location("/s/a"));
    // A new file is not side-lined, so this call changes nothing and the site must not be told.
    file.SetSideLined(false);
    EXPECT_EQ(site.changes, 0);
    file.SetSideLined(true);
    file.GetSideLinedState().AddInspectorFingerPrint({1, 2, 3, 4});
    // Setting the same state again must neither tell the site a second time nor lose the
    // fingerprint added above.
    file.SetSideLined(true);
    EXPECT_EQ(site.changes, 1);
    EXPECT_EQ(file.GetSideLinedState().Count(), 1u);
    file.SetSideLined(false);
    EXPECT_EQ(site.changes, 2);
    EXPECT_EQ(file.GetSideLinedState().Count(), 0u);
}

TEST(MessageFileTest, UnprocessedFilesAreCountedInTheSiteAndForMarkedSitesInTheSum) {
    RecordingSite marked, plain;
    marked.marked = true;
    // The sum is process-wide and may already hold other files, so later checks are relative to
    // this value.
    const std::uint32_t sum = MessageFileOwner::UnprocessedSum();
    auto a = std::make_unique<MessageFile>(marked, Location("/m/a"));
    MessageFile b(marked, Location("/m/b"));
    MessageFile c(plain, Location("/p/c"));
    a->SetUnprocessed(true);
    b.SetUnprocessed(true);
    // A repeated set must not count twice: the marked site stays at 2, for a and b.
    b.SetUnprocessed(true);
    c.SetUnprocessed(true);
    EXPECT_EQ(marked.UnprocessedCount(), 2u);
    EXPECT_EQ(marked.statusCount, 2u);
    EXPECT_EQ(plain.UnprocessedCount(), 1u);
    // Three files are unprocessed, but c belongs to a site that is not marked, so the sum rises by
    // 2 and not by 3.
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum + 2);

    // Clearing the unprocessed flag also sets the count of starts back to 0, so the next time
    // round begins afresh.
    b.CountUnprocessedStart();
    b.SetUnprocessed(false);
    EXPECT_EQ(b.UnprocessedStarts(), 0u);
    a.reset(); // an unprocessed file counts itself out when destroyed
    EXPECT_EQ(marked.UnprocessedCount(), 0u);
    EXPECT_EQ(marked.statusCount, 0u);
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum);
    c.SetUnprocessed(false);
    EXPECT_EQ(plain.UnprocessedCount(), 0u);
}

TEST(MessageFileTest, ChangingTheMarkMovesTheSitesUnprocessedFilesInAndOutOfTheSum) {
    RecordingSite site;
    const std::uint32_t sum = MessageFileOwner::UnprocessedSum();
    MessageFile a(site, Location("/s/a"));
    MessageFile b(site, Location("/s/b"));
    a.SetUnprocessed(true);
    b.SetUnprocessed(true);
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum);
    // The move carries the site's present count over in one step, here 2. The flag is set by hand
    // right after it, because later changes to single files look at MarkedForEvaluation to decide
    // whether the sum follows.
    site.MoveUnprocessedForMark(true);
    site.marked = true;
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum + 2);
    b.SetUnprocessed(false);
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum + 1);
    // Only a is still unprocessed, so this takes 1 out of the sum. Clearing a afterwards must
    // leave the sum alone, since the site is no longer marked.
    site.MoveUnprocessedForMark(false);
    site.marked = false;
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum);
    a.SetUnprocessed(false);
    EXPECT_EQ(MessageFileOwner::UnprocessedSum(), sum);
}

TEST(MessageFileTest, AFileStaysOpenUntilReallyClosed) {
    Testing::TemporaryFolder folder;
    RecordingSite site;
    MessageFile file(site, Location(folder.WriteFile("content", "x")));
    const std::uint32_t open = OpenFileCache::OpenCount();
    // Uses are counted: two opens and one close leave one use, so the file cannot be closed yet.
    file.Open();
    file.Open();
    file.Close();
    EXPECT_FALSE(file.CanClose());
    file.Close();
    // The last Close only ends the use. The file itself stays open and still counts as one open
    // file until RealClose.
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.CanReOpen());
    EXPECT_EQ(OpenFileCache::OpenCount(), open + 1);
    // ReOpen takes a use of its own, which is why it needs the matching Close before RealClose.
    file.ReOpen();
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.CanClose());
    file.Close();
    file.RealClose();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(OpenFileCache::OpenCount(), open);
}

TEST(MessageFileTest, OpeningAMissingFileFailsAndCountsNothing) {
    Testing::TemporaryFolder folder;
    RecordingSite site;
    MessageFile file(site, Location(folder.Child("absent")));
    const std::uint32_t open = OpenFileCache::OpenCount();
    EXPECT_ANY_THROW(file.Open());
    EXPECT_FALSE(file.IsOpen());
    // A failed open must leave no use behind; otherwise the file could never be closed again.
    EXPECT_TRUE(file.CanClose());
    EXPECT_EQ(OpenFileCache::OpenCount(), open);
}

TEST(MessageFileTest, ALocationStartsPlainAndATransferMovesItsCachedEntries) {
    RecordingSite site;
    MessageFile file(site, Location("/s/a"));
    // The range is half open, so 10 to 90 gives a length of 80.
    MessageLocation from(file, 3, {10, 90}, 1, {1, 2, 3, 4}, 77);
    EXPECT_EQ(from.Flags(), 0u);
    EXPECT_EQ(from.DisplayState(), MessageLocation::created);
    EXPECT_FALSE(from.IsCached());
    EXPECT_EQ(from.Length(), 80u);
    from.PatchFlags(MessageFlag::relevant | MessageFlag::leaf);
    const PersistentMessageLocationData data = from.PersistentData();
    EXPECT_EQ(data.flags, MessageFlag::relevant | MessageFlag::leaf);
    EXPECT_EQ(data.rangeBegin, 10u);
    EXPECT_EQ(data.rangeEnd, 90u);
    EXPECT_EQ(data.parentDistance, 1u);

    // The target starts with zeros throughout, so each value checked below can only have come from
    // the transfer.
    MessageLocation to(file, 0, {}, 0, {}, 0);
    MessageLocation::Transfer(from, to);
    EXPECT_EQ(to.FileIndex(), 3u);
    EXPECT_EQ(to.DravinID(), 77u);
    EXPECT_EQ(to.Flags(), MessageFlag::relevant | MessageFlag::leaf);
    EXPECT_EQ(to.Fingerprint(), (InspectionFingerprint{1, 2, 3, 4}));
    EXPECT_EQ(&to.File(), &file);
}

// A store that does nothing but remember the file its factory was called with, so the test can
// check that the right one was passed on.
struct NullStore : NotationFileDouble {
    explicit NullStore(MessageFile& file) : file(&file) {}
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
    MessageFile* file;
};

TEST(MessageFileTest, TheNotationStoreIsMadeOnceOnFirstUseThroughTheInstalledFactory) {
    RecordingSite site;
    MessageFile file(site, Location("/s/a"));
    // An empty factory means none is installed. The failed request must leave the file without a
    // store, so that a later one can still make it.
    NotationFile::SetFactory({});
    EXPECT_THROW(file.GetNotationFile(), NoNotationStore);
    EXPECT_FALSE(file.HasNotationFile());
    int made = 0;
    NotationFile::SetFactory([&made](MessageFile& of) {
        ++made;
        return std::make_unique<NullStore>(of);
    });
    NotationFile& store = file.GetNotationFile();
    EXPECT_EQ(&file.GetNotationFile(), &store);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(static_cast<NullStore&>(store).file, &file);
    // The factory refers to the local counter, so it has to be removed before the test returns.
    NotationFile::SetFactory({});
}

TEST(MessageFileTest, WithoutAnInstalledListTheAdviceListIsEmpty) {
    AdviceList& list = AdviceList::TheAdviceList();
    EXPECT_EQ(list.Count(), 0u);
    // With a count of 0 even the first index is out of range.
    EXPECT_THROW(list[0], AdviceListBadIndex);
}

} // namespace

namespace {

// The change test, the record of a complete read and the evaluation periods.

struct MessageFileStateTest : ::testing::Test {
    void SetUp() override {
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
    }
    // The writer holds a pointer to this fixture and the log is process-wide, so it must not
    // outlive the test.
    void TearDown() override { ContentLog::SetEntryWriter({}); }

    Testing::TemporaryFolder folder;
    RecordingSite site;
    std::vector<std::string> log;
};

TEST_F(MessageFileStateTest, AFileChangesWithItsSizeOrTimeAndAMissingOneIsAMessageFileError) {
    const std::string path = folder.WriteFile("content", "12345");
    MessageFile file(site, Location(path));
    EXPECT_TRUE(file.UnparsedFile());
    EXPECT_TRUE(file.FileChanged());
    // Records the size and time found on disk; from here on FileChanged compares against them.
    file.FileInSync();
    EXPECT_FALSE(file.UnparsedFile());
    EXPECT_EQ(file.StoredSize(), 5u);
    EXPECT_FALSE(file.FileChanged());
    // The size stays at 5 and only the time moves by a second, so a difference in time alone is
    // enough.
    file.SetStored(5, file.StoredTime() + TimeInterval::Second());
    EXPECT_TRUE(file.FileChanged());
    file.FileInSync();
    // Six bytes instead of five: the size alone shows the change, even if both writes fall within
    // the same clock tick.
    folder.WriteFile("content", "123456");
    EXPECT_TRUE(file.FileChanged());
    EXPECT_TRUE(log.empty());

    MessageFile absent(site, Location(folder.Child("absent")));
    // Caught by hand because the test needs the error object, to see that it names the failing
    // file.
    try {
        absent.FileChanged();
        FAIL() << "a missing file did not fail";
    } catch (const MessageFileError& error) {
        EXPECT_EQ(&error.File(), &absent);
    }
    EXPECT_EQ(log, std::vector<std::string>{"MFE: Can't find file in FileChanged"});
    EXPECT_THROW(absent.FileInSync(), MessageFileError);
    // The line tells the file error it was made from, with the system's text.
    EXPECT_EQ(log.back().rfind("MFE: Turning FileIOError into MessageFileError in FileInSync: "
                               "File error \"FileNotFoundError\" on \"",
                               0),
              0u)
        << log.back();
    EXPECT_NE(log.back().find(std::strerror(ENOENT)), std::string::npos) << log.back();
    // The failed sync stored nothing, so the file still counts as never parsed.
    EXPECT_TRUE(absent.UnparsedFile());
}

TEST_F(MessageFileStateTest, ASecondLongPeriodDrawsASpreadFactorAShorterOneSetsZeroForGood) {
    MessageFile drawn(site, Location("/s/drawn"));
    MessageFile small(site, Location("/s/small"));
    // -1 means that no factor has been drawn yet; it is what allows the first period to choose
    // one.
    EXPECT_EQ(drawn.SpreadFactor(), -1);
    const TimeInterval second(1000000);
    drawn.SetEvaluationPeriod(second * 600, second * 60, second * 5);
    EXPECT_GE(drawn.SpreadFactor(), 0);
    EXPECT_LE(drawn.SpreadFactor(), 324);
    // The offset is the period times the factor in thousandths. With the highest factor, 324, a
    // period of 600 seconds gives an offset of 194.4 seconds.
    EXPECT_EQ(drawn.SpreadOffset(), TimeInterval(600000000LL * drawn.SpreadFactor() / 1000));
    EXPECT_EQ(drawn.EvaluationPeriod(), second * 600);
    EXPECT_EQ(drawn.QuietPeriod(), second * 60);
    EXPECT_EQ(drawn.LastPassTime(), second * 5);
    const std::int32_t factor = drawn.SpreadFactor();
    drawn.SetEvaluationPeriod(second * 60, second, second);
    EXPECT_EQ(drawn.SpreadFactor(), factor); // drawn once per file
    EXPECT_EQ(drawn.SpreadOffset(), TimeInterval(60000000LL * factor / 1000));
    // The reset clears the periods and the offset but keeps the factor, so a later period gets the
    // same share as before.
    drawn.ResetEvaluationPeriod();
    EXPECT_EQ(drawn.SpreadFactor(), factor);
    EXPECT_EQ(drawn.SpreadOffset(), TimeInterval());
    EXPECT_EQ(drawn.EvaluationPeriod(), TimeInterval());
    EXPECT_EQ(drawn.QuietPeriod(), TimeInterval());
    EXPECT_EQ(drawn.LastPassTime(), TimeInterval());

    // One microsecond short of a second: the factor becomes 0 instead of being drawn. As 0 is no
    // longer -1, the long period that follows does not draw one either.
    small.SetEvaluationPeriod(TimeInterval(999999), TimeInterval(), TimeInterval());
    EXPECT_EQ(small.SpreadFactor(), 0);
    small.SetEvaluationPeriod(second * 600, TimeInterval(), TimeInterval());
    EXPECT_EQ(small.SpreadFactor(), 0);
    EXPECT_EQ(small.SpreadOffset(), TimeInterval());
}

TEST_F(MessageFileStateTest, SpreadFactorsWalkTheTableAndTheThirtyFourthDrawWraps) {
    // Holds each number from 0 to 32 once, so the first draw fixes the position in the table
    // without doubt.
    const std::vector<std::int32_t> table = {0, 32, 16, 8,  24, 4,  20, 12, 28, 2,  26,
                                             6, 10, 22, 18, 14, 30, 1,  17, 31, 7,  21,
                                             3, 27, 13, 19, 5,  29, 15, 9,  25, 11, 23};
    std::vector<std::int32_t> drawn;
    for (int i = 0; i < 34; ++i) {
        // A factor is a table entry times ten plus a last digit from 0 to 4: 324 is entry 32 with
        // digit 4. Only the entry is predictable, so the digit is checked for range and dropped.
        const std::int32_t factor = MessageFile::GetSpreadFactor();
        EXPECT_GE(factor % 10, 0);
        EXPECT_LE(factor % 10, 4);
        drawn.push_back(factor / 10);
    }
    EXPECT_EQ(drawn[33], drawn[0]);
    // The draws follow the table from wherever the process-wide position stood.
    const auto start = std::find(table.begin(), table.end(), drawn[0]);
    // Without a match there is no starting position to count from, so the test stops here.
    ASSERT_NE(start, table.end());
    // The position wraps after 33 entries. If the first draw is 11, at index 31, the next are 23
    // at index 32 and then 0 at index 0.
    for (std::size_t i = 0; i < 34; ++i)
        EXPECT_EQ(drawn[i], table[(static_cast<std::size_t>(start - table.begin()) + i) % 33]) << i;
}

} // namespace
