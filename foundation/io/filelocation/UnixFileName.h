// UnixPlatform::FileName: the value of one path component, the last name of a location. Like a
// location it holds either UTF-8 text or, for a name that is not valid text in any encoding the
// system knows (met in a directory listing or named by a binary string), the raw bytes. Both empty
// is the name of the root and of the empty location.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

namespace UnixPlatform {

class FileName {
public:
    // The empty name.
    FileName() noexcept = default;
    // A UTF-8 name, taking the string over; `name` is empty afterwards.
    explicit FileName(AutoUString<UTF8>& name);
    explicit FileName(AutoUString<UTF8>&& name);
    // A copy of a UTF-8 name.
    explicit FileName(const UStringRef<UTF8>& name) : utf8Name_(name) {}
    // A binary name: the bytes exactly.
    explicit FileName(const UStringRef<Binary8Bit>& name) : binaryName_(name) {}

    FileName(const FileName& other) = default;
    FileName& operator=(const FileName& other) = default;
    FileName(FileName&& other) noexcept = default;
    FileName& operator=(FileName&& other) noexcept = default;
    ~FileName() = default;

    bool IsEmpty() const noexcept { return utf8Name_.IsEmpty() && binaryName_.IsEmpty(); }
    bool IsBinary() const noexcept { return !binaryName_.IsEmpty(); }

    // The name as UTF-8 text: the UTF-8 name, or the bytes of a binary name viewed as UTF-8. The
    // view is valid while the name lives unchanged. Throws UnrepresentableBinaryStringU8 for
    // binary bytes that are not valid UTF-8.
    UStringRef<UTF8> NameURef() const;
    // The name's bytes: the binary name, or the bytes of the UTF-8 name.
    UStringRef<Binary8Bit> NameBinaryRef() const noexcept;

    // Negative, zero or positive as this name orders before, equal to or after `other`, by the
    // same byte order as locations (FileLocation::Compare).
    int Compare(const FileName& other) const noexcept;
    friend bool operator==(const FileName& a, const FileName& b) noexcept {
        return a.Compare(b) == 0;
    }

private:
    // At most one of the two is non-empty.
    CopiedUString<UTF8> utf8Name_;
    CopiedUString<Binary8Bit> binaryName_;
};

} // namespace UnixPlatform
