// FileName: the portable file name, the last component of a location, as the agent's storage code
// asks it: whether it has a prefix, suffix or extension, the name cut at those, its base name
// and its leading digits. It adds no data to UnixPlatform::FileName (UnixFileName.h).
//
// The tests look at the name's bytes one by one (lengths and positions are in bytes); only ASCII
// letters can be compared without case. The cuts work on the UTF-8 view (NameURef, which throws
// UnrepresentableBinaryStringU8 for a binary name that is not valid UTF-8) and give names that
// hold UTF-8 only. The content file type of a name's extension is ExtensionType
// (files/names/ContentFileTypes.h), which reads ExtensionRef.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/UnixFileName.h"
#include "foundation/text/strings/AutoUString.h"

class FileName : public UnixPlatform::FileName {
public:
    FileName() noexcept = default;
    explicit FileName(AutoUString<UTF8>& name) : UnixPlatform::FileName(name) {}
    explicit FileName(AutoUString<UTF8>&& name) : UnixPlatform::FileName(name) {}
    explicit FileName(const UStringRef<UTF8>& name) : UnixPlatform::FileName(name) {}
    // A copy of a platform name.
    FileName(const UnixPlatform::FileName& name) : UnixPlatform::FileName(name) {}

    // Whether the name begins with `prefix`: false when the name is shorter; `ignoreCase` folds
    // ASCII letters. The empty prefix is always there. Never throws.
    bool HasPrefix(const UStringRef<UTF8>& prefix, bool ignoreCase) const noexcept;
    // The same at the end of the name.
    bool HasSuffix(const UStringRef<UTF8>& suffix, bool ignoreCase) const noexcept;
    // Whether the name ends in `extension`, given with or without its dot: with the dot, HasSuffix;
    // without it, also the name must be longer and hold a '.' just before the suffix. So "txt"
    // and ".txt" match "a.txt", "txt" does not match "atxt", ".txt" matches ".txt" itself, and
    // the empty extension matches a name that ends in '.'. Never throws.
    bool HasExtension(const UStringRef<UTF8>& extension, bool ignoreCase) const noexcept;

    // The name without its first prefix-length bytes. Throws PrefixDoesNotMatch unless HasPrefix,
    // IllegalFileName when nothing would be left.
    FileName NameAfterPrefix(const UStringRef<UTF8>& prefix, bool ignoreCase) const;
    // The name without its last extension-length bytes: an extension given without its dot
    // leaves the dot ("a.txt" less "txt" is "a."), one given with it removes it too. Throws
    // ExtensionDoesNotMatch unless HasExtension, IllegalFileName when nothing would be left.
    FileName NameBeforeExtension(const UStringRef<UTF8>& extension, bool ignoreCase) const;
    // The name before its last '.'; the whole name when it has none (so ".profile" gives "").
    AutoUString<UTF8> BaseNameString() const;
    // The run of ASCII digits that begins the name ("20240131.log" gives "20240131"). Throws
    // IllegalFileName when the name does not begin with a digit.
    FileName PrefixDigits() const;
    // The name from its last '.' to the end, the dot included; the whole name when it has none.
    // A view of the name, valid while it lives unchanged.
    UStringRef<UTF8> ExtensionRef() const;
};
