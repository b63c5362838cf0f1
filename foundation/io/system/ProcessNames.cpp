// Process names and paths: the platform reader supplies the facts, this layer applies the
// buffer rules that callers rely on.
#include "foundation/io/system/ProcessNames.h"

#include "foundation/io/system/UnixProcFileSystem.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The name and path buffers the readers work with; longer texts are not taken.
constexpr std::size_t kWorkBufferSize = 1024;

// Copies `text` with its NUL into `out` when it is not empty and shorter than `size`.
bool CopyOut(const std::string& text, char* out, std::uint32_t size) {
    if (text.empty() || out == nullptr || text.size() >= size) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

bool ProcessIdToName(std::uint32_t pid, char* name, std::uint32_t size, long long& parent,
                     long long& user, long long& effectiveUser) {
    parent = user = effectiveUser = -1;
    const std::optional<UnixPlatform::ProcessStatusRecord> record =
        UnixPlatform::ReadProcessStatus(pid);
    if (!record) return false;
    parent = record->parent;
    user = record->user;
    effectiveUser = record->effectiveUser;
    return record->name.size() < kWorkBufferSize && CopyOut(record->name, name, size);
}

bool ProcessIdToPath(std::uint32_t pid, char* path, std::uint32_t size) {
    const std::optional<std::string> target =
        UnixPlatform::ReadExecutableLink(pid, kWorkBufferSize);
    return target && CopyOut(*target, path, size);
}

bool ProcessIdToPathWorks() {
    enum : int { untested = -1, fails = 0, works = 1 };
    static std::atomic<int> state{untested};
    int known = state.load(std::memory_order_relaxed);
    if (known == untested) {
        char path[kWorkBufferSize];
        known = ProcessIdToPath(static_cast<std::uint32_t>(::getpid()), path, sizeof path) ? works
                                                                                           : fails;
        state.store(known, std::memory_order_relaxed);
    }
    return known == works;
}
