// Appending to a log file whose size is bounded by rotating it into numbered backups beside it:
// "debug.log.0" (newest) to "debug.log.9" (oldest).
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

// Rotates the file first when `limit` is not 0 and the file is larger than it, then appends
// `text` (opened, written and closed for each call). Throws LogWriteFailed.
void WriteWithLogRotation(const FileLocation& file, std::uint64_t limit, std::string_view text);
// Drops backup 9, moves backups 8..0 up by one and the live file to backup 0.
void RotateLogFile(const FileLocation& file);
// The size of the file; 0 when it does not exist.
std::uint64_t LogFileSize(const FileLocation& file);
// The system path of backup `number`.
std::string RotatedPath(const FileLocation& file, int number);
