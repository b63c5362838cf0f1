// ProcessTable: the agent's table of every program seen running since it started, built by
// walking /proc. Each distinct executable path gets one entry, appended, with the number of its
// instances running at the last pass. Entries are found by path and by program name through
// indexes that hold neither text again, so that a listing costs the entries it lists. Any user
// can start programs under new paths without end, so the table keeps at most cMaxEndedEntries
// entries of programs that no longer run, and holds at most cMaxTableBytes of memory, within a
// pass too, while entries of ended programs are left to forget: past either bound the entries
// whose programs ended longest ago are forgotten (when a pass's new entries reach the byte bound,
// a sixteenth of it is made free at once, so that the table makes room once for many). While the
// table is within both bounds nothing is forgotten. Each pass, lookup and usage summary looks at
// each entry and each stored record a bounded number of times, however many paths one program
// name has, and whatever paths and sizes a user gives its programs: the indexes and the look-ups
// that tell one name's executables apart hash under a key of the process's own (KeyedHash.h).
// The change counter moves whenever an instance count changes or the table grows, so that
// inspectors can tell when their cached answers are stale. Inspectors reach the table through the
// static S... functions, which refresh it first when a refresh was requested. Main thread only; no
// locking.
//
// Application usage: with summaries switched on in the settings, each tracked program's launches
// and run time are counted and kept in one ".stat" file per program name in the statistics folder
// (ProcessStatFiles.h); they are written at each launch, at each end and after every further 10
// minutes of run time. Start and stop events go to an attached measure logger. In the query tools'
// build nothing is written (ProcessTableBuild.h).
#pragma once

#include "agent/main/ConfigFlag.h"
#include "agent/main/ProcessEntry.h"
#include "agent/main/ProcessTableIndex.h"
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
    // The most memory the table holds, its entries, their texts and its indexes counted as the
    // heap takes them (MemoryBytes): far more than the programs a machine runs take, so that only
    // a user making new long paths without end reaches it. Entries of running programs are never
    // forgotten, so those alone may hold more.
    static constexpr std::size_t cMaxTableBytes = 16 * 1024 * 1024;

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
    // How many entries the queries and the statistics steps have looked at so far: each lookup by
    // path or name looks only at the entries of that path or name, and a pass's statistics step at
    // each entry a bounded number of times.
    std::uint64_t EntriesExamined() const { return entriesExamined; }
    // How many slots of the path and name indexes the passes and queries have looked at so far:
    // a small multiple of the look-ups whatever paths the programs have.
    std::uint64_t SlotsProbed() const { return pathIndex.SlotsProbed() + nameIndex.SlotsProbed(); }
    // Tests only: a smaller cap than cMaxEndedEntries, so that a test need not make 65,536 entries.
    void SetMaxEndedEntries(std::size_t cap) { maxEndedEntries = cap; }
    // Tests only: a smaller bound than cMaxTableBytes.
    void SetMaxTableBytes(std::size_t bytes) { maxTableBytes = bytes; }
    // The memory the table holds now, as the heap takes it: the entries, their texts, the indexes
    // and the working vectors of its passes.
    std::size_t MemoryBytes() const;

private:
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
    // The entry of `path`, whose EntryTextSet::HashOf is `hash`; null when none.
    ProcessEntry* FindEntry(const UStringRef<UTF8>& path, std::uint32_t hash);
    // Makes `merges`: of each tracked entry that heads its program (the first tracked entry of a
    // name that MatchInNameSizeVersion accepts) the next entry merged into it, and so on along
    // the chain; none after the last. Marks the merged entries. Each entry is looked at a bounded
    // number of times: the entries of one name are told apart by ProgramHash.
    void GroupPrograms();
    // The hash of what MatchInNameSizeVersion compares within one name (ExecutableHash).
    std::uint64_t ProgramHash(const ProcessEntry& entry) const;
    // Sums the entries merged into entry `index` (`merges`, as GroupPrograms made them) into it.
    bool UpdateProcessStatistics(Instant now, TimeInterval elapsed, std::uint32_t index);
    bool MatchInNameSizeVersion(const ProcessEntry& a, const ProcessEntry& b) const;
    void ReportInstanceChanges(const ProcessEntry& entry) const;
    void ApplyTrackingList();
    // Writes the statistics of entry `index` together with the later entries of its identity.
    void ProcessEntrySerialize(std::uint32_t index);
    // ProcessEntrySerialize for the first entry of each name, in table order, that `wanted`
    // accepts (by its index): the later ones of the name are written with it.
    void SerializeEachName(const std::function<bool(std::uint32_t)>& wanted);
    std::uint32_t CountEntriesByName(const UStringRef<UTF8>& identity) const;
    // The indexes in table order of the entries of the program name `identity`; empty for none.
    ProgramNameIndex::Range EntriesNamed(const UStringRef<UTF8>& identity) const;
    // Forgets entries of ended programs while more of them than the cap (cMaxEndedEntries) are
    // kept or the table holds more than its bound (cMaxTableBytes), those that ended longest ago
    // first (in table order among those that ended in the same pass); true when any went.
    bool ForgetEndedEntries();
    // Called before a pass adds an entry of `bytes`: when the table would pass its bound, forgets
    // entries that ended before the pass and hold no unsaved usage, those that ended longest ago
    // first, until a sixteenth of the bound is free, so that the table makes room once for many
    // new entries. When too few can go, it tries again once the table has grown by as much.
    void MakeRoom(std::size_t bytes);
    // Forgets forgettable entries (those of ended programs; `inPass`, those not seen in the
    // current pass either and without unsaved usage) while more than `maxEnded` of them are kept
    // or the table holds more than `maxBytes`, those that ended longest ago first (in table order
    // among those that ended in the same pass), writing their unsaved usage; true when any went.
    bool Forget(std::size_t maxEnded, std::size_t maxBytes, bool inPass);
    // Summaries are on and the entry's tracked usage is not yet written.
    bool Unsaved(const ProcessEntry& entry) const;
    // Makes both indexes anew from the entries, and counts the entries' text bytes again.
    void RebuildIndexes();
    // At most what the table would hold with `forgotten` of its entries gone, `forgottenBytes`
    // of their texts with them, and the indexes made anew.
    std::size_t MemoryBytesWithout(std::size_t forgotten, std::size_t forgottenBytes) const;
    // What the working vectors of the passes hold.
    std::size_t ScratchBytes() const;
    // A new image holding the records of the ".stat" file of `identity`, with room for the live
    // entries of that name too; `count` becomes the number of records loaded.
    std::unique_ptr<OwnedStatImage> LoadForMerge(const UStringRef<UTF8>& identity,
                                                 std::uint32_t& count) const;

    std::deque<ProcessEntry> entries;
    // The index in `entries` of each path: a pass looks every running process up by its path.
    EntryTextSet pathIndex;
    // The indexes in `entries` of each program name, in table order.
    ProgramNameIndex nameIndex;
    // The heap bytes of the entries' texts.
    std::size_t textBytes = 0;
    // The working vectors of the passes, kept from pass to pass so that a pass that forgets
    // entries does not leave holes in the heap that the entries' texts then split: the chains of
    // merged entries (GroupPrograms), and the entries that may go in the order they go, with
    // their marks (Forget).
    std::vector<std::uint32_t> merges;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> forgetOrder;
    std::vector<bool> forgottenMarks;
    // The number of the current refresh pass.
    std::uint64_t passNumber = 0;
    // This pass: the table grew, entries were forgotten to make room; the table may grow to this
    // many bytes before it next makes room.
    bool grewThisPass = false;
    bool forgotThisPass = false;
    std::size_t roomLimit = cMaxTableBytes;
    mutable std::uint64_t entriesExamined = 0;
    std::size_t maxEndedEntries = cMaxEndedEntries;
    std::size_t maxTableBytes = cMaxTableBytes;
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
