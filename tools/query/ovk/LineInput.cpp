// The plain line input: fgets in 1024-byte steps until a line end.
#include "tools/query/ovk/LineInput.h"

#include <array>
#include <cerrno>
#include <cstring>

bool InitLineInput() {
    return false;
}

std::string GetLineInput(const char*, bool& eof) {
    return EditLine::UseGetS(eof);
}

void CloseLineInput() {}

namespace EditLine {

namespace {

// fgets, retried while a signal interrupts it; null at the end of input and at any other error
// (retrying those would never end).
char* ReadSome(std::FILE* input, char* buffer, int size) {
    for (;;) {
        errno = 0;
        if (char* read = std::fgets(buffer, size, input)) return read;
        if (std::feof(input) || errno != EINTR) return nullptr;
        std::clearerr(input);
    }
}

} // namespace

std::string UseGetS(bool& eof) {
    return UseGetS(stdin, eof);
}

std::string UseGetS(std::FILE* input, bool& eof) {
    std::string line;
    std::array<char, 1024> buffer{};
    for (;;) {
        if (ReadSome(input, buffer.data(), static_cast<int>(buffer.size())) == nullptr ||
            buffer[0] == '\0') {
            std::fputs("\n", stdout);
            std::fflush(stdout);
            eof = true;
            return std::string();
        }
        line.append(buffer.data(), std::strlen(buffer.data()));
        const char last = line.back();
        if (last == '\n' || last == '\r') {
            eof = false;
            return line;
        }
    }
}

} // namespace EditLine
