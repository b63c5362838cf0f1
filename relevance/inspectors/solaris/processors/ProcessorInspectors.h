// The relevance "processor": one processor as the system numbers it, by its 1-based ordinal
// among the processor ids that exist, with its id, state, type, floating-point unit, clock, brand
// and family name; and "cpupackage", the counters of packages, cores and threads.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <string>

namespace UnixPlatform {
class ProcessorReading;
}

class processor {
public:
    static constexpr const char* inspectorTypeName = "processor";

    // The processor of ordinal n, read now; NoSuchObject when n is 0, above the configured count,
    // or names no existing id.
    explicit processor(std::uint32_t n);
    // The processor of ordinal n whose id the caller found to exist, read now from `reading` (an
    // iteration that walks the ids reads the processor files once for all of them); NoSuchObject
    // when the id does not exist.
    processor(std::uint32_t n, std::int32_t existingId, UnixPlatform::ProcessorReading& reading);

    std::uint32_t ordinal = 0;
    std::int32_t id = -1;
    std::int32_t clockMHz = 0;
    std::string state;
    std::string type;
    std::string fpuType;
    std::string brand;
    std::string familyName;

private:
    processor(std::uint32_t n, UnixPlatform::ProcessorReading&& reading);
};

class cpupackage {
public:
    static constexpr const char* inspectorTypeName = "cpupackage";
};

// The family name of a brand text: trademark markers dropped, and the vendor's words around the
// model taken away ("Intel(R) Core(TM) i7 CPU 920" -> "Core i7").
std::string FamilyNameOfBrand(std::string brand);

// The cache clearing: empties the processor cache and the counters when the cache was never
// cleared, when `now` lies before the last clearing, or more than six hours after it.
void ClearProcessorCache(Instant& now, void* context);
