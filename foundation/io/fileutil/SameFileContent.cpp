// Comparing two files side by side in 2048-byte chunks. The chunks of the two files need not
// line up (a short read gives a short chunk), so the comparison walks both streams, taking the
// next chunk of a file whenever its current one is used up.
#include "foundation/io/fileutil/SameFileContent.h"

#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t chunkSize = 2048;

// One file read chunk by chunk, handing out its bytes in runs of any length.
class ChunkedFile {
public:
    explicit ChunkedFile(const FileLocation& location)
        : path_(location, false), loop_(Data(block_.data(), block_.size()), path_, 0),
          unread_(*loop_) {}

    bool Finished() const { return !loop_.Unfinished(); }
    // The unread bytes of the current chunk; reads the next chunk first when it is used up.
    ConstData Unread() {
        if (unread_.IsEmpty() && loop_.Unfinished()) {
            ++loop_;
            unread_ = *loop_;
        }
        return unread_;
    }
    void Consume(std::uint32_t count) {
        unread_ = ConstData(unread_.Start() + count, unread_.End());
    }

private:
    FileReadingPath path_;
    std::array<std::uint8_t, chunkSize> block_;
    FileReadingLoop loop_;
    ConstData unread_;
};

bool SameBytes(const FileLocation& a, const FileLocation& b) {
    ChunkedFile first(a);
    ChunkedFile second(b);
    for (;;) {
        const ConstData x = first.Unread();
        const ConstData y = second.Unread();
        if (x.IsEmpty() || y.IsEmpty()) return x.IsEmpty() && y.IsEmpty();
        const std::uint32_t common = std::min(x.Size(), y.Size());
        if (std::memcmp(x.Start(), y.Start(), common) != 0) return false;
        first.Consume(common);
        second.Consume(common);
    }
}

bool Found(const UnixPlatform::UnixFileInfo& info) {
    return info.State() == UnixPlatform::UnixFileInfo::entry ||
           info.State() == UnixPlatform::UnixFileInfo::link;
}

} // namespace

bool SameFileContent(const FileLocation& a, const FileLocation& b) noexcept {
    try {
        UnixPlatform::UnixFileInfo infoA;
        UnixPlatform::UnixFileInfo infoB;
        infoA.Set(a);
        infoB.Set(b);
        if (!Found(infoA) || !Found(infoB)) return Found(infoA) == Found(infoB);
        if (infoA.Size() != infoB.Size()) return false;
        if (infoA.Size() == 0) return true;
        return SameBytes(a, b);
    } catch (...) {
        return false;
    }
}
