// The text of one log line as the agent's logs write it: whatever a script, a relevance answer
// or a user-interface program put into it, it stays on its line. Control characters (the bytes
// below 0x20 and 0x7F) become escapes: "\n", "\r" and "\t" for line feed, carriage return and
// tab, "\xHH" (two lower-case hexadecimal digits) for the others. Every other byte is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string OneLogLine(std::string_view text);
// The same appended to `line`, where a large text is escaped without a copy of its own.
void AppendOneLogLine(std::string& line, std::string_view text);

// As above, keeping at most `limit` bytes of the escaped text. A longer text ends after the last
// whole character or escape that fits, followed by " ... (cut from {n} bytes)" with n the length
// of the whole text: `wholeSize` when `text` is only its start (at least `limit` + 8 bytes of
// it, so that the cut falls inside), else the length of `text`.
std::string OneLogLine(std::string_view text, std::size_t limit,
                       std::size_t wholeSize = std::string_view::npos);
