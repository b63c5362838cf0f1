// The agent's measure log on disk: marks only after program events, finish records after a
// restart, the sampled time, rewinding and purging at marks, the end of running programs at
// shutdown, and reading one program's events and identities back, also from logs with damaged or
// forged lines.
#include "foundation/io/measurelog/ClientMeasureLogger.h"

#include "foundation/io/measurelog/MeasureLogRecords.h"
#include "testing/BoundedRun.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace MeasureLogRecords;

Instant Seconds(std::int64_t seconds) {
    return Instant(seconds * 1000000);
}

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

class Programs : public RunningProgramTable {
public:
    std::size_t GetProcessCount() const override { return slots.size(); }
    const RunningProgram* GetProcessEntry(std::size_t index) const override { return slots[index]; }
    std::vector<const RunningProgram*> slots;
};

class ClientMeasureLoggerTest : public ::testing::Test {
protected:
    std::string Log() const {
        return std::filesystem::exists(logPath) ? Testing::ReadWholeFile(logPath) : "";
    }
    std::string Timestamp() const { return Testing::ReadWholeFile(folder.Child("measure.tim")); }
    void StartApp(std::int64_t time, const char* path) {
        logger.RecordEventApp(LogMeasureEventType::ProgramStart, Seconds(time), 1, U8("1.0"),
                              EncodingCast<UStringRef<UTF8>>(path), Seconds(time));
    }
    void EndApp(std::int64_t time, const char* path, std::int64_t start) {
        logger.RecordEventApp(LogMeasureEventType::ProgramEnd, Seconds(time), 1, U8("1.0"),
                              EncodingCast<UStringRef<UTF8>>(path), Seconds(start));
    }

    Testing::TemporaryFolder folder;
    const std::string logPath = folder.Child("measure.log");
    Programs programs;
    ClientMeasureLogger logger{At(logPath), At(folder.Child("measure.tmp")),
                               At(folder.Child("measure.tim")), 300, &programs};
};

TEST_F(ClientMeasureLoggerTest, NothingButFinishRecordsBeforeStartup) {
    StartApp(10, "/bin/app");
    logger.RecordEventReport(Seconds(11), 1);
    EXPECT_EQ(Log(), "");
    logger.RecordEventFinish(Seconds(12));
    EXPECT_EQ(Log(), "F 12,0\r\n");
}

TEST_F(ClientMeasureLoggerTest, AReportWithoutProgramEventsWritesNoMark) {
    logger.Startup();
    logger.RecordEventReport(Seconds(100), 1);
    logger.RecordEventReport(Seconds(200), 2);
    EXPECT_EQ(Log(), "> 100,1\r\n");
    StartApp(250, "/bin/app");
    logger.RecordEventReport(Seconds(300), 3);
    logger.RecordEventReport(Seconds(400), 4);
    const std::string expected = "> 100,1\r\nS 250,1,250,3,1.0,8,/bin/app\r\n> 300,3\r\n";
    EXPECT_EQ(Log(), expected);
    const std::uint64_t mark3 = expected.size() - std::string("> 300,3\r\n").size();

    // The latest report goes back to the last mark written.
    logger.RewindToMark(4);
    EXPECT_EQ(logger.ReadPosition(), mark3);
    EXPECT_EQ(logger.MarkTime(), Seconds(400));
    // An earlier one to the last mark numbered below it.
    logger.RewindToMark(2);
    EXPECT_EQ(logger.ReadPosition(), 0u);
    EXPECT_EQ(logger.MarkTime(), Seconds(100));
    logger.RewindToMark(3);
    EXPECT_EQ(logger.ReadPosition(), mark3);
}

TEST_F(ClientMeasureLoggerTest, ARestartClosesThePreviousRunAtItsSampledTime) {
    logger.Startup();
    logger.SampleTimeStamp(Seconds(1700000000));
    EXPECT_EQ(Timestamp(), "1700000000");
    ClientMeasureLogger next(At(logPath), At(folder.Child("measure.tmp")),
                             At(folder.Child("measure.tim")));
    next.ProcessClientRestart();
    EXPECT_EQ(Log(), "");
    next.Startup();
    next.ProcessClientRestart();
    EXPECT_EQ(Log(), "F 1700000000,0\r\n");
}

TEST_F(ClientMeasureLoggerTest, ABadTimestampFileAddsNoFinishRecord) {
    logger.Startup();
    for (const std::string& content :
         {std::string("0"), std::string(""), std::string("abc"), std::string("12 "),
          std::string("-5"), std::string(40, '1')}) {
        folder.WriteFile("measure.tim", content);
        logger.ProcessClientRestart();
        EXPECT_EQ(Log(), "") << content;
    }
    std::filesystem::remove(folder.Child("measure.tim"));
    logger.ProcessClientRestart();
    EXPECT_EQ(Log(), "");
}

// A time-stamp file that holds fewer bytes than its length said when it was opened, as one cut
// short at that moment does. A sysfs attribute is such a file for good: it reports a length of
// a page and holds a short number.
TEST_F(ClientMeasureLoggerTest, ATimestampFileShorterThanItsLengthIsReadToItsEnd) {
    const char* attribute = "/sys/devices/system/cpu/kernel_max";
    std::string number;
    try {
        number = Testing::ReadWholeFile(attribute);
    } catch (const std::exception&) {
        GTEST_SKIP() << attribute << " cannot be read";
    }
    if (!number.empty() && number.back() == '\n') number.pop_back();
    if (std::filesystem::file_size(attribute) <= number.size())
        GTEST_SKIP() << attribute << " is no longer than it holds";
    const bool finished = Testing::FinishesWithin(20, [&] {
        ClientMeasureLogger restarted(At(logPath), At(folder.Child("measure.tmp")), At(attribute));
        restarted.Startup();
        restarted.ProcessClientRestart();
    });
    EXPECT_TRUE(finished) << "reading the time stamp did not end";
    // The bytes there were, a number and a line end, are no time stamp.
    EXPECT_EQ(Log(), "");
}

TEST_F(ClientMeasureLoggerTest, TheTimestampIsRewrittenOnlyOutsideTheSamplingInterval) {
    logger.Startup();
    logger.SampleTimeStamp(Seconds(1000));
    std::vector<std::string> written;
    for (std::int64_t t = 1060; t <= 1660; t += 60) {
        logger.SampleTimeStamp(Seconds(t));
        written.push_back(Timestamp());
    }
    const std::vector<std::string> expected = {"1000", "1000", "1000", "1000", "1000", "1360",
                                               "1360", "1360", "1360", "1360", "1360"};
    EXPECT_EQ(written, expected);
    // A clock that went back.
    logger.SampleTimeStamp(Seconds(1200));
    EXPECT_EQ(Timestamp(), "1200");
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

TEST_F(ClientMeasureLoggerTest, PurgingKeepsTheLogFromTheMarkOn) {
    logger.Startup();
    StartApp(10, "/bin/app");
    logger.RecordEventReport(Seconds(20), 5);
    const std::string head = Log();
    EndApp(30, "/bin/app", 10);
    logger.RecordEventReport(Seconds(40), 6);
    const std::string whole = Log();

    logger.PurgeToMark(4);
    EXPECT_EQ(Log(), whole);
    logger.PurgeToMark(0);
    EXPECT_EQ(Log(), whole);

    logger.PurgeToMark(5);
    EXPECT_EQ(Log(), whole.substr(head.size() - std::string("> 20,5\r\n").size()));
    EXPECT_EQ(Log().rfind("> 20,5\r\n", 0), 0u);
    EXPECT_EQ(logger.ReadPosition(), 0u);
    EXPECT_EQ(logger.LastReportNumber(), 5u);
    EXPECT_FALSE(std::filesystem::exists(folder.Child("measure.tmp")));
    logger.RewindToMark(5);
    EXPECT_EQ(logger.ReadPosition(), 0u);
    EXPECT_EQ(logger.MarkTime(), Seconds(20));
}

TEST_F(ClientMeasureLoggerTest, ShutdownEndsEveryRunningInstanceAtTheLastSample) {
    RunningProgram app{2, CopiedUString<UTF8>(U8("2.1")), CopiedUString<UTF8>(U8("/bin/app")),
                       Seconds(50)};
    programs.slots = {&app, nullptr};
    logger.Startup();
    logger.Shutdown();
    EXPECT_EQ(Log(), "");

    logger.Startup();
    logger.SampleTimeStamp(Seconds(90));
    logger.Shutdown();
    EXPECT_FALSE(logger.Started());
    EXPECT_EQ(Log(), "E 90,2,50,3,2.1,8,/bin/app\r\nE 90,1,50,3,2.1,8,/bin/app\r\n");
    logger.Shutdown();
    EXPECT_EQ(Log().size(), 2 * std::string("E 90,2,50,3,2.1,8,/bin/app\r\n").size());
}

TEST_F(ClientMeasureLoggerTest, ResetDeletesTheLog) {
    logger.Startup();
    StartApp(1, "/bin/app");
    logger.RecordEventReport(Seconds(2), 9);
    logger.Reset();
    EXPECT_FALSE(std::filesystem::exists(logPath));
    logger.RewindToMark(9);
    EXPECT_EQ(logger.ReadPosition(), 0u);
    logger.RecordEventReport(Seconds(3), 10);
    EXPECT_EQ(Log(), "> 3,10\r\n");
}

// The kind, time and path of every event FindAppEvent delivers until it has none.
std::vector<std::string> Events(ClientMeasureLogger& logger, MeasureLogStream& stream,
                                const char* name) {
    std::vector<std::string> events;
    while (logger.FindAppEvent(EncodingCast<UStringRef<UTF8>>(name), stream)) {
        events.push_back(std::to_string(stream.event.kind) + "@" +
                         std::to_string(SecondsOf(stream.event.time)) + ":" +
                         EncodingCast<std::string>(stream.event.path.Ref()));
    }
    return events;
}

TEST_F(ClientMeasureLoggerTest, FindAppEventReadsOneProgramsEventsAndTheFlushAtAFinish) {
    logger.Startup();
    StartApp(10, "/usr/bin/App");
    StartApp(11, "/usr/bin/other");
    StartApp(12, "/opt/app");
    EndApp(13, "/usr/bin/app", 10);
    EndApp(14, "/usr/bin/App", 10);
    logger.RecordEventReport(Seconds(15), 1);
    logger.RecordEventFinish(Seconds(16));

    MeasureLogStream stream;
    EXPECT_EQ(Events(logger, stream, "APP"),
              (std::vector<std::string>{"1@10:/usr/bin/App", "1@12:/opt/app", "2@13:/usr/bin/App",
                                        "2@15:/opt/app", "3@15:"}));
    EXPECT_TRUE(stream.flushed);
    EXPECT_EQ(stream.offset, Log().size());

    // New records are found from where the stream stopped.
    StartApp(20, "/opt/app");
    EXPECT_EQ(Events(logger, stream, "app"), std::vector<std::string>{"1@20:/opt/app"});
    stream.finished = true;
    StartApp(21, "/opt/app");
    EXPECT_TRUE(Events(logger, stream, "app").empty());
}

TEST_F(ClientMeasureLoggerTest, DamagedAndForgedLinesAreSkipped) {
    logger.Startup();
    logger.RecordEventApp(LogMeasureEventType::ProgramStart, Seconds(10), 1, U8("1.0"),
                          U8("/x\r\n> 10,99\r\nS 10,1,10,0,,4,/app\r\n/app"), Seconds(10));
    const std::string version(5000, 'v');
    logger.RecordEventApp(LogMeasureEventType::ProgramStart, Seconds(11), 1,
                          EncodingCast<UStringRef<UTF8>>(version), U8("/app"), Seconds(11));
    StartApp(12, "/app");
    std::ofstream(logPath, std::ios::app) << "garbage\r\nS 13,1,13,9,x,4,/app\r\nS 14";
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);

    // The forged mark is no mark, and the forged record only part of a path.
    logger.PurgeToMark(99);
    EXPECT_EQ(Log(), log);

    MeasureLogStream stream;
    EXPECT_EQ(Events(logger, stream, "app"), (std::vector<std::string>{"1@10:/x?"
                                                                       "?> 10,99?"
                                                                       "?S 10,1,10,0,,4,/app?"
                                                                       "?/app",
                                                                       "1@12:/app"}));
    EXPECT_EQ(stream.offset, log.size());
}

TEST_F(ClientMeasureLoggerTest, EstablishInitialCountsCollectsIdentitiesUntilAFinish) {
    logger.Startup();
    logger.RecordEventFinish(Seconds(5));
    const std::uint64_t afterFinish = Log().size();
    StartApp(10, "/bin/app");
    logger.RecordEventReport(Seconds(11), 1);
    StartApp(12, "/bin/other");
    EndApp(13, "/bin/app", 10);
    logger.RecordEventFinish(Seconds(14));
    StartApp(15, "/sbin/app");

    std::uint64_t endOffset = 0;
    Instant first, last;
    ProcessCounts counts;
    EXPECT_FALSE(logger.EstablishInitialCounts(endOffset, 0, counts, U8("app"), first, last));
    EXPECT_EQ(endOffset, afterFinish);
    EXPECT_EQ(counts.First(), nullptr);

    EXPECT_TRUE(
        logger.EstablishInitialCounts(endOffset, afterFinish, counts, U8("app"), first, last));
    EXPECT_EQ(first, Seconds(10));
    EXPECT_EQ(last, Seconds(15));
    std::vector<std::string> identities;
    for (const ProcessIdentity* id = counts.First(); id; id = id->next)
        identities.push_back(EncodingCast<std::string>(id->firstIdentity.Ref()) + "#" +
                             std::to_string(id->count));
    EXPECT_EQ(identities, (std::vector<std::string>{"/sbin/app#1", "/bin/app#1"}));

    EXPECT_TRUE(
        logger.EstablishInitialCounts(endOffset, Log().size() + 1, counts, U8("app"), first, last));
    EXPECT_EQ(first, Instant());
}

TEST_F(ClientMeasureLoggerTest, ReadingWithoutALogFindsNothing) {
    MeasureLogStream stream;
    EXPECT_FALSE(logger.FindAppEvent(U8("app"), stream));
    std::uint64_t endOffset = 7;
    Instant first, last;
    ProcessCounts counts;
    EXPECT_TRUE(logger.EstablishInitialCounts(endOffset, 0, counts, U8("app"), first, last));
    EXPECT_EQ(endOffset, 7u);
    logger.PurgeToMark(3);
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

} // namespace
