// The relevance "application usage summary instance": the recorded instances of a summary, in
// record order, with the figures, version and path of each.
#include "agent/inspectors/usage/ApplicationUsageSummary.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"
#include "relevance/types/version/InspectorVersion.h"

#include <cstdint>
#include <cstring>

namespace {

ConstData VersionText(const ProcessEntryImage& record) {
    const void* end = std::memchr(record.version, 0, sizeof record.version);
    return ConstData(record.version, end == nullptr ? record.version + sizeof record.version
                                                    : static_cast<const std::uint8_t*>(end));
}

} // namespace

ApplicationUsageSummaryInstance::ApplicationUsageSummaryInstance(
    const ApplicationUsageSummary& summary, std::uint32_t index)
    : record(&summary.Image()->Records()[index]), name(summary.Name()),
      version(VersionText(*record)), paths(summary.Paths()) {}

namespace {

// The records of a summary's image in order. Without a finished test, asking whether a summary
// has an instance does not look at its records.
class ausIntance_iterator {
public:
    ApplicationUsageSummaryInstance First(const ApplicationUsageSummary& summary) {
        index = 0;
        return Next(summary);
    }
    ApplicationUsageSummaryInstance Next(const ApplicationUsageSummary& summary) {
        if (summary.Image() == nullptr || index >= summary.RecordCount()) throw NoSuchObject();
        return ApplicationUsageSummaryInstance(summary, index++);
    }

private:
    std::uint32_t index = 0;
};

using Instance = ApplicationUsageSummaryInstance;

inspector_string GetName(Of, const Instance& instance) {
    return UTF8ToInspectorString(instance.Name().Ref());
}

integer GetTotalRunCount(Of, const Instance& instance) {
    return integer(instance.Record().runCount);
}

moment GetFirstStartTime(Of, const Instance& instance) {
    return AsMoment(instance.GetFirstStartTime());
}

moment GetLastStartTime(Of, const Instance& instance) {
    return AsMoment(instance.GetLastStartTime());
}

moment GetLastTimeSeen(Of, const Instance& instance) {
    return AsMoment(instance.GetLastTimeSeen());
}

time_interval GetTotalDuration(Of, const Instance& instance) {
    return time_interval(instance.Record().totalRunTime);
}

integer GetSize(Of, const Instance& instance) {
    return integer(static_cast<std::int64_t>(instance.Record().size));
}

inspector_string GetStringVersion(Of, const Instance& instance) {
    const ConstData text = instance.GetVersion();
    return UTF8ToInspectorString(UStringRef<UTF8>(text.begin(), text.end()));
}

inspector_version GetVersion(Of, const Instance& instance) {
    return AsVersion(GetStringVersion(Of{}, instance));
}

inspector_string GetImagePath(Of, const Instance& instance) {
    const AutoUString<UTF8>* path = instance.GetImagePath();
    if (path == nullptr) throw NoSuchObject();
    return UTF8ToInspectorString(path->Ref());
}

const Type<Instance, FingerprintingChoice::notFingerprinted> instanceType;
const IteratedProperty<ausIntance_iterator, ApplicationUsageSummary, Instance>
    instances("instance", "instances", DependsOnlyOnParameters);
const Prop name("name", "names", &GetName);
const Prop totalRunCount("total run count", "total run counts", &GetTotalRunCount);
const Prop firstStartTime("first start time", "first start times", &GetFirstStartTime);
const Prop lastStartTime("last start time", "last start times", &GetLastStartTime);
const Prop lastTimeSeen("last time seen", "last times seen", &GetLastTimeSeen);
const Prop totalDuration("total duration", "total durations", &GetTotalDuration);
const Prop size("size", "sizes", &GetSize);
const Prop stringVersion("string version", "string versions", &GetStringVersion);
const Prop version("version", "versions", &GetVersion);
const Prop imagePath("image path", "image paths", &GetImagePath);

} // namespace
