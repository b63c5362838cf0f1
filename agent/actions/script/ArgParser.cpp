// ArgParser: one argument per call, from the cursor on.
#include "agent/actions/script/ArgParser.h"

#include <cstddef>

namespace {

// What is skipped before an argument: space, tab, line feed and carriage return.
bool IsSkippedWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool ArgParser::IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\b' || c == '\n' || c == '\r';
}

std::string_view ArgParser::GetFirstArg(std::string_view text, bool raw) {
    cursor = text.data();
    end = text.data() + text.size();
    return GetNextArg(raw);
}

std::string_view ArgParser::GetNextArg(bool raw) {
    const char* at = cursor;
    while (at < end && IsSkippedWhiteSpace(*at))
        ++at;
    if (at >= end) return {};
    cursor = at;
    const char* start = cursor;
    bool quoting = false;
    if (*cursor == '"') {
        quoting = true;
        ++cursor;
        if (!raw) start = cursor;
    }
    while (cursor < end) {
        const char c = *cursor;
        if (quoting) {
            if (raw && c == '\\' && cursor + 1 < end && cursor[1] == '"') {
                cursor += 2;
                continue;
            }
            if (c == '"') {
                if (!raw) {
                    const std::string_view argument(start,
                                                    static_cast<std::size_t>(cursor - start));
                    ++cursor;
                    return argument;
                }
                quoting = false;
            }
            ++cursor;
            continue;
        }
        if (c == '"') {
            // Quoting starts here; in plain mode the argument restarts behind the quote. The
            // byte after the quote is taken as it is.
            quoting = true;
            ++cursor;
            if (!raw) start = cursor;
            if (cursor < end) ++cursor;
            continue;
        }
        if (IsWhiteSpace(c)) break;
        ++cursor;
    }
    return std::string_view(start, static_cast<std::size_t>(cursor - start));
}

std::string_view ArgParser::Rest() const {
    const char* at = cursor;
    while (at != nullptr && at < end && IsSkippedWhiteSpace(*at))
        ++at;
    if (at == nullptr || at >= end) return {};
    return std::string_view(at, static_cast<std::size_t>(end - at));
}
