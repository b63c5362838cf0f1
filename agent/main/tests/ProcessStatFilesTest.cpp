// Statistics files read and written: the round trip with paths, the older formats and their
// conversion, dropping path data, and loads of files that do not hold what their header says.
#include "agent/main/ProcessStatFiles.h"
#include "agent/main/tests/UsageTestSupport.h"

#include <cstring>
#include <numeric>
#include <utility>

namespace {

using namespace UsageTest;

class ProcessStatFilesTest : public UsageFixture {
protected:
    // A version-3 file: version, reserved, run count, reserved, first seen, last start, last seen.
    static std::string Version3(std::uint32_t runs, std::int64_t first, std::int64_t start,
                                std::int64_t seen) {
        std::string out;
        Put(out, 3, 4);
        Put(out, 0, 4);
        Put(out, runs, 4);
        Put(out, 0, 4);
        for (const std::int64_t time : {first, start, seen})
            Put(out, static_cast<std::uint64_t>(time), 8);
        return out;
    }
    // A version-4 file of 80-byte records.
    static std::string Version4(const std::vector<Record>& records) {
        std::string out;
        Put(out, 4, 4);
        Put(out, records.size(), 4);
        for (const Record& r : records)
            PutRecordBody(out, r);
        return out;
    }
};

TEST_F(ProcessStatFilesTest, RecordsAndPathsReadBackAfterAWrite) {
    OwnedStatImage owned(2);
    ProcessStatImage& image = owned.Image();
    image.version = 5;
    image.count = 2;
    ProcessEntryImage* r = image.Records();
    r[0] = {3, 0, -5, 10, 20, 30, 4096, {}, new AutoUString<UTF8>(MakeUString(Ref("/usr/bin/vi")))};
    std::memcpy(r[0].version, "1.2.3", 5);
    r[1] = {1, 0, 1, 2, 3, 4, 0, {}, nullptr};
    std::memset(r[1].version, 'v', 32); // a full-width version has no terminator

    for (const bool pathTracking : {true, false}) {
        ASSERT_TRUE(WriteStatistics(Folder(), Ref("vi"), image, pathTracking));
        const std::vector<Record> stored = ReadVersion5(Read("vi"));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].runCount, 3u);
        EXPECT_EQ(stored[0].firstSeen, -5);
        EXPECT_EQ(stored[0].totalRunTime, 30);
        EXPECT_EQ(stored[0].size, 4096u);
        EXPECT_EQ(stored[0].version, "1.2.3");
        EXPECT_EQ(stored[0].path, pathTracking ? "/usr/bin/vi" : "");
        EXPECT_EQ(stored[1].version, std::string(32, 'v'));

        std::uint32_t version = 0;
        std::uint32_t count = CountEntriesInFile(Folder(), Ref("vi"), version);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(version, 5u);
        OwnedStatImage loaded(count);
        LoadFileEntries(Folder(), Ref("vi"), loaded.Image(), count);
        ASSERT_EQ(count, 2u);
        const ProcessEntryImage& back = loaded.Image().Records()[0];
        EXPECT_EQ(back.lastSeen, 20);
        EXPECT_EQ(std::memcmp(back.version, r[0].version, 32), 0);
        EXPECT_EQ(back.path != nullptr, pathTracking);
        EXPECT_EQ(loaded.Image().Records()[1].path, nullptr);
    }
    EXPECT_FALSE(WriteStatistics(FileLocation(), Ref("vi"), image, false));
    EXPECT_FALSE(WriteStatistics(Folder(), Ref("../vi"), image, false));
}

TEST_F(ProcessStatFilesTest, FormatsAreToldBySizeAndHeader) {
    struct Case {
        const char* name;
        std::string content;
        std::uint32_t count; // 0xFFFFFFFF: invalid
        std::uint32_t version;
    };
    const Record one{1, 2, 3, 4, 5, 6, "", ""};
    std::string unknown = Version5({one});
    unknown[3] = 6;
    for (const Case& c : {Case{"version 3", Version3(1, 2, 3, 4), 1, 3},
                          Case{"version 4, one record", Version4({one}), 1, 4},
                          Case{"version 4", Version4({one, one, one}), 3, 4},
                          Case{"version 5", Version5({one, one}), 2, 5},
                          Case{"version 5, header count", Version5({one}, 7), 7, 5},
                          Case{"41 bytes", Version3(1, 2, 3, 4) + "x", 0xFFFFFFFF, 0},
                          Case{"95 bytes", std::string(95, '\0'), 0xFFFFFFFF, 0},
                          Case{"unknown version", unknown, 0xFFFFFFFF, 0}}) {
        Store("f", c.content);
        std::uint32_t version = 0;
        if (c.count == 0xFFFFFFFF) {
            EXPECT_THROW(CountEntriesInFile(Folder(), Ref("f"), version), InvalidStatFile)
                << c.name;
            continue;
        }
        EXPECT_EQ(CountEntriesInFile(Folder(), Ref("f"), version), c.count) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
    }
    std::uint32_t version = 0;
    EXPECT_EQ(CountEntriesInFile(Folder(), Ref("missing"), version), 0u);
    EXPECT_EQ(CountEntriesInFile(FileLocation(), Ref("f"), version), 0u);
}

TEST_F(ProcessStatFilesTest, LoadsThatComeUpShortLoadNothing) {
    // The header claims 7 records; the file holds one.
    Store("short", Version5({{1, 2, 3, 4, 5, 6, "", ""}}, 7));
    std::uint32_t count = 7;
    OwnedStatImage image(7);
    LoadFileEntries(Folder(), Ref("short"), image.Image(), count);
    EXPECT_EQ(count, 0u);

    // A version-3 file lands as the header and the start of record 0.
    Store("old", Version3(8, 100, 200, 300));
    count = 1;
    OwnedStatImage old(1);
    LoadFileEntries(Folder(), Ref("old"), old.Image(), count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(old.Image().version, 3u);
    EXPECT_EQ(old.Image().Records()[0].runCount, 8u);
    EXPECT_EQ(old.Image().Records()[0].lastSeen, 300);
    EXPECT_EQ(old.Image().Records()[0].totalRunTime, 0);
}

TEST_F(ProcessStatFilesTest, OldFilesAreConvertedAndInvalidOnesDeleted) {
    const Record a{2, 10, 20, 30, 40, 50, "4.0", ""};
    const std::string current = Version5({a});
    Store("three", Version3(5, 1, 2, 3));
    Store("four", Version4({a, a}));
    Store("five", current);
    Store("broken", std::string(60, 'x'));
    Store("cut", Version4({a, a}).substr(0, 8 + 80 + 75)); // count 2, one record present
    statistics.WriteFile("notes.txt", "not a statistics file");

    TransformStatFiles(Folder());
    const Record three = ReadVersion5(Read("three")).at(0);
    EXPECT_EQ(three.runCount, 5u);
    EXPECT_EQ(three.lastStart, 2);
    EXPECT_EQ(three.lastSeen, 3);
    EXPECT_EQ(three.size, 0u);
    const std::vector<Record> four = ReadVersion5(Read("four"));
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[1].totalRunTime, 40);
    EXPECT_EQ(four[1].size, 50u);
    EXPECT_EQ(four[1].version, "4.0");
    EXPECT_EQ(Read("five"), current);
    EXPECT_FALSE(Exists(StatPath("broken")));
    EXPECT_FALSE(Exists(StatPath("cut")));
    EXPECT_TRUE(Exists(statistics.Child("notes.txt")));
}

TEST_F(ProcessStatFilesTest, DroppingPathDataFoldsRecordsOfOneExecutable) {
    Store("vi", Version5({{1, 50, 60, 70, 5, 100, "", "/a/vi"},
                          {2, 40, 80, 65, 7, 100, "", "/b/vi"},
                          {4, 10, 10, 10, 1, 200, "", "/c/vi"}}));
    Store("old", Version3(1, 2, 3, 4));
    PurgePathData(Folder());
    const std::vector<Record> records = ReadVersion5(Read("vi"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].runCount, 3u);
    EXPECT_EQ(records[0].firstSeen, 40);
    EXPECT_EQ(records[0].lastStart, 80);
    EXPECT_EQ(records[0].lastSeen, 70);
    EXPECT_EQ(records[0].totalRunTime, 12);
    EXPECT_EQ(records[0].path, "");
    EXPECT_EQ(records[1].size, 200u);
    EXPECT_FALSE(Exists(StatPath("old"))); // not version 5
}

// Folding the records of one executable looks at each record a bounded number of times, however
// many executables of one name the file holds: of sizes in order, and of sizes a user chose (a
// program's file may be of any size) so that the fixed std::hash of the folding's key, its size
// and 32 version bytes, puts them all in one bucket of its look-up.
TEST_F(ProcessStatFilesTest, DroppingPathDataLooksAtEachRecordABoundedNumberOfTimes) {
    std::vector<std::uint64_t> inOrder(3000);
    std::iota(inOrder.begin(), inOrder.end(), std::uint64_t{0});
    const std::vector<std::uint64_t> oneBucket =
        CollidingKeys(1000, BucketsReserved(1000 + 1), [](std::uint64_t size) {
            char key[40] = {};
            std::memcpy(key, &size, sizeof size);
            return std::hash<std::string_view>()(std::string_view(key, sizeof key));
        });
    for (const std::vector<std::uint64_t>* sizes : {&std::as_const(inOrder), &oneBucket}) {
        const std::size_t many = sizes->size();
        std::vector<Record> stored;
        for (std::size_t i = 0; i < many; ++i)
            stored.push_back(
                {1, 10, 20, 30, 5, (*sizes)[i], "", "/p/" + std::to_string(i) + "/tool"});
        // The same executable again.
        stored.push_back({2, 5, 40, 50, 7, (*sizes)[many / 2], "", "/q/tool"});
        Store("tool", Version5(stored));
        const std::uint64_t before = StatRecordsExamined();
        PurgePathData(Folder());
        EXPECT_LE(StatRecordsExamined() - before, 8 * many) << many;
        const std::vector<Record> records = ReadVersion5(Read("tool"));
        ASSERT_EQ(records.size(), many);
        EXPECT_EQ(records[many / 2].runCount, 3u);
        EXPECT_EQ(records[many / 2].firstSeen, 5);
        EXPECT_EQ(records[many / 2].lastStart, 40);
        EXPECT_EQ(records[many / 2].totalRunTime, 12);
        EXPECT_EQ(records[many / 2].size, (*sizes)[many / 2]);
        EXPECT_EQ(records[many - 1].size, (*sizes)[many - 1]);
    }
}

// Records of paths a user chose so that the fixed hash of their size (0), version and path puts
// them all in one bucket of the merge's index of records: indexing them and finding the record of
// each program look at each record a bounded number of times.
TEST_F(ProcessStatFilesTest, MergingRecordsOfPathsOfOneFixedHashBucketStaysLinear) {
    constexpr std::size_t many = 1000;
    const std::string folder = "/home/zel-user/programs/tool-";
    char buffer[64];
    std::vector<std::string> paths;
    for (const std::uint64_t i : CollidingKeys(many, BucketsReserved(many), [&](std::uint64_t i) {
             return FixedFoldedHash(NumberedKey(folder, i, buffer), FixedFoldedHash("", 0));
         }))
        paths.emplace_back(NumberedKey(folder, i, buffer));
    OwnedStatImage owned(many + 1);
    ProcessStatImage& image = owned.Image();
    image.version = 5;
    image.count = many;
    ProcessEntryImage* records = image.Records();
    for (std::size_t i = 0; i < many; ++i)
        records[i] = {
            1, 0, 10, 20, 30, 40, 0, {}, new AutoUString<UTF8>(MakeUString(Ref(paths[i])))};

    const std::uint64_t before = StatRecordsExamined();
    ProcessStatMerge merge(image, many, true);
    std::size_t found = 0;
    for (std::size_t i = 0; i < many; ++i)
        found += merge.FindProcessEntry(ProcessEntry(Ref(paths[i]))) == &records[i];
    EXPECT_LE(StatRecordsExamined() - before, 8 * many);
    EXPECT_EQ(found, many);
    EXPECT_EQ(merge.FindProcessEntry(ProcessEntry(Ref(paths[0] + "-not"))), nullptr);
}

TEST(BadName, RefusesNamesThatLeaveTheFolder) {
    for (const auto& [name, bad] : std::vector<std::pair<std::string, bool>>{{"vi", false},
                                                                             {"a.b.c", false},
                                                                             {"a/b", true},
                                                                             {"a\\b", true},
                                                                             {"..", true},
                                                                             {"a..b", true},
                                                                             {".profile", false}}) {
        EXPECT_EQ(BadName(Ref(name)), bad) << name;
    }
}

} // namespace
