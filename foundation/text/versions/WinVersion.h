// WinVersion: a dotted version of one to four numeric parts ("5.1.2.7"), the version value of
// the relevance "version" type and of the agent's server, relay and content versions. Its
// comparisons look only at the parts that both operands have, so 1.2 equals 1.2.3: they are not
// a strict weak order and must not key ordered containers.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

class WinVersion {
public:
    static constexpr std::uint32_t maximumParts = 4;
    // The greatest value the parser accepts for one part.
    static constexpr std::uint32_t greatestParsedPart = 65535;

    // 0.0.0.0 with four parts, the value of a failed or empty parse.
    WinVersion() = default;
    // The given parts, as many as given (none gives a version of no parts, printed as "").
    // Throws RequiredValueWouldOverflow for more than four.
    static WinVersion FromParts(std::initializer_list<std::uint32_t> parts);

    // Part `i`, counting from 1: the stored part when i <= Count(), else 0.
    std::uint32_t Part(std::uint32_t i) const;
    std::uint32_t Count() const { return count; }

    // Sets the parts after the first Count() to 0 and the count to 4.
    void ConvertToFullyQualifiedVersion();

    // The first Count() parts in decimal joined by ".".
    std::string AsString() const;
    AutoUString<UTF8> AsUString() const;

private:
    friend WinVersion ValidWinVersionFromString(const std::uint8_t*, std::size_t, bool&);

    std::array<std::uint32_t, maximumParts> parts{};
    std::uint32_t count = maximumParts;
};

// Parses a dotted version: up to four parts separated by "." or ",", each a run of decimal digits
// worth at most 65535 (an empty part is 0, leading zeros are dropped). `valid` tells whether the
// text had that shape; the empty text is valid 0.0.0.0. An invalid text gives 0.0.0.0 with four
// parts.
WinVersion ValidWinVersionFromString(const std::uint8_t* bytes, std::size_t length, bool& valid);
WinVersion ValidWinVersionFromString(const UStringRef<UTF8>& text, bool& valid);
// The same without the validity.
WinVersion WinVersionFromString(const std::uint8_t* bytes, std::size_t length);
WinVersion WinVersionFromString(ConstData text);
WinVersion WinVersionFromString(const UStringRef<UTF8>& text);
// The version when the text is valid, null otherwise.
NullOr<WinVersion> NullOrWinVersionFromString(ConstData text);

// With m the smaller of the two counts: equal when parts 1..m are pairwise equal; a <= b when at
// the first differing part among 1..m a's is smaller, or when there is none.
bool operator==(const WinVersion& a, const WinVersion& b);
bool operator!=(const WinVersion& a, const WinVersion& b);
bool operator<=(const WinVersion& a, const WinVersion& b);
bool operator>=(const WinVersion& a, const WinVersion& b);
bool operator<(const WinVersion& a, const WinVersion& b);
bool operator>(const WinVersion& a, const WinVersion& b);
