// UnixPlatform::FileName: the UTF-8 and byte views of a name and their order.
#include "foundation/io/filelocation/UnixFileName.h"

#include "foundation/io/filelocation/PathBytes.h"
#include "foundation/io/filelocation/PathCompare.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"

namespace UnixPlatform {

FileName::FileName(AutoUString<UTF8>& name) {
    // The cast selects the base string's assignment from a non-const string, which takes the
    // content over.
    static_cast<AutoUString<UTF8>&>(utf8Name_) = name;
}

// `name` is an lvalue inside this constructor, so the call goes to the overload that takes the
// string over.
FileName::FileName(AutoUString<UTF8>&& name) : FileName(name) {}

UStringRef<UTF8> FileName::NameURef() const {
    if (!IsBinary()) return utf8Name_.Ref();
    // AsUTF8 only views the bytes under another type, so they are checked first.
    if (!IsWellFormedUTF8(binaryName_.Ref())) throw UnrepresentableBinaryStringU8();
    return AsUTF8(binaryName_.Ref());
}

UStringRef<Binary8Bit> FileName::NameBinaryRef() const noexcept {
    return IsBinary() ? binaryName_.Ref() : AsBinary(utf8Name_.Ref());
}

int FileName::Compare(const FileName& other) const noexcept {
    // Comparing bytes makes a binary and a UTF-8 name with the same bytes equal.
    return ::Compare<Binary8Bit>(NameBinaryRef(), other.NameBinaryRef());
}

} // namespace UnixPlatform
