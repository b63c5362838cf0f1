// Test deployments are described to zeldeploy in JSON: a text as a JSON string's content.
#pragma once

#include <string>

namespace Testing {

inline std::string JsonEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

} // namespace Testing
