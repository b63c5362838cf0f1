// Application usage counts and executions read back from the agent's own measure log, written by
// the measure logger as the real process table sees programs start and end, and from such a log
// cut at every length or overwritten with noise. The process table keeps the first logger
// attached in a process, so this program has one logger, whose log each test makes afresh.
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/tests/UsageTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using AgentStateTest::CountedOn14November;
constexpr auto Counted = &CountedOn14November;

constexpr std::int64_t minute = 60 * 1000000LL;
// Tue, 14 Nov 2023 10:00:00 UTC.
constexpr std::int64_t ten = 1699956000LL * 1000000;
Instant now;

bool NotEvaluatingContent() {
    return false;
}

class AgentContext : public InspectorContext,
                     public InspectorProcessTableContext,
                     public InspectorDravinContext {
public:
    AgentContext() { GetEvaluatingDravinRelevance = &NotEvaluatingContent; }
};

const Testing::TemporaryFolder& LogFolder() {
    static const Testing::TemporaryFolder folder;
    return folder;
}

ClientMeasureLogger& Logger() {
    static ClientMeasureLogger logger(FileLocation(StdToUTF8Ref(LogFolder().Child("measure.log"))),
                                      FileLocation(StdToUTF8Ref(LogFolder().Child("measure.tmp"))),
                                      FileLocation(StdToUTF8Ref(LogFolder().Child("measure.tim"))));
    return logger;
}

class ApplicationEventLogTest : public UsageTest::UsageFixture {
protected:
    ApplicationEventLogTest() {
        SetProcessTableClock([] { return now; });
        Logger().Reset();
        Logger().Startup();
        table.SetMeasureLogger(&Logger());
        Setting("EnableAppUsage", "1");
        table.RefreshConfigurationStatistics(Folder());
        EvalProcessTable::Registered()->FillContext(context);
    }
    ~ApplicationEventLogTest() override {
        Setting("EnableAppUsage", "0");
        table.RefreshConfigurationStatistics(FileLocation());
        SetProcessTableClock(nullptr);
    }

    // A pass of the table at `minutes` after ten o'clock with these programs running.
    void PassAt(std::int64_t minutes, std::vector<std::string> running) {
        now = Instant(ten + minutes * minute);
        Running(std::move(running));
        table.BeginLoop();
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    AgentContext context;
};

TEST_F(ApplicationEventLogTest, TheTablesEventsGiveTheCountsBetweenThem) {
    const std::string program = "/opt/e/zel-event";
    // The sampling starts with the log's first record: the mark of the report posted at ten.
    PassAt(0, {});
    Logger().RecordEventReport(now, 1);
    PassAt(5, {program, program, "/opt/e/zel-other"});
    PassAt(20, {program});
    PassAt(30, {});
    EXPECT_EQ(Answer("application usages \"zel-event\""), Counted("10:00", "10:05", 0) + "; " +
                                                              Counted("10:05", "10:20", 2) + "; " +
                                                              Counted("10:20", "10:30", 1));
    EXPECT_EQ(Answer("types of executions \"zel-event\""),
              "Start Sampling; Application Start; Application Start; Application End; "
              "Application End; End Sampling");
    EXPECT_EQ(Answer("paths of executions \"zel-event\" whose (type of it = \"Application End\")"),
              program + "; " + program);
    // A later end of the sampling adds the time since the last event with nothing running.
    PassAt(40, {});
    EXPECT_EQ(Answer("(item 1 of it) of application usages \"zel-event\""), "0; 2; 1; 0");
    EXPECT_EQ(Answer("(item 1 of it) of application usages \"zel-other\""), "0; 1; 0");
    // A program that never ran has the sampling period with nothing running.
    EXPECT_EQ(Answer("(item 1 of it) of application usages \"zel-never\""), "0");
    EXPECT_EQ(Answer("types of executions \"zel-never\""), "Start Sampling; End Sampling");
    table.SetProcessLister(nullptr);
}

// A log the logger wrote, cut at every length and overwritten with noise: the listings answer or
// fail with an error, and every execution they give is of a kind the log can hold.
TEST_F(ApplicationEventLogTest, DamagedLogsGiveValuesOfTheirOwnKindOrAnError) {
    const std::string program = "/opt/c/zel-cut";
    for (std::int64_t at : {2, 4})
        Logger().RecordEventApp(LogMeasureEventType::ProgramStart, Instant(ten + at * minute), 1,
                                U8("4.2"), StdToUTF8Ref(program), Instant(ten));
    Logger().RecordEventReport(Instant(ten + 6 * minute), 3);
    Logger().RecordEventApp(LogMeasureEventType::ProgramEnd, Instant(ten + 8 * minute), 2,
                            U8("4.2"), StdToUTF8Ref(program), Instant(ten));
    Logger().RecordEventFinish(Instant(ten + 9 * minute));
    const std::string path = LogFolder().Child("measure.log");
    const std::string whole = Testing::ReadWholeFile(path);
    ASSERT_GT(whole.size(), 40u);
    ASSERT_NE(Answer("number of executions \"zel-cut\""), "0");
    const auto check = [&](const std::string& content, const std::string& what) {
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << content; }
        const std::string types = Answer("types of executions \"zel-cut\"");
        if (types.rfind("evaluate: ", 0) != 0 && types != "<none>") {
            std::istringstream list(types);
            for (std::string type; std::getline(list, type, ';');) {
                if (type.front() == ' ') type.erase(0, 1);
                EXPECT_TRUE(type == "Start Sampling" || type == "Application Start" ||
                            type == "Application End" || type == "End Sampling")
                    << what << ": " << types;
            }
        }
        const std::string counts = Answer("(item 1 of it) of application usages \"zel-cut\"");
        EXPECT_FALSE(counts.empty()) << what;
    };
    for (std::size_t length = 0; length < whole.size(); ++length)
        check(whole.substr(0, length), "cut at " + std::to_string(length));
    std::mt19937 random(121);
    for (int round = 0; round < 200; ++round) {
        std::string noisy = whole;
        const std::size_t from = random() % noisy.size();
        const std::size_t length = 1 + random() % 24;
        for (std::size_t i = from; i < noisy.size() && i < from + length; ++i)
            noisy[i] = static_cast<char>(random());
        check(noisy, "noise round " + std::to_string(round));
    }
}

} // namespace
