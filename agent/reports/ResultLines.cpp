// Line functions of result and column-definition files, and the piecewise line reader.
#include "agent/reports/ResultLines.h"

#include <algorithm>
#include <cstring>

std::uint64_t GetID(const char* text) {
    std::uint64_t id = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        id = id * 10 + static_cast<std::uint64_t>(*text - '0');
    return id;
}

int CompareToColon(const char* a, const char* b, std::uint64_t& idA, std::uint64_t& idB) {
    idA = GetID(a);
    idB = GetID(b);
    if (idA < idB) return -1;
    return idA > idB ? 1 : 0;
}

bool SameLines(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

void CopyToColon(const char* src, char* dst, std::size_t size) {
    std::size_t length = 0;
    while (length + 1 < size && src[length] != '\0') {
        dst[length] = src[length];
        if (src[length++] == ':') break;
    }
    dst[length] = '\0';
}

ResultLineReader::ResultLineReader(const FileLocation& file, const IANANamedTextEncoding& encoding)
    : path_(file, false), loop_(Data(block_.data(), block_.size()), encoding, true) {
    loop_.Start(path_, 0);
}

bool ResultLineReader::GetNextLine(char* buffer, std::size_t size) {
    if (loop_.Finished() || size < 2) return false;
    continued_ = !lineEnded_;
    const std::size_t room = size - 1;
    std::size_t filled = 0;
    lineEnded_ = false;
    while (!loop_.Finished() && filled < room) {
        const auto text = loop_.TextWithEnding();
        const std::size_t length = text.SizeInUnits();
        const std::size_t take = std::min(length - taken_, room - filled);
        std::memcpy(buffer + filled, text.begin() + taken_, take);
        filled += take;
        taken_ += take;
        if (taken_ < length) break;
        const bool ended = loop_.HasEnding();
        ++loop_;
        taken_ = 0;
        if (ended || loop_.Finished()) {
            lineEnded_ = true;
            break;
        }
    }
    buffer[filled] = '\0';
    pieceLength_ = filled;
    if (!continued_) lineId_ = GetID(buffer);
    return true;
}

void ResultLineReader::Advance(char* buffer, std::size_t size) {
    while (!lineEnded_ && GetNextLine(buffer, size)) {
    }
}

bool ResultLineReader::LoadMore(char* buffer, std::size_t size) {
    return !lineEnded_ && GetNextLine(buffer, size);
}
