// Fuzz target: bytes as the stream of a user-interface pipe, read frame after frame until the
// first failure. The first byte seeds the sizes in which the stream is handed out, and now and
// then a read is interrupted (it must be made again) or fails (its error must come out). Each
// frame read must be exactly the bytes at its place in the stream, no document may hold more
// than a frame's limit, and the reading may end only with end of data in the length, a length
// beyond the limit, or end of data in the document.
#include "agent/ui/messages/UIFrames.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Hands the stream out in pieces of pseudo-random sizes, with an interruption before some reads
// and one failure when the seed asks for it.
class CutStream {
public:
    CutStream(const std::uint8_t* data, std::size_t size, std::uint8_t seed)
        : data_(data), size_(size), state_(seed | 1u),
          failAt_(seed % 7 == 0 ? size / 2 : size + 1) {}

    ssize_t Read(void* buffer, std::size_t wanted) {
        state_ = state_ * 1103515245u + 12345u;
        if ((state_ >> 16) % 5 == 0 && interruptions_++ < 64) {
            errno = EINTR;
            return -1;
        }
        if (at_ >= failAt_) {
            failed_ = true;
            errno = EIO;
            return -1;
        }
        if (at_ >= size_) return 0;
        const std::size_t piece = 1 + (state_ >> 16) % 97;
        std::size_t count = std::min({wanted, piece, size_ - at_});
        if (failAt_ > at_) count = std::min(count, failAt_ - at_);
        std::memcpy(buffer, data_ + at_, count);
        at_ += count;
        return static_cast<ssize_t>(count);
    }

    std::size_t Position() const { return at_; }
    bool Failed() const { return failed_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint32_t state_;
    std::size_t failAt_;
    unsigned interruptions_ = 0;
    bool failed_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CutStream stream(data + 1, size - 1, data[0]);
    const UIFrameSource source = [&](void* buffer, std::size_t wanted) {
        return stream.Read(buffer, wanted);
    };
    for (;;) {
        const std::size_t start = stream.Position();
        std::string document;
        const UIFrameOutcome outcome = ReadUIFrame(source, document);
        Check(document.size() <= cMaxUIFrameLength);
        if (!outcome) {
            Check(stream.Position() == start + 4 + document.size());
            Check(std::memcmp(document.data(), data + 1 + start + 4, document.size()) == 0);
            continue;
        }
        Check(document.empty());
        Check(outcome.fault == UIFrameOutcome::endInLength ||
              outcome.fault == UIFrameOutcome::lengthTooLarge ||
              outcome.fault == UIFrameOutcome::endInDocument);
        Check(outcome.error == (stream.Failed() ? EIO : 0));
        if (outcome.fault == UIFrameOutcome::lengthTooLarge) {
            // Nothing behind the length was read.
            Check(stream.Position() == start + 4);
            std::uint32_t length = 0;
            std::memcpy(&length, data + 1 + start, sizeof length);
            Check(length > cMaxUIFrameLength);
        }
        return 0;
    }
}
