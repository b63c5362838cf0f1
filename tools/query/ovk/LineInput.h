// The line input of ovk's interactive mode. No line editor is used: lines are read from
// standard input with the plain reader EditLine::UseGetS.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstddef>
#include <cstdio>
#include <string>

// Reading standard input failed with the system error `code` (other than an interruption by a
// signal, which is retried).
class LineInputError : public DebuggableException {
public:
    explicit LineInputError(int code) : code(code) {}
    int Code() const { return code; }

private:
    int code;
};

// Whether a line editor takes the input; always false (no line editor is loaded).
bool InitLineInput();
// The next line of standard input with its line end; at the end of input, eof is set and the
// text is empty. `prompt` would be shown by a line editor; the plain reader ignores it.
std::string GetLineInput(const char* prompt, bool& eof);
// Releases what the line input holds (nothing without a line editor).
void CloseLineInput();

namespace EditLine {

// The longest question line ovk takes, its line end not counted: 16 MiB, thousands of times any
// real question, so that an endless line ends with an error instead of with the memory.
inline constexpr std::size_t cMaximumLineBytes = 16 * 1024 * 1024;

// Reads one whole line, with its line feed: every byte up to the next line feed, zero bytes
// included (they are the question's business, not the end of the input). A last line without a
// line feed comes as it is; the call after it, at the end of input, writes "\n" to standard
// output, sets eof and returns the empty text. A read interrupted by a signal is retried; any
// other read error throws LineInputError. A line of more than `maximumBytes` bytes throws
// LineTooLong (FileLineReader.h) without reading further.
std::string UseGetS(bool& eof);
std::string UseGetS(std::FILE* input, bool& eof, std::size_t maximumBytes = cMaximumLineBytes);

} // namespace EditLine
