// The portable members of FileLocation and the free functions of the location algebra.
#include "foundation/io/filelocation/FileLocation.h"

#include "foundation/io/filelocation/FileLocationErrors.h"
#include "foundation/io/filelocation/FileNameErrors.h"

#include <cstddef>

FileLocation FileLocation::Sibling(const FileName& name) const {
    return Parent().Child(name.NameURef());
}

bool EqualOrDescendant(const FileLocation& ancestor, const FileLocation& location) {
    ancestor.RequireNonEmpty();
    location.RequireNonEmpty();
    UnixPlatform::FileLocation current = location;
    while (ancestor.Compare(current) != 0) {
        if (current.IsRoot()) return false;
        current = current.Parent();
    }
    return true;
}

bool IsDescendant(const FileLocation& ancestor, const FileLocation& location) {
    if (!ancestor.IsEmpty() && ancestor.Compare(location) == 0) return false;
    return EqualOrDescendant(ancestor, location);
}

namespace UnixPlatform {

AutoUString<UTF8> MakeFileLocationWithWildcard(const UStringRef<UTF8>& text, FileLocation& folder) {
    if (text.IsEmpty()) throw EmptyFileLocationError();
    // The last component starts after the last '/', scanning back no further than the text.
    std::size_t start = text.SizeInUnits();
    bool wildcard = false;
    while (start > 0 && text.begin()[start - 1] != '/') {
        const auto byte = text.begin()[start - 1];
        wildcard = wildcard || byte == '*' || byte == '?';
        --start;
    }
    if (!wildcard) {
        folder = FileLocation(text);
        return {};
    }
    folder = FileLocation(text.Middle(0, start));
    return MakeUString(text.Middle(start, text.SizeInUnits()));
}

} // namespace UnixPlatform

AutoUString<UTF8> MakeFileLocationWithWildcard(const UStringRef<UTF8>& text, FileLocation& folder) {
    return UnixPlatform::MakeFileLocationWithWildcard(text, folder);
}

void GetDateFromNameInFileLocation(const FileLocation& location, std::uint32_t& year,
                                   std::uint32_t& month, std::uint32_t& day) {
    const FileName name = location.Name();
    const UStringRef<UTF8> text = name.NameURef();
    if (text.SizeInUnits() < 8) throw IllegalFileName();
    // Each byte's distance from '0' wraps to 0..255, as an unsigned byte.
    const auto d = [&text](std::size_t k) -> std::uint32_t {
        return static_cast<std::uint8_t>(text.begin()[k] - '0');
    };
    year = 1000 * d(0) + 100 * d(1) + 10 * d(2) + d(3);
    month = 10 * d(4) + d(5);
    day = 10 * d(6) + d(7);
}
