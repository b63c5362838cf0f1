// A test text in the form the masthead reader hands its parts back: every LF preceded by a CR.
#pragma once

#include <string>

namespace MastheadTest {

inline std::string Canonical(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace MastheadTest
