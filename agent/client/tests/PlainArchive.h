// The bytes of a plain (uncompressed) archive container as the relay serves one for an action to
// extract: each entry a marker byte, its name's length and name with a closing zero byte, its time
// and its length, then its bytes; a marker and a zero byte end the container. A name ending in
// "/" is a folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Testing {

inline std::string PlainArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string time = "Thu, 01 Jan 1970 00:00:00 +0000";
    std::string bytes;
    for (const auto& [name, data] : entries) {
        bytes += '\x5F';
        bytes += static_cast<char>(name.size() + 1);
        bytes += name;
        bytes += '\0';
        bytes += static_cast<char>(time.size());
        bytes += time;
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((data.size() >> shift) & 0xFF);
        bytes += data;
    }
    return bytes + std::string("\x5F\0", 2);
}

} // namespace Testing
