// The well-formedness test of UTF-8 bytes.
#include "foundation/io/filelocation/PathBytes.h"

#include <cstddef>
#include <cstdint>

namespace {

// The form a UTF-8 lead byte announces: the length of the sequence, the value bits of the lead
// and the smallest value that needs this length. Length 0 for a byte that cannot lead.
struct LeadForm {
    std::size_t length;
    std::uint32_t bits;
    std::uint32_t smallest;
};

LeadForm FormOf(std::uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return {2, lead & 0x1Fu, 0x80};
    if ((lead & 0xF0) == 0xE0) return {3, lead & 0x0Fu, 0x800};
    if ((lead & 0xF8) == 0xF0) return {4, lead & 0x07u, 0x10000};
    return {0, 0, 0};
}

} // namespace

bool IsWellFormedUTF8(UStringRef<Binary8Bit> bytes) {
    const std::uint8_t* p = bytes.begin();
    const std::uint8_t* const end = p + bytes.SizeInUnits();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const LeadForm form = FormOf(*p);
        if (form.length == 0 || static_cast<std::size_t>(end - p) < form.length) return false;
        std::uint32_t value = form.bits;
        for (std::size_t i = 1; i < form.length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            value = (value << 6) | (p[i] & 0x3Fu);
        }
        if (value < form.smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += form.length;
    }
    return true;
}
