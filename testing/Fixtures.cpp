// Fixture reading for tests.
#include "testing/Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Testing {

// Reads a file whole through a binary stream, so its bytes arrive unconverted; the lenient reader
// wraps the strict one and turns its std::runtime_error into an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string ReadFileIfThere(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const std::runtime_error&) {
        return {};
    }
}

} // namespace Testing
