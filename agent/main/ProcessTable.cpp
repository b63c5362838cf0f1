// ProcessTable: the /proc walk, the application-usage statistics of the pass, and the queries
// over the table.
#include "agent/main/ProcessTable.h"

#include "agent/eval/context/EvalProcessTable.h"
#include "agent/main/ProcessStatFiles.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/ProcessTableErrors.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/measurelog/MeasureLogger.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Statistics are written again after this much further run time.
constexpr TimeInterval runTimeBetweenWrites = TimeInterval::Minute() * 10;

constexpr std::size_t maxPathBytes = 1024;

// Gives back the storage of a working vector that holds room for more than four times `count`
// elements, so that it follows the table down but not every small change of it.
template <class Vector>
void KeepRoomFor(Vector& vector, std::size_t count) {
    if (vector.capacity() > 4 * count + 64) Vector().swap(vector);
}

bool SameText(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

// What an entry costs the heap beyond its texts: its place in the deque's blocks, with the
// block's share of the deque's map.
constexpr std::size_t EntryShellBytes() {
    constexpr std::size_t perBlock = sizeof(ProcessEntry) < 512 ? 512 / sizeof(ProcessEntry) : 1;
    return (HeldText::BlockBytes(perBlock * sizeof(ProcessEntry)) + sizeof(void*) + perBlock - 1) /
           perBlock;
}

// Whether the client setting `key` is on: its value text begins with "1".
bool SettingOn(const UStringRef<UTF8>& key) {
    AutoUString<UTF8> value;
    return GetRegString(0, key, U8("value"), value) && !value.Ref().IsEmpty() &&
           *value.Ref().begin() == '1';
}

const UStringRef<UTF8> eventsSetting =
    U8("Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_UsageManager_EnableAppUsage");
const UStringRef<UTF8> summarySetting = U8(
    "Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_UsageManager_EnableAppUsageSummary");
const UStringRef<UTF8> pathSetting = U8("Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_"
                                        "UsageManager_EnableAppUsageSummaryPath");
const UStringRef<UTF8> listSetting = U8("Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_"
                                        "UsageManager_EnableAppUsageSummaryApps");

// The executable path of the process whose folder in /proc is `pid` (`proc` being /proc's
// descriptor), or its name when the path cannot be read (kernel threads, processes of other
// users), into `buffer`; its length, 0 when the process has gone. Read relative to /proc's
// descriptor into the caller's buffer: a pass over every process makes no path texts.
std::size_t ProcessPath(int proc, const char* pid, char (&buffer)[maxPathBytes]) {
    char name[48];
    const std::size_t pidLength = std::strlen(pid);
    if (pidLength + sizeof "/exe" > sizeof name) return 0;
    std::memcpy(name, pid, pidLength);
    std::memcpy(name + pidLength, "/exe", sizeof "/exe");
    const ssize_t length = ::readlinkat(proc, name, buffer, sizeof buffer);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer)
        return static_cast<std::size_t>(length);
    std::memcpy(name + pidLength, "/comm", sizeof "/comm");
    int comm = -1;
    do {
        comm = ::openat(proc, name, O_RDONLY | O_CLOEXEC);
    } while (comm < 0 && errno == EINTR);
    if (comm < 0) return 0;
    ssize_t read = 0;
    do {
        read = ::read(comm, buffer, sizeof buffer - 1);
    } while (read < 0 && errno == EINTR);
    ::close(comm);
    std::size_t size = read > 0 ? static_cast<std::size_t>(read) : 0;
    while (size > 0 && buffer[size - 1] == '\n')
        --size;
    return size;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

void WalkProc(const std::function<void(const UStringRef<UTF8>&)>& found) {
    const std::unique_ptr<DIR, DirectoryCloser> proc(opendir("/proc"));
    if (!proc) return;
    const int folder = dirfd(proc.get());
    char path[maxPathBytes];
    while (const dirent* entry = readdir(proc.get())) {
        if (std::strtoul(entry->d_name, nullptr, 10) == 0) continue;
        if (entry->d_type != DT_DIR) {
            struct stat status {};
            if (entry->d_type != DT_UNKNOWN || fstatat(folder, entry->d_name, &status, 0) != 0 ||
                !S_ISDIR(status.st_mode))
                continue;
        }
        const std::size_t length = ProcessPath(folder, entry->d_name, path);
        if (length != 0) found(StdToUTF8Ref(std::string_view(path, length)));
    }
}

// The modification time and size of the executable; false (both 0) when it cannot be found. The
// path (shorter than maxPathBytes, as every entry's) is terminated in a buffer of the stack, so
// that a pass makes no copies of it on the heap.
bool GetModificationTimeAndSize(const UStringRef<UTF8>& path, Instant& time, std::uint64_t& size) {
    char local[maxPathBytes];
    const std::size_t length = path.SizeInUnits();
    struct stat status {};
    if (length < sizeof local) {
        std::memcpy(local, path.begin(), length);
        local[length] = '\0';
    }
    if (length >= sizeof local || stat(local, &status) != 0) {
        time = Instant();
        size = 0;
        return false;
    }
    time = Instant(WrappingMultiply(static_cast<std::int64_t>(status.st_mtime), 1000000));
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

} // namespace

ProcessTable& ProcessTable::TheProcessTable() {
    static ProcessTable table;
    return table;
}

ProcessTable::~ProcessTable() {
    if (!config.summaryEnabled) return;
    try {
        SerializeStatistics();
    } catch (...) {
        // At exit there is nobody left to tell; the statistics stay unsaved.
    }
}

ProcessTable& ProcessTable::Refreshed() {
    ProcessTable& table = TheProcessTable();
    if (table.refreshRequested) table.BeginLoop();
    return table;
}

void ProcessTable::SetProcessLister(ProcessLister replacement) {
    lister = std::move(replacement);
}

void ProcessTable::SetMeasureLogger(MeasureLogger* logger) {
    if (measureLogger != nullptr || logger == nullptr) return;
    // The next pass reports every running instance as a start and re-reads every executable.
    for (ProcessEntry& entry : entries) {
        entry.activeCount = 0;
        entry.modificationTime = Instant();
    }
    measureLogger = logger;
}

void ProcessTable::RefreshConfigurationStatistics(const FileLocation& folder) {
    statisticsFolder = folder;
    serverStatisticsEnabled = SettingOn(eventsSetting);
    config.summaryEnabled = false;
    if (folder.IsEmpty() || !SettingOn(summarySetting)) return;

    statDir = folder;
    if (!statFilesTransformed) {
        statFilesTransformed = true;
        TransformStatFiles(statDir);
    }
    config.summaryEnabled = true;

    const bool pathTracking = SettingOn(pathSetting);
    if (pathTracking != config.pathTracking || pathDataPending) {
        config.pathTracking = pathTracking;
        if (pathTracking)
            AddCurrentPathData();
        else
            PurgePathData(statDir);
    }
    pathDataPending = false;

    AutoUString<UTF8> list;
    if (!GetRegString(0, listSetting, U8("value"), list)) list = AutoUString<UTF8>();
    if (config.Set(list.Ref())) ApplyTrackingList();
}

void ProcessTable::ApplyTrackingList() {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        ProcessEntry& entry = entries[i];
        const bool wasTracked = entry.statistics.tracked;
        entry.statistics.tracked = config.IsFlagged(entry.Identity());
        if (wasTracked || !entry.statistics.tracked || entry.activeCount == 0) continue;
        // A running program that has just become tracked counts as launched now.
        const Instant now = ProcessTableClock();
        bool counted = false;
        for (const std::uint32_t j : EntriesNamed(entry.Identity())) {
            if (j < i) continue;
            ProcessEntry& same = entries[j];
            same.statistics.Reset(false);
            same.statistics.tracked = true;
            if (same.activeCount == 0) continue;
            ++same.statistics.runCount;
            same.statistics.firstSeen = same.statistics.lastStart = same.statistics.lastSeen = now;
            counted = true;
        }
        if (counted) ProcessEntrySerialize(i);
    }
    DeleteStatFilesExcept(statDir,
                          [this](const UStringRef<UTF8>& name) { return config.IsFlagged(name); });
}

bool ProcessTable::BeginLoop() {
    refreshRequested = false;
    passTime = ProcessTableClock();
    if (firstPassTime == Instant()) firstPassTime = passTime;
    const bool changed = RefreshTable(ProcessTableCpuBudget());
    if (measureLogger != nullptr) measureLogger->SampleTimeStamp(passTime);
    return changed;
}

bool ProcessTable::RefreshTable(CpuBudget& budget) {
    const TimeInterval elapsed = refreshedBefore ? passTime - previousPassTime : TimeInterval();
    previousPassTime = passTime;
    ++passNumber;
    refreshedBefore = true;
    for (ProcessEntry& entry : entries) {
        entry.passCount = 0;
        entry.merged = false;
        entry.dirty = false;
    }
    grewThisPass = false;
    forgotThisPass = false;
    roomLimit = maxTableBytes;
    EnumProcs(budget);

    bool changed = false;
    bool anyDirty = false;
    std::uint32_t statisticsSteps = 0;
    if (config.summaryEnabled) GroupPrograms();
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        ProcessEntry& entry = entries[i];
        if (config.summaryEnabled && !entry.merged) {
            if (++statisticsSteps % 16 == 0) budget.Balance();
            anyDirty |= UpdateProcessStatistics(passTime, elapsed, i);
        }
        if (entry.passCount == entry.activeCount) continue;
        ReportInstanceChanges(entry);
        entry.activeCount = entry.passCount;
        ++changeCounter;
        changed = true;
    }
    // An entry is written with the later entries of its name: the dirty ones among those need no
    // write of their own.
    if (anyDirty) SerializeEachName([this](std::uint32_t i) { return entries[i].dirty; });
    if (grewThisPass || forgotThisPass) {
        ++changeCounter;
        changed = true;
    }
    if (ForgetEndedEntries()) {
        ++changeCounter;
        changed = true;
    }
    return changed;
}

void ProcessTable::ReportInstanceChanges(const ProcessEntry& entry) const {
    if (measureLogger == nullptr) return;
    // Each event carries the number of instances running before it.
    for (std::uint32_t number = entry.activeCount; number > entry.passCount; --number)
        measureLogger->RecordEventApp(LogMeasureEventType::ProgramEnd, passTime, number,
                                      entry.Version(), entry.Path(), entry.modificationTime);
    for (std::uint32_t number = entry.activeCount; number < entry.passCount; ++number)
        measureLogger->RecordEventApp(LogMeasureEventType::ProgramStart, passTime, number,
                                      entry.Version(), entry.Path(), entry.modificationTime);
}

void ProcessTable::EnumProcs(CpuBudget& budget) {
    const auto found = [&](const UStringRef<UTF8>& path) {
        AddEntry(path, passTime);
        budget.Balance();
    };
    if (lister)
        lister(found);
    else
        WalkProc(found);
}

ProcessEntry* ProcessTable::FindEntry(const UStringRef<UTF8>& path, std::uint32_t hash) {
    const std::uint32_t found = pathIndex.Find(
        ByteView(path), hash, [this](std::uint32_t i) { return ByteView(entries[i].Path()); });
    return found == EntryTextSet::none ? nullptr : &entries[found];
}

void ProcessTable::AddEntry(const UStringRef<UTF8>& path, Instant now) {
    if (path.SizeInUnits() == 0 || path.SizeInUnits() >= maxPathBytes) return;
    const std::uint32_t pathHash = EntryTextSet::HashOf(ByteView(path));
    if (ProcessEntry* entry = FindEntry(path, pathHash)) {
        ProcessStatistics& statistics = entry->statistics;
        if (entry->activeCount == 0 && entry->passCount == 0) {
            // A new launch: the executable may have been replaced since it last ran.
            statistics.lastStart = now;
            Instant time;
            std::uint64_t size = 0;
            GetModificationTimeAndSize(path, time, size);
            if (time != entry->modificationTime || size != entry->size) {
                entry->modificationTime = time;
                entry->size = size;
                textBytes -= entry->TextBytes();
                entry->SetVersion(UStringRef<UTF8>()); // this platform has no version resources
                textBytes += entry->TextBytes();
            }
        }
        if (statistics.firstSeen == ProcessStatistics::unset) statistics.firstSeen = now;
        if (statistics.lastStart == Instant()) statistics.lastStart = now;
        ++entry->passCount;
        entry->lastRunningPass = passNumber;
        statistics.lastSeen = now;
        return;
    }
    // A new entry never takes the table past its bound while older entries can make room.
    MakeRoom(EntryShellBytes() + HeldText::BlockBytes(path.SizeInUnits()));
    grewThisPass = true;
    const auto index = static_cast<std::uint32_t>(entries.size());
    ProcessEntry& entry = entries.emplace_back(path);
    entry.SetPathHash(pathHash);
    pathIndex.Add(index, pathHash, [this](std::uint32_t i) { return entries[i].PathHash(); });
    nameIndex.Add(index, ByteView(entry.Identity()),
                  [this](std::uint32_t i) { return ByteView(entries[i].Identity()); });
    textBytes += entry.TextBytes();
    if (!GetModificationTimeAndSize(path, entry.modificationTime, entry.size)) entry.fileState = 2;
    entry.passCount = 1;
    entry.lastRunningPass = passNumber;
    entry.statistics.tracked = config.IsFlagged(entry.Identity());
    entry.statistics.firstSeen = entry.statistics.lastStart = entry.statistics.lastSeen = now;
}

bool ProcessTable::MatchInNameSizeVersion(const ProcessEntry& a, const ProcessEntry& b) const {
    return SameText(a.Identity(), b.Identity()) && a.size == b.size &&
           SameText(a.Version(), b.Version()) &&
           (!config.pathTracking || EqualIgnoringCase(a.Path(), b.Path()));
}

std::uint64_t ProcessTable::ProgramHash(const ProcessEntry& entry) const {
    return ExecutableHash(entry.size, ByteView(entry.Version()),
                          config.pathTracking ? ByteView(entry.Path()) : std::string_view());
}

void ProcessTable::GroupPrograms() {
    merges.assign(entries.size(), ProgramNameIndex::none);
    // The first and the last entry of each program of one name found so far.
    struct Program {
        std::uint32_t first;
        std::uint32_t last;
    };
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        ++entriesExamined;
        // The entries of a name are grouped at its first; a name of one entry has nothing to
        // merge.
        const ProgramNameIndex::Range named = EntriesNamed(entries[i].Identity());
        if (named.front() != i || ++named.begin() == named.end()) continue;
        std::unordered_multimap<std::uint64_t, Program> programs;
        for (const std::uint32_t j : named) {
            ++entriesExamined;
            ProcessEntry& entry = entries[j];
            const std::uint64_t hash = ProgramHash(entry);
            // The look-up walks the hash's bucket.
            entriesExamined += programs.bucket_size(programs.bucket(hash));
            Program* program = nullptr;
            for (auto [at, end] = programs.equal_range(hash); at != end && !program; ++at)
                if (MatchInNameSizeVersion(entries[at->second.first], entry)) program = &at->second;
            if (program != nullptr) {
                entry.merged = true;
                merges[program->last] = j;
                program->last = j;
            } else if (entry.statistics.tracked) {
                programs.emplace(hash, Program{j, j});
            }
        }
    }
}

bool ProcessTable::UpdateProcessStatistics(Instant now, TimeInterval elapsed, std::uint32_t index) {
    ProcessEntry& entry = entries[index];
    ProcessStatistics& statistics = entry.statistics;
    if (!statistics.tracked) return entry.dirty;
    std::uint32_t running = entry.passCount;
    std::uint32_t wasRunning = entry.activeCount;
    for (std::uint32_t j = merges[index]; j != ProgramNameIndex::none; j = merges[j]) {
        ++entriesExamined;
        const ProcessEntry& other = entries[j];
        running += other.passCount;
        wasRunning += other.activeCount;
        statistics.firstSeen = std::min(statistics.firstSeen, other.statistics.firstSeen);
        statistics.lastStart = std::max(statistics.lastStart, other.statistics.lastStart);
        statistics.lastSeen = std::max(statistics.lastSeen, other.statistics.lastSeen);
    }
    if (running > 0) {
        if (wasRunning == 0) {
            ++statistics.runCount;
            entry.dirty = true;
        } else {
            statistics.totalRunTime += elapsed;
            if (statistics.totalRunTime > runTimeBetweenWrites) entry.dirty = true;
        }
        statistics.lastSeen = now;
    } else if (wasRunning > 0) {
        entry.dirty = true;
    }
    return entry.dirty;
}

ProgramNameIndex::Range ProcessTable::EntriesNamed(const UStringRef<UTF8>& identity) const {
    return nameIndex.Named(ByteView(identity),
                           [this](std::uint32_t i) { return ByteView(entries[i].Identity()); });
}

std::uint32_t ProcessTable::CountEntriesByName(const UStringRef<UTF8>& identity) const {
    std::uint32_t count = 0;
    for ([[maybe_unused]] const std::uint32_t index : EntriesNamed(identity))
        ++count;
    return count;
}

void ProcessTable::RebuildIndexes() {
    pathIndex.Reset(entries.size());
    nameIndex.Reset(entries.size());
    textBytes = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const ProcessEntry& entry = entries[i];
        pathIndex.Add(i, entry.PathHash(),
                      [this](std::uint32_t j) { return entries[j].PathHash(); });
        nameIndex.Add(i, ByteView(entry.Identity()),
                      [this](std::uint32_t j) { return ByteView(entries[j].Identity()); });
        textBytes += entry.TextBytes();
    }
}

std::size_t ProcessTable::ScratchBytes() const {
    return HeldText::BlockBytes(merges.capacity() * sizeof merges[0]) +
           HeldText::BlockBytes(forgetOrder.capacity() * sizeof forgetOrder[0]) +
           HeldText::BlockBytes(forgottenMarks.capacity() / 8);
}

std::size_t ProcessTable::MemoryBytes() const {
    return entries.size() * EntryShellBytes() + textBytes + pathIndex.HeapBytes() +
           nameIndex.HeapBytes() + ScratchBytes();
}

std::size_t ProcessTable::MemoryBytesWithout(std::size_t forgotten,
                                             std::size_t forgottenBytes) const {
    // Indexes made anew for fewer entries hold no more than they hold now.
    return (entries.size() - forgotten) * EntryShellBytes() + textBytes - forgottenBytes +
           pathIndex.HeapBytes() + nameIndex.HeapBytes() + ScratchBytes();
}

bool ProcessTable::Unsaved(const ProcessEntry& entry) const {
    const ProcessStatistics& statistics = entry.statistics;
    return config.summaryEnabled && statistics.tracked &&
           (statistics.runCount != 0 || statistics.totalRunTime != TimeInterval());
}

bool ProcessTable::ForgetEndedEntries() {
    return Forget(maxEndedEntries, maxTableBytes, false);
}

void ProcessTable::MakeRoom(std::size_t bytes) {
    if (MemoryBytes() + bytes <= roomLimit) return;
    const std::size_t slack = maxTableBytes / 16;
    if (Forget(std::numeric_limits<std::size_t>::max(), maxTableBytes - slack, true))
        forgotThisPass = true;
    // When too little could go, the next try waits until the table has grown by the slack again.
    roomLimit = std::max(maxTableBytes, MemoryBytes() + slack);
}

bool ProcessTable::Forget(std::size_t maxEnded, std::size_t maxBytes, bool inPass) {
    // In a pass only entries not yet seen in it, whose usage is written, can go: the others may
    // be running, and their usage is written at the end of the pass.
    const auto forgettable = [&](const ProcessEntry& e) {
        return e.activeCount == 0 && (!inPass || (e.passCount == 0 && !Unsaved(e)));
    };
    const auto endedCount =
        static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), forgettable));
    if (endedCount <= maxEnded && MemoryBytes() <= maxBytes) return false;
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& ended = forgetOrder;
    ended.clear();
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        if (forgettable(entries[i])) ended.emplace_back(entries[i].lastRunningPass, i);
    std::sort(ended.begin(), ended.end());
    // Those that ended longest ago go until both the count and the bytes are within bounds.
    std::vector<bool>& forgotten = forgottenMarks;
    forgotten.assign(entries.size(), false);
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (const auto& [pass, index] : ended) {
        if (endedCount - count <= maxEnded && MemoryBytesWithout(count, bytes) <= maxBytes) break;
        forgotten[index] = true;
        ++count;
        bytes += entries[index].TextBytes();
    }
    if (count == 0) return false;
    // Usage not yet written goes to the program's file before its entry goes.
    SerializeEachName([&](std::uint32_t i) { return forgotten[i] && Unsaved(entries[i]); });
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (forgotten[i]) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + kept, entries.end());
    RebuildIndexes();
    KeepRoomFor(forgetOrder, entries.size());
    KeepRoomFor(forgottenMarks, entries.size());
    KeepRoomFor(merges, entries.size());
    return true;
}

std::unique_ptr<OwnedStatImage> ProcessTable::LoadForMerge(const UStringRef<UTF8>& identity,
                                                           std::uint32_t& count) const {
    std::uint32_t version = 0;
    count = CountLoadableEntriesInFile(statDir, identity, version);
    auto image = std::make_unique<OwnedStatImage>(CountEntriesByName(identity) + count);
    if (count != 0) {
        LoadFileEntries(statDir, identity, image->Image(), count);
        ProcessEntryImage& first = image->Image().Records()[0];
        if (version == 3) {
            first.size = 0;
            std::memset(first.version, 0, sizeof first.version);
        } else if (version != 5) {
            count = 0;
        }
    }
    image->Image().version = 5;
    return image;
}

void ProcessTable::ProcessEntrySerialize(std::uint32_t index) {
    // The query tools never write statistics nor reset them, so there is nothing to build.
    if (IsQueryToolProcessTableBuild()) return;
    const UStringRef<UTF8> identity = entries[index].Identity();
    std::unique_ptr<OwnedStatImage> image;
    std::uint32_t count = 0;
    try {
        image = LoadForMerge(identity, count);
    } catch (const InvalidStatFile&) {
        // The file cannot be read and would be dropped at the next start: replace it.
    } catch (const RequiredValueWouldOverflow&) {
    } catch (const std::exception&) {
        // The file cannot be read now (permissions, I/O): keep the statistics unsaved and try
        // again with the next write rather than replace records that may be sound.
        return;
    }
    if (!image) {
        count = 0;
        image = std::make_unique<OwnedStatImage>(CountEntriesByName(identity));
        image->Image().version = 5;
    }
    // The image has room for one new record per table entry of the identity.
    const ProgramNameIndex::Range named = EntriesNamed(identity);
    ProcessStatMerge merge(image->Image(), count, config.pathTracking);
    for (const std::uint32_t j : named)
        if (j >= index) merge.MergeOrAddProcessEntry(entries[j]);
    image->Image().count = merge.Count();
    if (!WriteStatistics(statDir, identity, image->Image(), config.pathTracking)) return;
    for (const std::uint32_t j : named)
        if (j >= index) entries[j].statistics.Reset(entries[j].activeCount != 0);
}

void ProcessTable::SerializeStatistics() {
    SerializeEachName([this](std::uint32_t i) {
        return entries[i].statistics.tracked && entries[i].activeCount != 0;
    });
}

void ProcessTable::SerializeEachName(const std::function<bool(std::uint32_t)>& wanted) {
    // By the first entry of each name: whether the name was written.
    std::vector<bool> written(entries.size(), false);
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!wanted(i)) continue;
        const std::uint32_t first = EntriesNamed(entries[i].Identity()).front();
        if (written[first]) continue;
        written[first] = true;
        ProcessEntrySerialize(i);
    }
}

bool ProcessTable::GetAppUsage(const UStringRef<UTF8>& identity, ProcessStatImage*& result,
                               std::uint32_t& count, std::uint32_t& running,
                               void* (*allocate)(unsigned)) const {
    if (!config.summaryEnabled) throw ausInspectorDefinedError();
    if (!config.IsFlagged(identity)) throw ausNameInspectorDefinedError();
    if (BadName(identity) || allocate == nullptr) return false;
    std::uint32_t records = 0;
    const std::unique_ptr<OwnedStatImage> image = LoadForMerge(identity, records);
    if (records == 0 && CountEntriesByName(identity) == 0) return false;
    std::uint32_t instances = 0;
    ProcessStatMerge merge(image->Image(), records, config.pathTracking);
    for (const std::uint32_t index : EntriesNamed(identity)) {
        const ProcessEntry& entry = entries[index];
        merge.MergeOrAddProcessEntry(entry);
        instances += entry.activeCount;
    }
    records = merge.Count();
    image->Image().count = records;
    const std::size_t bytes = ProcessStatImage::Bytes(records);
    if (bytes > UINT_MAX) return false;
    void* memory = allocate(static_cast<unsigned>(bytes));
    if (memory == nullptr) return false;
    // The records' path texts pass to the caller with the copy.
    std::memcpy(memory, &image->Image(), bytes);
    for (std::uint32_t i = 0; i < records; ++i)
        image->Image().Records()[i].path = nullptr;
    result = static_cast<ProcessStatImage*>(memory);
    count = records;
    running = instances;
    return true;
}

UStringRef<UTF8> ProcessTable::HighPriorityProcessActive() const {
    for (const ProcessEntry& entry : entries) {
        if (entry.activeCount == 0) continue;
        for (const ProcessEntry& conflict : highPriorityTable)
            if (SameText(conflict.Identity(), entry.Identity())) return conflict.Identity();
    }
    return {};
}

UStringRef<UTF8> ProcessTable::TrickleProcessActive() {
    UStringRef<UTF8> found;
    if (entries.empty()) return found;
    for (TrickleProcessEntry& trickle : trickleTable) {
        trickle.active = std::any_of(entries.begin(), entries.end(), [&](const ProcessEntry& e) {
            return e.activeCount != 0 && SameText(e.Identity(), trickle.name.Ref());
        });
        if (trickle.active)
            found = trickle.name.Ref();
        else
            trickle.detail = UStringRef<UTF8>();
    }
    return found;
}

bool ProcessTable::Trickle() const {
    return std::any_of(trickleTable.begin(), trickleTable.end(),
                       [](const TrickleProcessEntry& trickle) { return trickle.active; });
}

const ProcessEntry* ProcessTable::GetProcessEntry(std::uint32_t index) const {
    return index < entries.size() ? &entries[index] : nullptr;
}

bool ProcessTable::GetProcessIndexByName(const UStringRef<UTF8>& path, std::uint32_t& index) const {
    ++entriesExamined;
    const std::uint32_t found = pathIndex.Find(
        ByteView(path), [this](std::uint32_t i) { return ByteView(entries[i].Path()); });
    if (found == EntryTextSet::none) return false;
    index = found;
    return true;
}

const ProcessEntry* ProcessTable::GetProcessEntryByName(const UStringRef<UTF8>& path) const {
    std::uint32_t index = 0;
    return GetProcessIndexByName(path, index) ? &entries[index] : nullptr;
}

bool ProcessTable::GetProcessName(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath,
                                  bool& fileFound) const {
    const ProcessEntry* entry = GetProcessEntry(index);
    if (entry == nullptr) return false;
    path = MakeUString(entry->Path());
    std::uint32_t first = 0;
    firstOfPath = GetProcessIndexByName(entry->Path(), first) && first == index;
    fileFound = entry->fileState == 0;
    return true;
}

bool ProcessTable::GetProcessActive(std::uint32_t index) const {
    const ProcessEntry* entry = GetProcessEntry(index);
    return entry != nullptr && entry->activeCount != 0;
}

bool ProcessTable::GetProcessActiveByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                          bool& fileFound) const {
    for (const std::uint32_t index : EntriesNamed(identity)) {
        ++entriesExamined;
        const ProcessEntry& entry = entries[index];
        if (entry.activeCount == 0) continue;
        path = MakeUString(entry.Path());
        fileFound = entry.fileState == 0;
        return true;
    }
    return false;
}

bool ProcessTable::GetProcessByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                    bool&) const {
    const ProgramNameIndex::Range named = EntriesNamed(identity);
    if (named.empty()) return false;
    ++entriesExamined;
    path = MakeUString(entries[named.front()].Path());
    return true;
}

std::uint32_t ProcessTable::SGetInstance() {
    return Refreshed().GetInstance();
}

const ProcessEntry* ProcessTable::SGetProcessEntry(std::uint32_t index) {
    return Refreshed().GetProcessEntry(index);
}

const ProcessEntry* ProcessTable::SGetProcessEntryByName(const UStringRef<UTF8>& path) {
    return Refreshed().GetProcessEntryByName(path);
}

bool ProcessTable::SGetProcessName(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath,
                                   bool& fileFound) {
    return Refreshed().GetProcessName(index, path, firstOfPath, fileFound);
}

bool ProcessTable::SGetProcessActive(std::uint32_t index) {
    return Refreshed().GetProcessActive(index);
}

bool ProcessTable::SGetProcessActiveByName(const UStringRef<UTF8>& identity,
                                           AutoUString<UTF8>& path, bool& fileFound) {
    return Refreshed().GetProcessActiveByName(identity, path, fileFound);
}

bool ProcessTable::SGetProcessByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                     bool& fileFound) {
    return Refreshed().GetProcessByName(identity, path, fileFound);
}

bool ProcessTable::SGetAppUsage(const UStringRef<UTF8>& identity, ProcessStatImage*& image,
                                std::uint32_t& count, std::uint32_t& running,
                                void* (*allocate)(unsigned)) {
    return Refreshed().GetAppUsage(identity, image, count, running, allocate);
}

bool ProcessTable::FindAppEvent(const UStringRef<UTF8>& identity, MeasureLogStream& stream) {
    if (!serverStatisticsEnabled) throw auInspectorDefinedError();
    if (measureLogger == nullptr) throw NoInspectorContext();
    if (!stream.initialized) {
        if (measureLogger->StartTime() == Instant()) measureLogger->SetStartTime(firstPassTime);
        stream.Initialize(measureLogger->StartTime());
    }
    if (stream.needInitialCounts && !stream.initialCountsEstablished) {
        stream.needInitialCounts = false;
        std::uint64_t marker = 0;
        Instant rangeStart, rangeEnd;
        if (measureLogger->EstablishInitialCounts(marker, stream.marker, stream.Counts(), identity,
                                                  rangeStart, rangeEnd)) {
            stream.initialCountsEstablished = true;
            if (rangeStart < measureLogger->StartTime()) rangeStart = measureLogger->StartTime();
            stream.time = passTime;
            for (const std::uint32_t index : EntriesNamed(identity))
                if (const ProcessEntry& entry = entries[index]; entry.activeCount != 0)
                    stream.Counts().AddIdentify(entry.Path(), entry.Version(),
                                                entry.modificationTime, entry.activeCount);
            stream.PrepareForInitialCounts(rangeStart);
        } else if (marker != 0) {
            stream.PrepareEmptyRange(rangeStart, rangeEnd);
            stream.marker = marker;
            return measureLogger->FindAppEvent(identity, stream);
        } else {
            stream.PrepareForInitialCounts(rangeStart);
        }
    }
    if (measureLogger->FindAppEvent(identity, stream)) return true;
    if (stream.flushed) return false;
    stream.flushed = true;
    stream.PrepareForFlushCounts(passTime);
    return measureLogger->FindAppEvent(identity, stream);
}

bool ProcessTable::SGetAppEvent(const UStringRef<UTF8>& identity, MeasureLoggerStream& stream) {
    return Refreshed().FindAppEvent(identity, static_cast<MeasureLogStream&>(stream));
}

namespace {

// The table as the query evaluation reaches it, registered during static initialisation of every
// program that links the table.
class ProcessTableForEvaluation final : public EvalProcessTable {
public:
    void FillContext(InspectorProcessTableContext& processes) const override {
        processes.GetProcessName = &ProcessTable::SGetProcessName;
        processes.GetProcessByName = &ProcessTable::SGetProcessByName;
        processes.GetProcessActive = &ProcessTable::SGetProcessActive;
        processes.GetProcessActiveByName = &ProcessTable::SGetProcessActiveByName;
        processes.GetProcessEntry = &ProcessTable::SGetProcessEntry;
        processes.GetProcessEntryByName = &ProcessTable::SGetProcessEntryByName;
        processes.GetAppUsage = &ProcessTable::SGetAppUsage;
        processes.GetAppEvent = &ProcessTable::SGetAppEvent;
        processes.GetInstance = &ProcessTable::SGetInstance;
    }
    void Refresh(const FileLocation& statisticsFolder) const override {
        ProcessTable& table = ProcessTable::TheProcessTable();
        table.RefreshConfigurationStatistics(statisticsFolder);
        table.BeginLoop();
    }
};

const ProcessTableForEvaluation forEvaluation;
[[maybe_unused]] const bool registeredForEvaluation =
    (EvalProcessTable::Register(&forEvaluation), true);

} // namespace
