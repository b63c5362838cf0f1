// Appending to a log file whose size is bounded by rotating it into numbered backups beside it:
// "debug.log.0" (newest) to "debug.log.9" (oldest).
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rotates the file first when `limit` is not 0 and the file is larger than it, then appends
// `text` (opened, written and closed for each call; every write goes to the end of the file,
// also when another process appends at the same time). So a file grows past the limit by the
// text of one call and is rotated on the next. A failed open or write throws LogWriteFailed; a
// failed rotation the file error of the move or deletion, after its retries.
void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text);
// The same for several texts, appended in order in one opening of the file.
void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit,
                          const std::vector<std::string>& texts);
// Drops backup 9, moves each backup 8..0 that exists up by one and the live file (when it
// exists) to backup 0, each step retried and reported to the agent's file retry log. An error
// leaves the backups shifted as far as it got.
void RotateLogFile(const FileLocation& file);
// The size of the file; 0 when it does not exist.
std::uint64_t LogFileSize(const FileLocation& file);
// Backup `number`: the sibling named like the file with "." and the number appended.
FileLocation RotatedLocation(const FileLocation& file, int number);
