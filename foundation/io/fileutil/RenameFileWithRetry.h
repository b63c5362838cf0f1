// RenameFileWithRetry: moves a file into place (replacing what is there), retrying a bounded
// number of times, and reports the outcome in its out-parameters instead of throwing.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <functional>

// Tries ForceMoveFile(from, to) up to `maxAttempts` times (0: no attempt) and returns at the
// first success. After each failure it records the failure (a file error: its error number and
// its class name, as FileErrorMessage::GetErrorMessage gives it; any other exception: 0 and
// "Unknown error"), calls `wait(waitArgument)` when `wait` is given, and counts the attempt.
// Failure shows as `attempts` equal to `maxAttempts`; nothing is thrown for a failed move.
// `attempts` and `errorCode` start at 0.
void RenameFileWithRetry(const FileLocation& from, const FileLocation& to,
                         std::uint32_t maxAttempts, std::uint32_t waitArgument,
                         const std::function<void(std::uint32_t)>& wait, std::uint32_t& attempts,
                         std::uint32_t& errorCode, CopiedUString<UTF8>& errorMessage);
