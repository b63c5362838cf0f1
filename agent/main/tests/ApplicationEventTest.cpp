// Application events read back through the process table: the errors without events or without
// a logger, and a program's starts and stops walked from the measure log. The process table
// keeps the first logger attached for the process, so this program attaches its own.
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/ProcessTableErrors.h"
#include "agent/main/tests/UsageTestSupport.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"

namespace {

using namespace UsageTest;

constexpr std::int64_t eventSecond = 1000000;
Instant eventNow;

class ApplicationEventTest : public UsageFixture {
protected:
    ApplicationEventTest() {
        eventNow = Instant(1700000000 * eventSecond);
        SetProcessTableClock([] { return eventNow; });
    }
    ~ApplicationEventTest() override { SetProcessTableClock(nullptr); }

    void Pass(std::vector<std::string> running) {
        eventNow += TimeInterval(60 * eventSecond);
        Running(std::move(running));
        table.BeginLoop();
    }
    void Events(bool on) {
        Setting("EnableAppUsage", on ? "1" : "0");
        table.RefreshConfigurationStatistics(Folder());
    }
    // Every event of `identity` as "kind:path" texts.
    std::vector<std::string> Walk(const std::string& identity) {
        MeasureLogStream stream;
        std::vector<std::string> seen;
        while (table.FindAppEvent(Ref(identity), stream)) {
            seen.push_back(std::to_string(stream.event.kind) + ":" +
                           EncodingCast<std::string>(stream.event.path.Ref()));
            if (seen.size() > 100) break;
        }
        return seen;
    }

    Testing::TemporaryFolder logFolder;
};

std::string EventErrorText(const InspectorDefinedError& error) {
    const ConstData text = error.Message();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Size());
}

TEST_F(ApplicationEventTest, EventsOffThenNoLoggerThenTheLogWalked) {
    MeasureLogStream stream;
    Events(false);
    try {
        table.FindAppEvent(Ref("zel-event"), stream);
        ADD_FAILURE() << "no error with events off";
    } catch (const auInspectorDefinedError& error) {
        EXPECT_EQ(EventErrorText(error), "application usage inspector is disabled");
    }
    Events(true);
    EXPECT_THROW(table.FindAppEvent(Ref("zel-event"), stream), NoInspectorContext);

    static ClientMeasureLogger logger(FileLocation(Ref(logFolder.Child("measure.log"))),
                                      FileLocation(Ref(logFolder.Child("measure.tmp"))),
                                      FileLocation(Ref(logFolder.Child("measure.tim"))));
    logger.Startup();
    table.SetMeasureLogger(&logger);
    const std::string program = "/opt/e/zel-event";
    Pass({program});
    Pass({program, program, "/opt/e/zel-other"});
    Pass({program});
    Pass({});
    const std::vector<std::string> events = Walk("zel-event");
    // Two starts and two ends of the program in the period, framed by the sampling period.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().substr(0, 2), "0:");
    EXPECT_EQ(events.back().substr(0, 2), "3:");
    std::vector<std::string> programEvents;
    for (const std::string& event : events)
        if (event[0] == '1' || event[0] == '2') programEvents.push_back(event);
    EXPECT_EQ(programEvents, (std::vector<std::string>{"1:" + program, "1:" + program,
                                                       "2:" + program, "2:" + program}));
    // Another program's events are not among them.
    for (const std::string& event : Walk("zel-other"))
        EXPECT_EQ(event.find("zel-event"), std::string::npos) << event;

    // The inspector side reaches the walk through the context's slot.
    InspectorProcessTableContext context;
    ASSERT_NE(EvalProcessTable::Registered(), nullptr);
    EvalProcessTable::Registered()->FillContext(context);
    ASSERT_NE(context.GetAppEvent, nullptr);
    MeasureLogStream fromContext;
    EXPECT_TRUE(context.GetAppEvent(Ref("zel-event"), fromContext));
    table.SetProcessLister(nullptr);
    Events(false);
}

} // namespace
