// CoutLineReceiver: writing pieces of lines to a stdio stream.
#include "tools/query/dump/CoutLineReceiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

CoutLineReceiver::CoutLineReceiver(const FileLocation& target, Creation creation) : target(target) {
    InitLineReceiver(creation);
}

CoutLineReceiver::CoutLineReceiver(const UStringRef<UTF8>& path)
    : CoutLineReceiver(FileLocation(path)) {}

CoutLineReceiver::~CoutLineReceiver() {
    // Standard output stays open; flush it so that nothing written through us is left behind.
    if (file == nullptr) std::fflush(stdout);
}

void CoutLineReceiver::InitLineReceiver(Creation creation) {
    if (target.IsEmpty()) return;
    try {
        const auto path = target.LibPath();
        if (creation == Creation::CreateOrTruncate) {
            file.reset(std::fopen(path.begin(), "w"));
            return;
        }
        // Created here or not at all: whatever is at the name already, a link planted there
        // included, is neither followed nor written.
        const int descriptor =
            ::open(path.begin(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor == -1) return;
        file.reset(::fdopen(descriptor, "w"));
        if (file == nullptr) ::close(descriptor);
    } catch (...) {
        // A path the local code page cannot hold is a file that cannot be opened.
        file.reset();
    }
}

void CoutLineReceiver::Receive(ConstData text) {
    const char* bytes = reinterpret_cast<const char*>(text.begin());
    std::size_t size = text.Size();
    if (atLineStart && !promptPrefix.empty() && size >= promptPrefix.size() &&
        std::memcmp(bytes, promptPrefix.data(), promptPrefix.size()) == 0) {
        bytes += promptPrefix.size();
        size -= promptPrefix.size();
    }
    if (const void* zero = std::memchr(bytes, 0, size); zero != nullptr)
        size = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    if (size != 0) std::fwrite(bytes, 1, size, Stream());
    atLineStart = false;
}

void CoutLineReceiver::ReceiveLineBreak(Range<std::uint64_t>) {
    std::fputc('\n', Stream());
    std::fflush(Stream());
    atLineStart = true;
}
