// Appending to a log file whose size is bounded by rotating it into numbered backups beside it:
// "debug.log.0" (newest) to "debug.log.9" (oldest).
//
// A log's path comes from a setting, and its folder may be one that other users can write in, so
// the file is opened through the file layer's writing path at every append, also right after a
// rotation: a link on the way or at the name is followed only when it is trusted, the open never
// waits (a FIFO put there is not waited on), and only a regular file that no other name shares is
// appended to. Anything else at the name is refused and left as it is, never replaced, and the
// refusal is noted once per path in the agent log. A rotation in such a folder that cannot clear
// or move a backup name at once (a folder with something in it there) is refused the same way,
// never waited for.
#pragma once

#include "agent/control/log/LogErrors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What stands at a log's path may not be appended to: a link that is not trusted, something that
// is no regular file, or a file that shares its content with another name. It was left as it is.
class LogFileRefused : public LogWriteFailed {};

// The agent log as the log writers reach it from any thread: the agent installs it at start-up.
class LogFileNotes {
public:
    virtual ~LogFileNotes() = default;
    // Puts `line` into the agent log, from whichever thread calls (the main thread writes it at
    // once, any other hands it to the main thread).
    virtual void AgentLogLine(std::string_view line) = 0;

    // Installs `notes` (not owned; nullptr removes them). At start-up, before other threads log.
    static void Install(LogFileNotes* notes);
    static bool IsInstalled();
};

// Rotates the file first when `limit` is not 0 and the file is larger than it, then appends
// `text` (opened, written and closed for each call; every write goes to the end of the file,
// also when another process appends at the same time). So a file grows past the limit by the
// text of one call and is rotated on the next. A refused path throws LogFileRefused (noted in
// the agent log the first time for each path); a failed open or write throws LogWriteFailed; a
// failed rotation the file error of the move or deletion, after its retries (in a folder another
// user may write, LogFileRefused at once, see RotateLogFile).
void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text);
// The same for several texts, appended in order in one opening of the file.
void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit,
                          const std::vector<std::string>& texts);
// Drops backup 9, moves each backup 8..0 that exists up by one and the live file (when it
// exists) to backup 0, all in the folder where the walk to the file found it. In a folder of the
// agent's own (its user's or root's, that group and others may not write) each step is retried
// and reported to the agent log (the file retry log on the main thread, the notes above on any
// other), and an error is the step's file error after its retries; in any other folder each step
// is tried once, and a failure throws LogFileRefused, noted as a refused path is. Either leaves
// the backups shifted as far as it got, and the live file as it is.
void RotateLogFile(const FileLocation& file);
// The size of the file; 0 when it does not exist.
std::uint64_t LogFileSize(const FileLocation& file);
// Backup `number`: the sibling named like the file with "." and the number appended.
FileLocation RotatedLocation(const FileLocation& file, int number);

// For tests: `hook` sees the target of each step of a rotation (the backup it clears or moves a
// file to) before the step, so that a test can put something there at that moment. An empty hook
// (the default) calls nothing.
void SetRotationStepHookForTesting(std::function<void(const FileLocation& target)> hook);
