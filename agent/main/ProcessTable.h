// ProcessTable: the agent's table of every program seen running since it started, built by
// walking /proc. Each distinct executable path gets one entry, appended and never removed, with
// the number of its instances running at the last pass. The change counter moves whenever an
// instance count changes or the table grows, so that inspectors can tell when their cached
// answers are stale. Inspectors reach the table through the static S... functions, which refresh
// it first when a refresh was requested. Main thread only; no locking.
#pragma once

#include "foundation/filelocation/FileLocation.h"
#include "foundation/text/AutoUString.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/UStringRef.h"
#include "foundation/time/Instant.h"

#include <cstdint>
#include <deque>
#include <functional>

// One distinct executable path (or process name, when the path cannot be read).
class ProcessEntry {
public:
    // The path after its last '/' or '\'; the whole path when it has neither.
    static UStringRef<UTF8> ComputeIdent(const UStringRef<UTF8>& path);

    CopiedUString<UTF8> identity;
    CopiedUString<UTF8> path;
    Instant modificationTime;
    std::uint64_t size = 0;
    // Instances running at the end of the previous pass, and seen in the current pass.
    std::uint32_t activeCount = 0;
    std::uint32_t passCount = 0;
    // 0 when the executable existed when the entry was made, 2 when it did not.
    std::uint32_t fileState = 0;
};

class ProcessTable {
public:
    // The running processes: calls `found` with each process's executable path (or name).
    using ProcessLister = std::function<void(const std::function<void(const UStringRef<UTF8>&)>&)>;

    static ProcessTable& TheProcessTable();

    // One refresh pass; true when an instance count changed or the table grew. Clears the
    // refresh request.
    bool BeginLoop();
    // Takes the application-usage statistics folder.
    void RefreshConfigurationStatistics(const FileLocation& statisticsFolder);
    const FileLocation& StatisticsFolder() const { return statisticsFolder; }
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

    // Replaces the /proc walk (tests describe the running processes with it); an empty lister
    // restores the walk.
    void SetProcessLister(ProcessLister lister);

private:
    ProcessTable() = default;
    static ProcessTable& Refreshed();
    bool RefreshTable();
    void AddEntry(const UStringRef<UTF8>& path, Instant now);
    ProcessEntry* FindEntry(const UStringRef<UTF8>& path);

    std::deque<ProcessEntry> entries;
    Instant passTime;
    Instant firstPassTime;
    std::uint32_t changeCounter = 0;
    bool refreshRequested = false;
    FileLocation statisticsFolder;
    ProcessLister lister;
};
