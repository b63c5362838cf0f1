// mode: the relevance "mode", a Unix file mode word as the file system reports it: the setuid
// (0x800), setgid (0x400) and sticky (0x200) bits, the owner's, group's and others' read, write
// and execute bits, and above them the file-type bits, which are carried along but never shown.
// mode_mask: the relevance "mode_mask", the three permission bits of one class of users (4 read,
// 2 write, 1 execute). Nothing here makes a mode from text, and modes are not compared.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class mode {
public:
    static constexpr const char* inspectorTypeName = "mode";

    constexpr explicit mode(std::uint32_t word) : word(word) {}

    constexpr std::uint32_t Word() const { return word; }

private:
    std::uint32_t word;
};

class mode_mask {
public:
    static constexpr const char* inspectorTypeName = "mode_mask";

    // The low three bits of `bits`.
    constexpr explicit mode_mask(std::uint32_t bits) : bits(static_cast<std::uint8_t>(bits & 7)) {}

    constexpr std::uint8_t Bits() const { return bits; }

private:
    std::uint8_t bits;
};

static_assert(sizeof(mode) == 4 && sizeof(mode_mask) == 1, "the engine stores modes as such");

boolean setuid_of_mode(Of, const mode& m);
boolean setgid_of_mode(Of, const mode& m);
boolean sticky_of_mode(Of, const mode& m);
mode_mask usermask_of_mode(Of, const mode& m);
mode_mask groupmask_of_mode(Of, const mode& m);
mode_mask othermask_of_mode(Of, const mode& m);
boolean read_of_mask(Of, const mode_mask& mask);
boolean write_of_mask(Of, const mode_mask& mask);
boolean execute_of_mask(Of, const mode_mask& mask);

// "rwxr-xr-x", with "s"/"S" in the owner's and group's execute place for setuid and setgid and
// "t"/"T" in the others' for the sticky bit (lower case when the execute bit under it is set).
inspector_string AsString(const mode& m);
// Four octal digits of the low twelve bits: "0755", "4755", "1777".
inspector_string AsOctalString(const mode& m);
// "rwx", "r-x", "---".
inspector_string AsString(const mode_mask& mask);
// 0 to 7.
integer AsInteger(const mode_mask& mask);

// The word's four bytes in this host's memory order.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const mode& m);
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const mode_mask& mask);
