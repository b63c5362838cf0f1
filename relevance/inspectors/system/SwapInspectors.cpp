// Swap amounts from "meminfo" in the process file system: SwapTotal and SwapFree, in kB. One read
// gives amounts, so no sampling pause is needed.
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/io/system/UnixProcFileSystem.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/Swap.h"
#include "relevance/types/core/Integer.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct SwapCache {
    std::int64_t total = -1;
    std::int64_t used = -1;
    std::int64_t free = -1;
    bool valid = false;
    Instant time = Instant::Jan_1_1970_GMT();
};

SwapCache& TheSwapCache() {
    static SwapCache cache;
    return cache;
}

constexpr std::int64_t swapCacheLifetimeMicroseconds = 600'000'000;

// The kB count of a "Name:   1234 kB" line, in bytes; nothing when it is not one or overflows.
std::optional<std::int64_t> MeminfoBytes(std::string_view line, std::string_view key) {
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != ':')
        return std::nullopt;
    std::string_view rest = line.substr(key.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    std::int64_t kilobytes = 0;
    std::size_t digits = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        const int digit = rest[digits] - '0';
        if (kilobytes > (limit - digit) / 10) return std::nullopt;
        kilobytes = kilobytes * 10 + digit;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    const std::string_view unit = rest.substr(digits);
    if (unit != " kB" && unit != " kB\r") return std::nullopt;
    return kilobytes * 1024;
}

void ReadSwapAmounts(SwapCache& cache) {
    CloseOnExecInputFile meminfo(UnixPlatform::ProcFileSystemRoot() + "/meminfo");
    if (!meminfo) return;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> free;
    std::string line;
    // Lines of the summary are short; a longer one is not one of ours and is passed over.
    constexpr std::size_t longestLine = 4096;
    while (std::getline(meminfo, line)) {
        if (line.size() > longestLine) continue;
        if (!total) total = MeminfoBytes(line, "SwapTotal");
        if (!free) free = MeminfoBytes(line, "SwapFree");
        if (total && free) break;
    }
    if (!total || !free) return;
    cache.total = *total;
    cache.free = *free;
    cache.used = *total - *free;
    cache.valid = true;
    cache.time = Instant::Now();
}

swap_info Swap_of_world() {
    return swap_info();
}

integer RequiredAmount(std::int64_t amount) {
    if (amount == -1) throw NoSuchObject();
    return integer(amount);
}

integer Total_of_swap(Of, const swap_info& swap) {
    return RequiredAmount(swap.total);
}

integer Used_of_swap(Of, const swap_info& swap) {
    return RequiredAmount(swap.used);
}

integer Free_of_swap(Of, const swap_info& swap) {
    return RequiredAmount(swap.free);
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

CacheRegistrationBlock swapCacheHook(&ClearSwapCache, nullptr);
const Type<swap_info, FingerprintingChoice::notFingerprinted> swapType;
const Prop swapOfWorld("swap", "swaps", &Swap_of_world);
const Prop size("size", "sizes", &Total_of_swap, pure);
const Prop totalAmount("total amount", "total amounts", &Total_of_swap, pure);
const Prop usedAmount("used amount", "used amounts", &Used_of_swap, pure);
const Prop freeAmount("free amount", "free amounts", &Free_of_swap, pure);

} // namespace

swap_info::swap_info() {
    SwapCache& cache = TheSwapCache();
    if (!cache.valid) {
        try {
            ReadSwapAmounts(cache);
        } catch (...) {
            // A failed read keeps the amounts of the last good one.
        }
    }
    total = cache.total;
    used = cache.used;
    free = cache.free;
}

void ClearSwapCache(Instant& until, void*) {
    SwapCache& cache = TheSwapCache();
    if (until < cache.time ||
        until.Microseconds() - cache.time.Microseconds() > swapCacheLifetimeMicroseconds)
        cache.valid = false;
}

void ResetSwapCacheForTesting() {
    TheSwapCache() = SwapCache();
}
