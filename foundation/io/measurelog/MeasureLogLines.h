// Walking the lines of the measure log from a byte offset. A line ends after its LF; the CR LF
// (or a lone LF) is not part of the text handed on but counts in the line's length. A last line
// without LF is handed on too. Of a line longer than any record only the first 8 KiB are handed on
// (its length still counts them all), so that a damaged log cannot make a reader hold it whole.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <cstdint>
#include <functional>

// Called with a line's text and its length with the ending; returns false to stop the walk.
using MeasureLogLineVisitor = std::function<bool(ConstData line, std::uint64_t length)>;

// Walks the file open at `path` from `offset` (at most its length) to its end. Returns true when
// the walk reached the end, false when the visitor stopped it. File errors pass to the caller.
bool WalkMeasureLogLines(const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                         const MeasureLogLineVisitor& visit);
