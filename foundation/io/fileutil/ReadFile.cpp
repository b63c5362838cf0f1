// Whole-file and range reading through a reading loop over a 2048-byte stack buffer. The line
// and message forms only put their adapters in front of the receiver.
#include "foundation/io/fileutil/ReadFile.h"

#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <array>
#include <optional>

namespace {

constexpr std::size_t chunkSize = 2048;

// `end` absent: to the end of the file.
void ReadRange(const FileLocation& location, DataReceiver& receiver, std::uint64_t start,
               std::optional<std::uint64_t> end, CpuBudget* budget) {
    // The receiver is started before the file is opened. An exception from opening, reading or
    // receiving skips ReceiveEnd, so a receiver can see Start without an end.
    receiver.Start();
    FileReadingPath path(location, false);
    std::array<std::uint8_t, chunkSize> block;
    FileReadingLoop loop(Data(block.data(), block.size()));
    // Tests whether an end was given, not its value: an end of 0 still takes the bounded form.
    if (end)
        loop.Start(path, start, *end);
    else
        loop.Start(path, start);
    for (; loop.Unfinished(); ++loop) {
        // The block lives on this function's stack, so a receiver that needs the bytes later must
        // copy them.
        receiver.Receive(*loop);
        if (budget) budget->Balance();
    }
    // Closing comes first, so the receiver finishes its work with the path already closed.
    path.Close();
    receiver.ReceiveEnd();
}

// LineMaker stands in as the data receiver, so ReadRange drives it like any other. No budget is
// passed: line and message reads never pause between blocks.
void ReadLines(const FileLocation& location, LineReceiver& receiver, std::uint64_t start,
               std::optional<std::uint64_t> end) {
    LineMaker lines(receiver);
    ReadRange(location, lines, start, end, nullptr);
}

// Adapters stack up: blocks go to the LineMaker inside ReadLines, its lines to this MessageMaker,
// and messages to the receiver. Both adapters live only for the duration of the call.
void ReadMessage(const FileLocation& location, MessageReceiver& receiver, std::uint64_t start,
                 std::optional<std::uint64_t> end) {
    MessageMaker message(receiver);
    ReadLines(location, message, start, end);
}

} // namespace

// A null budget is allowed and reads at full speed.
void ReadFile(const FileLocation& location, DataReceiver& receiver, std::uint64_t start,
              CpuBudget* budget) {
    ReadRange(location, receiver, start, std::nullopt, budget);
}

void ReadFile(const FileLocation& location, DataReceiver& receiver, std::uint64_t start,
              std::uint64_t end, CpuBudget* budget) {
    ReadRange(location, receiver, start, end, budget);
}

void ReadFile(const FileLocation& location, LineReceiver& receiver, std::uint64_t start) {
    ReadLines(location, receiver, start, std::nullopt);
}

void ReadFile(const FileLocation& location, LineReceiver& receiver, std::uint64_t start,
              std::uint64_t end) {
    ReadLines(location, receiver, start, end);
}

void ReadFile(const FileLocation& location, MessageReceiver& receiver, std::uint64_t start) {
    ReadMessage(location, receiver, start, std::nullopt);
}

void ReadFile(const FileLocation& location, MessageReceiver& receiver, std::uint64_t start,
              std::uint64_t end) {
    ReadMessage(location, receiver, start, end);
}
