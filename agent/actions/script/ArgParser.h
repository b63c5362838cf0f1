// ArgParser: splits the argument text of an action command into arguments, one at a time. The
// separators are space, tab, backspace, line feed and carriage return; before an argument the
// ASCII white space (the same without backspace) is skipped. An argument in double quotes may
// hold separators. In plain mode the quotes are dropped; in raw mode they stay, and inside quotes
// a backslash before a quote keeps that quote from closing them. Backslashes mean nothing in
// plain mode.
//
// The parser holds views into text that the caller owns and keeps alive while it splits it.
#pragma once

#include <string_view>

class ArgParser {
public:
    static bool IsWhiteSpace(char c);

    // The first argument of `text`, which the following calls go on splitting.
    std::string_view GetFirstArg(std::string_view text, bool raw = false);
    // The next argument; empty, with the cursor left alone, when nothing but white space is left.
    std::string_view GetNextArg(bool raw = false);
    // The text behind the arguments taken so far, leading white space skipped.
    std::string_view Rest() const;

private:
    const char* cursor = nullptr;
    const char* end = nullptr;
};
