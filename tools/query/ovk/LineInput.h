// The line input of ovk's interactive mode. No line editor is used: lines are read from
// standard input with the plain reader EditLine::UseGetS.
#pragma once

#include <cstdio>
#include <string>

// Whether a line editor takes the input; always false (no line editor is loaded).
bool InitLineInput();
// The next line of standard input with its line end; at the end of input, eof is set and the
// text is empty. `prompt` would be shown by a line editor; the plain reader ignores it.
std::string GetLineInput(const char* prompt, bool& eof);
// Releases what the line input holds (nothing without a line editor).
void CloseLineInput();

namespace EditLine {

// Reads one whole line, whatever its length, with its line end (CR or LF). A read interrupted by
// a signal is retried. At the end of input, at another read error, or when a read starts with a
// zero byte, writes "\n" to standard output, sets eof and returns the empty text; bytes of an
// unfinished last line are dropped.
std::string UseGetS(bool& eof);
// The same on `input`.
std::string UseGetS(std::FILE* input, bool& eof);

} // namespace EditLine
