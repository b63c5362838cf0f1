// ReadFile: streams a whole file, or a byte range of it, into a receiver in chunks of 2048 bytes
// read into one buffer on the stack:
//
//   - a DataReceiver gets Start, one Receive per chunk and ReceiveEnd, and an optional
//     processor budget is balanced after every chunk;
//   - a LineReceiver gets the bytes cut into lines (LineMaker), positions counted from the first
//     byte read;
//   - a MessageReceiver gets them parsed as a header-and-body message (MessageMaker).
//
// The receiver is started before the file is opened. When the file cannot be opened, or holds
// fewer bytes than the range asks for (also when it shrinks while being read:
// FileReadingLoopEndOfFileError), the exception leaves ReadFile and the receiver is not ended.
// So are exceptions of the receiver or the budget. The file is closed on every way out.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

// From `start` to the end of the file. `budget` may be null.
void ReadFile(const FileLocation& location, DataReceiver& receiver, std::uint64_t start,
              CpuBudget* budget);
// From `start` up to, not including, `end`; an empty range delivers Start and ReceiveEnd only.
void ReadFile(const FileLocation& location, DataReceiver& receiver, std::uint64_t start,
              std::uint64_t end, CpuBudget* budget);
// Refuses a literal 0 (or another int) where the budget goes, which would silently pick the
// form that reads to the end of the file instead of the range from `start` to 0: pass nullptr.
void ReadFile(const FileLocation& location, DataReceiver& receiver, std::uint64_t start,
              int budget) = delete;

void ReadFile(const FileLocation& location, LineReceiver& receiver, std::uint64_t start);
void ReadFile(const FileLocation& location, LineReceiver& receiver, std::uint64_t start,
              std::uint64_t end);

void ReadFile(const FileLocation& location, MessageReceiver& receiver, std::uint64_t start);
void ReadFile(const FileLocation& location, MessageReceiver& receiver, std::uint64_t start,
              std::uint64_t end);
