// The relevance "application usage summary": the summary of a tracked application by name, its
// totals, and the listing of a summary for every statistics file of the "UsageData" folder. The
// process table reads and merges the statistics; this file only adds them up.
#include "agent/inspectors/usage/ApplicationUsageSummary.h"

#include "files/inspectors/objects/FilesystemObject.h"
#include "files/inspectors/objects/FolderItemIterator.h"
#include "files/storage/ReservedNames.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

void UsageImagePaths::Adopt(ProcessStatImage& image, std::uint32_t count) {
    ProcessEntryImage* records = image.Records();
    paths.reserve(paths.size() + count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (records[i].path != nullptr) paths.emplace_back(records[i].path);
}

ApplicationUsageSummary::ApplicationUsageSummary(const UStringRef<UTF8>& name,
                                                 const ProcessStatImage* image, std::uint32_t count,
                                                 std::uint32_t running,
                                                 std::shared_ptr<const UsageImagePaths> paths)
    : name(name), firstStartTime(std::numeric_limits<std::int64_t>::max()), runningCount(running),
      image(image), recordCount(image == nullptr ? 0 : count), paths(std::move(paths)) {
    std::uint64_t duration = 0;
    for (std::uint32_t i = 0; i < recordCount; ++i) {
        const ProcessEntryImage& record = image->Records()[i];
        totalRunCount += record.runCount;
        firstStartTime = std::min(firstStartTime, Instant(record.firstSeen));
        lastStartTime = std::max(lastStartTime, Instant(record.lastStart));
        lastTimeSeen = std::max(lastTimeSeen, Instant(record.lastSeen));
        // Two's complement sums: a total past the 64-bit range wraps, as the stored sums do.
        duration += static_cast<std::uint64_t>(record.totalRunTime);
    }
    totalDuration = TimeInterval(static_cast<std::int64_t>(duration));
}

void* ApplicationUsageSummary_Allocate_Inspector_Memory(unsigned size) {
    return Allocate_Inspector_Memory(size);
}

ApplicationUsageSummary ApplicationUsageSummary_maker(const inspector_string& name) {
    if (name.Text().IsEmpty()) throw NoSuchObject();
    const auto* context =
        dynamic_cast<const InspectorProcessTableContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    if (context->GetAppUsage == nullptr) throw InspectorProcessTableContextError();
    // Made before the table hands its path texts over, so that taking them cannot fail.
    auto paths = std::make_shared<UsageImagePaths>();
    ProcessStatImage* image = nullptr;
    std::uint32_t count = 0;
    std::uint32_t running = 0;
    if (!context->GetAppUsage(name.Text(), image, count, running,
                              &ApplicationUsageSummary_Allocate_Inspector_Memory))
        throw NoSuchObject();
    if (image != nullptr) paths->Adopt(*image, count);
    return ApplicationUsageSummary(name.Text(), image, count, running, std::move(paths));
}

namespace {

const FileLocation& GlobalLocation() {
    const auto* storage =
        dynamic_cast<const InspectorStorageContext*>(Get_Generic_Inspector_Context());
    if (storage == nullptr) throw NoInspectorContext();
    if (storage->GetGlobalLocation == nullptr) throw InspectorStorageContextError();
    return storage->GetGlobalLocation();
}

// The statistics folder as it is now: NoSuchObject unless it is a folder (a link to one counts).
folder StatisticsFolder(const FileLocation& location) {
    folder statistics(false, location);
    if (statistics.Info().State() == 3 || !statistics.PassesFolderCheck()) throw NoSuchObject();
    return statistics;
}

const inspector_string& StatisticsPattern() {
    static const inspector_string pattern = UTF8ToInspectorString(U8("*.stat"));
    return pattern;
}

// The application a statistics file is named after: its name without the ".stat".
inspector_string ApplicationName(const file& statisticsFile) {
    const inspector_string fileName = Name(Of{}, statisticsFile);
    const UStringRef<UTF8> text = fileName.Text();
    const std::size_t extension = std::min<std::size_t>(text.SizeInUnits(), 5);
    return UTF8ToInspectorString(UStringRef<UTF8>(text.begin(), text.end() - extension));
}

// One summary for each statistics file whose name the process table accepts and reports
// records for, in the folder's listing order; the others are passed over.
class app_usage_summary_iterator {
public:
    void Start() {
        location = GlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS);
        statistics.emplace(StatisticsFolder(location));
        listing.FilteredStart(StatisticsPattern(), Of{}, *statistics);
    }
    bool Finished() { return listing.FilteredFinished(StatisticsPattern(), Of{}, *statistics); }
    ApplicationUsageSummary Next() {
        StatisticsFolder(location);
        while (!listing.FilteredFinished(StatisticsPattern(), Of{}, *statistics)) {
            const file statisticsFile =
                listing.FilteredNext(StatisticsPattern(), Of{}, *statistics);
            try {
                return ApplicationUsageSummary_maker(ApplicationName(statisticsFile));
            } catch (const InspectorInterruption&) {
                throw;
            } catch (const DebuggableException&) {
                // Untracked, unreadable or without records: not listed.
            } catch (const std::exception&) {
            }
        }
        throw NoSuchObject();
    }

private:
    FileLocation location;
    std::optional<folder> statistics;
    folder_item_iterator<file, file_visitor> listing;
};

inspector_string GetName(Of, const ApplicationUsageSummary& summary) {
    return UTF8ToInspectorString(summary.Name().Ref());
}

integer GetTotalRunCount(Of, const ApplicationUsageSummary& summary) {
    return integer(summary.TotalRunCount());
}

moment GetFirstStartTime(Of, const ApplicationUsageSummary& summary) {
    return AsMoment(summary.FirstStartTime());
}

moment GetLastStartTime(Of, const ApplicationUsageSummary& summary) {
    return AsMoment(summary.LastStartTime());
}

moment GetLastTimeSeen(Of, const ApplicationUsageSummary& summary) {
    return AsMoment(summary.LastTimeSeen());
}

time_interval GetTotalDuration(Of, const ApplicationUsageSummary& summary) {
    return time_interval(summary.TotalDuration());
}

boolean GetRunning(Of, const ApplicationUsageSummary& summary) {
    return boolean(summary.RunningCount() != 0);
}

const Type<ApplicationUsageSummary, FingerprintingChoice::notFingerprinted> summaryType;
const Prop summaryOfName("application usage summary", "application usage summaries",
                         &ApplicationUsageSummary_maker);
const Prop name("name", "names", &GetName);
const Prop totalRunCount("total run count", "total run counts", &GetTotalRunCount);
const Prop firstStartTime("first start time", "first start times", &GetFirstStartTime);
const Prop lastStartTime("last start time", "last start times", &GetLastStartTime);
const Prop lastTimeSeen("last time seen", "last times seen", &GetLastTimeSeen);
const Prop totalDuration("total duration", "total durations", &GetTotalDuration);
const Prop running("running", "runnings", &GetRunning);
const IteratedPropertyOfWorld<app_usage_summary_iterator, ApplicationUsageSummary>
    summaries("application usage summary", "application usage summaries",
              &app_usage_summary_iterator::Start, &app_usage_summary_iterator::Finished,
              &app_usage_summary_iterator::Next);

} // namespace
