// The report manager's file helpers: locations as system paths, the marked files of the action
// site's data folder ("__" ... extension), quiet removal, moving a file over another, the names
// of report copies, and the stage timer of the debug log.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The location's bytes as a path.
std::filesystem::path ReportPath(const FileLocation& location);
// The regular files of `folder` named "__", something and `extension`, in name order (none
// when the folder cannot be read).
std::vector<std::filesystem::path> MarkedFiles(const FileLocation& folder,
                                               std::string_view extension);
// Removes the file; failures (a missing file among them) are ignored.
void RemoveQuietly(const std::filesystem::path& path);
void RemoveQuietly(const FileLocation& location);
// Renames `from` over `to`, trying a few times; false when it never succeeds.
bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);
// The sequence number as 8 lower-case hexadecimal digits and the extension ("0000002a.txt").
std::string SequenceFileName(std::uint32_t seq, std::string_view extension);

// Times the stages of one report when the debug log asks for it: each Stage writes
// "{stage} {us} microseconds elapsed" and restarts the watch.
class StageTimer {
public:
    StageTimer();
    void Stage(std::string_view stage);

private:
    bool on;
    std::chrono::steady_clock::time_point start;
};
