// The chunk drain works on a cursor over the current block and fetches the next block only when
// it needs another byte, so that it never waits for bytes beyond the body's end.
#include "agent/net/http/response/ChunkDrain.h"

#include <cstdint>

namespace {

class BlockCursor {
public:
    BlockCursor(const ChunkBlockReader& read, char* buffer, int size, char* rest, int restLength)
        : read_(read), buffer_(buffer), size_(size), p_(rest),
          end_(rest && restLength > 0 ? rest + restLength : rest) {}

    // Whether a byte is at hand, reading the next block when the current one is used up.
    bool Ready() {
        if (p_ < end_) return true;
        int count = 0;
        if (!read_(buffer_, size_, count) || count <= 0) return false;
        p_ = buffer_;
        end_ = buffer_ + count;
        return true;
    }
    char Peek() const { return *p_; }
    char Take() { return *p_++; }
    // Skips up to `count` bytes of the block at hand; the number skipped.
    std::uint64_t Skip(std::uint64_t count) {
        const auto available = static_cast<std::uint64_t>(end_ - p_);
        const std::uint64_t skipped = count < available ? count : available;
        p_ += skipped;
        return skipped;
    }
    char* Position() const { return p_; }
    int Left() const { return static_cast<int>(end_ - p_); }

private:
    const ChunkBlockReader& read_;
    char* buffer_;
    int size_;
    char* p_;
    char* end_;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EndsSizeText(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';';
}

ChunkDrainEnd Drain(BlockCursor& in) {
    for (;;) {
        // Line ends before the size: those after the previous chunk's data.
        for (;;) {
            if (!in.Ready()) return ChunkDrainEnd::ReadEnded;
            if (in.Peek() != '\r' && in.Peek() != '\n') break;
            in.Take();
        }
        std::uint64_t size = 0;
        int digits = 0;
        bool fits = true;
        for (;;) {
            if (!in.Ready()) return ChunkDrainEnd::ReadEnded;
            if (EndsSizeText(in.Peek())) break;
            const int value = HexValue(in.Take());
            if (++digits > maximumChunkSizeDigits || value < 0) return ChunkDrainEnd::BadChunkSize;
            if (size >> 60) fits = false;
            size = size << 4 | static_cast<std::uint64_t>(value);
        }
        if (digits == 0 || !fits) return ChunkDrainEnd::BadChunkSize;
        // Blanks and extensions up to and including the line's LF.
        for (;;) {
            if (!in.Ready()) return ChunkDrainEnd::ReadEnded;
            if (in.Take() == '\n') break;
        }
        if (size == 0) {
            // Trailer lines, up to the empty line that ends the body.
            bool emptyLine = true;
            for (;;) {
                if (!in.Ready()) return ChunkDrainEnd::ReadEnded;
                const char c = in.Take();
                if (c == '\n') {
                    if (emptyLine) return ChunkDrainEnd::Complete;
                    emptyLine = true;
                } else if (c != '\r') {
                    emptyLine = false;
                }
            }
        }
        while (size > 0) {
            if (!in.Ready()) return ChunkDrainEnd::ReadEnded;
            size -= in.Skip(size);
        }
    }
}

} // namespace

ChunkDrainEnd DrainChunks(const ChunkBlockReader& read, char* buffer, int size, char*& rest,
                          int& restLength) {
    BlockCursor in(read, buffer, size, rest, restLength);
    const ChunkDrainEnd end = Drain(in);
    rest = in.Position();
    restLength = in.Left() > 0 ? in.Left() : 0;
    return end;
}
