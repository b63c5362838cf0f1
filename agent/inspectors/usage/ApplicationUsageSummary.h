// ApplicationUsageSummary: the relevance "application usage summary", the totals of one tracked
// application's usage statistics over all its recorded instances, and its "application usage
// summary instance", one recorded instance. Both read the statistics image that the process
// table builds for the name (ProcessStatImage) in the evaluation's memory: a summary and its
// instances are valid for the evaluation step that made them.
//
// The records' path texts come with the image; they are owned by UsageImagePaths, which the
// summary and every instance made from it share, so that they go with the last value that reads
// the image.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/engine/contexts/ProcessStatImage.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <memory>
#include <vector>

// The path texts of an image's records, taken over from the image.
class UsageImagePaths {
public:
    UsageImagePaths() = default;
    UsageImagePaths(const UsageImagePaths&) = delete;
    UsageImagePaths& operator=(const UsageImagePaths&) = delete;

    // Takes over the path texts of the first `count` records; the records keep pointing at them.
    void Adopt(ProcessStatImage& image, std::uint32_t count);

private:
    std::vector<std::unique_ptr<AutoUString<UTF8>>> paths;
};

class ApplicationUsageSummary {
public:
    static constexpr const char* inspectorTypeName = "application usage summary";

    // The totals of the first `count` records of `image` (null: no records); `running` is the
    // number of processes of the name running now.
    ApplicationUsageSummary(const UStringRef<UTF8>& name, const ProcessStatImage* image,
                            std::uint32_t count, std::uint32_t running,
                            std::shared_ptr<const UsageImagePaths> paths);

    const CopiedUString<UTF8>& Name() const { return name; }
    // The sum of the run counts, in 32-bit arithmetic.
    std::uint32_t TotalRunCount() const { return totalRunCount; }
    // The earliest first start (the greatest instant without records), the latest last start
    // and the latest time seen (1970 without records).
    const Instant& FirstStartTime() const { return firstStartTime; }
    const Instant& LastStartTime() const { return lastStartTime; }
    const Instant& LastTimeSeen() const { return lastTimeSeen; }
    const TimeInterval& TotalDuration() const { return totalDuration; }
    std::uint32_t RunningCount() const { return runningCount; }
    const ProcessStatImage* Image() const { return image; }
    std::uint32_t RecordCount() const { return recordCount; }
    const std::shared_ptr<const UsageImagePaths>& Paths() const { return paths; }

private:
    CopiedUString<UTF8> name;
    std::uint32_t totalRunCount = 0;
    Instant firstStartTime;
    Instant lastStartTime;
    Instant lastTimeSeen;
    TimeInterval totalDuration;
    std::uint32_t runningCount = 0;
    const ProcessStatImage* image = nullptr;
    std::uint32_t recordCount = 0;
    std::shared_ptr<const UsageImagePaths> paths;
};

class ApplicationUsageSummaryInstance {
public:
    static constexpr const char* inspectorTypeName = "application usage summary instance";

    // Record `index` of the summary's image.
    ApplicationUsageSummaryInstance(const ApplicationUsageSummary& summary, std::uint32_t index);

    const CopiedUString<UTF8>& Name() const { return name; }
    const ProcessEntryImage& Record() const { return *record; }
    Instant GetFirstStartTime() const { return Instant(record->firstSeen); }
    Instant GetLastStartTime() const { return Instant(record->lastStart); }
    Instant GetLastTimeSeen() const { return Instant(record->lastSeen); }
    // The version text: the bytes of the record's version field up to its first NUL byte, all
    // 32 when there is none.
    ConstData GetVersion() const { return version; }
    // The record's path; null when it has none.
    const AutoUString<UTF8>* GetImagePath() const { return record->path; }

private:
    const ProcessEntryImage* record;
    CopiedUString<UTF8> name;
    ConstData version;
    std::shared_ptr<const UsageImagePaths> paths;
};

// The summary of the application `name`: NoSuchObject for an empty name and when the process
// table knows nothing of it; NoInspectorContext without a process-table context,
// InspectorProcessTableContextError without its summary operation; the process table's own
// errors pass through.
ApplicationUsageSummary ApplicationUsageSummary_maker(const inspector_string& name);
// The allocator handed to the process table: the evaluation's memory.
void* ApplicationUsageSummary_Allocate_Inspector_Memory(unsigned size);
