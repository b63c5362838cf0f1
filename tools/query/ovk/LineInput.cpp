// The plain line input: a line read byte by byte up to its line feed, with a limit on its length.
#include "tools/query/ovk/LineInput.h"

#include "foundation/io/readers/FileLineReader.h"

#include <cerrno>

bool InitLineInput() {
    return false;
}

std::string GetLineInput(const char*, bool& eof) {
    return EditLine::UseGetS(eof);
}

void CloseLineInput() {}

namespace EditLine {

namespace {

// The next byte, or EOF at the end of input. A read interrupted by a signal is retried; another
// read error throws LineInputError.
int ReadByte(std::FILE* input) {
    for (;;) {
        errno = 0;
        const int byte = getc_unlocked(input);
        if (byte != EOF) return byte;
        if (!std::ferror(input)) return EOF;
        if (errno != EINTR) throw LineInputError(errno);
        std::clearerr(input);
    }
}

} // namespace

std::string UseGetS(bool& eof) {
    return UseGetS(stdin, eof);
}

std::string UseGetS(std::FILE* input, bool& eof, std::size_t maximumBytes) {
    std::string line;
    for (int byte = ReadByte(input); byte != EOF; byte = ReadByte(input)) {
        line.push_back(static_cast<char>(byte));
        if (byte == '\n') break;
        if (line.size() > maximumBytes) throw LineTooLong(maximumBytes);
    }
    eof = line.empty();
    if (eof) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    return line;
}

} // namespace EditLine
