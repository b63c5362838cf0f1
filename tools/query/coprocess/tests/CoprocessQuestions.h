// Questions shared by the co-process tests: one that runs far longer than any time limit the
// tests set, and one whose single value is as long as the test asks.
#pragma once

#include <string>

// Eight million tuples, every one rejected by the whose clause, whose loop checks for
// interruptions as it goes.
inline std::string LongRunningQuestion() {
    const std::string characters = "characters of \"" + std::string(200, 'a') + "\"";
    return "(" + characters + ", " + characters + ", " + characters + ") whose (false)";
}

// One value of `rows` × `columns` bytes 'x': the first item of every pair of characters, joined.
inline std::string LongValueQuestion(std::size_t rows, std::size_t columns) {
    return "concatenation of items 0 of (characters of \"" + std::string(rows, 'x') +
           "\", characters of \"" + std::string(columns, 'y') + "\")";
}
