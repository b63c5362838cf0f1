// The report manager's file helpers.
#include "agent/reports/ReportFolders.h"

#include "agent/reports/ReportManagerServices.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

std::filesystem::path ReportPath(const FileLocation& location) {
    if (location.IsBinary()) {
        const auto bytes = location.BinaryPathRef();
        return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.SizeInUnits());
    }
    const auto text = location.PathRef();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

std::vector<std::filesystem::path> MarkedFiles(const FileLocation& folder,
                                               std::string_view extension) {
    std::vector<std::filesystem::path> found;
    if (folder.IsEmpty()) return found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(ReportPath(folder), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() < 2 + extension.size() || name.compare(0, 2, "__") != 0) continue;
        if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        std::error_code kind;
        if (!entry->is_regular_file(kind)) continue;
        found.push_back(entry->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void RemoveQuietly(const FileLocation& location) {
    if (!location.IsEmpty()) RemoveQuietly(ReportPath(location));
}

bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::error_code error;
        std::filesystem::rename(from, to, error);
        if (!error) return true;
    }
    return false;
}

std::string SequenceFileName(std::uint32_t seq, std::string_view extension) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(seq));
    return std::string(digits) + std::string(extension);
}

StageTimer::StageTimer() : on(Reporting().TimingOn()), start(std::chrono::steady_clock::now()) {}

void StageTimer::Stage(std::string_view stage) {
    if (!on) return;
    const auto now = std::chrono::steady_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
    Reporting().ReportTimer(stage, std::to_string(micros.count()));
    start = std::chrono::steady_clock::now();
}
