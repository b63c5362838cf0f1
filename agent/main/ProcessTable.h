// ProcessTable: the agent's table of every program seen running since it started, built by
// walking /proc. Each distinct executable path gets one entry, appended, with the number of its
// instances running at the last pass. Entries are found by path and by program name through
// indexes, so that a listing costs the entries it lists. Any user can start programs under new
// paths without end, so the table keeps at most cMaxEndedEntries entries of programs that no
// longer run: past that, the entries whose programs ended longest ago are forgotten. The change
// counter moves whenever an instance count changes or the table grows, so that inspectors can tell
// when their cached answers are stale. Inspectors reach the table through the static S...
// functions, which refresh it first when a refresh was requested. Main thread only; no locking.
//
// Application usage: with summaries switched on in the settings, each tracked program's launches
// and run time are counted and kept in one ".stat" file per program name in the statistics folder
// (ProcessStatFiles.h); they are written at each launch, at each end and after every further 10
// minutes of run time. Start and stop events go to an attached measure logger. In the query tools'
// build nothing is written (ProcessTableBuild.h).
#pragma once

#include "agent/main/ConfigFlag.h"
#include "agent/main/ProcessEntry.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/text/strings/AutoUString.h"
#include "relevance/engine/contexts/ProcessStatImage.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class MeasureLogger;
class MeasureLoggerStream;
class MeasureLogStream;
class OwnedStatImage;

class ProcessTable {
public:
    // The most entries of programs that no longer run that the table keeps: far more programs than
    // a machine runs, so that only a user making new paths without end reaches it.
    static constexpr std::size_t cMaxEndedEntries = 65536;

    // The running processes: calls `found` with each process's executable path (or name).
    using ProcessLister = std::function<void(const std::function<void(const UStringRef<UTF8>&)>&)>;

    static ProcessTable& TheProcessTable();
    // With summaries enabled, writes the unsaved statistics of running programs.
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // One refresh pass under the process table's CPU budget (ProcessTableBuild.h); true when an
    // instance count changed or the table grew. Clears the refresh request.
    bool BeginLoop();
    // Reads the application-usage settings and applies them, with `statisticsFolder` as the
    // folder of the ".stat" files; an empty folder switches summaries off.
    void RefreshConfigurationStatistics(const FileLocation& statisticsFolder);
    // The folder last given to RefreshConfigurationStatistics.
    const FileLocation& StatisticsFolder() const { return statisticsFolder; }
    // Whether application-usage events are switched on, as last read.
    bool ServerStatisticsEnabled() const { return serverStatisticsEnabled; }
    bool SummaryEnabled() const { return config.summaryEnabled; }
    // The time stamp of the latest refresh pass; Instant() before the first.
    Instant PassTime() const { return passTime; }
    // Attaches the receiver of start and stop events, once; the next pass then reports every
    // running instance as a start.
    void SetMeasureLogger(MeasureLogger* logger);
    // Writes the statistics of every tracked entry with running instances.
    void SerializeStatistics();
    void AddCurrentPathData() { SerializeStatistics(); }
    // Asks for a refresh before the next inspector query.
    void RequestRefresh() { refreshRequested = true; }
    bool RefreshRequested() const { return refreshRequested; }

    std::uint32_t GetInstance() const { return changeCounter; }
    std::uint32_t GetProcessCount() const { return static_cast<std::uint32_t>(entries.size()); }
    const ProcessEntry* GetProcessEntry(std::uint32_t index) const;
    const ProcessEntry* GetProcessEntryByName(const UStringRef<UTF8>& path) const;
    bool GetProcessIndexByName(const UStringRef<UTF8>& path, std::uint32_t& index) const;
    bool GetProcessName(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath,
                        bool& fileFound) const;
    bool GetProcessActive(std::uint32_t index) const;
    bool GetProcessActiveByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                bool& fileFound) const;
    bool GetProcessByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                          bool& fileFound) const;

    // The usage summary of the program `identity`: its ".stat" records merged with the live
    // entries of that name, in memory from `allocate` (zero-filled here), with `count` records;
    // `running` is the number of its running instances. The caller owns the image and its path
    // texts (FreeProcessStatImagePaths). False when the name cannot name a file, `allocate` is
    // null or returns null, or nothing is known of the program. Throws ausInspectorDefinedError
    // when summaries are off, ausNameInspectorDefinedError when the program is not tracked, and
    // the errors of an unreadable ".stat" file (InvalidStatFile, file errors). Writes nothing.
    bool GetAppUsage(const UStringRef<UTF8>& identity, ProcessStatImage*& image,
                     std::uint32_t& count, std::uint32_t& running,
                     void* (*allocate)(unsigned)) const;

    // The next application event of the program `identity` from the measure log into `stream`
    // (the application-event inspector's iterator); false when there is none now. On its first
    // call for a stream it establishes the program's counts at the start of the usage period; when
    // the log is read to its end it delivers the flush of the current counts once. Throws
    // auInspectorDefinedError when usage events are off, NoInspectorContext without a logger.
    bool FindAppEvent(const UStringRef<UTF8>& identity, MeasureLogStream& stream);

    // The conflict queries of the evaluation scheduler. No source fills their tables, so they
    // answer empty and false.
    UStringRef<UTF8> HighPriorityProcessActive() const;
    UStringRef<UTF8> TrickleProcessActive();
    bool Trickle() const;
    void RefreshConflictTable() {}
    void RefreshTrickleConflictTable() {}

    // The same on TheProcessTable(), refreshed first when a refresh was requested.
    static std::uint32_t SGetInstance();
    static const ProcessEntry* SGetProcessEntry(std::uint32_t index);
    static const ProcessEntry* SGetProcessEntryByName(const UStringRef<UTF8>& path);
    static bool SGetProcessName(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath,
                                bool& fileFound);
    static bool SGetProcessActive(std::uint32_t index);
    static bool SGetProcessActiveByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                        bool& fileFound);
    static bool SGetProcessByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                  bool& fileFound);
    static bool SGetAppUsage(const UStringRef<UTF8>& identity, ProcessStatImage*& image,
                             std::uint32_t& count, std::uint32_t& running,
                             void* (*allocate)(unsigned));
    // `stream` must be a MeasureLogStream: the application-event inspector's stream.
    static bool SGetAppEvent(const UStringRef<UTF8>& identity, MeasureLoggerStream& stream);

    // Replaces the /proc walk (tests describe the running processes with it); an empty lister
    // restores the walk.
    void SetProcessLister(ProcessLister lister);
    // How many entries the queries have looked at so far: each lookup by path or name looks only
    // at the entries of that path or name.
    std::uint64_t EntriesExamined() const { return entriesExamined; }
    // Tests only: a smaller cap than cMaxEndedEntries, so that a test need not make 65,536 entries.
    void SetMaxEndedEntries(std::size_t cap) { maxEndedEntries = cap; }

private:
    // Hashes texts and views of them alike, so that a view finds its entry without a copy.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>()(text);
        }
    };
    // A program of the conflict tables.
    struct TrickleProcessEntry {
        CopiedUString<UTF8> name;
        CopiedUString<UTF8> detail;
        bool active = false;
    };

    ProcessTable() = default;
    static ProcessTable& Refreshed();
    bool RefreshTable(CpuBudget& budget);
    void EnumProcs(CpuBudget& budget);
    void AddEntry(const UStringRef<UTF8>& path, Instant now);
    ProcessEntry* FindEntry(const UStringRef<UTF8>& path);
    bool UpdateProcessStatistics(Instant now, TimeInterval elapsed, std::uint32_t index);
    bool MatchInNameSizeVersion(const ProcessEntry& a, const ProcessEntry& b) const;
    void ReportInstanceChanges(const ProcessEntry& entry) const;
    void ApplyTrackingList();
    // Writes the statistics of entry `index` together with the later entries of its identity.
    void ProcessEntrySerialize(std::uint32_t index);
    std::uint32_t CountEntriesByName(const UStringRef<UTF8>& identity) const;
    // The indexes in table order of the entries of the program name `identity`; empty for none.
    const std::vector<std::uint32_t>& EntriesNamed(const UStringRef<UTF8>& identity) const;
    // Forgets the entries of ended programs beyond the cap (cMaxEndedEntries), those that ended
    // longest ago first (in table order among those that ended in the same pass); true when any
    // went.
    bool ForgetEndedEntries();
    // Makes both indexes anew from the entries.
    void RebuildIndexes();
    // A new image holding the records of the ".stat" file of `identity`, with room for the live
    // entries of that name too; `count` becomes the number of records loaded.
    std::unique_ptr<OwnedStatImage> LoadForMerge(const UStringRef<UTF8>& identity,
                                                 std::uint32_t& count) const;

    std::deque<ProcessEntry> entries;
    // The index in `entries` of each path: a pass looks every running process up by its path.
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> pathIndex;
    // The indexes in `entries` of each program name, in table order.
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>>
        identityIndex;
    // The number of the current refresh pass.
    std::uint64_t passNumber = 0;
    mutable std::uint64_t entriesExamined = 0;
    std::size_t maxEndedEntries = cMaxEndedEntries;
    std::deque<ProcessEntry> highPriorityTable;
    std::deque<TrickleProcessEntry> trickleTable;
    Instant passTime;
    Instant firstPassTime;
    // The pass time of the previous refresh; none before the first.
    Instant previousPassTime;
    bool refreshedBefore = false;
    std::uint32_t changeCounter = 0;
    bool refreshRequested = false;
    MeasureLogger* measureLogger = nullptr;
    ConfigFlag config;
    bool serverStatisticsEnabled = false;
    // The folder of the ".stat" files once summaries were enabled (empty before).
    FileLocation statDir;
    FileLocation statisticsFolder;
    bool pathDataPending = true;
    bool statFilesTransformed = false;
    ProcessLister lister;
};
