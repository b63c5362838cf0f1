// The relevance "evaluation cycle" of the client: how the agent spent the time of its
// evaluation cycles, per activity, with the average and longest cycle, each activity's share of
// the total, and the slowest evaluations it tracked, all read from the host's evaluation-manager
// context when the value is made.
#include "files/inspectors/client/Client.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorEvaluationManagerContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/FloatingPoint.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The activities in the order of the host's accumulated times; the total first.
enum Activity : std::size_t {
    total = 0,
    sleeping = 1,
    relaySelection = 2,
    gathering = 3,
    quietMode = 4,
    archiveManager = 5,
    complianceInterface = 6,
    actionProcessing = 7,
    backgroundEvaluation = 8,
    retrievedProperties = 9,
    reportGeneration = 10,
    clientQueries = 11,
    other = 12,
    averageCycle = 13,
    maximumCycle = 14,
};

constexpr std::size_t activityCount = 13;

class evaluationcycle {
public:
    static constexpr const char* inspectorTypeName = "evaluation cycle";

    std::array<TimeInterval, 15> durations{};
};

const InspectorEvaluationManagerContext& EvaluationManager() {
    const auto* context =
        dynamic_cast<const InspectorEvaluationManagerContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

// A member the host leaves empty counts as nothing measured.
evaluationcycle CurrentEvaluationCycle_of_client(Of, const client&) {
    const InspectorEvaluationManagerContext& manager = EvaluationManager();
    evaluationcycle cycle;
    if (manager.GetEvaluationTimeIntervals != nullptr)
        if (const TimeInterval* times = manager.GetEvaluationTimeIntervals())
            for (std::size_t i = 0; i < activityCount; ++i)
                cycle.durations[i] = times[i];
    if (manager.GetAvgCycleTimeInterval != nullptr)
        cycle.durations[averageCycle] = manager.GetAvgCycleTimeInterval();
    if (manager.GetMaxCycleTimeInterval != nullptr)
        cycle.durations[maximumCycle] = manager.GetMaxCycleTimeInterval();
    return cycle;
}

// The average and the maximum have a value only when they are positive.
template <Activity index>
bool CycleMilliseconds(InspectorResult<integer> result, Of, const evaluationcycle& cycle) {
    const std::int64_t microseconds = cycle.durations[index].Microseconds();
    if (microseconds <= 0) return false;
    result.Construct(microseconds / 1000);
    return true;
}

template <Activity index>
bool CycleDuration(InspectorResult<time_interval> result, Of, const evaluationcycle& cycle) {
    if (cycle.durations[index].Microseconds() <= 0) return false;
    result.Construct(cycle.durations[index]);
    return true;
}

bool Duration_of(InspectorResult<time_interval> result, const evaluationcycle& cycle,
                 std::size_t index) {
    if (index >= activityCount) return false;
    result.Construct(cycle.durations[index]);
    return true;
}

template <Activity index>
bool ActivityDuration(InspectorResult<time_interval> result, Of, const evaluationcycle& cycle) {
    return Duration_of(result, cycle, index);
}

// The activity's share of the total in percent, to 0.01, by IEEE arithmetic: a total of 0 gives
// an infinity or a NaN with its flags.
bool Percent_of(InspectorResult<floating_point> result, const evaluationcycle& cycle,
                std::size_t index) {
    if (index >= activityCount) return false;
    const floating_point totalTime =
        asFloatingPoint(integer(cycle.durations[total].Microseconds()));
    const floating_point activity = asFloatingPoint(integer(cycle.durations[index].Microseconds()));
    const floating_point share = activity / totalTime * integer(100);
    result.Construct(share.Value(), 0.01, share.Flags());
    return true;
}

template <Activity index>
bool ActivityPercent(InspectorResult<floating_point> result, Of, const evaluationcycle& cycle) {
    return Percent_of(result, cycle, index);
}

// The tracked evaluations as "{seconds}.{milliseconds}: {description}".
std::string TrackedText(const TrackingLogEntry& entry) {
    const std::int64_t microseconds = entry.elapsed.Microseconds();
    const std::int64_t seconds = microseconds / 1000000;
    const std::int64_t milliseconds = (microseconds - seconds * 1000000) / 1000;
    // Written as the unsigned 32-bit numbers the text was always made of.
    std::string digits = std::to_string(static_cast<std::uint32_t>(milliseconds));
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return std::to_string(static_cast<std::uint32_t>(seconds)) + "." + digits + ": " +
           entry.description;
}

class tracking_iterator {
public:
    void Start(Of, const evaluationcycle&) {
        position = 0;
        texts.clear();
        const InspectorEvaluationManagerContext& manager = EvaluationManager();
        if (manager.GetTrackingLog == nullptr) return;
        std::uint32_t count = 0;
        const TrackingLogEntry* entries = manager.GetTrackingLog(count);
        if (entries == nullptr) return;
        for (std::uint32_t i = 0; i < count; ++i)
            texts.push_back(TrackedText(entries[i]));
    }
    bool Finished(Of, const evaluationcycle&) { return position >= texts.size(); }
    inspector_string Next(Of, const evaluationcycle&) {
        const std::string& text = texts.at(position++);
        return UTF8ToInspectorString(StdToUTF8Ref(text));
    }

private:
    std::size_t position = 0;
    std::vector<std::string> texts;
};

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<evaluationcycle, FingerprintingChoice::notFingerprinted> evaluationCycleType;
const Prop evaluationCycle("evaluationcycle", "evaluationcycles", &CurrentEvaluationCycle_of_client,
                           pure);
const Prop average("average", "averages", &CycleMilliseconds<averageCycle>, pure);
const Prop averageDuration("average duration", "average durations", &CycleDuration<averageCycle>,
                           pure);
const Prop maximum("maximum", "maximums", &CycleMilliseconds<maximumCycle>, pure);
const Prop maximumDuration("maximum duration", "maximum durations", &CycleDuration<maximumCycle>,
                           pure);
const Prop totalDuration("total duration", "total durations", &ActivityDuration<total>, pure);
const Prop sleepDuration("sleep duration", "sleep durations", &ActivityDuration<sleeping>, pure);
const Prop relaySelectDuration("relay select duration", "relay select durations",
                               &ActivityDuration<relaySelection>, pure);
const Prop gatherDuration("gather duration", "gather durations", &ActivityDuration<gathering>,
                          pure);
const Prop quietModeDuration("quiet mode duration", "quiet mode durations",
                             &ActivityDuration<quietMode>, pure);
const Prop archiveDuration("archive duration", "archive durations",
                           &ActivityDuration<archiveManager>, pure);
const Prop apiDuration("api duration", "api durations", &ActivityDuration<complianceInterface>,
                       pure);
const Prop clientQueryDuration("client query duration", "client query durations",
                               &ActivityDuration<clientQueries>, pure);
const Prop actionDuration("action duration", "action durations",
                          &ActivityDuration<actionProcessing>, pure);
const Prop relevanceDuration("relevance duration", "relevance durations",
                             &ActivityDuration<backgroundEvaluation>, pure);
const Prop propertyDuration("property duration", "property durations",
                            &ActivityDuration<retrievedProperties>, pure);
const Prop reportDuration("report duration", "report durations",
                          &ActivityDuration<reportGeneration>, pure);
const Prop otherDuration("other duration", "other durations", &ActivityDuration<other>, pure);
const Prop sleepPercent("sleep percent", "sleep percents", &ActivityPercent<sleeping>, pure);
const Prop relaySelectPercent("relay select percent", "relay select percents",
                              &ActivityPercent<relaySelection>, pure);
const Prop gatherPercent("gather percent", "gather percents", &ActivityPercent<gathering>, pure);
const Prop quietModePercent("quiet mode percent", "quiet mode percents",
                            &ActivityPercent<quietMode>, pure);
const Prop archivePercent("archive percent", "archive percents", &ActivityPercent<archiveManager>,
                          pure);
const Prop apiPercent("api percent", "api percents", &ActivityPercent<complianceInterface>, pure);
const Prop clientQueryPercent("client query percent", "client query percents",
                              &ActivityPercent<clientQueries>, pure);
const Prop actionPercent("action percent", "action percents", &ActivityPercent<actionProcessing>,
                         pure);
const Prop relevancePercent("relevance percent", "relevance percents",
                            &ActivityPercent<backgroundEvaluation>, pure);
const Prop propertyPercent("property percent", "property percents",
                           &ActivityPercent<retrievedProperties>, pure);
const Prop reportPercent("report percent", "report percents", &ActivityPercent<reportGeneration>,
                         pure);
const Prop otherPercent("other percent", "other percents", &ActivityPercent<other>, pure);
const IteratedPropertyOfObject<tracking_iterator, inspector_string, evaluationcycle>
    trackDravin("track dravin", "track dravins", &tracking_iterator::Start,
                &tracking_iterator::Finished, &tracking_iterator::Next, pure);

} // namespace
