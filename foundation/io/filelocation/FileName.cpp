// The prefix, suffix and extension tests of file names and the cuts made from them.
#include "foundation/io/filelocation/FileName.h"

#include "foundation/io/filelocation/FileNameErrors.h"
#include "foundation/io/filelocation/PathBytes.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>
#include <cstddef>

namespace {

bool SameBytes(UStringRef<UTF8> a, UStringRef<UTF8> b, bool ignoreCase) {
    if (ignoreCase) return EqualIgnoringCase<UTF8>(a, b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The index just after the last '.' of `name` scanning from its end, or 0 when there is none.
std::size_t AfterLastDot(UStringRef<UTF8> name) {
    for (std::size_t i = name.SizeInUnits(); i > 0; --i)
        if (name.begin()[i - 1] == '.') return i;
    return 0;
}

} // namespace

bool FileName::HasPrefix(const UStringRef<UTF8>& prefix, bool ignoreCase) const noexcept {
    const UStringRef<UTF8> name = AsUTF8(NameBinaryRef());
    const std::size_t length = prefix.SizeInUnits();
    if (name.SizeInUnits() < length) return false;
    return SameBytes(name.Middle(0, length), prefix, ignoreCase);
}

bool FileName::HasSuffix(const UStringRef<UTF8>& suffix, bool ignoreCase) const noexcept {
    const UStringRef<UTF8> name = AsUTF8(NameBinaryRef());
    const std::size_t size = name.SizeInUnits();
    const std::size_t length = suffix.SizeInUnits();
    if (size < length) return false;
    return SameBytes(name.Middle(size - length, size), suffix, ignoreCase);
}

bool FileName::HasExtension(const UStringRef<UTF8>& extension, bool ignoreCase) const noexcept {
    if (!HasSuffix(extension, ignoreCase)) return false;
    if (!extension.IsEmpty() && extension.begin()[0] == '.') return true;
    const UStringRef<UTF8> name = AsUTF8(NameBinaryRef());
    const std::size_t size = name.SizeInUnits();
    const std::size_t length = extension.SizeInUnits();
    return size > length && name.begin()[size - length - 1] == '.';
}

FileName FileName::NameAfterPrefix(const UStringRef<UTF8>& prefix, bool ignoreCase) const {
    if (!HasPrefix(prefix, ignoreCase)) throw PrefixDoesNotMatch();
    const UStringRef<UTF8> name = NameURef();
    if (name.SizeInUnits() == prefix.SizeInUnits()) throw IllegalFileName();
    return FileName(name.Middle(prefix.SizeInUnits(), name.SizeInUnits()));
}

FileName FileName::NameBeforeExtension(const UStringRef<UTF8>& extension, bool ignoreCase) const {
    if (!HasExtension(extension, ignoreCase)) throw ExtensionDoesNotMatch();
    const UStringRef<UTF8> name = NameURef();
    if (name.SizeInUnits() == extension.SizeInUnits()) throw IllegalFileName();
    return FileName(name.Middle(0, name.SizeInUnits() - extension.SizeInUnits()));
}

AutoUString<UTF8> FileName::BaseNameString() const {
    const UStringRef<UTF8> name = NameURef();
    const std::size_t afterDot = AfterLastDot(name);
    if (afterDot == 0) return MakeUString(name);
    return MakeUString(name.Middle(0, afterDot - 1));
}

FileName FileName::PrefixDigits() const {
    const UStringRef<UTF8> name = NameURef();
    const auto* end = std::find_if(name.begin(), name.end(),
                                   [](std::uint8_t byte) { return byte < '0' || byte > '9'; });
    if (end == name.begin()) throw IllegalFileName();
    return FileName(UStringRef<UTF8>(name.begin(), end));
}

UStringRef<UTF8> FileName::ExtensionRef() const {
    const UStringRef<UTF8> name = NameURef();
    const std::size_t afterDot = AfterLastDot(name);
    if (afterDot == 0) return name;
    return name.Middle(afterDot - 1, name.SizeInUnits());
}
