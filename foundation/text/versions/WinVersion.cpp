// The dotted-version parser, printer and comparisons.
#include "foundation/text/versions/WinVersion.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"

#include <algorithm>

WinVersion WinVersion::FromParts(std::initializer_list<std::uint32_t> given) {
    if (given.size() > maximumParts) throw RequiredValueWouldOverflow();
    WinVersion version;
    std::copy(given.begin(), given.end(), version.parts.begin());
    version.count = static_cast<std::uint32_t>(given.size());
    return version;
}

std::uint32_t WinVersion::Part(std::uint32_t i) const {
    return i >= 1 && i <= count ? parts[i - 1] : 0;
}

void WinVersion::ConvertToFullyQualifiedVersion() {
    for (std::uint32_t i = count; i < maximumParts; ++i)
        parts[i] = 0;
    count = maximumParts;
}

std::string WinVersion::AsString() const {
    std::string text;
    for (std::uint32_t i = 1; i <= count; ++i) {
        if (i > 1) text += '.';
        text += std::to_string(Part(i));
    }
    return text;
}

AutoUString<UTF8> WinVersion::AsUString() const {
    const std::string text = AsString();
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return MakeUString(UStringRef<UTF8>(begin, begin + text.size()));
}

WinVersion ValidWinVersionFromString(const std::uint8_t* bytes, std::size_t length, bool& valid) {
    valid = false;
    if (bytes == nullptr || length == 0) {
        valid = true;
        return WinVersion();
    }
    WinVersion version;
    std::uint32_t value = 0;
    std::uint32_t n = 0;
    // The end of the text closes the last part like a separator.
    for (std::size_t position = 0; position <= length; ++position) {
        const std::uint8_t byte = position == length ? '.' : bytes[position];
        if (byte == '.' || byte == ',') {
            if (n == WinVersion::maximumParts) return WinVersion();
            version.parts[n++] = value;
            value = 0;
        } else if (byte >= '0' && byte <= '9') {
            value = value * 10 + (byte - '0');
            if (value > WinVersion::greatestParsedPart) return WinVersion();
        } else {
            return WinVersion();
        }
    }
    version.count = n;
    valid = true;
    return version;
}

WinVersion ValidWinVersionFromString(const UStringRef<UTF8>& text, bool& valid) {
    return ValidWinVersionFromString(text.begin(), text.SizeInUnits(), valid);
}

WinVersion WinVersionFromString(const std::uint8_t* bytes, std::size_t length) {
    bool valid = false;
    return ValidWinVersionFromString(bytes, length, valid);
}

WinVersion WinVersionFromString(ConstData text) {
    return WinVersionFromString(text.begin(), text.Size());
}

WinVersion WinVersionFromString(const UStringRef<UTF8>& text) {
    return WinVersionFromString(text.begin(), text.SizeInUnits());
}

NullOr<WinVersion> NullOrWinVersionFromString(ConstData text) {
    bool valid = false;
    WinVersion version = ValidWinVersionFromString(text.begin(), text.Size(), valid);
    if (!valid) return std::nullopt;
    return version;
}

namespace {

std::uint32_t CommonCount(const WinVersion& a, const WinVersion& b) {
    return std::min(a.Count(), b.Count());
}

} // namespace

bool operator==(const WinVersion& a, const WinVersion& b) {
    const std::uint32_t common = CommonCount(a, b);
    for (std::uint32_t i = 1; i <= common; ++i)
        if (a.Part(i) != b.Part(i)) return false;
    return true;
}

bool operator!=(const WinVersion& a, const WinVersion& b) {
    return !(a == b);
}

bool operator<=(const WinVersion& a, const WinVersion& b) {
    const std::uint32_t common = CommonCount(a, b);
    for (std::uint32_t i = 1; i <= common; ++i)
        if (a.Part(i) != b.Part(i)) return a.Part(i) < b.Part(i);
    return true;
}

bool operator>=(const WinVersion& a, const WinVersion& b) {
    return b <= a;
}

bool operator<(const WinVersion& a, const WinVersion& b) {
    return !(b <= a);
}

bool operator>(const WinVersion& a, const WinVersion& b) {
    return !(a <= b);
}
