// ProcessTable: the /proc walk and the queries over the table.
#include "agent/main/ProcessTable.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

bool SameText(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

// The executable path of a process, or its name when the path cannot be read (kernel threads,
// processes of other users); empty when the process has gone.
std::string ProcessPath(const std::string& folder) {
    char buffer[1024];
    const ssize_t length = readlink((folder + "/exe").c_str(), buffer, sizeof buffer);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));
    std::string name;
    if (FILE* file = std::fopen((folder + "/comm").c_str(), "r")) {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, file);
        std::fclose(file);
        name.assign(buffer, read);
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
    }
    return name;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { closedir(directory); }
};

void WalkProc(const std::function<void(const UStringRef<UTF8>&)>& found) {
    const std::unique_ptr<DIR, DirectoryCloser> proc(opendir("/proc"));
    if (!proc) return;
    while (const dirent* entry = readdir(proc.get())) {
        if (std::strtoul(entry->d_name, nullptr, 10) == 0) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
        const std::string path = ProcessPath(folder);
        if (!path.empty()) found(Ref(path));
    }
}

} // namespace

UStringRef<UTF8> ProcessEntry::ComputeIdent(const UStringRef<UTF8>& path) {
    const auto* begin = path.begin();
    for (const auto* p = path.begin(); p != path.end(); ++p)
        if (*p == '/' || *p == '\\') begin = p + 1;
    return UStringRef<UTF8>(begin, path.end());
}

ProcessTable& ProcessTable::TheProcessTable() {
    static ProcessTable table;
    return table;
}

ProcessTable& ProcessTable::Refreshed() {
    ProcessTable& table = TheProcessTable();
    if (table.refreshRequested) table.BeginLoop();
    return table;
}

void ProcessTable::SetProcessLister(ProcessLister replacement) {
    lister = std::move(replacement);
}

void ProcessTable::RefreshConfigurationStatistics(const FileLocation& folder) {
    statisticsFolder = folder;
}

bool ProcessTable::BeginLoop() {
    refreshRequested = false;
    passTime = Instant::Now();
    if (firstPassTime == Instant()) firstPassTime = passTime;
    return RefreshTable();
}

bool ProcessTable::RefreshTable() {
    for (ProcessEntry& entry : entries)
        entry.passCount = 0;
    const std::size_t sizeBefore = entries.size();
    const auto found = [this](const UStringRef<UTF8>& path) { AddEntry(path, passTime); };
    if (lister)
        lister(found);
    else
        WalkProc(found);
    bool changed = false;
    for (ProcessEntry& entry : entries) {
        if (entry.passCount == entry.activeCount) continue;
        entry.activeCount = entry.passCount;
        ++changeCounter;
        changed = true;
    }
    if (entries.size() != sizeBefore) {
        ++changeCounter;
        changed = true;
    }
    return changed;
}

ProcessEntry* ProcessTable::FindEntry(const UStringRef<UTF8>& path) {
    for (ProcessEntry& entry : entries)
        if (SameText(entry.path.Ref(), path)) return &entry;
    return nullptr;
}

void ProcessTable::AddEntry(const UStringRef<UTF8>& path, Instant) {
    if (path.SizeInUnits() == 0 || path.SizeInUnits() >= 1024) return;
    if (ProcessEntry* entry = FindEntry(path)) {
        ++entry->passCount;
        return;
    }
    ProcessEntry& entry = entries.emplace_back();
    entry.path = path;
    entry.identity = ProcessEntry::ComputeIdent(path);
    const std::string local(reinterpret_cast<const char*>(path.begin()), path.SizeInUnits());
    struct stat status {};
    if (stat(local.c_str(), &status) == 0) {
        entry.modificationTime = Instant(static_cast<std::int64_t>(status.st_mtime) * 1000000);
        entry.size = static_cast<std::uint64_t>(status.st_size);
    } else {
        entry.fileState = 2;
    }
    entry.passCount = 1;
}

const ProcessEntry* ProcessTable::GetProcessEntry(std::uint32_t index) const {
    return index < entries.size() ? &entries[index] : nullptr;
}

bool ProcessTable::GetProcessIndexByName(const UStringRef<UTF8>& path, std::uint32_t& index) const {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!SameText(entries[i].path.Ref(), path)) continue;
        index = i;
        return true;
    }
    return false;
}

const ProcessEntry* ProcessTable::GetProcessEntryByName(const UStringRef<UTF8>& path) const {
    std::uint32_t index = 0;
    return GetProcessIndexByName(path, index) ? &entries[index] : nullptr;
}

bool ProcessTable::GetProcessName(std::uint32_t index, AutoUString<UTF8>& path, bool& firstOfPath,
                                  bool& fileFound) const {
    const ProcessEntry* entry = GetProcessEntry(index);
    if (entry == nullptr) return false;
    path = MakeUString(entry->path.Ref());
    std::uint32_t first = 0;
    firstOfPath = GetProcessIndexByName(entry->path.Ref(), first) && first == index;
    fileFound = entry->fileState == 0;
    return true;
}

bool ProcessTable::GetProcessActive(std::uint32_t index) const {
    const ProcessEntry* entry = GetProcessEntry(index);
    return entry != nullptr && entry->activeCount != 0;
}

bool ProcessTable::GetProcessActiveByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                          bool& fileFound) const {
    for (const ProcessEntry& entry : entries) {
        if (entry.activeCount == 0 || !SameText(entry.identity.Ref(), identity)) continue;
        path = MakeUString(entry.path.Ref());
        fileFound = entry.fileState == 0;
        return true;
    }
    return false;
}

bool ProcessTable::GetProcessByName(const UStringRef<UTF8>& identity, AutoUString<UTF8>& path,
                                    bool&) const {
    for (const ProcessEntry& entry : entries) {
        if (!SameText(entry.identity.Ref(), identity)) continue;
        path = MakeUString(entry.path.Ref());
        return true;
    }
    return false;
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
