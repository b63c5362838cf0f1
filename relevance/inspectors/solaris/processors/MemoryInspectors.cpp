// The relevance "ram": physical memory in bytes, read afresh on every evaluation.
#include "platform/hardware/UnixProcessors.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

// Answers the memory properties from one snapshot of total, used and free bytes. Evaluating either
// world name builds a new ram_info, whose constructor sets all three fields or throws, so the
// properties of one value agree with each other: used plus free is total.
class ram_info {
public:
    static constexpr const char* inspectorTypeName = "ram";

    // Reads the page size and counts now; NoSuchObject when one of them is not available.
    ram_info() {
        const UnixPlatform::MemoryPages pages = UnixPlatform::ReadMemoryPages();
        if (pages.pageSize == -1 || pages.physicalPages == -1 || pages.availablePages == -1)
            throw NoSuchObject();
        // Widened before the multiplication, since the product may pass 32 bits: 16315948 kB is
        // 16707530752 bytes.
        total = static_cast<std::int64_t>(pages.pageSize) * pages.physicalPages;
        free = static_cast<std::int64_t>(pages.pageSize) * pages.availablePages;
        used = total - free;
    }

    std::int64_t total = -1;
    std::int64_t used = -1;
    std::int64_t free = -1;
};

namespace {

ram_info Ram_of_world() {
    return ram_info();
}

// -1 is the initial value of the fields and is answered as a missing object, not as a size.
integer Size(std::int64_t bytes) {
    if (bytes == -1) throw NoSuchObject();
    return integer(bytes);
}
integer Total_of_ram(Of, const ram_info& ram) {
    return Size(ram.total);
}
integer Used_of_ram(Of, const ram_info& ram) {
    return Size(ram.used);
}
integer Free_of_ram(Of, const ram_info& ram) {
    return Size(ram.free);
}

// Fits the amounts, which read only the ram_info passed in; the two world properties read the
// system and are registered without it.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<ram_info, FingerprintingChoice::notFingerprinted> ramType;
const Prop ram("ram", "rams", &Ram_of_world);
const Prop randomAccessMemory("random access memory", "random access memories", &Ram_of_world);
const Prop size("size", "sizes", &Total_of_ram, pure);
const Prop totalAmount("total amount", "total amounts", &Total_of_ram, pure);
const Prop usedAmount("used amount", "used amounts", &Used_of_ram, pure);
const Prop freeAmount("free amount", "free amounts", &Free_of_ram, pure);

} // namespace
