// Application events and usage counts over a process-table double that hands out a scripted list
// of events: the counts between distinct event times, events at one instant, the sampling
// markers, an end with nothing running, the kinds of the executions, the refusal inside
// content-message relevance, and the contexts that lack what the inspectors need.
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "agent/main/ProcessTableErrors.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/measurelog/MeasureLogStream.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using AgentStateTest::MessageOf;
constexpr auto Counted = &AgentStateTest::CountedOn14November;

constexpr std::int64_t minute = 60 * 1000000LL;
// Tue, 14 Nov 2023 10:00:00 UTC.
constexpr std::int64_t ten = 1699956000LL * 1000000;

ExecutionEvent Event(std::uint32_t kind, std::int64_t minutesAfterTen,
                     const std::string& path = "/opt/e/zel-app") {
    ExecutionEvent event;
    event.kind = kind;
    event.time = Instant(ten + minutesAfterTen * minute);
    event.start = Instant(ten - 60 * minute);
    event.path = StdToUTF8Ref(path);
    event.version = StdToUTF8Ref("3.1");
    return event;
}

// The events the double hands out, in order, to every stream that reads from its beginning; how
// often it was asked for one; whether content relevance is being evaluated.
std::vector<ExecutionEvent> scripted;
int fetches = 0;
bool evaluatingContent = false;

bool FakeAppEvent(const UStringRef<UTF8>& name, MeasureLoggerStream& base) {
    ++fetches;
    if (UTF8ToStd(name) == "zel-disabled") throw auInspectorDefinedError();
    auto& stream = static_cast<MeasureLogStream&>(base);
    if (UTF8ToStd(name) != "zel-app" || stream.offset >= scripted.size()) return false;
    stream.event = scripted[stream.offset++];
    return true;
}

bool EvaluatingContent() {
    return evaluatingContent;
}

class EventContext : public InspectorContext,
                     public InspectorProcessTableContext,
                     public InspectorDravinContext {
public:
    EventContext() {
        GetAppEvent = &FakeAppEvent;
        GetEvaluatingDravinRelevance = &EvaluatingContent;
    }
};

class ProcessTableOnly : public InspectorContext, public InspectorProcessTableContext {
public:
    ProcessTableOnly() { GetAppEvent = &FakeAppEvent; }
};

// "10:00 to 10:05, 2" in the answers' full form.

class ApplicationEventAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        scripted.clear();
        fetches = 0;
        evaluatingContent = false;
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    EventContext context;
};

enum : std::uint32_t { samplingStart = 0, start = 1, end = 2, samplingEnd = 3 };

TEST_P(ApplicationEventAnswers, CountsBetweenDistinctEventTimes) {
    scripted = {Event(samplingStart, 0), Event(start, 5), Event(start, 5),
                Event(end, 20),          Event(end, 30),  Event(samplingEnd, 30)};
    EXPECT_EQ(Answer("application usages \"zel-app\""), Counted("10:00", "10:05", 0) + "; " +
                                                            Counted("10:05", "10:20", 2) + "; " +
                                                            Counted("10:20", "10:30", 1));
    // A later end of the sampling adds the time since the last event with the number 0, whatever
    // the count was.
    scripted.back() = Event(samplingEnd, 40);
    EXPECT_EQ(Answer("(item 1 of it) of application usages \"zel-app\""), "0; 2; 1; 0");
    scripted = {Event(samplingStart, 0), Event(start, 5), Event(samplingEnd, 40)};
    EXPECT_EQ(Answer("application usages \"zel-app\""),
              Counted("10:00", "10:05", 0) + "; " + Counted("10:05", "10:40", 0));
}

TEST_P(ApplicationEventAnswers, AFirstStartCountsFromNineteenSeventy) {
    scripted = {Event(start, 5), Event(end, 10)};
    EXPECT_EQ(Answer("application usages \"zel-app\""),
              "Thu, 01 Jan 1970 00:00:00 +0000 to Tue, 14 Nov 2023 10:05:00 +0000, 0; " +
                  Counted("10:05", "10:10", 1));
}

// A process running when the sampling started ends with the count at 0: the count stays at 0
// instead of wrapping to four billion processes.
TEST_P(ApplicationEventAnswers, AnEndWithNothingCountedLeavesTheCountAtZero) {
    scripted = {Event(samplingStart, 0), Event(end, 5), Event(start, 10), Event(end, 15)};
    EXPECT_EQ(Answer("(item 1 of it) of application usages \"zel-app\""), "0; 0; 1");
    // Also at one instant.
    scripted = {Event(samplingStart, 0), Event(end, 0), Event(start, 10), Event(end, 20),
                Event(samplingEnd, 20)};
    EXPECT_EQ(Answer("(item 1 of it) of application usages \"zel-app\""), "0; 1");
}

TEST_P(ApplicationEventAnswers, MarkersAndUnknownKindsMakeNoValue) {
    scripted = {Event(samplingStart, 0), Event(7, 3),    Event(samplingEnd, 0), Event(start, 10),
                Event(samplingEnd, 10),  Event(end, 20), Event(samplingEnd, 20)};
    // The end of sampling at the previous time changes nothing, so the start still counts.
    EXPECT_EQ(Answer("application usages \"zel-app\""),
              Counted("10:00", "10:10", 0) + "; " + Counted("10:10", "10:20", 1));
    scripted = {Event(samplingStart, 0)};
    EXPECT_EQ(Answer("number of application usages \"zel-app\""), "0");
    // Whether there is a usage is whether the listing has a value.
    EXPECT_EQ(Answer("exists application usage \"zel-app\""), "False");
    EXPECT_EQ(Answer("application usage \"zel-none\""), "evaluate: ArgumentDoesNotExist");
    EXPECT_EQ(Answer("number of executions \"zel-none\""), "0");
}

TEST_P(ApplicationEventAnswers, ExecutionsListEveryEventWithItsKind) {
    scripted = {Event(samplingStart, 0), Event(start, 5, "/opt/\xc3\xa9/zel-app"), Event(end, 20),
                Event(samplingEnd, 30), Event(4, 31)};
    EXPECT_EQ(Answer("types of executions \"zel-app\""),
              "Start Sampling; Application Start; Application End; End Sampling");
    EXPECT_EQ(Answer("number of executions \"zel-app\""), "5");
    EXPECT_EQ(Answer("times of executions \"zel-app\""),
              "Tue, 14 Nov 2023 10:00:00 +0000; Tue, 14 Nov 2023 10:05:00 +0000; "
              "Tue, 14 Nov 2023 10:20:00 +0000; Tue, 14 Nov 2023 10:30:00 +0000; "
              "Tue, 14 Nov 2023 10:31:00 +0000");
    EXPECT_EQ(Answer("paths of executions \"zel-app\" whose (type of it = \"Application Start\")"),
              "/opt/\xc3\xa9/zel-app");
    EXPECT_EQ(Answer("identity of execution \"zel-app\" whose (type of it = \"End Sampling\")"),
              "zel-app");
    EXPECT_EQ(Answer("version info of execution \"zel-app\" whose (type of it = \"End Sampling\")"),
              "3.1");
    EXPECT_EQ(Answer("modification time of execution \"zel-app\" whose (type of it = \"End "
                     "Sampling\")"),
              "Tue, 14 Nov 2023 09:00:00 +0000");
    EXPECT_EQ(Answer("exists type of execution \"zel-app\" whose (time of it = time \"Tue, 14 "
                     "Nov 2023 10:31:00 +0000\")"),
              "False");
    // Each value keeps its own event's texts when the listing has moved on.
    EXPECT_EQ(Answer("(paths of it) of (executions \"zel-app\")"),
              "/opt/e/zel-app; /opt/\xc3\xa9/zel-app; /opt/e/zel-app; /opt/e/zel-app; "
              "/opt/e/zel-app");
}

TEST_P(ApplicationEventAnswers, NeitherIsAnsweredInsideContentRelevance) {
    scripted = {Event(samplingStart, 0), Event(start, 5), Event(samplingEnd, 10)};
    evaluatingContent = true;
    EXPECT_EQ(MessageOf("number of executions \"zel-app\"", &context),
              "E: Cannot evaluate expression now or in this context.");
    EXPECT_EQ(MessageOf("number of application usages \"zel-app\"", &context),
              "E: Cannot evaluate expression now or in this context.");
    // The execution's refusal comes before the table is asked.
    fetches = 0;
    RelevanceAnswer("executions \"zel-app\"", &context);
    EXPECT_EQ(fetches, 0);
    evaluatingContent = false;
    context.GetEvaluatingDravinRelevance = nullptr;
    EXPECT_EQ(Answer("number of executions \"zel-app\""), "evaluate: InspectorDravinContextError");
    EXPECT_EQ(Answer("number of application usages \"zel-app\""),
              "evaluate: InspectorDravinContextError");
}

TEST_P(ApplicationEventAnswers, ContextsThatLackWhatTheyNeed) {
    scripted = {Event(samplingStart, 0), Event(start, 5), Event(end, 10), Event(samplingEnd, 10)};
    // Without the content-message context the executions have no context; the usage counts do.
    ProcessTableOnly table;
    EXPECT_EQ(MessageOf("number of executions \"zel-app\"", &table), "E: No inspector context.");
    EXPECT_EQ(RelevanceAnswer("(item 1 of it) of application usages \"zel-app\"", &table), "0; 1");
    EXPECT_EQ(MessageOf("number of application usages \"zel-app\"", nullptr),
              "E: No inspector context.");
    table.GetAppEvent = nullptr;
    EXPECT_EQ(RelevanceAnswer("number of application usages \"zel-app\"", &table),
              "evaluate: InspectorProcessTableContextError");
    EXPECT_EQ(MessageOf("number of application usages \"zel-disabled\"", &context),
              "E: application usage inspector is disabled");
    EXPECT_EQ(MessageOf("number of executions \"zel-disabled\"", &context),
              "E: application usage inspector is disabled");
}

INSTANTIATE_TEST_SUITE_P(Locales, ApplicationEventAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
