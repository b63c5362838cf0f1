// Taking a file mode apart and printing it. Every function looks at the low twelve bits only.
#include "relevance/types/filemode/FileMode.h"

#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/types/core/StringFunctions.h"

#include <array>

namespace {

// Every answer comes from shifting and masking one mode word; nothing is stored between calls. The
// special-bit and permission tests share Has, while the three mask functions only shift and leave
// the cutting to mode_mask's constructor. The text forms fill a fixed-size local array in full and
// pass it on with an explicit length, since no terminator is written.
constexpr std::uint32_t setuidBit = 0x800;
constexpr std::uint32_t setgidBit = 0x400;
constexpr std::uint32_t stickyBit = 0x200;

// The comparison turns an isolated bit such as 0x800 into a plain truth value before the boolean
// is built.
boolean Has(std::uint32_t word, std::uint32_t bit) {
    return boolean((word & bit) != 0);
}

// The three characters of a class's mask; `special` replaces the execute place with `set`
// (execute on) or `setWithoutExecute` (execute off).
void Write(char* out, std::uint32_t bits, bool special, char set, char setWithoutExecute) {
    // Only the low three bits are tested, so callers may pass a shifted word with higher bits
    // still in it.
    out[0] = (bits & 4) != 0 ? 'r' : '-';
    out[1] = (bits & 2) != 0 ? 'w' : '-';
    const bool execute = (bits & 1) != 0;
    if (special)
        out[2] = execute ? set : setWithoutExecute;
    else
        out[2] = execute ? 'x' : '-';
}

} // namespace

boolean setuid_of_mode(Of, const mode& m) {
    return Has(m.Word(), setuidBit);
}

boolean setgid_of_mode(Of, const mode& m) {
    return Has(m.Word(), setgidBit);
}

boolean sticky_of_mode(Of, const mode& m) {
    return Has(m.Word(), stickyBit);
}

// Octal 100755 shifted by 6 is 1007, of which mode_mask keeps the 7.
mode_mask usermask_of_mode(Of, const mode& m) {
    return mode_mask(m.Word() >> 6);
}

mode_mask groupmask_of_mode(Of, const mode& m) {
    return mode_mask(m.Word() >> 3);
}

mode_mask othermask_of_mode(Of, const mode& m) {
    return mode_mask(m.Word());
}

boolean read_of_mask(Of, const mode_mask& mask) {
    return Has(mask.Bits(), 4);
}

boolean write_of_mask(Of, const mode_mask& mask) {
    return Has(mask.Bits(), 2);
}

boolean execute_of_mask(Of, const mode_mask& mask) {
    return Has(mask.Bits(), 1);
}

inspector_string AsString(const mode& m) {
    const std::uint32_t word = m.Word();
    std::array<char, 9> text;
    // Each special bit is paired with one class: octal 4644 has owner digit 6, execute off, so
    // setuid shows as "S" and the text is "rwSr--r--".
    Write(&text[0], word >> 6, Has(word, setuidBit), 's', 'S');
    Write(&text[3], word >> 3, Has(word, setgidBit), 's', 'S');
    Write(&text[6], word, Has(word, stickyBit), 't', 'T');
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

inspector_string AsOctalString(const mode& m) {
    std::array<char, 4> text;
    // The shifts run 9, 6, 3, 0, most significant digit first. Octal 104755 shifted by 9 is 104,
    // and the mask leaves 4, dropping the file type.
    for (int digit = 0; digit < 4; ++digit)
        text[digit] = static_cast<char>('0' + ((m.Word() >> (9 - 3 * digit)) & 7));
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

inspector_string AsString(const mode_mask& mask) {
    std::array<char, 3> text;
    // With `special` false the last two arguments are never written.
    Write(text.data(), mask.Bits(), false, 'x', '-');
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

integer AsInteger(const mode_mask& mask) {
    return integer(mask.Bits());
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const mode& m) {
    // Covers the whole word, so octal 100755 and 755 print alike yet feed different bytes.
    FingerprintBytewise(fingerprinter, m);
    return fingerprinter;
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const mode_mask& mask) {
    FingerprintBytewise(fingerprinter, mask);
    return fingerprinter;
}
