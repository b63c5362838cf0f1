// Looks at the first byte of a stored integer 1.
#include "relevance/inspectors/system/OSIsLittleEndian.h"

#include <cstdint>
#include <cstring>

bool OSIsLittleEndian() {
    const std::uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}
